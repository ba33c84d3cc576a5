// Bill queries: the criteria records, the bill lists, the line lists and the per-ware summaries
// of the four bill kinds, on bills written straight into the tables.

#include "../stock/StockFixture.h"

#include "documents/BillQuery.h"
#include "masterdata/IdFlds.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class BillQueryTest : public StockDbTest {
protected:
    void SetUp() override
    {
        StockDbTest::SetUp();
        if (IsSkipped())
            return;
        for (int w : {3, 12, 112, 7})
            AddWare(w);
    }

    static void SetNote(const char* table, int id, const QString& note)
    {
        Db().Execute(QStringLiteral("update %1 set [Note]=:Note where Id=:Id").arg(QLatin1String(table)),
                     {MakeParam("Note", note), MakeParam("Id", id)});
    }
    static void SetLineNote(const char* table, int mastId, int wareId, const QString& note)
    {
        Db().Execute(QStringLiteral("update %1 set dlNote=:Note where MastId=:Id and WareId=:W").arg(QLatin1String(table)),
                     {MakeParam("Note", note), MakeParam("Id", mastId), MakeParam("W", wareId)});
    }
    // The values of one column of a set, in its order.
    static QList<QVariant> Column(TDataSet& ds, const QString& field)
    {
        QList<QVariant> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(field)->Value();
        return out;
    }
    static QList<int> Ids(TDataSet& ds, const QString& field = QStringLiteral("Id"))
    {
        QList<int> out;
        for (const QVariant& v : Column(ds, field))
            out << v.toInt();
        return out;
    }
    static void Set(TField* f, const QVariant& v)
    {
        TDataSet& ds = *f->DataSet();
        if (!InEditMode(ds))
            ds.Edit();
        f->SetValue(v);
    }
};

TEST_P(BillQueryTest, WithoutCriteriaEveryBillAndEveryLineComeInDateAndCodeOrder)
{
    const int late = PutIn(QDate(2008, 3, 1), 1, {{3, 1, 1}});
    const int early = PutIn(QDate(2008, 1, 1), 2, {{3, 1, 1}, {12, 2, 1}});
    const int sameDay = PutIn(QDate(2008, 1, 1), 1, {{7, 1, 1}});
    // a bill of more than 2000 lines: every one of them is listed
    const int big = PutIn(QDate(2008, 2, 1), 1, {});
    InTransaction(Db(), [&] {
        for (int k = 1; k <= 2100; ++k)
            Db().Execute("insert into putindl(dlId,MastId,WareId,Qty,Price,Fund) values(:dl,:Id,3,1,1,1)",
                         {MakeParam("dl", 1000 + k), MakeParam("Id", big)});
    });

    TPutinReport r;
    EXPECT_EQ(r.QueryBills(), 4);
    EXPECT_EQ(Ids(*r.BillSet->DataSet()), (QList<int>{early, sameDay, big, late}));
    EXPECT_EQ(r.QueryLines(), 2104);
    TDataSet& lines = *r.WareBizrecordSet->DataSet();
    lines.First();
    EXPECT_EQ(r.WareBizrecordSet->BillIdFld->AsInteger(), early);
    EXPECT_EQ(r.WareBizrecordSet->TypeIdFld->AsInteger(), 0);
    EXPECT_EQ(lines.FieldByName("WareCode")->AsString(), "W3");
    lines.Last();
    EXPECT_EQ(r.WareBizrecordSet->BillIdFld->AsInteger(), late);

    TTakeoutReport t;
    TakeOut(QDate(2008, 3, 2), 1, {{3, 1, 5}});
    EXPECT_EQ(t.QueryBills(), 1);
    EXPECT_EQ(t.QueryLines(), 1);
    EXPECT_EQ(t.WareBizrecordSet->TypeIdFld->AsInteger(), 1);
}

TEST_P(BillQueryTest, WareCodeCriterionKeepsBillsWithALineOfAMatchingWare)
{
    PutIn(QDate(2008, 1, 1), 1, {{3, 1, 1}});
    const int both = PutIn(QDate(2008, 1, 2), 1, {{3, 1, 1}, {12, 1, 1}});
    const int longer = PutIn(QDate(2008, 1, 3), 1, {{112, 1, 1}});

    TPutinReport r;
    Set(r.WareCodeFld, "12");
    EXPECT_EQ(r.QueryBills(), 2);
    EXPECT_EQ(Ids(*r.BillSet->DataSet()), (QList<int>{both, longer}));
    // the line list keeps only the matching lines
    EXPECT_EQ(r.QueryLines(), 2);
    EXPECT_EQ(Column(*r.WareBizrecordSet->DataSet(), "WareCode"), (QList<QVariant>{"W12", "W112"}));
    EXPECT_EQ(r.QueryWareSum(), 2);

    r.Reset();
    EXPECT_TRUE(r.WareCodeFld->IsNull());
    EXPECT_EQ(r.QueryBills(), 3);
}

