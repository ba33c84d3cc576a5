// One value for the same stock: with the settings a new database starts with, the bills' own
// amounts are the costing method's value, so every stock figure agrees and a carry-forward
// changes nothing. Where they still differ (a price typed by hand), the carry-forward's preview
// and the self-check say so, with both values.

#include "BillFixture.h"

#include "services/KeyValue.h"
#include "services/SettingKeys.h"
#include "stock/StockCarrier.h"
#include "stock/StockCheck.h"
#include "stock/StockSets.h"
#include "stock/Totals.h"
#include "stock/ValueChangeSet.h"

#include <gtest/gtest.h>

namespace {

const QDate kCut(2026, 10, 31);

class StockValueTest : public BillTest {
protected:
    // A bill of the kind, in warehouse `house` (a move: from `house` to `other`), dated `date`.
    template <class B>
    static void Begin(B& bill, const QDate& date, int house, int other = 2)
    {
        bill.NewBill();
        FillMaster(bill, house, other);
        TDataSet& m = *bill.MasterSet().DataSet();
        m.Edit();
        bill.MasterSet().BizDateFld->SetValue(date);
        m.Post();
    }
    static void Line(TRegulateBill& bill, int ware, double gain, double loss)
    {
        TRegulateDetail& dt = bill.Details();
        dt.DataSet()->Append();
        SetWare(dt, ware);
        dt.InQtyFld->SetValue(gain);
        dt.OutQtyFld->SetValue(loss);
        dt.DataSet()->Post();
    }
    // A month of every kind of bill for `ware`, priced by the bill objects under the settings of
    // a new database (prices of receipts typed, as a clerk does).
    static void Month(int ware)
    {
        StorePutin1(QDate(2026, 10, 2), ware, 10, 2);
        StorePutin1(QDate(2026, 10, 3), ware, 10, 3);
        {
            TTakeoutBill b;
            Begin(b, QDate(2026, 10, 10), 1);
            AddRow(b, ware, 4);
            ASSERT_TRUE(b.Save());
        }
        {
            TMoveBill b;
            Begin(b, QDate(2026, 10, 12), 1, 2);
            AddRow(b, ware, 6);
            ASSERT_TRUE(b.Save());
        }
        {
            TRegulateBill b;
            Begin(b, QDate(2026, 10, 15), 1);
            Line(b, ware, 0, 2);
            ASSERT_TRUE(b.Save());
        }
        {
            TRegulateBill b;
            Begin(b, QDate(2026, 10, 16), 2);
            Line(b, ware, 1, 0);
            ASSERT_TRUE(b.Save());
        }
    }
    static void StorePutin1(const QDate& date, int ware, double qty, double price)
    {
        TPutinBill b;
        Begin(b, date, 1);
        AddRow(b, ware, qty, price);
        ASSERT_TRUE(b.Save());
    }
    // The ware's stock value in the warehouse as each figure of the program shows it.
    struct TFigures {
        double List, Summary, Ledger, Property;
    };
    static TFigures Figures(int ware, int house, const QDate& at)
    {
        TFigures f{};
        TWareStockSetHWhere w;
        w.DataSet()->Edit();
        w.EndDateFld->SetValue(at.startOfDay());
        w.HouseId2Fld->SetValue(house);
        TWareStockSetH list;
        list.Open(w);
        if (list.DataSet()->Locate("WareId", ware))
            f.List = list.DataSet()->FieldByName("Fund")->AsFloat();

        TPeriodWhere p;
        p.DataSet()->Edit();
        p.BeginDateFld->SetValue(QDate(at.year(), at.month(), 1).startOfDay());
        p.EndDateFld->SetValue(at.startOfDay());
        p.HouseId2Fld->SetValue(house);
        TWareTotalSetH summary;
        summary.Open(p);
        if (summary.DataSet()->Locate("WareId", ware))
            f.Summary = summary.DataSet()->FieldByName("FundZ")->AsFloat();

        p.TakeWare(ware);
        TWareDetailSetH ledger;
        ledger.Open(p);
        ledger.DataSet()->Last();
        f.Ledger = ledger.DataSet()->FieldByName("StockFund")->AsFloat();

        THouseStockSet property(&Db());
        property.Open(ware);
        if (property.DataSet()->Locate("HouseId", house))
            f.Property = property.CostFundFld->AsFloat();
        return f;
    }
};

TEST_P(StockValueTest, NewDatabasesPriceTakeOutsAtCost)
{
    EXPECT_EQ(TKeyValue::GetInt(SettingKey::TakeoutPriceMode, -1), 2);
    EXPECT_EQ(TTakeoutBill().PriceEditType, petCostPrice);
}

TEST_P(StockValueTest, EveryFigureShowsOneValueUnderEachCostingMethod)
{
    // expected value of warehouses 1 and 2 after the month, per costing method
    const struct {
        int cost;
        double house1, house2;
    } methods[] = {
        {0, 20, 17.5},   // monthly average 2.50 throughout
        {1, 20, 17.5},   // moving average 2.50
        {2, 24, 14},     // FIFO: the 2.00 layer goes first
        {3, 16, 21},     // LIFO: the 3.00 layer goes first
    };
    const int wares[] = {5, 6, 7, 8};
    for (int k = 0; k < 4; ++k)
        Db().Execute("update ware set CostId=:C where Id=:Id", {MakeParam("C", methods[k].cost), MakeParam("Id", wares[k])});
    for (int ware : wares)
        Month(ware);

    for (int k = 0; k < 4; ++k) {
        for (int house : {1, 2}) {
            const double want = house == 1 ? methods[k].house1 : methods[k].house2;
            const TFigures f = Figures(wares[k], house, kCut);
            const std::string where = "costing " + std::to_string(methods[k].cost) + " warehouse " + std::to_string(house);
            EXPECT_DOUBLE_EQ(f.List, want) << where << " 库存一览表";
            EXPECT_DOUBLE_EQ(f.Summary, want) << where << " 存货汇总";
            EXPECT_DOUBLE_EQ(f.Ledger, want) << where << " 明细账";
            EXPECT_DOUBLE_EQ(f.Property, want) << where << " 货品属性";
        }
    }
    TValueChangeSet preview;
    preview.Open(kCut);
    EXPECT_TRUE(preview.IsEmpty());
    EXPECT_TRUE(CheckValues(Db(), kCut).empty());

    TStockCarrier carrier(&Db());
    carrier.Carry(kCut);
    for (int k = 0; k < 4; ++k)
        for (int house : {1, 2}) {
            const double want = house == 1 ? methods[k].house1 : methods[k].house2;
            const TFigures f = Figures(wares[k], house, kCut.addDays(1));
            const std::string where = "after the carry-forward, costing " + std::to_string(methods[k].cost) + " warehouse " + std::to_string(house);
            EXPECT_DOUBLE_EQ(f.List, want) << where;
            EXPECT_DOUBLE_EQ(f.Property, want) << where;
        }
}

TEST_P(StockValueTest, AHandPricedTakeOutIsShownBeforeTheCarryForwardChangesIt)
{
    Db().Execute("update ware set CostId=2 where Id=5");   // FIFO: an issue's own price does not value the rest
    StorePutin1(QDate(2026, 10, 2), 5, 10, 2);
    {
        TTakeoutBill b;
        Begin(b, QDate(2026, 10, 10), 1);
        AddRow(b, 5, 4, 3.5);   // typed: a selling price
        ASSERT_TRUE(b.Save());
    }
    // the bills say 20 - 14 = 6.00; FIFO keeps 6 of the 2.00 layer = 12.00
    TValueChangeSet preview;
    preview.Open(kCut);
    TDataSet& ds = *preview.DataSet();
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(preview.HouseIdFld->AsInteger(), 1);
    EXPECT_EQ(preview.WareIdFld->AsInteger(), 5);
    EXPECT_FALSE(preview.WareCodeFld->AsString().isEmpty());
    EXPECT_DOUBLE_EQ(preview.QtyFld->AsFloat(), 6);
    EXPECT_DOUBLE_EQ(preview.BillFundFld->AsFloat(), 6);
    EXPECT_DOUBLE_EQ(preview.CarryFundFld->AsFloat(), 12);
    EXPECT_DOUBLE_EQ(preview.DifferenceFld->AsFloat(), 6);
    EXPECT_DOUBLE_EQ(preview.TotalDifference(), 6);

    const std::vector<TStockFinding> found = CheckValues(Db(), kCut);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Key, "value-differs");
    EXPECT_TRUE(found[0].Text.contains("6.00")) << found[0].Text.toStdString();
    EXPECT_TRUE(found[0].Text.contains("12.00")) << found[0].Text.toStdString();
    // before the take-out's date nothing differs yet
    EXPECT_TRUE(CheckValues(Db(), QDate(2026, 10, 5)).empty());

    // the run then does what the preview said, and nothing differs any more
    TStockCarrier carrier(&Db());
    carrier.Carry(kCut);
    EXPECT_DOUBLE_EQ(Figures(5, 1, kCut).List, 12);
    preview.Open(kCut);
    EXPECT_TRUE(preview.IsEmpty());
}

ZNCK_ON_BOTH_ENGINES(StockValueTest);

} // namespace
