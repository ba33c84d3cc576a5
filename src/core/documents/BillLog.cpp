/*
 * Writes the operations log entries for saving, checking, unchecking and deleting a bill.
 * ReadBillImage reads a bill's stored master columns and lines into a TBillImage. RecordBillSave
 * logs a new bill whole or compares two images, RecordBillDelete logs the whole image, and
 * RecordBillCheck logs the checker and check time. Values become text through the bill's
 * TShownColumns, whose name cache shownOf clears before each entry, and every entry goes to
 * RecordOp on the bill's database.
 */
#include "BillLog.h"

#include "Bill.h"

#include "data/DataSet.h"
#include "services/OpLog.h"
#include "services/Operator.h"

#include <QSqlQuery>

#include <algorithm>

// For each requested column this keeps the dataset's field, or a null field with the column name
// as caption, and every lookup field whose KeyFields equal the column name, ignoring case.
TShownColumns::TShownColumns(const TDataSet& ds, const QStringList& columns)
{
    for (const QString& c : columns) {
        const TField* f = ds.FindField(c);
        TColumn column{f ? f->DisplayLabel() : c, f, {}};
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const TField* l = ds.Fields(i);
            if (l->FieldKind() == TFieldKind::Lookup && l->KeyFields.compare(c, Qt::CaseInsensitive) == 0)
                column.Lookups << l;
        }
        // a key captioned only by its column's name (SignId) is known by the name it looks up (方向)
        if (column.Caption.compare(c, Qt::CaseInsensitive) == 0 && !column.Lookups.isEmpty())
            column.Caption = column.Lookups.first()->DisplayLabel();
        m_columns.append(column);
    }
}

// Null or invalid values give empty text. Otherwise the value is typed as the column's field would
// type it, falling back to the raw value if that throws, and then replaced by a looked-up name
// when an open lookup exists.
QString TShownColumns::Text(int column, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const TColumn& c = m_columns[column];
    QString text;
    try {
        text = OpLogValue(c.Field ? c.Field->Convert(value) : value);
    } catch (const EZnError&) {
        text = OpLogValue(value);
    }
    // the first lookup whose list is open; with none, the key itself says enough
    const auto lookup = std::find_if(c.Lookups.cbegin(), c.Lookups.cend(),
                                     [](const TField* l) { return l->LookupDataSet && l->LookupDataSet->Active(); });
    if (text.isEmpty() || lookup == c.Lookups.cend())
        return text;
    // The column number is part of the key, so the text 7 in a warehouse column and 7 in a handler
    // column cache separate names.
    const QString key = QString::number(column) + QChar(0x1f) + text;
    if (const auto known = m_names.constFind(key); known != m_names.cend())
        return *known;
    QString name;
    try {
        const TField& l = **lookup;
        // A throwing lookup leaves the name empty; the key's own text is then cached and returned,
        // so the lookup is not retried until ForgetNames.
        name = OpLogValue(l.LookupDataSet->Lookup(l.LookupKeyFields, {value}, l.LookupResultField));
    } catch (const EZnError&) {
    }
    return *m_names.insert(key, name.isEmpty() ? text : name);
}

TBillShown::TBillShown(const TDataSet& master, const TDataSet& lines, const TBillKindInfo& kind)
    : Master(master, kind.MasterColumns), Lines(lines, kind.DetailColumns),
      WareColumn(kind.DetailColumns.indexOf(QStringLiteral("WareId")))
{
    // WareColumn is -1 when the detail columns have no WareId; LineFields follows DetailColumns
    // index for index.
    for (int i = 0; i < kind.DetailColumns.size(); ++i)
        LineFields << lines.FieldByName(kind.DetailColumns[i]);
}