TEST_P(BillQueryTest, TextCriteriaFindQuotesAndWildcardsAsTyped)
{
    const int percent = PutIn(QDate(2008, 1, 1), 1, {{3, 1, 1}});
    const int plain = PutIn(QDate(2008, 1, 2), 1, {{3, 1, 1}});
    const int quoted = PutIn(QDate(2008, 1, 3), 1, {{3, 1, 1}});
    const int marked = PutIn(QDate(2008, 1, 4), 1, {{3, 1, 1}});
    SetNote("putin", percent, "打50%折");
    SetNote("putin", plain, "打500折");
    SetNote("putin", quoted, "O'Brien");
    SetNote("putin", marked, "a_b\\c");

    const struct {
        const char* Typed;
        QList<int> Bills;
    } cases[] = {
        {"0%", {percent}},          // a wildcard would also find "500"
        {"'", {quoted}},
        {"o'b", {quoted}},           // any case
        {"0%折", {percent}},
        {"_", {marked}},
        {"\\", {marked}},
        {"a_b\\c", {marked}},
        {"%'", {}},
    };
    TPutinReport r;
    for (const auto& c : cases) {
        Set(r.NoteFld, QString::fromUtf8(c.Typed));
        r.QueryBills();
        EXPECT_EQ(Ids(*r.BillSet->DataSet()), c.Bills) << c.Typed;
        r.QueryLines();
        EXPECT_EQ(Ids(*r.WareBizrecordSet->DataSet()), c.Bills) << c.Typed;
    }
}

TEST_P(BillQueryTest, PutinReturnCountsNegativeInTheSummary)
{
    PutIn(QDate(2008, 1, 1), 1, {{3, 10, 2}});
    PutIn(QDate(2008, 1, 2), 1, {{3, 5, 2}}, -1);
    PutIn(QDate(2008, 1, 3), 1, {{12, 5, 3}}, -1);

    TPutinReport r;
    EXPECT_EQ(r.QueryWareSum(), 2);
    TWareSumSet& s = *r.WareSumSet;
    ASSERT_TRUE(s.DataSet()->Locate("WareId", 12));
    EXPECT_DOUBLE_EQ(s.QtyFld->AsFloat(), -5);
    EXPECT_DOUBLE_EQ(s.FundFld->AsFloat(), -15);
    EXPECT_EQ(s.CntFld->AsInteger(), 1);
    ASSERT_TRUE(s.DataSet()->Locate("WareId", 3));
    EXPECT_DOUBLE_EQ(s.QtyFld->AsFloat(), 5);
    EXPECT_DOUBLE_EQ(s.FundFld->AsFloat(), 10);
    EXPECT_EQ(s.CntFld->AsInteger(), 2);

    // the line list carries the sign too
    Set(r.WareCodeFld, "W12");
    r.QueryLines();
    EXPECT_DOUBLE_EQ(r.WareBizrecordSet->QtyFld->AsFloat(), -5);
    EXPECT_DOUBLE_EQ(r.WareBizrecordSet->FundFld->AsFloat(), -15);

    // take-out returns likewise
    TakeOut(QDate(2008, 1, 4), 1, {{3, 4, 2}});
    TakeOut(QDate(2008, 1, 5), 1, {{3, 1, 2}}, -1);
    TTakeoutReport t;
    t.QueryWareSum();
    EXPECT_DOUBLE_EQ(t.WareSumSet->QtyFld->AsFloat(), 3);
    EXPECT_DOUBLE_EQ(t.WareSumSet->FundFld->AsFloat(), 6);
    EXPECT_EQ(t.WareSumSet->CntFld->AsInteger(), 2);
}

TEST_P(BillQueryTest, DetailNoteKeepsBillsWithSuchALineAndOnlyThoseLines)
{
    const int a = PutIn(QDate(2008, 1, 1), 1, {{3, 1, 1}, {12, 1, 1}});
    const int b = PutIn(QDate(2008, 1, 2), 1, {{3, 1, 1}});
    SetLineNote("putindl", a, 12, "破损");
    SetLineNote("putindl", b, 3, "完好");

    TPutinReport r;
    Set(r.dlNoteFld, "破");
    EXPECT_EQ(r.QueryBills(), 1);
    EXPECT_EQ(r.BillSet->IdFld->AsInteger(), a);
    EXPECT_EQ(r.QueryLines(), 1);
    EXPECT_EQ(r.WareBizrecordSet->WareIdFld->AsInteger(), 12);
}

