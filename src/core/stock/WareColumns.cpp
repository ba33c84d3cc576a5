#include "WareColumns.h"

#include "Totals.h"
#include "data/QuerySet.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"

void AddWareColumns(TZnClientDataSet& set, bool stockLimits)
{
    set.AddFieldDef<TIntegerField>(QStringLiteral("WareId"), QStringLiteral("WareId"), false);
    set.AddFieldDef<TStringField>(QStringLiteral("WareLookId"), QStringLiteral("助查码"), true, 50);
    set.AddFieldDef<TStringField>(QStringLiteral("WareCode"), QStringLiteral("货号"), true, 50);
    set.AddFieldDef<TStringField>(QStringLiteral("WareName"), CaptionOf(CaptionKey::WareName), true, 50);
    set.AddFieldDef<TStringField>(QStringLiteral("WarePartNo"), CaptionOf(CaptionKey::WarePartNo), true, 200);
    set.AddFieldDef<TStringField>(QStringLiteral("WareBrand"), CaptionOf(CaptionKey::WareBrand), true, 50);
    set.AddFieldDef<TStringField>(QStringLiteral("WarePackage"), CaptionOf(CaptionKey::WarePackage), true, 50);
    set.AddFieldDef<TStringField>(QStringLiteral("WareBarcode"), CaptionOf(CaptionKey::WareBarcode), true, 50);
    set.AddFieldDef<TStringField>(QStringLiteral("WareUnit"), QStringLiteral("单位"), true, 50);
    if (!stockLimits)
        return;
    set.AddFieldDef<TFloatField>(QStringLiteral("WareMinQty"), QStringLiteral("库存下限"))->DisplayFormat = QuantityFormat();
    set.AddFieldDef<TFloatField>(QStringLiteral("WareMaxQty"), QStringLiteral("库存上限"))->DisplayFormat = QuantityFormat();
    set.AddFieldDef<TStringField>(QStringLiteral("WareLocation"), CaptionOf(CaptionKey::WareLocation), true, 50);
}

QVariantList WareColumnValues(const TWareListRow& w, bool stockLimits)
{
    QVariantList values{w.Id, w.LookId, w.Code, w.Name, w.PartNo, w.Brand, w.Package, w.Barcode, w.Unit};
    if (stockLimits)
        values << w.MinQty << w.MaxQty << w.Location;
    return values;
}
