#include "BillFixture.h"

#include "data/DataSet.h"
#include "documents/BillRules.h"

#include <gtest/gtest.h>

namespace {

class BillCodeTest : public BillDbTest {
protected:
    static void StoreBill(const QString& table, int id, const QString& code)
    {
        const bool putin = table == QLatin1String("putin");
        Db().Execute(QStringLiteral("insert into %1(Id,Code,BizDate,HouseId,SignId,TypeId,HandmanId) "
                                    "values(:Id,:Code,:BizDate,1,1,1,1)")
                         .arg(putin ? "putin" : "takeout"),
                     {MakeParam("Id", id), MakeParam("Code", code), MakeParam("BizDate", QDate(2008, 2, 1))});
    }
};

TEST_P(BillCodeTest, SequenceFollowsTheGreatestCodeOfTheMonthPerKind)
{
    const QString m = ThisMonth();
    const QString earlier = QDate::currentDate().addMonths(-1).toString("yyMM");
    const struct {
        const char* what;
        QStringList putinCodes;
        QStringList takeoutCodes;
        QString nextPutin;
        QString nextTakeout;
    } cases[] = {
        {"empty tables", {}, {}, "LK" + m + "0001", "CK" + m + "0001"},
        {"only earlier months", {"LK" + earlier + "0005"}, {"CK" + earlier + "0031"}, "LK" + m + "0001", "CK" + m + "0001"},
        {"greatest code, not the count", {"LK" + m + "0009", "LK" + m + "0010"}, {}, "LK" + m + "0011", "CK" + m + "0001"},
        {"a gap stays a gap", {"LK" + m + "0001", "LK" + m + "0007"}, {"CK" + m + "0002"}, "LK" + m + "0008", "CK" + m + "0003"},
        {"kinds never share a sequence", {"LK" + m + "0003"}, {"CK" + m + "0120"}, "LK" + m + "0004", "CK" + m + "0121"},
        {"past 9999 the number widens", {"LK" + m + "9998", "LK" + m + "9999"}, {}, "LK" + m + "10000", "CK" + m + "0001"},
        {"the numeric maximum, not the text maximum", {"LK" + m + "9999", "LK" + m + "10000"}, {"CK" + m + "10009", "CK" + m + "0999"},
         "LK" + m + "10001", "CK" + m + "10010"},
    };
    for (const auto& c : cases) {
        for (const char* t : {"putindl", "putin", "takeoutdl", "takeout", "movedl", "move", "stockbal"})
            Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        int id = 0;
        for (const QString& code : c.putinCodes)
            StoreBill("putin", ++id, code);
        for (const QString& code : c.takeoutCodes)
            StoreBill("takeout", ++id, code);
        EXPECT_EQ(NewBillCode("LK", "putin"), c.nextPutin) << c.what;
        EXPECT_EQ(NewBillCode("CK", "takeout"), c.nextTakeout) << c.what;
        EXPECT_EQ(NewBillCode("DB", "move"), "DB" + m + "0001") << c.what;
    }
}

TEST_P(BillCodeTest, CodesFromNineThousandNineHundredNinetyEightOnStayUniqueAndOrdered)
{
    for (const char* t : {"putindl", "putin"})
        Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    const QString m = ThisMonth();
    StoreBill("putin", 1, "LK" + m + "9998");
    for (int id = 2; id <= 5; ++id)
        StoreBill("putin", id, NewBillCode("LK", "putin"));
    QStringList codes;
    for (QSqlQuery q = Db().Select("select Code from putin order by Id"); q.next();)
        codes << q.value(0).toString();
    EXPECT_EQ(codes, QStringList({"LK" + m + "9998", "LK" + m + "9999", "LK" + m + "10000", "LK" + m + "10001", "LK" + m + "10002"}));
}

ZNCK_ON_BOTH_ENGINES(BillCodeTest);

TEST(BillState, LabelsInStateOrder)
{
    EXPECT_EQ(BillStateLabel(bsNew), QStringLiteral("新建"));
    EXPECT_EQ(BillStateLabel(bsEdit), QStringLiteral("修改"));
    EXPECT_EQ(BillStateLabel(bsBrowse), QStringLiteral("浏览"));
    EXPECT_EQ(BillStateLabel(bsClosed), QStringLiteral("关闭"));
    EXPECT_EQ(BillStateLabel(bsChecked), QStringLiteral("审核"));
    EXPECT_EQ(PriceEditTypeOf(4), petFundDivQty);
    EXPECT_EQ(PriceEditTypeOf(7), petNone);
}

// Detail checks on a plain set of rows: the checks see visible rows only.
class DetailChecks : public testing::Test {
protected:
    void SetUp() override
    {
        wareId = ds.AddField<TIntegerField>("WareId");
        qty = ds.AddField<TFloatField>("Qty", QStringLiteral("数量"));
        live = ds.AddField<TIntegerField>("DeleId");
        ds.CreateDataSet();
        ds.SetFilter([this](TDataSet&) { return live->AsInteger() > 0; });
        ds.SetFiltered(true);
    }
    void Row(int ware, double q, int deleId = 1) { ds.AppendRecord({ware, q, deleId}); }
    QString Info(const QString& t) { return "\r\n" + t + "\t"; }

    TDataSet ds;
    TField* wareId;
    TField* qty;
    TField* live;
    TScriptedPrompter script;
};

TEST_F(DetailChecks, EmptyDetailsAreRefused)
{
    EXPECT_FALSE(CheckDetailsNotEmpty(ds));
    Row(1, 1, 0);   // a removed row does not count
    EXPECT_FALSE(CheckDetailsNotEmpty(ds));
    EXPECT_EQ(script.Texts(), QStringList(2, Info(QStringLiteral("明细不能为空,至少需要添加一条记录."))));
    Row(2, 1);
    EXPECT_TRUE(CheckDetailsNotEmpty(ds));
}

TEST_F(DetailChecks, QuantityMustBeAboveZeroAndTheFocusGoesToTheRow)
{
    for (double bad : {0.0, -2.0}) {
        ds.Close();
        ds.CreateDataSet();
        script.Entries.clear();
        script.Focused.clear();
        Row(1, 5);
        Row(2, bad);
        Row(3, 1);
        ds.First();
        EXPECT_FALSE(CheckPositive(qty)) << bad;
        EXPECT_EQ(script.Texts(), QStringList{Info(QStringLiteral("数量必须大于0."))});
        EXPECT_EQ(script.Focused, QStringList{"Qty"});
        EXPECT_EQ(wareId->AsInteger(), 2);
    }
    ds.Close();
    ds.CreateDataSet();
    Row(1, 5);
    Row(2, -1, 0);   // removed
    EXPECT_TRUE(CheckPositive(qty));
}

TEST_F(DetailChecks, AWareTwiceAmongLiveRowsIsRefused)
{
    Row(1, 1);
    EXPECT_TRUE(CheckUniqueWare(wareId));
    Row(2, 1);
    Row(1, 3, 0);   // removed before saving: does not count
    EXPECT_TRUE(CheckUniqueWare(wareId));
    Row(2, 7);      // another quantity, same ware
    EXPECT_FALSE(CheckUniqueWare(wareId));
    EXPECT_EQ(script.Texts(), QStringList{Info(QStringLiteral("在一张单据中,不能存在两个以上相同的货物记录."))});
}

} // namespace
