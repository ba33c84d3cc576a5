/*
 * Reads and writes numbered settings in table keyvalue, one row per KeyId with its value kept as
 * text. GetValue is the one read path: a missing row, a null and empty text all come back as an
 * invalid QVariant. The typed getters turn that, or text they cannot parse, into the caller's
 * default. SetValue stores text, creates the row on first write, and in one write transaction
 * records the old and new text for the settings log and the change watch.
 */
#include "KeyValue.h"

#include "data/ChangeWatch.h"
#include "OpLog.h"

#include <QSqlQuery>

QVariant TKeyValue::GetValue(int key, TDatabase& db)
{
    const QVariant v = db.SelectValue(QStringLiteral("select [Value] from keyvalue where KeyId=:KeyId"),
                                      {MakeParam(QStringLiteral("KeyId"), key)});
    // Empty text counts as missing, so a setting cleared to "" reads as its default.
    if (v.isNull() || v.toString().isEmpty())
        return {};
    return v;
}

QString TKeyValue::GetString(int key, const QString& defaultValue, TDatabase& db)
{
    const QVariant v = GetValue(key, db);
    return (!v.isValid() || v.isNull()) ? defaultValue : v.toString();
}

int TKeyValue::GetInt(int key, int defaultValue, TDatabase& db)
{
    const QVariant v = GetValue(key, db);
    if (!v.isValid() || v.isNull())
        return defaultValue;
    bool ok = false;
    // Trimmed before parsing, so " 3 " reads as 3, while "3.5" or "abc" give the default.
    const int i = v.toString().trimmed().toInt(&ok);
    return ok ? i : defaultValue;
}

bool TKeyValue::GetBool(int key, bool defaultValue, TDatabase& db)
{
    const QVariant v = GetValue(key, db);
    if (!v.isValid() || v.isNull())
        return defaultValue;
    const QString t = v.toString().trimmed().toLower();
    // Compared case-blind, so "True" as SetValue writes it matches, as do "1" and "-1"; anything
    // else, such as "yes", gives the default.
    if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("-1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0"))
        return false;
    return defaultValue;
}

void TKeyValue::SetValue(int key, const QVariant& value, TDatabase& db)
{
    // Value holds text on both engines: a Boolean as "True"/"False", numbers in decimal
    QVariant stored = value;
    // Bool is tested first so that it is stored as "True"/"False"; an invalid or null value is
    // passed on unchanged.
    if (value.typeId() == QMetaType::Bool)
        stored = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    else if (value.isValid() && !value.isNull())
        stored = value.toString();
    InWriteTransaction(db, [&] {
        QSqlQuery q = db.Select(QStringLiteral("select [Value] from keyvalue where KeyId=:KeyId"), {MakeParam(QStringLiteral("KeyId"), key)});
        const bool exists = q.next();
        // The old text, empty for a new row, goes to the log along with the new one.
        const QString old = exists ? q.value(0).toString() : QString();
        q.finish();
        if (!exists)
            db.Execute(QStringLiteral("insert into keyvalue(KeyId, [Value]) values (:KeyId, :Value)"),
                       {MakeParam(QStringLiteral("KeyId"), key), MakeParam(QStringLiteral("Value"), stored)});
        else
            db.Execute(QStringLiteral("update keyvalue set [Value]=:Value where KeyId=:KeyId"),
                       {MakeParam(QStringLiteral("Value"), stored), MakeParam(QStringLiteral("KeyId"), key)});
        RecordSettingChange(db, key, old, stored.toString());
        NoteChange(db, QStringLiteral("keyvalue"), key);
    });
}
