// Bill queries: the criteria records, the bill lists, the line lists (whole and a page at a
// time) and the per-ware summaries of the four bill kinds, on bills written straight into the tables.

#include "../stock/StockFixture.h"

#include "documents/BillQuery.h"
#include "data/Statistics.h"
#include "documents/LinePages.h"
#include "masterdata/IdFlds.h"

#include <QRegularExpression>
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

// Line lists read a page at a time: the same rows in the same order as a full read, and the
// totals of the database equal to the sums of those rows, whatever the criteria and page size.
class LinePagesTest : public BillQueryTest {
protected:
    void SetUp() override
    {
        BillQueryTest::SetUp();
        if (IsSkipped())
            return;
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

TEST_P(LinePagesTest, APageStartsInTheIndexOfDatesAndSortsOnlyWithinADay)
{
    if (IsPg())
        GTEST_SKIP() << "the plans held here are SQLite's";
    // a page is cheap however long the history only while the bills are walked in date order
    TPutinReport r;
    TLinePages pages(*r.WareBizrecordSet);
    pages.Open(r.LineQuery(), 10);
    TMoveWhere w;
    TMoveWareQrySet moves;
    TLinePages movePages(moves);
    movePages.Open(w.LineQuery(), 10);
    for (const bool analyzed : {false, true}) {
        if (analyzed)
            RefreshStatistics(Db());
        for (const auto& [what, sql, index] :
             {std::tuple{"first put-in page", pages.PageSql(false, 500), "ix_putin_BizDate"},
              std::tuple{"next put-in page", pages.PageSql(true, 2000), "ix_putin_BizDate (BizDate>?)"},
              std::tuple{"next move page", movePages.PageSql(true, 2000), "ix_move_BizDate (BizDate>?)"}}) {
            QString text = sql;
            text.replace(QRegularExpression(QStringLiteral(":P[0-4]")), QStringLiteral("'2008-01-02'"));
            QStringList steps;
            for (QSqlQuery q = Db().Select(QStringLiteral("explain query plan ") + text); q.next();)
                steps << q.value(3).toString();
            const QString plan = steps.join(u'\n');
            EXPECT_TRUE(plan.contains(QLatin1String(index))) << what << ": " << plan.toStdString();
            EXPECT_TRUE(plan.contains("RIGHT PART OF ORDER BY")) << what << ": " << plan.toStdString();
        }
    }
}

ZNCK_ON_BOTH_ENGINES(LinePagesTest);

} // namespace
