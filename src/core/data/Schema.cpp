/*
 * Builds the program's tables on a database and reads back which version of them a database
 * records. CreateSchema reads the table script from the resources, lets the dialect rewrite its
 * column types and runs it, then optionally adds the template rows and the version row.
 * CreateDatabase wraps CreateSchema in its own transaction. DatabaseVersion probes dbversion first
 * and falls back to two older tables when it does not answer.
 */
#include "Schema.h"

#include "Database.h"
#include "base/Errors.h"

#include "Resources.h"

#include <QFile>
#include <QSqlQuery>

namespace {

QString readScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EZnError(QStringLiteral("无法读取数据库脚本 %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

} // namespace

QStringList DatabaseTables(TDatabase& db)
{
    QStringList names;
    QSqlQuery q = db.Select(db.Dialect().TablesQuery());
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void CreateSchema(TDatabase& db, bool templateRows)
{
    EnsureCoreResources();
    // Only the table script passes through the dialect's SchemaTypes; the template script and the
    // version row run as they are.
    db.ExecScript(db.Dialect().SchemaTypes(readScript(QStringLiteral(":/schema/tables.sql"))));
    if (!templateRows)
        return;
    db.ExecScript(readScript(QStringLiteral(":/schema/template.sql")));
    // The version row comes only with the template rows, so a copy made without them takes its
    // dbversion row from the rows it brings.
    db.Execute(QStringLiteral("insert into dbversion (Version) values (:Version)"),
               {MakeParam(QStringLiteral("Version"), SchemaVersion)});
}

void CreateDatabase(TDatabase& db)
{
    // All or nothing: a half-made database would look usable to the next start.
    db.BeginTrans();
    try {
        CreateSchema(db);
        db.CommitTrans();
    } catch (...) {
        db.RollbackTrans();
        throw;
    }
}

namespace {
// Whether `sql` runs; a missing table only fails this one statement (no transaction is open).
bool answers(TDatabase& db, const QString& sql, QVariant* value)
{
    try {
        *value = db.SelectValue(sql);
        return true;
    } catch (const EZnError&) {
        return false;
    }
}
} // namespace

int DatabaseVersion(TDatabase& db)
{
    QVariant v;
    if (answers(db, QStringLiteral("select max(Version) from dbversion"), &v))
        return v.isNull() ? 0 : v.toInt();
    // Without dbversion, the database counts as this program's, at version 0, only when both
    // tables answer; their counts are thrown away.
    if (answers(db, QStringLiteral("select count(*) from [backup]"), &v)
        && answers(db, QStringLiteral("select count(*) from putindl"), &v))
        return 0;
    return -1;
}