namespace {

// The bill's shown columns, with names looked up afresh.
TBillShown& shownOf(TBill& bill)
{
    TBillShown& shown = bill.LogColumns();
    shown.Master.ForgetNames();
    shown.Lines.ForgetNames();
    return shown;
}

TOpLogEntry billEntry(TBill& bill, const QString& action, const TBillImage* image = nullptr)
{
    const TBillMaster& m = bill.MasterSet();
    // A found image's code is used in preference to the master set's current Code field; the Id
    // always comes from the master set.
    const QString code = image && image->Found ? image->Code : m.CodeFld->AsString();
    return TOpLogEntry(action, BillKindCaption(bill.Kind().Kind), QString::number(m.IdFld->AsInteger()), code);
}

// The fields of a whole bill, master and lines, as new values (`asNew`) or as old ones.
void addWhole(TBill& bill, const TBillImage& image, bool asNew, TOpLogFields& fields)
{
    TBillShown& shown = shownOf(bill);
    const auto add = [&](std::initializer_list<QStringView> caption, const QString& text) {
        // Empty texts are left out; a new bill's text goes in the new slot with an empty old one,
        // a deleted bill's the other way round.
        if (!text.isEmpty())
            fields.Add(caption, asNew ? QString() : text, asNew ? text : QString());
    };
    for (int i = 0; i < image.Master.size(); ++i)
        add({shown.Master.Caption(i)}, shown.Master.Text(i, image.Master[i]));
    for (const TBillImage::TLine& line : image.Lines)
        for (int i = 0; i < line.Values.size(); ++i)
            if (i != shown.WareColumn)
                add({line.Name, u": ", shown.Lines.Caption(i)}, shown.Lines.Text(i, line.Values[i]));
}

} // namespace

QString BillKindCaption(TBillKind kind)
{
    return kind >= bkPutin && kind <= bkRegulate ? BillKindInfo(kind).Caption : QString();
}

bool BillStillStored(TDatabase& db, TBillKind kind, int id, const QString& code)
{
    if (kind < bkPutin || kind > bkRegulate)
        return false;
    // True needs exactly one row with both this Id and this Code; a kind outside the four gives
    // false without a query.
    return db.SelectValue(QStringLiteral("select count(*) from %1 where Id=:Id and Code=:Code").arg(BillKindInfo(kind).MasterTable),
                          {MakeParam(QStringLiteral("Id"), id), MakeParam(QStringLiteral("Code"), code)})
               .toInt()
        == 1;
}

TBillImage ReadBillImage(TDatabase& db, const TBillKindInfo& kind, int id)
{
    TBillImage image;
    const TDBParameters key{MakeParam(QStringLiteral("Id"), id)};
    // Code comes first, so master column i sits at query position 1 + i.
    QSqlQuery m = db.Select(QStringLiteral("select Code,%1 from %2 where Id=:Id").arg(kind.MasterColumns.join(u','), kind.MasterTable), key);
    if (!m.next())
        return image;
    image.Found = true;
    image.Id = id;
    image.Code = m.value(0).toString();
    for (int i = 0; i < kind.MasterColumns.size(); ++i)
        image.Master << m.value(1 + i);
    QStringList columns;
    for (const QString& c : kind.DetailColumns)
        columns << QStringLiteral("d.") + c;
    QSqlQuery d = db.Select(QStringLiteral("select d.dlId,w.Code,w.Name,%1 from %2 d left join ware w on w.Id=d.WareId where d.MastId=:Id")
                                .arg(columns.join(u','), kind.DetailTable),
                            key);
    while (d.next()) {
        // Lines are keyed and ordered by dlId; detail column i sits at position 3 + i after dlId,
        // ware code and ware name, and the left join keeps a line that has no ware row.
        TBillImage::TLine& line = image.Lines[d.value(0).toLongLong()];
        line.Name = d.value(1).toString() + u' ' + d.value(2).toString();
        line.Values.reserve(kind.DetailColumns.size());
        for (int i = 0; i < kind.DetailColumns.size(); ++i)
            line.Values << d.value(3 + i);
    }
    return image;
}

