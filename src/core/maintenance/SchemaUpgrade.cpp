#include "SchemaUpgrade.h"

#include "Backup.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "data/QuerySet.h"
#include "data/Schema.h"
#include "stock/StockBal.h"
#include "services/OpLog.h"

#include <QDateTime>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

namespace {

// The statements that take a database from version `From` to `From + 1`, written with the
// schema's braced type words.
struct TSchemaStep {
    int From;
    QString Script;
    // Whether the database still lacks what the step makes (a database may have been made by a
    // newer program and lost its version row); empty: always.
    std::function<bool(TDatabase&)> Needed = {};
};

// A query of no rows tells the columns on both engines without failing the transaction.
bool hasColumn(TDatabase& db, const QString& table, const QString& column)
{
    return db.Select(QStringLiteral("select * from %1 where 1=0").arg(table)).record().indexOf(column) >= 0;
}

const QList<TSchemaStep>& Steps()
{
    static const QList<TSchemaStep> steps = {
        // the first release recorded no version
        {0, QStringLiteral("create table dbversion (\n  Version integer not null\n);")},
        // a counted stocktake keeps the book and the counted quantity of each line
        {1,
         QStringLiteral("alter table regulatedl add column BookQty {real};\n"
                        "alter table regulatedl add column CountQty {real};"),
         [](TDatabase& db) { return !hasColumn(db, QStringLiteral("regulatedl"), QStringLiteral("BookQty")); }},
        // the kept stock, built once from the bills; a restored server backup of an earlier version may
        // have left an old table behind
        {2, QStringLiteral("drop table if exists stockbal;\n"
                           "create table stockbal (\n  HouseId integer not null,\n  WareId integer not null,\n"
                           "  Qty {real} not null,\n  Fund {real} not null,\n  primary key (HouseId, WareId)\n);\n"
                           "create index ix_stockbal_WareId on stockbal (WareId);\n"
                           "insert into stockbal (HouseId, WareId, Qty, Fund) %1;")
                .arg(StockBalSourceSql())},
        // the operations log
        {3, QStringLiteral("create table oplog (\n  Id integer not null primary key,\n  LogTime {timestamp} not null,\n"
                           "  LoginId varchar(50),\n  Program varchar(20),\n  Computer varchar(100),\n  Action varchar(20),\n"
                           "  ObjKind varchar(20),\n  ObjId varchar(40),\n  ObjName varchar(200),\n  Fields text,\n"
                           "  Hash varchar(64) not null\n);\n"
                           "create index ix_oplog_LogTime on oplog (LogTime);\n"
                           "create index ix_oplog_LoginId on oplog (LoginId);"),
         [](TDatabase& db) { return !DatabaseTables(db).contains(QStringLiteral("oplog"), Qt::CaseInsensitive); }},
        // a bill's new code is found from the month's longest and greatest code without reading every code
        {4, QStringLiteral("create index if not exists ix_putin_Code on putin (length(Code), Code);\n"
                           "create index if not exists ix_takeout_Code on takeout (length(Code), Code);\n"
                           "create index if not exists ix_move_Code on move (length(Code), Code);\n"
                           "create index if not exists ix_regulate_Code on regulate (length(Code), Code);")},
        // the stock lists and summaries read the wares in this order without sorting them
        {5, QStringLiteral("create index if not exists ix_ware_ListOrder on ware (coalesce(ClassId,''), coalesce(Code,''), Id);")},
        // the log's index of operators served no query (they are found by lower(LoginId)) and cost
        // every entry more pages to write
        {6, QStringLiteral("drop index if exists ix_oplog_LoginId;")},
    };
    return steps;
}

} // namespace

QString EnsureSchemaVersion(TDatabase& db)
{
    const int version = DatabaseVersion(db);
    if (version < 0 || version == SchemaVersion)
        return {};
    if (version > SchemaVersion)
        throw EZnError(QStringLiteral("该数据库由较新版本的本程序建立(数据库版本 %1),本程序只能使用版本 %2 及以前的数据库.\r\n"
                                      "请安装新版本的程序后再使用这个数据库.")
                           .arg(version)
                           .arg(SchemaVersion));

    const QString backup = BackupFolder(LoadBackupSettings(db).BackDir)
        + QStringLiteral("升级前v%1-%2.bak").arg(version).arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    try {
        BackupDatabase(db, backup);
    } catch (const EZnError& e) {
        throw EZnError(QStringLiteral("数据库需要升级,但升级前的备份没有成功,数据库没有改变:\r\n%1").arg(e.Message()));
    }
    try {
        InTransaction(db, [&] {
            for (const TSchemaStep& step : Steps())
                if (step.From >= version && (!step.Needed || step.Needed(db)))
                    db.ExecScript(db.Dialect().SchemaTypes(step.Script));
            db.Execute(QStringLiteral("delete from dbversion"));
            db.Execute(QStringLiteral("insert into dbversion (Version) values (:Version)"),
                       {MakeParam(QStringLiteral("Version"), SchemaVersion)});
            TOpLogEntry entry(OpAction::Upgrade, OpKind::Database);
            entry.Change(QStringLiteral("数据库版本"), QString::number(version), QString::number(SchemaVersion));
            entry.Change(QStringLiteral("升级前备份"), QString(), QDir::toNativeSeparators(backup));
            RecordOp(db, entry);
        });
    } catch (const EZnError& e) {
        throw EZnError(QStringLiteral("数据库升级失败,数据库保持原样(升级前的备份在 %1):\r\n%2")
                           .arg(QDir::toNativeSeparators(backup), e.Message()));
    }
    return backup;
}
