#include "WareFlds.h"

#include "WareSet.h"
#include "services/Captions.h"

TWareFlds::TWareFlds(TQuerySet& owner) : m_dataSet(owner.DataSet()) { addFields(); }

TWareFlds::TWareFlds(TZnClientDataSet& owner) : m_dataSet(owner.DataSet()) { addFields(); }

void TWareFlds::addFields()
{
    TDataSet& ds = *m_dataSet;
    WareIdFld = ds.AddField<TIntegerField>(QStringLiteral("WareId"), QString(), false);
    WareCodeFld = ds.AddField<TStringField>(QStringLiteral("WareCode"), QStringLiteral("货号"), true, 50);
    WareNameFld = ds.AddField<TStringField>(QStringLiteral("WareName"), CaptionOf(CaptionKey::WareName), true, 50);
    WarePartNoFld = ds.AddField<TStringField>(QStringLiteral("WarePartNo"), CaptionOf(CaptionKey::WarePartNo), true, 200);
    WareBrandFld = ds.AddField<TStringField>(QStringLiteral("WareBrand"), CaptionOf(CaptionKey::WareBrand), true, 50);
    WarePackageFld = ds.AddField<TStringField>(QStringLiteral("WarePackage"), CaptionOf(CaptionKey::WarePackage), true, 50);
    WareUnitFld = ds.AddField<TStringField>(QStringLiteral("WareUnit"), QStringLiteral("单位"), true, 50);
    WareLocationFld = ds.AddField<TStringField>(QStringLiteral("WareLocation"), CaptionOf(CaptionKey::WareLocation), true, 50);
    WareInPriceFld = ds.AddField<TFloatField>(QStringLiteral("WareInPrice"), QStringLiteral("入库参考价"));
    WareOutPriceFld = ds.AddField<TFloatField>(QStringLiteral("WareOutPrice"), QStringLiteral("出库参考价"));
    WareCostIdFld = ds.AddField<TIntegerField>(QStringLiteral("WareCostId"), QString(), false);
}

QList<TField*> TWareFlds::fields() const
{
    return {WareIdFld,       WareCodeFld,     WareNameFld,    WarePartNoFld,   WareBrandFld, WarePackageFld,
            WareUnitFld,     WareLocationFld, WareInPriceFld, WareOutPriceFld, WareCostIdFld};
}

void TWareFlds::AssignFromWareSet(const TWareSet& wares)
{
    WareIdFld->SetValue(wares.IdFld->Value());
    WareCodeFld->SetAsString(wares.CodeFld->AsString());
    WareNameFld->SetAsString(wares.NameFld->AsString());
    WarePartNoFld->SetAsString(wares.PartNoFld->AsString());
    WareBrandFld->SetAsString(wares.BrandFld->AsString());
    WarePackageFld->SetAsString(wares.PackageFld->AsString());
    WareUnitFld->SetAsString(wares.UnitFld->AsString());
    WareLocationFld->SetAsString(wares.LocationFld->AsString());
    WareInPriceFld->SetValue(wares.InPriceFld->Value());
    WareOutPriceFld->SetValue(wares.OutPriceFld->Value());
    WareCostIdFld->SetValue(wares.CostIdFld->Value());
}

void TWareFlds::Assign(const TWareFlds& other)
{
    const QList<TField*> mine = fields();
    const QList<TField*> theirs = other.fields();
    for (int k = 0; k < mine.size(); ++k)
        mine[k]->SetValue(theirs[k]->Value());
}
