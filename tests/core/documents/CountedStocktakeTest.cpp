// A stocktake counted from a generated count sheet: book stock at the bill's date, counted −
// book as gain or loss, lines without a difference dropped, a book changed by another bill
// meanwhile found and refreshed, and the stored figures in the stock and the period totals.

#include "BillFixture.h"

#include "stock/Totals.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

const QDate kJan10(2008, 1, 10), kJan20(2008, 1, 20), kJan31(2008, 1, 31), kFeb10(2008, 2, 10);

class CountedStocktakeTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* t : {"carrydl", "carry"})
            Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }

    // A stored put-in (qty > 0) or take-out (qty < 0) of one ware in warehouse 1 on a date.
    static void Move(const QDate& date, int ware, double qty)
    {
        std::unique_ptr<TBill> bill;
        if (qty > 0)
            bill = std::make_unique<TPutinBill>();
        else
            bill = std::make_unique<TTakeoutBill>();
        bill->NewBill();
        FillMaster(*bill, 1);
        TDataSet& m = *bill->MasterSet().DataSet();
        m.Edit();
        bill->MasterSet().BizDateFld->SetValue(date);
        m.Post();
        AddRow(*bill, ware, std::abs(qty), 2);
        ASSERT_TRUE(bill->Save());
    }

    // A new stocktake of warehouse 1 on a date.
    static void NewCount(TRegulateBill& bill, const QDate& date)
    {
        bill.PriceEditType = petNone;
        bill.NewBill();
        FillMaster(bill, 1);
        TDataSet& m = *bill.MasterSet().DataSet();
        m.Edit();
        bill.MasterSet().BizDateFld->SetValue(date);
        m.Post();
    }

    // Types the counted quantity of a ware's line.
    static void Counted(TRegulateBill& bill, int ware, const QVariant& counted)
    {
        TRegulateDetail& dt = bill.Details();
        ASSERT_TRUE(dt.DataSet()->Locate(QStringLiteral("WareId"), ware)) << ware;
        dt.DataSet()->Edit();
        dt.CountQtyFld->SetValue(counted);
        dt.DataSet()->Post();
    }

    static double Field(TRegulateBill& bill, int ware, TField* field)
    {
        EXPECT_TRUE(bill.Details().DataSet()->Locate(QStringLiteral("WareId"), ware)) << ware;
        return field->AsFloat();
    }

    static double Stock(int ware, const QDate& date)
    {
        TWareCalc calc;
        calc.Open(1, date);
        return calc.Balance(ware).Qty;
    }
};

