// A quantity left empty on a bill line is a quantity of 0: stored as 0 by every bill kind, and
// counted as 0 by the period totals, the stock at a date and the ledgers, also where an older
// database holds NULL. The balance column flags a row whose figures do not add up.

#include "BillFixture.h"

#include "stock/StockBal.h"
#include "stock/StockSets.h"
#include "stock/Totals.h"

#include <gtest/gtest.h>

namespace {

class EmptyQuantityTest : public BillTest {
protected:
    // A stocktake of warehouse 1 with a gain-only line and a loss-only line; the other side of
    // each is never typed.
    static void StoreOneSidedStocktake()
    {
        TRegulateBill bill;
        bill.PriceEditType = petNone;
        bill.NewBill();
        FillMaster(bill, 1);
        TRegulateDetail& dt = bill.Details();
        dt.DataSet()->Append();
        SetWare(dt, 5);
        dt.InQtyFld->SetValue(20);
        dt.PriceFld->SetValue(2);
        dt.DataSet()->Post();
        dt.DataSet()->Append();
        SetWare(dt, 6);
        dt.OutQtyFld->SetValue(3);
        dt.PriceFld->SetValue(1);
        dt.DataSet()->Post();
        ASSERT_TRUE(bill.Save());
    }
    static TPeriodWhere& ThisMonth(TPeriodWhere& w, int house2 = -1)
    {
        TDataSet& ds = *w.DataSet();
        if (!InEditMode(ds))
            ds.Edit();
        const QDate today = QDate::currentDate();
        w.BeginDateFld->SetValue(QDate(today.year(), today.month(), 1).startOfDay());
        w.EndDateFld->SetValue(today.startOfDay());
        w.HouseId2Fld->SetValue(house2);
        return w;
    }
    static double Num(TDataSet& ds, const char* field)
    {
        const QVariant v = ds.FieldByName(QLatin1String(field))->Value();
        return v.isNull() ? 0.0 : v.toDouble();
    }
    // Period totals, stock at today and the ware ledger agree on the stocktake of each ware.
    void ExpectCounted(const std::string& when)
    {
        const struct {
            int Ware;
            double Regu, Closing, Fund;
        } wares[] = {{5, 20, 30, 80}, {6, -3, -3, -3}};
        for (int house2 : {-1, 1}) {
            TPeriodWhere w;
            ThisMonth(w, house2);
            std::unique_ptr<TWareTotalSet> all =
                house2 >= 1 ? std::make_unique<TWareTotalSetH>() : std::make_unique<TWareTotalSet>();
            all->Open(w);
            TDataSet& ds = *all->DataSet();
            for (const auto& c : wares) {
                ASSERT_TRUE(ds.Locate("WareId", c.Ware)) << when;
                EXPECT_DOUBLE_EQ(Num(ds, "ReguQty"), c.Regu) << when << " ware " << c.Ware << " house " << house2;
                EXPECT_DOUBLE_EQ(Num(ds, "StockZ"), c.Closing) << when << " ware " << c.Ware;
                EXPECT_DOUBLE_EQ(Num(ds, "FundZ"), c.Fund) << when << " ware " << c.Ware;
                EXPECT_TRUE(ds.FieldByName("PingHeingQty")->IsNull()) << when << " ware " << c.Ware;
                EXPECT_TRUE(ds.FieldByName("PingHeing")->IsNull()) << when << " ware " << c.Ware;
            }
        }
        TWareStockSetHWhere at;
        at.DataSet()->Edit();
        at.EndDateFld->SetValue(QDate::currentDate().startOfDay());
        TWareStockSetH stock;
        stock.Open(at);
        for (const auto& c : wares) {
            ASSERT_TRUE(stock.DataSet()->Locate("WareId", c.Ware)) << when;
            EXPECT_DOUBLE_EQ(Num(*stock.DataSet(), "Stock"), c.Closing) << when << " ware " << c.Ware;
        }
        for (const auto& c : wares) {
            TPeriodWhere w;
            ThisMonth(w, 1);
            w.TakeWare(c.Ware);
            TWareDetailSetH ledger;
            ledger.Open(w);
            TDataSet& l = *ledger.DataSet();
            l.Last();
            EXPECT_DOUBLE_EQ(Num(l, "StockQty"), c.Closing) << when << " ledger of ware " << c.Ware;
            EXPECT_DOUBLE_EQ(Num(l, "StockFund"), c.Fund) << when << " ledger of ware " << c.Ware;
        }
    }
};

TEST_P(EmptyQuantityTest, AGainOrLossLineCountsWithTheOtherSideEmpty)
{
    StorePutin(1, {{5, 10, 4}});
    StoreOneSidedStocktake();
    // the side never typed is stored as 0
    EXPECT_EQ(Count("select count(*) from regulatedl where InQty is null or OutQty is null"), 0);
    EXPECT_EQ(Count("select count(*) from regulatedl where WareId=5 and InQty=20 and OutQty=0"), 1);
    EXPECT_EQ(Count("select count(*) from regulatedl where WareId=6 and InQty=0 and OutQty=3"), 1);
    ExpectCounted("stored by the bill");

    // an older database holds NULL for the empty side: it counts as 0 all the same
    Db().Execute("update regulatedl set OutQty=NULL where WareId=5");
    Db().Execute("update regulatedl set InQty=NULL where WareId=6");
    RebuildStockBal(Db());
    ExpectCounted("NULL in the database");
}

TEST_P(EmptyQuantityTest, AnEmptyQuantityIsStoredAsZeroByEveryKind)
{
    // an empty quantity is 0 and refused by the kinds that need one above 0
    TTakeoutBill bill;
    bill.NewBill();
    FillMaster(bill, 1);
    TBillDetail& d = bill.DetailSet();
    d.DataSet()->Append();
    SetWare(d, 5);
    d.PriceFld->SetValue(2);
    d.DataSet()->Post();
    EXPECT_FALSE(d.QtyFld->IsNull());
    EXPECT_DOUBLE_EQ(d.QtyFld->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(d.FundFld->AsFloat(), 0);
    EXPECT_FALSE(bill.Save());
    EXPECT_EQ(Script->Texts(), QStringList{Info(QStringLiteral("数量必须大于0."))});
    EXPECT_EQ(Count("select count(*) from takeoutdl"), 0);
}

TEST_P(EmptyQuantityTest, TheBalanceColumnFlagsARowThatDoesNotAddUp)
{
    StorePutin(1, {{5, 10, 4}});
    StoreOneSidedStocktake();
    // a stored line no bill window would make: a negative gain counts in the period's
    // movements but not in the stock, so the row no longer adds up
    Db().Execute("update regulatedl set InQty=-2 where WareId=5");
    RebuildStockBal(Db());
    TPeriodWhere w;
    ThisMonth(w);
    TWareTotalSet all;
    all.Open(w);
    TDataSet& ds = *all.DataSet();
    ASSERT_TRUE(ds.Locate("WareId", 5));
    EXPECT_DOUBLE_EQ(Num(ds, "PingHeingQty"), 2);
    ASSERT_TRUE(ds.Locate("WareId", 6));
    EXPECT_TRUE(ds.FieldByName("PingHeingQty")->IsNull());
}

ZNCK_ON_BOTH_ENGINES(EmptyQuantityTest);

} // namespace
