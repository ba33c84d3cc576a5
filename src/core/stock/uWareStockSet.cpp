/*
 * Builds the list of wares whose stock went below zero when a bill is saved, and hands it to the
 * shortage window. CheckStock clears the set, reads the balances of the bill's distinct wares with
 * one ReadStockBal call, and appends one row for each bill line whose rounded balance is negative.
 * Each row gets the line's ware columns, matched by name, plus the balance. ShowShortage records
 * whether the bill was stored before the window host shows this set.
 */
#include "uWareStockSet.h"

#include "StockBal.h"

#include "data/Database.h"
#include "data/Format.h"
#include "data/WindowHost.h"
#include "services/Captions.h"

#include <QSet>

TuWareStockSet::TuWareStockSet(TDatabase* database) : m_database(database ? database : &Db())
{
    WareIdFld = AddFieldDef<TIntegerField>("WareId", QString(), false);
    WareCodeFld = AddFieldDef<TStringField>("WareCode", QStringLiteral("货号"), true, 50);
    // under the captions the company chose, as the bill's lines show them
    WareNameFld = AddFieldDef<TStringField>("WareName", CaptionOf(CaptionKey::WareName), true, 50);
    WarePartNoFld = AddFieldDef<TStringField>("WarePartNo", CaptionOf(CaptionKey::WarePartNo), true, 200);
    WareUnitFld = AddFieldDef<TStringField>("WareUnit", QStringLiteral("单位"), true, 50);
    StockQtyFld = AddFieldDef<TFloatField>("StockQty", QStringLiteral("库存"));
    CreateDataSet();
}

TuWareStockSet::~TuWareStockSet() = default;


bool TuWareStockSet::CheckStock(int houseId, TDataSet& details, TNegativeStock policy)
{
    // Returns before the set is emptied, so rows from an earlier check stay in place.
    if (policy == TNegativeStock::Ignore)
        return true;
    m_ds->EmptyDataSet();
    if (!details.Active() || details.IsEmpty())
        return true;

    TField* wareFld = details.FieldByName(QStringLiteral("WareId"));
    // the ware columns this set shares with the bill's lines, copied as they are
    std::vector<std::pair<int, TField*>> copied;   // (index here, field of the lines)
    // Columns are paired with the lines by field name. StockQty is skipped because its value comes
    // from the balance, not from the lines.
    for (int k = 0; k < m_ds->FieldCount(); ++k) {
        TField* own = m_ds->Fields(k);
        if (own == StockQtyFld)
            continue;
        if (TField* theirs = details.FindField(own->FieldName))
            copied.emplace_back(k, theirs);
    }

    details.DisableControls();
    // Controls are re-enabled on the error path too, before the exception is rethrown.
    try {
        // only the bill's wares are read
        QList<int> wares;
        QSet<int> seen;
        // Each ware is read once, in order of first appearance: lines with wares 7, 3, 7 give [7,
        // 3].
        for (int k = 0; k < details.RecordCount(); ++k) {
            const int ware = wareFld->ValueAt(details.RowAt(k)).toInt();
            if (!seen.contains(ware)) {
                seen.insert(ware);
                wares << ware;
            }
        }
        // the stock after all bills, this one included, as the save's transaction sees it
        const QHash<int, TStockBalance> kept = ReadStockBal(*m_database, houseId, wares);

        // Walks the lines, not the wares, so a negative ware on two lines gives two rows.
        for (int k = 0; k < details.RecordCount(); ++k) {
            const int row = details.RowAt(k);
            // Rounded to the quantity decimals before the sign test, so a residue smaller than
            // that precision does not count as a shortage.
            const double qty = RoundTo(kept.value(wareFld->ValueAt(row).toInt()).Qty, Rounding.QtyDecimals);
            if (qty < 0) {
                QVariantList values;
                // Columns that the lines lack stay null.
                for (int f = 0; f < m_ds->FieldCount(); ++f)
                    values << QVariant();
                for (const auto& [index, theirs] : copied)
                    values[index] = theirs->ValueAt(row);
                values[StockQtyFld->Index()] = qty;
                m_ds->AppendRecord(values);
            }
        }
    } catch (...) {
        details.EnableControls();
        throw;
    }
    details.EnableControls();
    m_ds->First();
    // True when no line produced a row.
    return m_ds->IsEmpty();
}

QString TuWareStockSet::ShortageCaption(bool stored)
{
    return stored ? QStringLiteral("单据已保存, 但以下货品出现负库存") : QStringLiteral("库存不足, 单据没有保存");
}

void TuWareStockSet::ShowShortage(bool stored)
{
    // Set before the window opens, so the window can read Stored() while it shows.
    m_stored = stored;
    WindowHost().ShowShortage(*this);
}
