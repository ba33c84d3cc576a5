#include "DbBackup.h"

#include "Database.h"
#include "Errors.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QString uniqueSuffix() { return QUuid::createUuid().toString(QUuid::Id128).left(12); }

// A temporary name in the folder of `file`, so the final step is a rename within one file system.
QString tempBeside(const QString& file, const QString& kind)
{
    const QFileInfo info(file);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' + kind + u'-' + uniqueSuffix();
}

void requireFolder(const QString& file)
{
    const QFileInfo info(file);
    if (info.fileName().isEmpty())
        throw EZnError(QStringLiteral("没有指定备份文件名"));
    if (!QFileInfo(info.absolutePath()).isDir())
        throw EZnError(QStringLiteral("备份目录不存在: %1").arg(native(info.absolutePath())));
    if (info.isDir())
        throw EZnError(QStringLiteral("%1 是一个目录,不能作为备份文件").arg(native(file)));
}

// The data reaches the disk before the rename makes the file the backup.
void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Atomically puts `from` in place of `to`, replacing an existing `to`.
void replaceFile(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw EZnError(QStringLiteral("无法写入文件 %1: %2").arg(native(to), QString::fromLocal8Bit(std::strerror(errno))));
}

// The value rows of a statement on a connection of its own to an SQLite file opened read-only.
class TReadOnlySqlite {
public:
    explicit TReadOnlySqlite(const QString& file)
        : m_name(QStringLiteral("znck_check_") + uniqueSuffix())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        m_open = db.open();
    }
    ~TReadOnlySqlite()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool Open() const { return m_open; }
    // nullopt-like: ok false when the statement failed
    QStringList Values(const QString& sql, bool* ok)
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        *ok = q.exec(sql);
        while (*ok && q.next())
            out << q.value(0).toString();
        return out;
    }

private:
    QString m_name;
    bool m_open = false;
};

QStringList missingTables(QStringList present)
{
    for (QString& t : present)
        t = t.toLower();
    QStringList missing;
    for (const QString& t : ProgramTables())
        if (!present.contains(t.toLower()))
            missing << t;
    return missing;
}

QString dbFileOf(const TDatabase& db)
{
    return QFileInfo(TDatabase::ConnectionValue(db.ConnectionString(), QStringLiteral("Data Source"))).absoluteFilePath();
}

// ---- PostgreSQL client programs ---------------------------------------------------------

// A libpq connection string naming only the database, each value quoted as libpq wants it, so
// that a name can never be read as further options.
QString conninfoValue(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

struct TPgConnection {
    QString Host, Port, User, Password, Database;
};

TPgConnection pgConnection(const TDatabase& db)
{
    const QString cs = db.ConnectionString();
    return {TDatabase::ConnectionValue(cs, QStringLiteral("Data Source")),
            TDatabase::ConnectionValue(cs, QStringLiteral("Port")),
            TDatabase::ConnectionValue(cs, QStringLiteral("User ID")),
            TDatabase::ConnectionValue(cs, QStringLiteral("Password")),
            TDatabase::ConnectionValue(cs, QStringLiteral("Initial Catalog"))};
}

// Host, port, user and password travel in the environment: nothing secret on a command line
// that every user of the computer can list.
QProcessEnvironment pgEnvironment(const TPgConnection& c)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGUSER", "PGPASSWORD", "PGDATABASE", "PGSERVICE", "PGOPTIONS"})
        env.remove(QString::fromLatin1(name));
    if (!c.Host.isEmpty())
        env.insert(QStringLiteral("PGHOST"), c.Host);
    if (!c.Port.isEmpty())
        env.insert(QStringLiteral("PGPORT"), c.Port);
    if (!c.User.isEmpty())
        env.insert(QStringLiteral("PGUSER"), c.User);
    if (!c.Password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), c.Password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("30"));
    return env;
}

QString dbnameArgument(const TPgConnection& c)
{
    return QStringLiteral("--dbname=dbname=") + conninfoValue(c.Database);
}

struct TToolResult {
    QByteArray Out;
    QString Error;
};

// Runs `program` with an argument list (no shell); keeps the windows painted while it works.
TToolResult runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args, QIODevice::ReadOnly);
    if (!p.waitForStarted(30000))
        throw EZnError(QStringLiteral("无法启动 %1: %2").arg(native(program), p.errorString()));
    QByteArray out, err;
    while (!p.waitForFinished(100)) {
        out += p.readAllStandardOutput();
        err += p.readAllStandardError();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    out += p.readAllStandardOutput();
    err += p.readAllStandardError();
    TToolResult r;
    r.Out = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.Error = QString::fromLocal8Bit(err).trimmed();
        if (r.Error.isEmpty())
            r.Error = QStringLiteral("%1 退出代码 %2").arg(QFileInfo(program).fileName()).arg(p.exitCode());
    }
    return r;
}