TEST_P(CountedStocktakeTest, GeneratedLinesCarryTheBookStockAtTheBillsDate)
{
    Move(kJan10, 1, 10);
    Move(kJan20, 1, -3);
    Move(kFeb10, 1, 5);    // after the count: not in its book
    Move(kJan10, 2, 4);
    Move(kJan20, 2, -4);   // none left

    TRegulateBill bill;
    NewCount(bill, kJan31);
    EXPECT_EQ(bill.GenerateCountLines({QString(), true}), 1);
    EXPECT_TRUE(bill.IsCounted());
    TRegulateDetail& dt = bill.Details();
    EXPECT_DOUBLE_EQ(Field(bill, 1, dt.BookQtyFld), 7);
    EXPECT_TRUE(dt.CountQtyFld->IsNull());
    EXPECT_DOUBLE_EQ(dt.InQtyFld->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(dt.OutQtyFld->AsFloat(), 0);

    // every ware of the class, with or without stock; a ware already on the bill stays once
    const int inClass = Count(QStringLiteral("select count(*) from ware where ClassId like '0101%'"));
    EXPECT_EQ(bill.GenerateCountLines({QStringLiteral("0101"), false}), inClass - 1);
    EXPECT_EQ(dt.DataSet()->RecordCount(), inClass);
    EXPECT_DOUBLE_EQ(Field(bill, 2, dt.BookQtyFld), 0);

    // without a warehouse nothing is generated, and the operator is told
    TRegulateBill empty;
    empty.NewBill();
    Script->Entries.clear();
    EXPECT_EQ(empty.GenerateCountLines({}), 0);
    EXPECT_EQ(Script->Texts(), QStringList{Info(QStringLiteral("请先选择仓库."))});
    EXPECT_EQ(Script->Focused, QStringList{QStringLiteral("HouseId")});
}

TEST_P(CountedStocktakeTest, CountedMinusBookIsTheGainOrLossAndTheNoDifferenceLinesMayGo)
{
    Move(kJan10, 1, 10);
    Move(kJan10, 2, 10);
    Move(kJan10, 3, 10);
    Move(kJan10, 4, 10);
    TRegulateBill bill;
    NewCount(bill, kJan31);
    ASSERT_EQ(bill.GenerateCountLines({QString(), true}), 4);
    TRegulateDetail& dt = bill.Details();

    const struct {
        int ware;
        QVariant counted;
        double gain, loss;
    } cases[] = {
        {1, 12.0, 2, 0},          // found more
        {2, 7.0, 0, 3},           // found less
        {3, 10.0, 0, 0},          // as booked
        {4, QVariant(), 0, 0},    // not counted
    };
    for (const auto& c : cases) {
        Counted(bill, c.ware, c.counted);
        EXPECT_DOUBLE_EQ(Field(bill, c.ware, dt.InQtyFld), c.gain) << c.ware;
        EXPECT_DOUBLE_EQ(dt.OutQtyFld->AsFloat(), c.loss) << c.ware;
    }
    // a gain typed on a counted line says what was counted
    ASSERT_TRUE(dt.DataSet()->Locate(QStringLiteral("WareId"), 3));
    dt.DataSet()->Edit();
    dt.InQtyFld->SetValue(1.0);
    dt.DataSet()->Post();
    EXPECT_DOUBLE_EQ(dt.CountQtyFld->AsFloat(), 11);
    Counted(bill, 3, 10.0);

    // saved: the two lines without a difference go when the operator agrees
    Script->Entries.clear();
    Script->Answers = {true};
    ASSERT_TRUE(bill.Save());
    ASSERT_EQ(Script->Entries.size(), 1);
    EXPECT_TRUE(Script->Last().contains(QStringLiteral("有 2 行没有盘盈盘亏"))) << Script->Last().toStdString();
    const int id = bill.Master().IdFld->AsInteger();
    QSqlQuery q = Db().Select(QStringLiteral("select WareId, BookQty, CountQty, InQty, OutQty from regulatedl where MastId=:Id order by WareId"),
                              {MakeParam(QStringLiteral("Id"), id)});
    QList<QList<double>> stored;
    while (q.next())
        stored.append({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(), q.value(4).toDouble()});
    EXPECT_EQ(stored, (QList<QList<double>>{{1, 10, 12, 2, 0}, {2, 10, 7, 0, 3}}));

    // the stock at the date is what was counted; the period totals hold the gain and the loss
    EXPECT_DOUBLE_EQ(Stock(1, kJan31), 12);
    EXPECT_DOUBLE_EQ(Stock(2, kJan31), 7);
    TPeriodWhere w;
    w.DataSet()->Edit();
    w.BeginDateFld->SetValue(QDate(2008, 1, 1).startOfDay());
    w.EndDateFld->SetValue(kJan31.startOfDay());
    w.HouseId2Fld->SetValue(1);
    TWareTotalSetH totals;
    totals.Open(w);
    TDataSet& t = *totals.DataSet();
    ASSERT_TRUE(t.Locate(QStringLiteral("WareId"), 1));
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("ReguQty"))->AsFloat(), 2);
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("StockZ"))->AsFloat(), 12);
    ASSERT_TRUE(t.Locate(QStringLiteral("WareId"), 2));
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("ReguQty"))->AsFloat(), -3);
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("StockZ"))->AsFloat(), 7);

    // loaded again the bill still shows what was counted; saving it again finds no change in
    // the book, its own lines left out
    TRegulateBill again;
    ASSERT_TRUE(again.Load(id));
    EXPECT_DOUBLE_EQ(Field(again, 2, again.Details().CountQtyFld), 7);
    EXPECT_TRUE(again.BookChanges().isEmpty());
    Counted(again, 2, 8.0);
    Script->Entries.clear();
    ASSERT_TRUE(again.Save());
    EXPECT_TRUE(Script->Entries.isEmpty()) << Script->Last().toStdString();
    EXPECT_DOUBLE_EQ(Stock(2, kJan31), 8);
}