TEST_P(BillQueryTest, IdAndDateCriteriaNarrowTheBills)
{
    const int h1 = PutIn(QDate(2008, 1, 1), 1, {{3, 1, 1}}, 1, 1);
    const int h2 = PutIn(QDate(2008, 1, 15), 2, {{3, 1, 1}});
    const int h1late = PutIn(QDate(2008, 1, 31), 1, {{3, 1, 1}});

    const struct {
        int House;
        int Dept;
        QDate Begin, End;
        QList<int> Bills;
    } cases[] = {
        {0, 0, {}, {}, {h1, h2, h1late}},
        {1, 0, {}, {}, {h1, h1late}},
        {-1, 0, {}, {}, {h1, h2, h1late}},   // ids of 0 or less set no condition
        {0, 1, {}, {}, {h1}},
        {0, 0, QDate(2008, 1, 15), {}, {h2, h1late}},
        {0, 0, {}, QDate(2008, 1, 15), {h1, h2}},   // the end date includes that day
        {1, 0, QDate(2008, 1, 2), QDate(2008, 1, 31), {h1late}},
    };
    TPutinReport r;
    for (const auto& c : cases) {
        r.Reset();
        if (c.House)
            Set(r.HouseIdFld, c.House);
        if (c.Dept)
            Set(r.DeptIdFld, c.Dept);
        if (c.Begin.isValid())
            Set(r.BeginDateFld, c.Begin.startOfDay());
        if (c.End.isValid())
            Set(r.EndDateFld, c.End.startOfDay());
        r.QueryBills();
        EXPECT_EQ(Ids(*r.BillSet->DataSet()), c.Bills) << c.House << " " << c.Dept;
        r.QueryLines();
        EXPECT_EQ(Ids(*r.WareBizrecordSet->DataSet()), c.Bills) << c.House << " " << c.Dept;
    }
}

TEST_P(BillQueryTest, MoveQueriesListBillsLinesAndUnsignedSums)
{
    const int m1 = Move(QDate(2008, 1, 2), 2, 1, {{3, 4, 2}, {12, 1, 5}});
    const int m2 = Move(QDate(2008, 1, 1), 3, 2, {{3, 6, 2}});
    SetNote("move", m1, "月初");

    TMoveWhere w;
    TMoveMaster bills;
    EXPECT_EQ(w.QueryBills(bills), 2);
    EXPECT_EQ(Ids(*bills.DataSet()), (QList<int>{m2, m1}));
    Set(w.OutIdFld, 1);
    EXPECT_EQ(w.QueryBills(bills), 1);
    EXPECT_EQ(bills.IdFld->AsInteger(), m1);
    w.Reset();
    Set(w.NoteFld, "月");
    EXPECT_EQ(w.QueryBills(bills), 1);

    w.Reset();
    TMoveWareQrySet lines;
    EXPECT_EQ(w.QueryLines(lines), 3);
    EXPECT_EQ(lines.TypeIdFld->AsInteger(), 2);
    EXPECT_EQ(lines.BillIdFld->AsInteger(), m2);
    TMoveWareSumSet sum;
    Set(w.WareCodeFld, "W3");
    EXPECT_EQ(w.QueryWareSum(sum), 1);
    EXPECT_DOUBLE_EQ(sum.QtyFld->AsFloat(), 10);
    EXPECT_DOUBLE_EQ(sum.FundFld->AsFloat(), 20);
    EXPECT_EQ(sum.CntFld->AsInteger(), 2);
}

TEST_P(BillQueryTest, StocktakeFinderSelectsByWareWarehouseAndDate)
{
    const int a = Regulate(QDate(2008, 1, 1), 1, {{3, 2, 0, 1}});
    const int b = Regulate(QDate(2008, 1, 5), 2, {{12, 0, 1, 1}});
    TRegulateFndr f;
    EXPECT_EQ(f.QueryBills(), 2);
    EXPECT_EQ(Ids(*f.ResultSet->DataSet()), (QList<int>{a, b}));
    Set(f.WareCodeFld, "12");
    EXPECT_EQ(f.QueryBills(), 1);
    EXPECT_EQ(f.ResultSet->IdFld->AsInteger(), b);
    f.Reset();
    Set(f.HouseIdFld, 1);
    EXPECT_EQ(f.QueryBills(), 1);
    EXPECT_EQ(f.ResultSet->IdFld->AsInteger(), a);
}

ZNCK_ON_BOTH_ENGINES(BillQueryTest);

} // namespace