// "TABLE public ware owner" lines of a dump's table of contents.
QStringList dumpTables(const QByteArray& list)
{
    static const QRegularExpression line(QStringLiteral("^\\d+;\\s+\\d+\\s+\\d+\\s+TABLE\\s+\\S+\\s+(\\S+)"),
                                         QRegularExpression::MultilineOption);
    QStringList tables;
    auto it = line.globalMatch(QString::fromUtf8(list));
    while (it.hasNext())
        tables << it.next().captured(1);
    return tables;
}

int majorOf(const QString& folder)
{
    // /usr/lib/postgresql/15/bin
    return QFileInfo(QFileInfo(folder).absolutePath()).fileName().toInt();
}

} // namespace

const QStringList& ProgramTables()
{
    static const QStringList tables = {
        QStringLiteral("wareclass"), QStringLiteral("ware"),     QStringLiteral("warehouse"),
        QStringLiteral("supplier"),  QStringLiteral("client"),   QStringLiteral("department"),
        QStringLiteral("employee"),  QStringLiteral("putin"),    QStringLiteral("putindl"),
        QStringLiteral("takeout"),   QStringLiteral("takeoutdl"), QStringLiteral("move"),
        QStringLiteral("movedl"),    QStringLiteral("regulate"), QStringLiteral("regulatedl"),
        QStringLiteral("carry"),     QStringLiteral("carrydl"),  QStringLiteral("operator"),
        QStringLiteral("keyvalue"),  QStringLiteral("backup"),
    };
    return tables;
}

// ---- SQLite -------------------------------------------------------------------------------

void SqliteCheckBackup(const QString& file)
{
    if (!QFileInfo(file).isFile())
        throw EZnError(QStringLiteral("文件不存在: %1").arg(native(file)));
    TReadOnlySqlite check(file);
    if (!check.Open())
        throw EZnError(QStringLiteral("无法打开文件 %1").arg(native(file)));
    bool ok = false;
    const QStringList result = check.Values(QStringLiteral("PRAGMA integrity_check"), &ok);
    if (!ok)
        throw EZnError(QStringLiteral("%1 不是有效的数据库文件.").arg(native(file)));
    if (result != QStringList{QStringLiteral("ok")})
        throw EZnError(QStringLiteral("%1 已损坏,不能使用.").arg(native(file)));
    const QStringList tables = check.Values(QStringLiteral("select name from sqlite_master where type='table'"), &ok);
    if (!ok || !missingTables(tables).isEmpty())
        throw EZnError(QStringLiteral("%1 不是本系统的数据文件.").arg(native(file)));
    const QStringList version = check.Values(QStringLiteral("select max(Version) from dbversion"), &ok);
    if (ok && !version.isEmpty() && version.first().toInt() > SchemaVersion)
        throw EZnError(QStringLiteral("%1 由较新版本的本程序建立,本程序不能使用.").arg(native(file)));
}

void SqliteBackup(TDatabase& db, const QString& file)
{
    requireFolder(file);
    if (QFileInfo(file).absoluteFilePath() == dbFileOf(db))
        throw EZnError(QStringLiteral("备份文件不能是正在使用的数据库文件本身"));
    if (db.InTransaction())
        throw EZnError(QStringLiteral("有未完成的事务,现在不能备份"));
    const QString temp = tempBeside(file, QStringLiteral("part"));
    try {
        // one read transaction: a snapshot that other programs' writes cannot tear
        db.Execute(QStringLiteral("VACUUM INTO :File"), {MakeParam(QStringLiteral("File"), temp)});
        syncFile(temp);
        SqliteCheckBackup(temp);
        replaceFile(temp, file);
    } catch (const EZnError& e) {
        QFile::remove(temp);
        throw EZnError(QStringLiteral("备份失败: %1").arg(e.Message()));
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

QString SqliteRestore(TDatabase& db, const QString& file, const QString& safetyFolder)
{
    const QString source = QFileInfo(file).absoluteFilePath();
    const QString target = dbFileOf(db);
    const QString connection = db.ConnectionString();
    if (source == target)
        throw EZnError(QStringLiteral("不能用正在使用的数据库文件本身来恢复"));
    SqliteCheckBackup(source);

    // the backup is copied beside the database first, so that the swap itself is one rename
    const QString staged = tempBeside(target, QStringLiteral("restore"));
    if (!QFile::copy(source, staged)) {
        QFile::remove(staged);
        throw EZnError(QStringLiteral("恢复时,复制文件失败,请检查数据文件是否正在使用."));
    }
    syncFile(staged);

    QString safety;
    try {
        SqliteCheckBackup(staged);
        QDir().mkpath(safetyFolder);
        safety = QDir(safetyFolder).filePath(
            QStringLiteral("恢复前%1.bak").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))));
        SqliteBackup(db, safety);
        db.Close();
        replaceFile(staged, target);
    } catch (...) {
        QFile::remove(staged);
        if (!db.Connected())
            db.Open(connection);
        throw;
    }

    try {
        db.Open(connection);
        // the restored file answers like the program's database
        db.SelectValue(QStringLiteral("select count(*) from [backup]"));
    } catch (const EZnError& e) {
        db.Close();
        const QString back = tempBeside(target, QStringLiteral("back"));
        if (!QFile::copy(safety, back))
            throw EZnError(QStringLiteral("恢复后无法打开数据库,也无法放回原来的数据,原数据保存在 %1:\r\n%2")
                               .arg(native(safety), e.Message()));
        replaceFile(back, target);
        db.Open(connection);
        throw EZnError(QStringLiteral("恢复后无法打开数据库,已放回原来的数据:\r\n%1").arg(e.Message()));
    }
    return safety;
}

