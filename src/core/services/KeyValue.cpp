#include "KeyValue.h"

#include "data/QuerySet.h"

QVariant TKeyValue::GetValue(int key)
{
    TRecordSet& set = SharedRecordSet();
    set.OpenSql(QStringLiteral("select [Value] from keyvalue where KeyId=:KeyId"), {MakeParam(QStringLiteral("KeyId"), key)});
    TDataSet* ds = set.DataSet();
    if (ds->IsEmpty())
        return {};
    return ds->Fields(0)->Value();
}

QString TKeyValue::GetString(int key, const QString& defaultValue)
{
    const QVariant v = GetValue(key);
    return (!v.isValid() || v.isNull()) ? defaultValue : v.toString();
}

int TKeyValue::GetInt(int key, int defaultValue)
{
    const QVariant v = GetValue(key);
    if (!v.isValid() || v.isNull())
        return defaultValue;
    bool ok = false;
    const int i = v.toString().trimmed().toInt(&ok);
    return ok ? i : defaultValue;
}

bool TKeyValue::GetBool(int key, bool defaultValue)
{
    const QVariant v = GetValue(key);
    if (!v.isValid() || v.isNull())
        return defaultValue;
    const QString t = v.toString().trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("-1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0"))
        return false;
    return defaultValue;
}

void TKeyValue::SetValue(int key, const QVariant& value)
{
    TDatabase& db = SharedRecordSet().Database();
    // Value holds text on both engines: a Boolean as "True"/"False", numbers in decimal
    QVariant stored = value;
    if (value.typeId() == QMetaType::Bool)
        stored = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    else if (value.isValid() && !value.isNull())
        stored = value.toString();
    const bool exists = db.SelectValue(QStringLiteral("select KeyId from keyvalue where KeyId=:KeyId"),
                                       {MakeParam(QStringLiteral("KeyId"), key)}).isValid();
    if (!exists)
        db.Execute(QStringLiteral("insert into keyvalue(KeyId, [Value]) values (:KeyId, :Value)"),
                   {MakeParam(QStringLiteral("KeyId"), key), MakeParam(QStringLiteral("Value"), stored)});
    else
        db.Execute(QStringLiteral("update keyvalue set [Value]=:Value where KeyId=:KeyId"),
                   {MakeParam(QStringLiteral("Value"), stored), MakeParam(QStringLiteral("KeyId"), key)});
}
