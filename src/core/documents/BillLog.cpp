#include "BillLog.h"

#include "Bill.h"

#include "data/DataSet.h"
#include "services/OpLog.h"
#include "services/Operator.h"

#include <QSqlQuery>

namespace {

// The columns of one set as the log shows them: each column's caption, its stored values typed
// as the field is (so both engines show a date or a time alike) and a key with a looked-up name
// (a warehouse, a handler) as that name. Fields and lookups are found once, each name looked up
// once.
class TShown {
public:
    TShown(const TDataSet& ds, const QStringList& columns)
    {
        QHash<QString, const TField*> lookups;   // lower-case key column -> its lookup field
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const TField* f = ds.Fields(i);
            if (f->FieldKind() == TFieldKind::Lookup && f->LookupDataSet && f->LookupDataSet->Active()
                && !lookups.contains(f->KeyFields.toLower()))
                lookups.insert(f->KeyFields.toLower(), f);
        }
        for (const QString& c : columns) {
            const TField* f = ds.FindField(c);
            m_columns.append({f ? f->DisplayLabel() : c, f, lookups.value(c.toLower())});
        }
    }

    const QString& Caption(int column) const { return m_columns[column].Caption; }

    QString Text(int column, const QVariant& value)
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
        if (text.isEmpty() || !c.Lookup)
            return text;
        const QString key = QString::number(column) + QChar(0x1f) + text;
        if (const auto known = m_names.constFind(key); known != m_names.cend())
            return *known;
        QString name;
        try {
            name = OpLogValue(c.Lookup->LookupDataSet->Lookup(c.Lookup->LookupKeyFields, {value}, c.Lookup->LookupResultField));
        } catch (const EZnError&) {
            // a list not open: the key itself says enough
        }
        return *m_names.insert(key, name.isEmpty() ? text : name);
    }

private:
    struct TColumn {
        QString Caption;
        const TField* Field;
        const TField* Lookup;
    };
    QList<TColumn> m_columns;
    QHash<QString, QString> m_names;
};

// The master and line columns of a bill's kind, shown.
struct TBillShown {
    explicit TBillShown(TBill& bill)
        : Master(*bill.MasterSet().DataSet(), bill.Kind().MasterColumns),
          Lines(*bill.DetailSet().DataSet(), bill.Kind().DetailColumns),
          WareColumn(bill.Kind().DetailColumns.indexOf(QStringLiteral("WareId")))
    {
    }
    TShown Master, Lines;
    // the line's label names the ware, so the column itself is not listed
    const qsizetype WareColumn;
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
    TBillShown shown(bill);
    auto add = [&](const QString& cap, const QString& text) {
        if (!text.isEmpty())
            entry.Fields << (asNew ? TOpLogField{cap, QString(), text} : TOpLogField{cap, text, QString()});
    };
    for (int i = 0; i < image.Master.size(); ++i)
        add(shown.Master.Caption(i), shown.Master.Text(i, image.Master[i]));
    for (auto line = image.Lines.cbegin(); line != image.Lines.cend(); ++line) {
        const QString label = image.LineNames.value(line.key()) + QStringLiteral(": ");
        for (int i = 0; i < line->size(); ++i)
            if (i != shown.WareColumn)
                add(label + shown.Lines.Caption(i), shown.Lines.Text(i, line->at(i)));
    }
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
    return db.SelectValue(QStringLiteral("select count(*) from %1 where Id=:Id and Code=:Code").arg(BillKindInfo(kind).MasterTable),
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
        const qint64 dl = d.value(0).toLongLong();
        image.LineNames.insert(dl, d.value(1).toString() + u' ' + d.value(2).toString());
        QVariantList& line = image.Lines[dl];
        for (int i = 0; i < kind.DetailColumns.size(); ++i)
            line << d.value(3 + i);
    }
    return image;
}

void RecordBillSave(TBill& bill, const TBillImage* before, const TBillImage& after)
{
    TDatabase& db = bill.Database();
    if (!before) {
        TOpLogEntry entry = billEntry(bill, OpAction::Add, &after);
        addWhole(bill, after, true, entry);
        RecordOp(db, entry);
        return;
    }
    TOpLogEntry entry = billEntry(bill, OpAction::Change, &after);
    TBillShown shown(bill);
    // an unchanged value is passed over before it is shown
    for (int i = 0; i < after.Master.size(); ++i)
        if (before->Master.value(i) != after.Master[i])
            entry.Change(shown.Master.Caption(i), shown.Master.Text(i, before->Master.value(i)), shown.Master.Text(i, after.Master[i]));
    // lines keep their dlId while stored, so a line is matched with itself
    auto lineFields = [&](const QString& label, const QVariantList* was, const QVariantList* now) {
        const QString prefix = label + QStringLiteral(": ");
        const qsizetype columns = (now ? now : was)->size();
        for (int i = 0; i < columns; ++i) {
            if (i == shown.WareColumn || (was && now && was->value(i) == now->value(i)))
                continue;
            entry.Change(prefix + shown.Lines.Caption(i), was ? shown.Lines.Text(i, was->value(i)) : QString(),
                         now ? shown.Lines.Text(i, now->value(i)) : QString());
        }
    };
    // A line is itself while it keeps its key and its ware: a removed line's key may go to a new
    // line of the same save, and a line given another ware reads as one removed and one added.
    auto sameLine = [&](qint64 key) {
        const auto was = before->Lines.constFind(key), now = after.Lines.constFind(key);
        return was != before->Lines.cend() && now != after.Lines.cend()
            && (shown.WareColumn < 0 || was->value(shown.WareColumn).toLongLong() == now->value(shown.WareColumn).toLongLong());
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