// ---- PostgreSQL ---------------------------------------------------------------------------

QString PgToolPath(TDatabase& db, const QString& tool)
{
    int server = 0;
    try {
        server = db.SelectValue(QStringLiteral("select current_setting('server_version_num')")).toInt() / 10000;
    } catch (const EZnError&) {
        // any found version will be tried; the tool itself says when it cannot work
    }
    QStringList folders;
    const QDir base(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& v : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << base.filePath(v + QStringLiteral("/bin"));
    // the server's own major version first, then newer ones (which read older servers), newest first
    std::sort(folders.begin(), folders.end(), [&](const QString& a, const QString& b) {
        const int ma = majorOf(a), mb = majorOf(b);
        if ((ma == server) != (mb == server))
            return ma == server;
        return ma > mb;
    });
    for (const QString& f : folders) {
        const QString path = f + u'/' + tool;
        if (QFileInfo(path).isExecutable() && (server == 0 || majorOf(f) >= server))
            return path;
    }
    const QString onPath = QStandardPaths::findExecutable(tool);
    if (!onPath.isEmpty())
        return onPath;
    throw EZnError(QStringLiteral("找不到 %1 程序,无法备份或恢复 PostgreSQL 数据库.\r\n请安装 PostgreSQL 客户端程序 (postgresql-client).").arg(tool));
}

namespace {
// The tables of a dump; throws unless it is a dump holding the program's tables.
QStringList pgBackupTables(TDatabase& db, const QString& file)
{
    if (!QFileInfo(file).isFile())
        throw EZnError(QStringLiteral("文件不存在: %1").arg(native(file)));
    const TPgConnection c = pgConnection(db);
    const TToolResult r = runTool(PgToolPath(db, QStringLiteral("pg_restore")),
                                  {QStringLiteral("--list"), QFileInfo(file).absoluteFilePath()}, pgEnvironment(c));
    if (!r.Error.isEmpty())
        throw EZnError(QStringLiteral("%1 不是有效的备份文件:\r\n%2").arg(native(file), r.Error));
    const QStringList tables = dumpTables(r.Out);
    if (!missingTables(tables).isEmpty())
        throw EZnError(QStringLiteral("%1 不是本系统的备份文件.").arg(native(file)));
    return tables;
}
} // namespace

void PgCheckBackup(TDatabase& db, const QString& file) { pgBackupTables(db, file); }

void PgBackup(TDatabase& db, const QString& file)
{
    requireFolder(file);
    const TPgConnection c = pgConnection(db);
    const QString dump = PgToolPath(db, QStringLiteral("pg_dump"));
    const QString temp = tempBeside(file, QStringLiteral("part"));
    try {
        const TToolResult r = runTool(dump, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                                             QStringLiteral("--file=") + temp, dbnameArgument(c)},
                                      pgEnvironment(c));
        if (!r.Error.isEmpty())
            throw EZnError(r.Error);
        syncFile(temp);
        PgCheckBackup(db, temp);
        replaceFile(temp, file);
    } catch (const EZnError& e) {
        QFile::remove(temp);
        throw EZnError(QStringLiteral("备份失败: %1").arg(e.Message()));
    }
}

void PgRestore(TDatabase& db, const QString& file)
{
    const QString source = QFileInfo(file).absoluteFilePath();
    const QStringList tables = pgBackupTables(db, source);
    const TPgConnection c = pgConnection(db);
    const QString restore = PgToolPath(db, QStringLiteral("pg_restore"));
    const QString connection = db.ConnectionString();
    db.Close();
    TToolResult r;
    try {
        r = runTool(restore,
                    {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                     QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                     QStringLiteral("--no-password"), dbnameArgument(c), source},
                    pgEnvironment(c));
    } catch (...) {
        db.Open(connection);
        throw;
    }
    db.Open(connection);
    if (!r.Error.isEmpty())
        throw EZnError(QStringLiteral("恢复失败,数据库保持原样:\r\n%1").arg(r.Error));
    // tables the backup does not hold stay as they were; the version record must not claim
    // newer tables than the backup brought back
    if (!tables.contains(QStringLiteral("dbversion"), Qt::CaseInsensitive)) {
        try {
            db.Execute(QStringLiteral("delete from dbversion"));
        } catch (const EZnError&) {
            // no version record: nothing claims anything
        }
    }
}
