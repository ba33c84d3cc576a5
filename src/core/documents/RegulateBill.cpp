#include "RegulateBill.h"

#include "data/Format.h"
#include "data/Prompt.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
#include "services/DisplayFormats.h"
#include "services/ReportGroups.h"
#include "services/Rights.h"
#include "services/SettingKeys.h"
#include "stock/CostCalc.h"

const TBillKindInfo& RegulateKind()
{
    static const TBillKindInfo kind{
        bkRegulate, QStringLiteral("PD"), QStringLiteral("regulate"), QStringLiteral("regulatedl"),
        rtNewRegulate, rtCheckRegulate, SettingKey::RegulatePriceMode, ReportGroup::Regulate,
        QStringLiteral("HouseId"), {QStringLiteral("HouseId")},
        {QStringLiteral("UserCode"), QStringLiteral("BizDate"), QStringLiteral("HouseId"), QStringLiteral("Fund"),
         QStringLiteral("HandmanId"), QStringLiteral("Billman"), QStringLiteral("BillTime"), QStringLiteral("Note")},
        {QStringLiteral("WareId"), QStringLiteral("InQty"), QStringLiteral("OutQty"), QStringLiteral("Price"),
         QStringLiteral("Fund"), QStringLiteral("dlNote")},
        {{QStringLiteral("BizDate"), QStringLiteral("BizDate")},
         {QStringLiteral("HouseId"), QStringLiteral("HouseName")},
         {QStringLiteral("HandmanId"), QStringLiteral("HandmanName")}},
        false,   // gains and losses are checked as each row is posted
        {},
    };
    return kind;
}

TRegulateMaster::TRegulateMaster(TDatabase* database) : TBillMaster(RegulateKind(), database)
{
    AddHead();
    HouseIdFld = AddIdField<THouseIdFld>(DataSet());
    AddHandman();
    AddFund(false);
    AddTail();
}

TRegulateDetail::TRegulateDetail(TDatabase* database) : TBillDetail(RegulateKind(), database)
{
    AddKeys();
    InQtyFld = AddField<TFloatField>(QStringLiteral("InQty"), QStringLiteral("盘盈"));
    InQtyFld->DisplayFormat = QuantityFormat();
    OutQtyFld = AddField<TFloatField>(QStringLiteral("OutQty"), QStringLiteral("盘亏"));
    OutQtyFld->DisplayFormat = QuantityFormat();
    AddPriceFund(false);
    AddNote();
}

TRegulateBill::TRegulateBill(TDatabase* database) : TBillOf(RegulateKind(), database) {}

void TRegulateBill::PriceRow()
{
    TRegulateDetail& dt = Details();
    // the side left empty is a quantity of 0, not an unknown one the totals would drop
    StoreEmptyAsZero(dt.InQtyFld);
    StoreEmptyAsZero(dt.OutQtyFld);
    double g = dt.InQtyFld->AsFloat();
    double l = dt.OutQtyFld->AsFloat();
    if (g < 0 || l < 0) {
        ShowInfo(BillText::NegativeQty);
        Abort();   // the row stays in edit
    }
    if (g != 0 && l != 0) {
        ShowInfo(BillText::GainOrLoss);
        Abort();
    }
    if (g != 0) {
        g = RoundTo(g, QuantityDecimals());
        dt.InQtyFld->SetValue(g);
    }
    if (l != 0) {
        l = RoundTo(l, QuantityDecimals());
        dt.OutQtyFld->SetValue(l);
    }
    double p = dt.PriceFld->AsFloat();
    if (p == 0) {
        if (PriceEditType == petCostPrice) {
            if (l != 0)
                p = CostCalcForRow()->OutCost(l);
            else if (g != 0)
                p = CostCalcForRow()->StockPrice();
        } else {
            p = OptionPrice(0);
        }
    }
    if (p != 0)
        p = RoundTo(p, PriceDecimals());
    double a = dt.FundFld->AsFloat();
    const double net = g - l;
    if (PriceEditType == petFundDivQty) {
        if (net != 0)
            p = RoundTo(a / net, PriceDecimals());
    } else {
        a = RoundTo(p * net, 2);
    }
    if (p < 0) {   // a loss priced from a typed positive amount
        p = -p;
        a = -a;
    }
    dt.PriceFld->SetValue(p);
    dt.FundFld->SetValue(a);
}
