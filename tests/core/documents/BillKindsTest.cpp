// The kinds of bill described once: what the windows and the command line read of each kind, and
// the criteria each kind is queried by.

#include "documents/Bill.h"
#include "documents/BillCriteria.h"

#include "data/DataSet.h"
#include "data/QuerySet.h"

#include <gtest/gtest.h>

namespace {

TEST(BillKinds, EachKindIsDescribedOnceWithItsNameCaptionAndCriteria)
{
    const struct {
        TBillKind Kind;
        const char* Name;
        const char* Caption;
        bool Lines;   // a line list and a per-ware summary besides the bill list
    } cases[] = {
        {bkPutin, "putin", "入库单", true},
        {bkTakeout, "takeout", "出库单", true},
        {bkMove, "move", "调拨单", true},
        {bkRegulate, "regulate", "盘点单", false},
    };
    ASSERT_EQ(BillKinds().size(), 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBillKindInfo& info = BillKindInfo(c.Kind);
        EXPECT_EQ(BillKinds().at(int(c.Kind)), &info);
        EXPECT_EQ(info.Kind, c.Kind);
        EXPECT_EQ(info.Name, QString::fromUtf8(c.Name));
        EXPECT_EQ(info.Caption, QString::fromUtf8(c.Caption));
        EXPECT_EQ(info.MasterTable, QString::fromUtf8(c.Name));

        // the criteria are made without a database: the command line checks its options first
        const std::unique_ptr<TBillCriteria> criteria = CreateBillCriteria(int(c.Kind));
        EXPECT_EQ(criteria->Kind(), int(c.Kind));
        EXPECT_EQ(criteria->Lines() != nullptr, c.Lines);
        EXPECT_EQ(criteria->WareSum() != nullptr, c.Lines);
        TDataSet& record = *criteria->Record().DataSet();
        for (const char* field : {"BeginDate", "EndDate", "UserCode", "WareCode", "HandmanId"})
            EXPECT_TRUE(record.FindField(QString::fromLatin1(field))) << field;
    }
}

} // namespace
