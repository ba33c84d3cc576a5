#include "BillRules.h"

#include "data/DataSet.h"
#include "data/Database.h"
#include "data/Prompt.h"
#include "masterdata/MasterSet.h"

#include <QSet>

QString BillStateLabel(TBillState state)
{
    switch (state) {
    case bsNew: return QStringLiteral("新建");
    case bsEdit: return QStringLiteral("修改");
    case bsBrowse: return QStringLiteral("浏览");
    case bsClosed: return QStringLiteral("关闭");
    case bsChecked: return QStringLiteral("审核");
    }
    return {};
}

TPriceEditType PriceEditTypeOf(int setting)
{
    return (setting >= petNone && setting <= petFundDivQty) ? TPriceEditType(setting) : petNone;
}

QString NewBillCodeSql(const QString& table)
{
    return QStringLiteral("select Code from %1 where Code like :Pattern escape '!' order by length(Code) desc, Code desc limit 1").arg(table);
}

QString NewBillCode(TDatabase& db, const QString& prefix, const QString& table)
{
    // One clock for the month searched and the month written: the database's, which every
    // program sharing the database agrees on.
    const QString month = db.ServerNow().toString(QStringLiteral("yyMM"));
    const QString head = prefix + month;
    // The numeric maximum: past 9999 the number widens, and a longer code is a greater number,
    // while the text maximum would put ...9999 after ...10000. The index on (length, code) gives
    // it from the top down, without reading the codes of every bill ever stored.
    const QVariant last = db.SelectValue(NewBillCodeSql(table), {MakeParam(QStringLiteral("Pattern"), EscapeLike(head) + QLatin1Char('%'))});
    qint64 next = 1;
    const QString text = last.toString();
    if (!last.isNull() && text.size() > head.size()) {
        bool ok = false;
        const qint64 n = text.mid(head.size()).toLongLong(&ok);
        if (ok)
            next = n + 1;
    }
    return head + QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
}

QString NewBillCode(const QString& prefix, const QString& table) { return NewBillCode(Db(), prefix, table); }

bool CheckDetailsNotEmpty(TDataSet& details)
{
    if (details.IsEmpty()) {
        ShowInfo(BillText::DetailsEmpty);
        return false;
    }
    return true;
}

void StoreEmptyAsZero(TField* quantity)
{
    if (quantity->IsNull())
        quantity->SetValue(0);
}

bool CheckPositive(TField* field)
{
    TDataSet& ds = *field->DataSet();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (!(field->AsFloat() > 0)) {
            ShowInfo(BillText::MustBePositive.arg(field->DisplayLabel()));
            RequestFocus(field->FieldName);
            return false;
        }
    }
    return true;
}

bool CheckUniqueWare(TField* wareIdField)
{
    TDataSet& ds = *wareIdField->DataSet();
    if (ds.RecordCount() < 2)
        return true;
    QSet<qint64> seen;
    for (int k = 0; k < ds.RecordCount(); ++k) {
        const QVariant v = wareIdField->ValueAt(ds.RowAt(k));
        const qint64 id = v.isNull() ? 0 : v.toLongLong();
        if (seen.contains(id)) {
            ShowInfo(BillText::DuplicateWare);
            return false;
        }
        seen.insert(id);
    }
    return true;
}
