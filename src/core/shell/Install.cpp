/*
 * Creates and fills the program's database. InitializeDatabase builds the schema and template rows
 * through CreateSchema, and optionally the demonstration rows, inside one transaction. The
 * demonstration rows come from two SQL resources, followed by a stock balance rebuild. The offer
 * functions ask through AskChoice with StartChoices, where index 1 means demonstration data.
 * CreateDefaultDatabase builds an SQLite file under a ".new" name and renames it when done.
 * InstallHomeIfNew uses these for a fresh home folder and then writes cfg.ini through TDBConfiger.
 */
#include "Install.h"

#include "DBConfiger.h"
#include "base/Home.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "data/QuerySet.h"
#include "data/Resources.h"
#include "data/Schema.h"
#include "stock/StockBal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString resourceText(const QString& path)
{
    EnsureCoreResources();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EZnError(QStringLiteral("无法读取程序资源 %1").arg(path));
    return QString::fromUtf8(f.readAll());
}


void loadDemoRows(TDatabase& db)
{
    // The master data script runs before the bills script. RebuildStockBal then runs on the same
    // database. There is no transaction here; both callers wrap this in one.
    db.ExecScript(resourceText(QStringLiteral(":/demo/masterdata.sql")));
    db.ExecScript(resourceText(QStringLiteral(":/demo/bills.sql")));
    RebuildStockBal(db);
}

} // namespace

void LoadDemoData(TDatabase& db)
{
    InTransaction(db, [&] { loadDemoRows(db); });
}

void InitializeDatabase(TDatabase& db, bool demo)
{
    // The table check runs before the transaction, so a refused database is never written to.
    const QStringList tables = DatabaseTables(db);
    if (!tables.isEmpty())
        throw EZnError(QStringLiteral("数据库中已有数据表 (%1 个, 如 %2), 不能在其中建立程序的数据表.")
                           .arg(tables.size()).arg(tables.first()));
    try {
        InTransaction(db, [&] {
            CreateSchema(db);
            if (demo)
                loadDemoRows(db);
        });
    } catch (const EZnError& e) {
        // Only EZnError is reworded through the dialect, with the connection string. Other
        // exceptions pass through unchanged.
        throw EZnError(db.Dialect().ExplainCreateError(e.Message(), db.ConnectionString()));
    }
}

// The order matters: callers treat index 1 as "with demonstration data".
QStringList StartChoices() { return {QStringLiteral("空白数据库"), QStringLiteral("含演示数据")}; }

bool OfferDatabaseStart(TDatabase& db)
{
    const QString where = db.Dialect().Describe(db.ConnectionString());
    QStringList tables;
    try {
        tables = DatabaseTables(db);
    } catch (const EZnError& e) {
        // a file that is no database at all opens without complaint and fails here
        throw EZnError(QStringLiteral("无法使用该数据库,提示如下:\r\n%1").arg(e.Message()));
    }
    if (tables.isEmpty()) {
        const int choice = AskChoice(
            QStringLiteral("数据库中还没有本程序的数据表:\r\n%1\r\n\r\n是否在其中建立本程序的数据表?\r\n"
                           "\"空白数据库\" 只有系统数据和操作员 sa; \"含演示数据\" 另有一个示例公司的资料和单据.")
                .arg(where),
            StartChoices());
        // A negative choice is a cancel; nothing is created.
        if (choice < 0)
            return false;
        InitializeDatabase(db, choice == 1);
        return true;
    }
    // A negative version means the existing tables are not this program's, as the message says.
    if (DatabaseVersion(db) < 0) {
        ShowInfo(QStringLiteral("数据库中有其他程序的数据表 (%1 个, 如 %2), 没有本程序的数据表:\r\n%3\r\n"
                                "本程序不使用也不改动这样的数据库. 请选择本程序的数据库, 或者一个空的数据库.")
                     .arg(tables.size())
                     .arg(tables.first(), where));
        return false;
    }
    return true;
}

void CreateDefaultDatabase(const QString& path, bool demo)
{
    if (QFileInfo::exists(path))
        throw EZnError(QStringLiteral("数据库文件已存在: %1").arg(path));
    const QString partial = path + QStringLiteral(".new");
    // A ".new" file left by an earlier failed run is removed first. For ".../znck.db" the work
    // file is ".../znck.db.new".
    QFile::remove(partial);
    {
        TDatabase db;
        try {
            db.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(partial), true);
            InitializeDatabase(db, demo);
            // Closed inside the inner scope so the file is released before it is renamed or
            // removed.
            db.Close();
        } catch (...) {
            db.Close();
            QFile::remove(partial);
            throw;
        }
    }
    // QFile::rename does not overwrite an existing file, so an existing target is never replaced.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw EZnError(QStringLiteral("无法创建数据库文件 %1").arg(path));
    }
}

bool OfferNewDefaultDatabase(const QString& path)
{
    const int choice = AskChoice(
        QStringLiteral("数据库文件 %1 不存在.\r\n是否在该位置创建一个新的数据库?\r\n"
                       "\"空白数据库\" 只有系统数据和操作员 sa; \"含演示数据\" 另有一个示例公司的资料和单据.")
            .arg(QDir::toNativeSeparators(path)),
        StartChoices());
    if (choice < 0)
        return false;
    CreateDefaultDatabase(path, choice == 1);
    return true;
}

bool InstallHomeIfNew()
{
    const QString config = ConfigFilePath();
    const QString database = DefaultDatabasePath();
    // Either file existing means the folder is not new.
    if (QFileInfo::exists(config) || QFileInfo::exists(database))
        return false;
    // The database is made before cfg.ini. If creation throws, neither file remains and the next
    // start tries the install again.
    CreateDefaultDatabase(database);
    // the shipped settings: the embedded database in the home folder
    TDBConfiger configer;
    configer.ProviderIdx = TDBConfiger::pvSqliteFile;
    configer.DefaultCon = true;
    configer.Save();
    return true;
}
