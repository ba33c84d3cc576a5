#include "BillLog.h"

#include "Bill.h"

#include "data/DataSet.h"
#include "services/OpLog.h"
#include "services/Operator.h"

#include <QSqlQuery>

namespace {

QString caption(const TDataSet& ds, const QString& column)
{
    const TField* f = ds.FindField(column);
    return f ? f->DisplayLabel() : column;
}

// Stored values as the bill shows them: a key with a looked-up name (a warehouse, a handler) as
// that name, anything else as itself. Each column's lookup is found once, each name looked up once.
class TShown {
public:
    explicit TShown(const TDataSet& ds) : m_ds(ds)
    {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const TField* f = ds.Fields(i);
            if (f->FieldKind() == TFieldKind::Lookup && f->LookupDataSet && f->LookupDataSet->Active()
                && !m_lookups.contains(f->KeyFields.toLower()))
                m_lookups.insert(f->KeyFields.toLower(), f);
        }
    }

    QString operator()(const QString& column, const QVariant& value)
    {
        QString text = OpLogValue(value);
        if (text.isEmpty())
            return text;
        // typed as the field is, so both engines show a date or a time alike
        if (const TField* f = m_ds.FindField(column)) {
            try {
                text = OpLogValue(f->Convert(value));
            } catch (const EZnError&) {
            }
        }
        const TField* lookup = m_lookups.value(column.toLower());
        if (!lookup)
            return text;
        const QString key = column + QChar(0x1f) + text;
        if (const auto known = m_names.constFind(key); known != m_names.cend())
            return *known;
        QString name;
        try {
            name = OpLogValue(lookup->LookupDataSet->Lookup(lookup->LookupKeyFields, {value}, lookup->LookupResultField));
        } catch (const EZnError&) {
            // a list not open: the key itself says enough
        }
        return *m_names.insert(key, name.isEmpty() ? text : name);
    }

private:
    const TDataSet& m_ds;
    QHash<QString, const TField*> m_lookups;   // lower-case key column -> its lookup field
    QHash<QString, QString> m_names;
};

TOpLogEntry billEntry(TBill& bill, const QString& action, const TBillImage* image = nullptr)
{
    const TBillMaster& m = bill.MasterSet();
    const QString code = image && image->Found ? image->Code : m.CodeFld->AsString();
    return TOpLogEntry(action, BillKindCaption(bill.Kind().Kind), QString::number(m.IdFld->AsInteger()), code);
}

// Fields of a whole bill, as new values (`asNew`) or as old ones.
void addWhole(TBill& bill, const TBillImage& image, bool asNew, TOpLogEntry& entry)
{
    const TBillKindInfo& kind = bill.Kind();
    const TDataSet& m = *bill.MasterSet().DataSet();
    const TDataSet& d = *bill.DetailSet().DataSet();
    auto add = [&](const QString& cap, const QString& text) {
        if (!text.isEmpty())
            entry.Fields << (asNew ? TOpLogField{cap, QString(), text} : TOpLogField{cap, text, QString()});
    };
    TShown master(m), lines(d);
    for (int i = 0; i < kind.MasterColumns.size(); ++i)
        add(caption(m, kind.MasterColumns[i]), master(kind.MasterColumns[i], image.Master.value(i)));
    for (auto line = image.Lines.cbegin(); line != image.Lines.cend(); ++line) {
        const QString name = image.LineNames.value(line.key());
        for (int i = 0; i < kind.DetailColumns.size(); ++i)
            if (kind.DetailColumns[i] != QLatin1String("WareId"))
                add(name + QStringLiteral(": ") + caption(d, kind.DetailColumns[i]), lines(kind.DetailColumns[i], line->value(i)));
    }
}

} // namespace

QString BillKindCaption(TBillKind kind)
{
    switch (kind) {
    case bkPutin: return QStringLiteral("入库单");
    case bkTakeout: return QStringLiteral("出库单");
    case bkMove: return QStringLiteral("调拨单");
    case bkRegulate: return QStringLiteral("盘点单");
    }
    return {};
}

bool BillStillStored(TDatabase& db, TBillKind kind, int id, const QString& code)
{
    static const char* const tables[] = {"putin", "takeout", "move", "regulate"};
    if (kind < bkPutin || kind > bkRegulate)
        return false;
    return db.SelectValue(QStringLiteral("select count(*) from %1 where Id=:Id and Code=:Code").arg(QLatin1String(tables[kind])),
                          {MakeParam(QStringLiteral("Id"), id), MakeParam(QStringLiteral("Code"), code)})
               .toInt()
        == 1;
}

