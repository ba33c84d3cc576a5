/*
 * Maps each ware column to a field added to the given data set, with its fixed field name, caption
 * and width, so every set that carries ware columns defines them alike. Text columns go through
 * one helper with a default width of 50, the two stock limits through another that also sets the
 * quantity display format, and the ids and reference prices are added directly.
 */
#include "WareColumn.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"

TField* AddWareColumn(TDataSet& ds, TWareColumn column)
{
    // Width is 50 unless given; PartNo passes 200.
    const auto text = [&](const char* name, const QString& caption, int size = 50) -> TField* {
        return ds.AddField<TStringField>(QLatin1String(name), caption, true, size);
    };
    // Only MinQty and MaxQty get the quantity format; the two reference prices below get no
    // display format here.
    const auto limit = [&](const char* name, const QString& caption) -> TField* {
        TField* f = ds.AddField<TFloatField>(QLatin1String(name), caption);
        f->DisplayFormat = QuantityFormat();
        return f;
    };
    switch (column) {
    case TWareColumn::Id: return ds.AddField<TIntegerField>(QStringLiteral("WareId"), QStringLiteral("WareId"), false);
    case TWareColumn::LookId: return text("WareLookId", QStringLiteral("助查码"));
    case TWareColumn::Code: return text("WareCode", QStringLiteral("货号"));
    case TWareColumn::Name: return text("WareName", CaptionOf(CaptionKey::WareName));
    case TWareColumn::PartNo: return text("WarePartNo", CaptionOf(CaptionKey::WarePartNo), 200);
    case TWareColumn::Brand: return text("WareBrand", CaptionOf(CaptionKey::WareBrand));
    case TWareColumn::Package: return text("WarePackage", CaptionOf(CaptionKey::WarePackage));
    case TWareColumn::Barcode: return text("WareBarcode", CaptionOf(CaptionKey::WareBarcode));
    case TWareColumn::Unit: return text("WareUnit", QStringLiteral("单位"));
    case TWareColumn::Location: return text("WareLocation", CaptionOf(CaptionKey::WareLocation));
    case TWareColumn::MinQty: return limit("WareMinQty", QStringLiteral("库存下限"));
    case TWareColumn::MaxQty: return limit("WareMaxQty", QStringLiteral("库存上限"));
    case TWareColumn::InPrice: return ds.AddField<TFloatField>(QStringLiteral("WareInPrice"), QStringLiteral("入库参考价"));
    case TWareColumn::OutPrice: return ds.AddField<TFloatField>(QStringLiteral("WareOutPrice"), QStringLiteral("出库参考价"));
    // CostId is added with an empty caption.
    case TWareColumn::CostId: return ds.AddField<TIntegerField>(QStringLiteral("WareCostId"), QString(), false);
    }
    // The switch has a case for every enumerator, so only a value cast from an integer outside the
    // enum reaches this, and the caller then gets no field.
    return nullptr;
}
