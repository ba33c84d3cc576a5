// Line lists read a page at a time: the same rows in the same order as a full read, and the
// totals of the database equal to the sums of those rows, whatever the criteria and page size.

#include "../stock/StockFixture.h"

#include "documents/BillQuery.h"
#include "documents/LinePages.h"
#include "masterdata/IdFlds.h"

#include <gtest/gtest.h>

namespace {

class LinePagesTest : public StockDbTest {
protected:
    void SetUp() override
    {
        StockDbTest::SetUp();
        if (IsSkipped())
            return;
        for (int w : {3, 12, 112, 7})
            AddWare(w);
        // bills on a few days, several on one day, codes whose text order is not their number's
        // (LK10 before LK2), a bill without a code, a return, and lines of several wares each
        const int wares[] = {3, 12, 112, 7};
        for (int k = 0; k < 12; ++k) {
            QList<TLine> lines;
            for (int l = 0; l <= k % 4; ++l)
                lines << TLine{wares[(k + l) % 4], double(k + l + 1), 1.5 + l};
            PutIn(QDate(2008, 1, 1 + k % 3), 1 + k % 3, lines, k == 5 ? -1 : 1);
            Move(QDate(2008, 1, 3 - k % 3), 1 + k % 3, 1 + (k + 1) % 3, lines);
        }
        Db().Execute("update putin set Code=null where Id=4");
        Db().Execute("update move set Code=null where Id=7");
    }

    // Every value of every row of a set, in its order.
    static QList<QVariantList> Rows(TDataSet& ds)
    {
        QList<QVariantList> rows;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QVariantList row;
            for (int i = 0; i < ds.FieldCount(); ++i)
                row << ds.Fields(i)->Value();
            rows << row;
        }
        return rows;
    }
    static double Sum(TDataSet& ds, const QString& field)
    {
        double sum = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            sum += ds.FieldByName(field)->AsFloat();
        return sum;
    }
    static void Set(TField* f, const QVariant& v)
    {
        TDataSet& ds = *f->DataSet();
        if (!InEditMode(ds))
            ds.Edit();
        f->SetValue(v);
    }

    // Reads the lines of `query` into `set` by pages of `page` rows and holds them to the full
    // read `full` and its sums of `qty` and `fund`.
    template <class TSet>
    static void ExpectSameAsFull(TSet& set, const TLineQuery& query, const QList<QVariantList>& full,
                                 const QString& qty, const QString& fund, int page, const std::string& what)
    {
        SCOPED_TRACE(what + ", pages of " + std::to_string(page));
        TLinePages pages(set);
        pages.Open(query, page);
        EXPECT_FALSE(pages.TotalsKnown());
        pages.ReadTotals();
        EXPECT_EQ(pages.Total(), full.size());
        EXPECT_LE(pages.Read(), page);
        int reads = 0;
        while (!pages.Complete() && reads++ < 100)
            pages.ReadMore(page);
        EXPECT_TRUE(pages.Complete());
        EXPECT_EQ(pages.Read(), full.size());
        TDataSet& ds = *set.DataSet();
        EXPECT_EQ(Rows(ds), full);
        EXPECT_NEAR(pages.TotalQty(), Sum(ds, qty), 1e-9);
        EXPECT_NEAR(pages.TotalFund(), Sum(ds, fund), 1e-9);
        // nothing is left once complete
        EXPECT_EQ(pages.ReadMore(page), 0);
    }
};

TEST_P(LinePagesTest, PagedPutinLinesEqualTheFullReadForEveryCriterionAndPageSize)
{
    const struct {
        const char* what;
        std::function<void(TPutinReport&)> set;
        int rows;   // of the full read
    } cases[] = {
        {"no criteria", [](TPutinReport&) {}, 30},
        {"one warehouse", [](TPutinReport& r) { Set(r.HouseIdFld, 2); }, 10},
        {"a ware's code", [](TPutinReport& r) { Set(r.WareCodeFld, "W12"); }, 6},
        {"a day", [](TPutinReport& r) {
             Set(r.BeginDateFld, QDate(2008, 1, 2).startOfDay());
             Set(r.EndDateFld, QDate(2008, 1, 2).startOfDay());
         }, 10},
        {"fewer lines than a page", [](TPutinReport& r) { Set(r.CodeFld, "LK1"); Set(r.WareCodeFld, "W3"); }, 3},
        {"nothing", [](TPutinReport& r) { Set(r.CodeFld, "none such"); }, 0},
    };
    for (const auto& c : cases) {
        TPutinReport r;
        c.set(r);
        ASSERT_EQ(r.QueryLines(), c.rows) << c.what;
        const QList<QVariantList> full = Rows(*r.WareBizrecordSet->DataSet());
        for (const int page : {1, 4, 7, 500})
            ExpectSameAsFull(*r.WareBizrecordSet, r.LineQuery(), full, "sQty", "sFund", page, c.what);
    }
}

TEST_P(LinePagesTest, PagedMoveLinesEqualTheFullReadAndTheRestReadsAtOnce)
{
    const struct {
        const char* what;
        std::function<void(TMoveWhere&)> set;
        int rows;
    } cases[] = {
        {"no criteria", [](TMoveWhere&) {}, 30},
        {"into one warehouse", [](TMoveWhere& w) { Set(w.InIdFld, 3); }, 10},
        {"nothing", [](TMoveWhere& w) { Set(w.WareCodeFld, "none such"); }, 0},
    };
    for (const auto& c : cases) {
        TMoveWhere w;
        c.set(w);
        TMoveWareQrySet lines;
        ASSERT_EQ(w.QueryLines(lines), c.rows) << c.what;
        const QList<QVariantList> full = Rows(*lines.DataSet());
        for (const int page : {2, 9})
            ExpectSameAsFull(lines, w.LineQuery(), full, "Qty", "dFund", page, c.what);

        // a first page, then all the rest in one read
        TLinePages pages(lines);
        pages.Open(w.LineQuery(), 5);
        pages.ReadAll();
        EXPECT_TRUE(pages.Complete());
        EXPECT_EQ(Rows(*lines.DataSet()), full) << c.what;
    }
}

TEST_P(LinePagesTest, TheCursorStaysOnItsRowWhilePagesArrive)
{
    TPutinReport r;
    TLinePages pages(*r.WareBizrecordSet);
    pages.Open(r.LineQuery(), 10);
    TDataSet& ds = *r.WareBizrecordSet->DataSet();
    ds.SetRecNo(4);
    const QVariant line = ds.FieldByName("dlId")->Value();
    pages.ReadMore(10);
    EXPECT_EQ(ds.RecordCount(), 20);
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ds.FieldByName("dlId")->Value(), line);
    // a sorted set takes the new rows into its order
    ds.SetSort("dlId DESC");
    pages.ReadAll();
    EXPECT_EQ(ds.RecordCount(), 30);
    EXPECT_EQ(ds.FieldByName("dlId")->Value(), line);
    ds.First();
    EXPECT_EQ(ds.FieldByName("dlId")->AsInteger(), Db().SelectValue("select max(dlId) from putindl").toInt());
}

ZNCK_ON_BOTH_ENGINES(LinePagesTest);

} // namespace