TEST_P(CountedStocktakeTest, ABillSavedAfterTheCountIsFoundAndItsBookRefreshed)
{
    Move(kJan10, 1, 10);
    Move(kJan10, 2, 10);
    TRegulateBill bill;
    NewCount(bill, kJan31);
    ASSERT_EQ(bill.GenerateCountLines({QString(), true}), 2);
    Counted(bill, 1, 12.0);
    Counted(bill, 2, 9.0);

    // meanwhile another clerk stores a take-out before the count's date
    Move(kJan20, 1, -4);
    const QList<TBookChange> changes = bill.BookChanges();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].WareId, 1);
    EXPECT_DOUBLE_EQ(changes[0].Was, 10);
    EXPECT_DOUBLE_EQ(changes[0].Now, 6);

    // declined: nothing is stored
    Script->Entries.clear();
    Script->Answers = {false};
    EXPECT_FALSE(bill.Save());
    ASSERT_EQ(Script->Entries.size(), 1);
    EXPECT_TRUE(Script->Last().contains(QStringLiteral("R0001"))) << Script->Last().toStdString();
    EXPECT_TRUE(Script->Last().contains(QStringLiteral("原账面数 10")));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from regulate")), 0);
    EXPECT_EQ(bill.State(), bsNew);

    // accepted: the book figure is refreshed, the count kept, the gain follows
    Script->Entries.clear();
    Script->Answers = {true};
    ASSERT_TRUE(bill.Save());
    EXPECT_DOUBLE_EQ(Field(bill, 1, bill.Details().BookQtyFld), 6);
    EXPECT_DOUBLE_EQ(bill.Details().CountQtyFld->AsFloat(), 12);
    EXPECT_DOUBLE_EQ(bill.Details().InQtyFld->AsFloat(), 6);
    EXPECT_DOUBLE_EQ(Stock(1, kJan31), 12);
    EXPECT_DOUBLE_EQ(Stock(2, kJan31), 9);
}

TEST_P(CountedStocktakeTest, AScanCountsOneMoreAndTheTypedEntryStaysAsItWas)
{
    Move(kJan10, 1, 10);
    Move(kJan10, 2, 3);
    TRegulateBill bill;
    NewCount(bill, kJan31);
    ASSERT_EQ(bill.GenerateCountLines({QStringLiteral("0101"), true}), 2);
    const QString barcode1 = Db().SelectValue(QStringLiteral("select Barcode from ware where Id=1")).toString();
    EXPECT_EQ(bill.AddByBarcode(barcode1), TBarcodeResult::Increased);
    EXPECT_EQ(bill.AddByBarcode(barcode1), TBarcodeResult::Increased);
    TRegulateDetail& dt = bill.Details();
    EXPECT_DOUBLE_EQ(Field(bill, 1, dt.CountQtyFld), 2);
    EXPECT_DOUBLE_EQ(dt.OutQtyFld->AsFloat(), 8);
    // a ware the sheet did not list gets its book figure and one counted; its code scans too
    Db().Execute(QStringLiteral("update ware set Barcode=null where Id=5"));
    const QString code5 = Db().SelectValue(QStringLiteral("select Code from ware where Id=5")).toString();
    EXPECT_EQ(bill.AddByBarcode(code5), TBarcodeResult::Added);
    EXPECT_DOUBLE_EQ(Field(bill, 5, dt.BookQtyFld), 0);
    EXPECT_DOUBLE_EQ(dt.CountQtyFld->AsFloat(), 1);
    EXPECT_DOUBLE_EQ(dt.InQtyFld->AsFloat(), 1);

    // a typed stocktake: a scan is a gain of one, and the save asks nothing
    TRegulateBill typed;
    NewCount(typed, kJan31);
    EXPECT_EQ(typed.AddByBarcode(barcode1), TBarcodeResult::Added);
    EXPECT_FALSE(typed.IsCounted());
    EXPECT_DOUBLE_EQ(Field(typed, 1, typed.Details().InQtyFld), 1);
    EXPECT_TRUE(typed.Details().CountQtyFld->IsNull());
    Script->Entries.clear();
    ASSERT_TRUE(typed.Save());
    EXPECT_TRUE(Script->Entries.isEmpty()) << Script->Last().toStdString();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from regulatedl where BookQty is null and CountQty is null and InQty=1")), 1);
}

ZNCK_ON_BOTH_ENGINES(CountedStocktakeTest);

} // namespace
