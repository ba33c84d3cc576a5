#include "Install.h"

#include "DBConfiger.h"
#include "Home.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "data/Prompt.h"
#include "data/QuerySet.h"
#include "data/Resources.h"
#include "data/Schema.h"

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
} // namespace

void LoadDemoData(TDatabase& db)
{
    InTransaction(db, [&] {
        db.ExecScript(resourceText(QStringLiteral(":/demo/masterdata.sql")));
        db.ExecScript(resourceText(QStringLiteral(":/demo/bills.sql")));
    });
}

void CreateDefaultDatabase(const QString& path, bool demo)
{
    if (QFileInfo::exists(path))
        throw EZnError(QStringLiteral("数据库文件已存在: %1").arg(path));
    const QString partial = path + QStringLiteral(".new");
    QFile::remove(partial);
    {
        TDatabase db;
        try {
            db.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(partial), true);
            CreateDatabase(db);
            if (demo)
                LoadDemoData(db);
            db.Close();
        } catch (...) {
            db.Close();
            QFile::remove(partial);
            throw;
        }
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw EZnError(QStringLiteral("无法创建数据库文件 %1").arg(path));
    }
}

bool OfferNewDefaultDatabase(const QString& path)
{
    if (!AskYesNo(QStringLiteral("数据库文件 %1 不存在.\r\n是否在该位置创建一个新的数据库?").arg(QDir::toNativeSeparators(path))))
        return false;
    const bool demo = AskYesNo(QStringLiteral("是否在新数据库中装入演示数据?\r\n选择\"否\"则创建一个空的数据库."));
    CreateDefaultDatabase(path, demo);
    return true;
}

bool InstallHomeIfNew()
{
    const QString config = ConfigFilePath();
    const QString database = DefaultDatabasePath();
    if (QFileInfo::exists(config) || QFileInfo::exists(database))
        return false;
    CreateDefaultDatabase(database);
    // the shipped settings: the embedded database in the home folder
    TDBConfiger configer;
    configer.ProviderIdx = TDBConfiger::pvSqliteFile;
    configer.DefaultCon = true;
    configer.Save();
    return true;
}
