#include "Schema.h"

#include "Database.h"
#include "Errors.h"

#include <QFile>
#include <mutex>

// The scripts live in the core library's resources; a static library drops them from the link
// unless something names their registration function.
static void initSchemaResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(resources); });
}

namespace {

QString readScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EZnError(QStringLiteral("无法读取数据库脚本 %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

} // namespace

void CreateDatabase(TDatabase& db)
{
    initSchemaResources();
    const QString tables = readScript(db.IsSqlServer() ? QStringLiteral(":/schema/postgresql.sql")
                                                       : QStringLiteral(":/schema/sqlite.sql"));
    const QString rows = readScript(QStringLiteral(":/schema/template.sql"));

    // All or nothing: a half-made database would look usable to the next start.
    db.BeginTrans();
    try {
        db.ExecScript(tables);
        db.ExecScript(rows);
        db.CommitTrans();
    } catch (...) {
        db.RollbackTrans();
        throw;
    }
}