void RecordBillSave(TBill& bill, const TBillImage* before, const TBillImage& after)
{
    TDatabase& db = bill.Database();
    // No before image means a new bill: the whole after image is logged as added values.
    if (!before) {
        TOpLogEntry entry = billEntry(bill, OpAction::Add, &after);
        addWhole(bill, after, true, entry.Fields);
        RecordOp(db, entry);
        return;
    }
    TOpLogEntry entry = billEntry(bill, OpAction::Change, &after);
    TBillShown& shown = shownOf(bill);
    // an unchanged value is passed over before it is shown
    for (int i = 0; i < after.Master.size(); ++i)
        if (before->Master.value(i) != after.Master[i])
            entry.Change(shown.Master.Caption(i), shown.Master.Text(i, before->Master.value(i)), shown.Master.Text(i, after.Master[i]));
    // lines keep their dlId while stored, so a line is matched with itself
    auto lineFields = [&](QStringView mark, const QString& name, const QVariantList* was, const QVariantList* now) {
        // The column count comes from whichever values list exists; the ware column and columns
        // equal in both lists are passed over.
        const qsizetype columns = (now ? now : was)->size();
        for (int i = 0; i < columns; ++i) {
            if (i == shown.WareColumn || (was && now && was->at(i) == now->at(i)))
                continue;
            entry.Fields.Change({mark, name, u": ", shown.Lines.Caption(i)}, was ? shown.Lines.Text(i, was->at(i)) : QString(),
                                now ? shown.Lines.Text(i, now->at(i)) : QString());
        }
    };
    // A line is itself while it keeps its key and its ware: a removed line's key may go to a new
    // line of the same save, and a line given another ware reads as one removed and one added.
    const auto ware = [&](const TBillImage::TLine& line) { return line.Values.value(shown.WareColumn).toLongLong(); };
    const auto sameAs = [&](const TBillImage::TLine& was, qint64 key) -> const TBillImage::TLine* {
        const auto now = after.Lines.constFind(key);
        // With no ware column, any line keeping its key counts as the same line. Example: before
        // holds dlId 12 with ware 5 and after holds dlId 12 with ware 8; sameAs returns null, so
        // the first loop logs 12 as removed and the second logs it as added.
        return now != after.Lines.cend() && (shown.WareColumn < 0 || ware(was) == ware(*now)) ? &*now : nullptr;
    };
    for (auto line = before->Lines.cbegin(); line != before->Lines.cend(); ++line) {
        if (const TBillImage::TLine* now = sameAs(*line, line.key()))
            lineFields({}, now->Name, &line->Values, &now->Values);
        else
            lineFields(u"删除行 ", line->Name, &line->Values, nullptr);
    }
    for (auto line = after.Lines.cbegin(); line != after.Lines.cend(); ++line) {
        const auto was = before->Lines.constFind(line.key());
        // This mirrors the first loop's test, so each key is logged once as changed or once each
        // as removed and added, never both.
        if (was == before->Lines.cend() || !sameAs(*was, line.key()))
            lineFields(u"新增行 ", line->Name, nullptr, &line->Values);
    }
    RecordOp(db, entry);
}

void RecordBillCheck(TBill& bill, bool check, const QVariant& checkTime)
{
    TBillMaster& m = bill.MasterSet();
    TOpLogEntry entry = billEntry(bill, check ? OpAction::Check : OpAction::Uncheck);
    // Checking logs empty old values with the current operator and checkTime as new; unchecking
    // logs the master set's current checker and time as old with empty new values.
    const QString login = CurrentOperator().LoginId;
    entry.Change(m.CheckmanFld->DisplayLabel(), check ? QString() : m.CheckmanFld->AsString(), check ? login : QString());
    entry.Change(m.CheckTimeFld->DisplayLabel(), check ? QString() : OpLogValue(m.CheckTimeFld->Value()),
                 check ? OpLogValue(checkTime) : QString());
    RecordOp(bill.Database(), entry);
}

void RecordBillDelete(TBill& bill, const TBillImage& before)
{
    TOpLogEntry entry = billEntry(bill, OpAction::Delete, &before);
    addWhole(bill, before, false, entry.Fields);
    RecordOp(bill.Database(), entry);
}