TBillImage ReadBillImage(TDatabase& db, const TBillKindInfo& kind, int id)
{
    TBillImage image;
    const TDBParameters key{MakeParam(QStringLiteral("Id"), id)};
    QSqlQuery m = db.Select(QStringLiteral("select Code,%1 from %2 where Id=:Id").arg(kind.MasterColumns.join(u','), kind.MasterTable), key);
    if (!m.next())
        return image;
    image.Found = true;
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
        const qint64 dl = d.value(0).toLongLong();
        image.LineNames.insert(dl, d.value(1).toString() + u' ' + d.value(2).toString());
        QVariantList& line = image.Lines[dl];
        for (int i = 0; i < kind.DetailColumns.size(); ++i)
            line << d.value(3 + i);
    }
    return image;
}

void RecordBillSave(TBill& bill, const TBillImage* before)
{
    TDatabase& db = bill.Database();
    const TBillKindInfo& kind = bill.Kind();
    const TBillImage after = ReadBillImage(db, kind, bill.MasterSet().IdFld->AsInteger());
    if (!before) {
        TOpLogEntry entry = billEntry(bill, OpAction::Add, &after);
        addWhole(bill, after, true, entry);
        RecordOp(db, entry);
        return;
    }
    TOpLogEntry entry = billEntry(bill, OpAction::Change, &after);
    const TDataSet& m = *bill.MasterSet().DataSet();
    const TDataSet& d = *bill.DetailSet().DataSet();
    TShown master(m), lines(d);
    for (int i = 0; i < kind.MasterColumns.size(); ++i)
        entry.Change(caption(m, kind.MasterColumns[i]), master(kind.MasterColumns[i], before->Master.value(i)),
                     master(kind.MasterColumns[i], after.Master.value(i)));
    // lines keep their dlId while stored, so a line is matched with itself
    auto lineFields = [&](const QString& label, const QVariantList* was, const QVariantList* now) {
        for (int i = 0; i < kind.DetailColumns.size(); ++i) {
            // the label names the ware
            if (kind.DetailColumns[i] == QLatin1String("WareId"))
                continue;
            const QString& column = kind.DetailColumns[i];
            entry.Change(label + QStringLiteral(": ") + caption(d, column), was ? lines(column, was->value(i)) : QString(),
                         now ? lines(column, now->value(i)) : QString());
        }
    };
    // A line is itself while it keeps its key and its ware: a removed line's key may go to a new
    // line of the same save, and a line given another ware reads as one removed and one added.
    const qsizetype wareColumn = kind.DetailColumns.indexOf(QStringLiteral("WareId"));
    auto sameLine = [&](qint64 key) {
        const auto was = before->Lines.constFind(key), now = after.Lines.constFind(key);
        return was != before->Lines.cend() && now != after.Lines.cend()
            && (wareColumn < 0 || was->value(wareColumn).toLongLong() == now->value(wareColumn).toLongLong());
    };
    for (auto line = before->Lines.cbegin(); line != before->Lines.cend(); ++line) {
        if (sameLine(line.key()))
            lineFields(after.LineNames.value(line.key()), &*line, &*after.Lines.constFind(line.key()));
        else
            lineFields(QStringLiteral("删除行 ") + before->LineNames.value(line.key()), &*line, nullptr);
    }
    for (auto line = after.Lines.cbegin(); line != after.Lines.cend(); ++line)
        if (!sameLine(line.key()))
            lineFields(QStringLiteral("新增行 ") + after.LineNames.value(line.key()), nullptr, &*line);
    RecordOp(db, entry);
}

void RecordBillCheck(TBill& bill, bool check, const QVariant& checkTime)
{
    TBillMaster& m = bill.MasterSet();
    TOpLogEntry entry = billEntry(bill, check ? OpAction::Check : OpAction::Uncheck);
    const QString login = CurrentOperator().LoginId;
    entry.Change(m.CheckmanFld->DisplayLabel(), check ? QString() : m.CheckmanFld->AsString(), check ? login : QString());
    entry.Change(m.CheckTimeFld->DisplayLabel(), check ? QString() : OpLogValue(m.CheckTimeFld->Value()),
                 check ? OpLogValue(checkTime) : QString());
    RecordOp(bill.Database(), entry);
}

void RecordBillDelete(TBill& bill, const TBillImage& before)
{
    TOpLogEntry entry = billEntry(bill, OpAction::Delete, &before);
    addWhole(bill, before, false, entry);
    RecordOp(bill.Database(), entry);
}
