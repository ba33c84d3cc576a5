/*
 * Builds the in-memory set of labels to print and the (ware, copies) lists that feed it.
 * LabelsOfLines or LabelsOfWares turns bill lines or a list of wares into pairs, LabelTotal counts
 * the labels they make, and AddWares reads those wares from the table in batches and appends one
 * row per copy. A label's scan code is the ware's trimmed bar code, or its trimmed code when the
 * bar code is blank. ScanCodesOf gives that same value for each ware without building labels.
 */
#include "masterdata/WareLabelSet.h"

#include "data/Database.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <cmath>
#include <functional>
#include <limits>

TWareLabelSet::TWareLabelSet(TDatabase* database) : m_db(database)
{
    WareIdFld = AddFieldDef<TIntegerField>(QStringLiteral("WareId"), QString(), false);
    CodeFld = AddFieldDef<TStringField>(QStringLiteral("Code"), QStringLiteral("货号"), true, 50);
    NameFld = AddFieldDef<TStringField>(QStringLiteral("Name"), CaptionOf(CaptionKey::WareName), true, 50);
    PartNoFld = AddFieldDef<TStringField>(QStringLiteral("PartNo"), CaptionOf(CaptionKey::WarePartNo), true, 200);
    BrandFld = AddFieldDef<TStringField>(QStringLiteral("Brand"), CaptionOf(CaptionKey::WareBrand), true, 50);
    UnitFld = AddFieldDef<TStringField>(QStringLiteral("Unit"), QStringLiteral("单位"), true, 50);
    PriceFld = AddFieldDef<TFloatField>(QStringLiteral("Price"), QStringLiteral("售价"));
    PriceFld->DisplayFormat = PriceFormat();
    BarcodeFld = AddFieldDef<TStringField>(QStringLiteral("Barcode"), CaptionOf(CaptionKey::WareBarcode), true, 50);
    ScanCodeFld = AddFieldDef<TStringField>(QStringLiteral("ScanCode"), QStringLiteral("扫描码"), true, 50);
    LocationFld = AddFieldDef<TStringField>(QStringLiteral("Location"), CaptionOf(CaptionKey::WareLocation), true, 50);
    CreateDataSet();
}

int TWareLabelSet::Count() const
{
    return m_ds->RecordCount();
}

namespace {

// Reads `columns` (Id first) of the wares `ids`, a few hundred a statement; the ids are our own
// integers, never typed text.
void readWares(TDatabase& db, const QList<int>& ids, const QString& columns, const std::function<void(QSqlQuery&)>& row)
{
    // The ids go 500 to a statement: 1200 ids run three queries, for 0–499, 500–999 and 1000–1199,
    // and an empty list runs none.
    for (qsizetype from = 0; from < ids.size(); from += 500) {
        QStringList list;
        for (qsizetype k = from; k < qMin(ids.size(), from + 500); ++k)
            list << QString::number(ids[k]);
        // Rows come back in database order, not in id order, so callers key what they read by the
        // Id in column 0.
        QSqlQuery q = db.Select(QStringLiteral("select %1 from ware where Id in (%2)").arg(columns, list.join(u',')));
        while (q.next())
            row(q);
    }
}

// A bar code of only spaces counts as none, so the trimmed code is used instead.
QString scanCode(const QVariant& barcode, const QVariant& code)
{
    const QString b = barcode.toString().trimmed();
    return b.isEmpty() ? code.toString().trimmed() : b;
}

} // namespace

void TWareLabelSet::AddWares(const QList<QPair<int, int>>& wareCopies)
{
    // Only the query list drops repeats and counts of zero or less. The append loop below still
    // walks the original pairs, so a ware listed twice gets labels for both entries.
    QList<int> ids;
    for (const auto& [ware, copies] : wareCopies)
        if (copies > 0 && !ids.contains(ware))
            ids.append(ware);
    QHash<int, QVariantList> wares;
    readWares(m_db ? *m_db : Db(), ids, QStringLiteral("Id, Code, Name, PartNo, Brand, Unit, OutPrice, Barcode, Location"),
              [&](QSqlQuery& q) {
                  QVariantList row;
                  // Columns 1 to 8 (Code to Location) land at 0 to 7, the order of `fields` below,
                  // so at(0) is Code, at(5) is OutPrice and at(6) is Barcode.
                  for (int c = 1; c < 9; ++c)
                      row << q.value(c);
                  wares.insert(q.value(0).toInt(), row);
              });
    TField* const fields[] = {CodeFld, NameFld, PartNoFld, BrandFld, UnitFld, PriceFld, BarcodeFld, LocationFld};
    m_ds->DisableControls();
    for (const auto& [ware, copies] : wareCopies) {
        const auto it = wares.constFind(ware);
        // A ware not found by the query, such as one deleted since it was listed, makes no labels.
        if (it == wares.constEnd())
            continue;
        const QString scan = scanCode(it->at(6), it->at(0));
        for (int n = 0; n < copies; ++n) {
            m_ds->Append();
            WareIdFld->SetValue(ware);
            // PriceFld receives the ware's OutPrice.
            for (int c = 0; c < 8; ++c)
                fields[c]->SetValue(it->at(c));
            ScanCodeFld->SetValue(scan);
            m_ds->Post();
        }
    }
    // Ends on the first label, whatever row the set was on before.
    m_ds->First();
    m_ds->EnableControls();
}

QHash<int, QString> ScanCodesOf(const QList<int>& wareIds, TDatabase& db)
{
    QHash<int, QString> codes;
    readWares(db, wareIds, QStringLiteral("Id, Barcode, Code"),
              [&](QSqlQuery& q) { codes.insert(q.value(0).toInt(), scanCode(q.value(1), q.value(2))); });
    return codes;
}

QList<QPair<int, int>> LabelsOfLines(TDataSet& lines, bool perUnit)
{
    QList<QPair<int, int>> out;
    TField* ware = lines.FindField(QStringLiteral("WareId"));
    TField* qty = lines.FindField(QStringLiteral("Qty"));
    // With no WareId column, or a closed set, no labels are made; without a Qty column every line
    // counts as a quantity of 1.
    if (!ware || !lines.Active())
        return out;
    for (int k = 0; k < lines.RecordCount(); ++k) {
        const int row = lines.RowAt(k);
        int copies = 1;
        if (perUnit) {
            const double q = qty ? qty->ValueAt(row).toDouble() : 1;
            // 2.5 kg are three bags to label; a rounding crumb is not one more
            copies = q > 0 ? int(std::ceil(q - 1e-6)) : 0;
        }
        if (copies > 0)
            out.append({ware->ValueAt(row).toInt(), copies});
    }
    return out;
}

QList<QPair<int, int>> LabelsOfWares(const QList<int>& wareIds, int copies)
{
    QList<QPair<int, int>> out;
    // `copies` is passed on unchecked; AddWares appends nothing for a count of zero or less.
    for (int id : wareIds)
        out.append({id, copies});
    return out;
}

int LabelTotal(const QList<QPair<int, int>>& wareCopies)
{
    // Adds in 64 bits and caps the sum at the int maximum, so two entries of 2,000,000,000 give
    // 2147483647 rather than a wrapped value.
    qint64 n = 0;
    for (const auto& p : wareCopies)
        n += p.second;
    return int(qMin<qint64>(n, std::numeric_limits<int>::max()));
}
