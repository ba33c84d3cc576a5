#include "DbBackup.h"

#include "Database.h"
#include "base/Errors.h"
#include "LargeWrite.h"
#include "PgDriver.h"
#include "PgErrors.h"
#include "PrivateFiles.h"
#include "Schema.h"
#include "SchemaShape.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// The process id names the temporary files, so that a later run can tell a leftover of a process
// that is gone from a file another program is still writing.
QString uniqueSuffix()
{
    return QString::number(QCoreApplication::applicationPid()) + u'-'
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// A temporary name in the folder of `file`, so the final step is a rename within one file system.
QString tempBeside(const QString& file, const QString& kind)
{
    const QFileInfo info(file);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' + kind + u'-' + uniqueSuffix();
}

// A temporary file and the journals SQLite may have made beside it.
void removeWithJournals(const QString& file)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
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

// A private copy of `from` at the new path `to`, on disk when this returns.
void copyPrivate(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw EZnError(QStringLiteral("无法读取文件 %1: %2").arg(native(from), in.errorString()));
    CreatePrivateFile(to);
    QFile out(to);
    bool ok = out.open(QIODevice::WriteOnly);
    QByteArray block;
    while (ok && !(block = in.read(1 << 20)).isEmpty())
        ok = out.write(block) == block.size();
    ok = ok && in.error() == QFileDevice::NoError && out.flush();
    out.close();
    if (!ok) {
        QFile::remove(to);
        throw EZnError(QStringLiteral("复制文件失败,请检查磁盘空间: %1").arg(native(to)));
    }
    syncFile(to);
}

QString dbFileOf(const TDatabase& db)
{
    return QFileInfo(TDatabase::ConnectionValue(db.ConnectionString(), QStringLiteral("Data Source"))).absoluteFilePath();
}

QString sqliteName(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// The program's tables of `shape`, with what else it holds left out: what a restore replaces.
TSchemaShape programPart(TSchemaShape shape, const TSchemaShape& expected)
{
    shape.Others.clear();
    for (auto it = shape.Tables.begin(); it != shape.Tables.end();)
        it = expected.Tables.contains(it.key()) ? std::next(it) : shape.Tables.erase(it);
    shape.Indexes &= expected.Indexes;
    shape.Constraints &= expected.Constraints;
    shape.Sequences &= expected.Sequences;
    return shape;
}

// The columns of `table` that both shapes hold, in the order of `expected`.
QStringList commonColumns(const TSchemaShape& expected, const TSchemaShape& file, const QString& table)
{
    QStringList names;
    const auto have = file.Tables.value(table);
    for (const TSchemaShape::TColumn& c : expected.Tables.value(table))
        if (std::any_of(have.cbegin(), have.cend(), [&](const auto& h) { return h.Name == c.Name; }))
            names << c.Name;
    return names;
}

// Refuses a file whose schema is not the program's of the file's version.
void requireProgramSchema(const QString& file, const TSchemaShape& expected, const TSchemaShape& found, int version)
{
    const QStringList tables = found.Tables.keys();
    // a file without a version record and without the tables every release had is not ours
    if (version < 0 || std::none_of(tables.cbegin(), tables.cend(), [&](const QString& t) { return expected.Tables.contains(t); }))
        throw EZnError(QStringLiteral("%1 不是本系统的数据文件.").arg(native(file)));
    if (version > SchemaVersion)
        throw EZnError(QStringLiteral("%1 由较新版本的本程序建立,本程序不能使用.").arg(native(file)));
    const QStringList differences = SchemaDifferences(expected, found, version);
    if (!differences.isEmpty())
        throw EZnError(RefusedSchemaMessage(file, differences));
}

// A restore's failure after the lock: nothing of it stays.
[[noreturn]] void failedRestore(const EZnError& e)
{
    throw EZnError(QStringLiteral("恢复失败,数据库保持原样:\r\n%1").arg(e.Message()));
}

// ---- SQLite files -------------------------------------------------------------------------

// A sound SQLite file: it opens and passes integrity_check. Returns its tables.
QStringList checkSqliteFile(const QString& file)
{
    if (!QFileInfo(file).isFile())
        throw EZnError(QStringLiteral("文件不存在: %1").arg(native(file)));
    TDatabase check;
    try {
        check.Open(QStringLiteral("Provider=QSQLITE;Data Source=") + file);
    } catch (const EZnError&) {
        throw EZnError(QStringLiteral("无法打开文件 %1").arg(native(file)));
    }
    QStringList result;
    try {
        QSqlQuery q = check.Select(QStringLiteral("PRAGMA integrity_check"));
        while (q.next())
            result << q.value(0).toString();
    } catch (const EZnError&) {
        throw EZnError(QStringLiteral("%1 不是有效的数据库文件.").arg(native(file)));
    }
    if (result != QStringList{QStringLiteral("ok")})
        throw EZnError(QStringLiteral("%1 已损坏,不能使用.").arg(native(file)));
    QStringList tables;
    for (const QString& t : DatabaseTables(check))
        tables << t.toLower();
    return tables;
}

// The version a sound file records, and its shape.
int sqliteFileVersion(const QString& file, TSchemaShape* shape)
{
    TDatabase check;
    check.Open(QStringLiteral("Provider=QSQLITE;Data Source=") + file);
    *shape = DatabaseShape(check);
    return DatabaseVersion(check);
}

// Refuses `file` (named `shownName` to the operator) unless it is a sound file of the program's
// schema; `found` is its shape.
void checkSqliteRestore(const QString& file, const QString& shownName, const TSchemaShape& expected, TSchemaShape* found)
{
    checkSqliteFile(file);
    const int version = sqliteFileVersion(file, found);
    requireProgramSchema(shownName, expected, *found, version);
}

// Inside the restore's transaction on `writer`, with the file attached as "restored": every
// object of the database goes, the program's own tables come back empty and take the file's rows.
void replaceSqliteContent(TDatabase& writer, const TSchemaShape& expected, const TSchemaShape& file)
{
    QStringList drops;
    QSqlQuery q = writer.Select(QStringLiteral("select type, name from main.sqlite_master where type in ('view', 'trigger', 'table') "
                                               "and substr(name, 1, 7) <> 'sqlite_' order by type desc"));
    while (q.next())
        drops << QStringLiteral("drop %1 if exists main.%2").arg(q.value(0).toString(), sqliteName(q.value(1).toString()));
    q.finish();
    for (const QString& drop : drops)
        writer.Execute(drop);
    CreateSchema(writer, false);
    for (auto t = expected.Tables.cbegin(); t != expected.Tables.cend(); ++t) {
        QStringList columns = commonColumns(expected, file, t.key());
        if (columns.isEmpty())
            continue;
        for (QString& c : columns)
            c = sqliteName(c);
        const QString list = columns.join(u',');
        writer.Execute(QStringLiteral("insert into main.%1 (%2) select %2 from restored.%1").arg(sqliteName(t.key()), list));
    }
    // key numbers handed out before stay handed out
    if (writer.SelectValue(QStringLiteral("select count(*) from restored.sqlite_master where name = 'sqlite_sequence'")).toInt() > 0) {
        writer.Execute(QStringLiteral("delete from main.sqlite_sequence"));
        writer.Execute(QStringLiteral("insert into main.sqlite_sequence (name, seq) select lower(name), seq from restored.sqlite_sequence "
                                      "where lower(name) in (select name from main.sqlite_master where type = 'table')"));
    }
    QSqlQuery broken = writer.Select(QStringLiteral("PRAGMA main.foreign_key_check"));
    if (broken.next())
        throw EZnError(QStringLiteral("备份中表 %1 的数据引用了表 %2 中不存在的行,数据不完整.")
                           .arg(broken.value(0).toString(), broken.value(2).toString()));
}

// The database's version record says what the restored tables are.
void recordVersion(TDatabase& db)
{
    db.Execute(QStringLiteral("delete from dbversion"));
    db.Execute(QStringLiteral("insert into dbversion (Version) values (:Version)"),
               {MakeParam(QStringLiteral("Version"), SchemaVersion)});
}

// The restored database has exactly the program's tables before it is handed over.
void requireRestoredSchema(TDatabase& db, const TSchemaShape& expected)
{
    const QStringList differences = SchemaDifferences(expected, programPart(DatabaseShape(db), expected));
    if (!differences.isEmpty())
        throw EZnError(QStringLiteral("恢复后的数据库结构不对: %1").arg(differences.join(QStringLiteral("; "))));
}

// The safety copy's path in `folder`, named by the time.
QString safetyCopyPath(const QString& folder)
{
    QDir().mkpath(folder);
    return QDir(folder).filePath(
        QStringLiteral("恢复前%1.bak").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))));
}

// Runs the locked part of a restore in `writer`'s open transaction: `replace` puts the file's
// rows in place (after `copySafety` kept the data as it was at the lock), then the version
// record, `after` and a last look at the tables; commits. On any failure everything is rolled
// back and the safety copy removed, so the database and the folder are as they were.
void lockedRestore(TDatabase& writer, const QString& safety, const TSchemaShape& expected, const TAfterRestore& after,
                   const std::function<void()>& copySafety, const std::function<void()>& replace)
{
    bool copied = false;
    const auto undo = [&] {
        if (writer.InTransaction())
            writer.RollbackTrans();
        if (copied)
            QFile::remove(safety);
    };
    try {
        copySafety();
        copied = true;
        replace();
        recordVersion(writer);
        if (after)
            after(writer);
        requireRestoredSchema(writer, expected);
        writer.CommitTrans();
    } catch (const EZnError& e) {
        undo();
        failedRestore(e);
    } catch (...) {
        undo();
        throw;
    }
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

int majorOf(const QString& folder)
{
    // /usr/lib/postgresql/15/bin
    return QFileInfo(QFileInfo(folder).absolutePath()).fileName().toInt();
}

} // namespace

// ---- SQLite -------------------------------------------------------------------------------

void SqliteCheckBackup(TDatabase& db, const QString& file)
{
    TSchemaShape found;
    checkSqliteRestore(file, file, ProgramSchemaShape(db), &found);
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
        // VACUUM INTO writes into an empty file that exists, and keeps its mode
        CreatePrivateFile(temp);
        // one read transaction: a snapshot that other programs' writes cannot tear
        db.Execute(QStringLiteral("VACUUM INTO :File"), {MakeParam(QStringLiteral("File"), temp)});
        syncFile(temp);
        const QStringList copied = checkSqliteFile(temp);
        for (const QString& t : DatabaseTables(db))
            if (!copied.contains(t.toLower()))
                throw EZnError(QStringLiteral("备份文件中缺少表 %1").arg(t));
        replaceFile(temp, file);
    } catch (const EZnError& e) {
        removeWithJournals(temp);
        throw EZnError(QStringLiteral("备份失败: %1").arg(e.Message()));
    } catch (...) {
        removeWithJournals(temp);
        throw;
    }
}

QString SqliteRestore(TDatabase& db, const QString& file, const QString& safetyFolder, const TAfterRestore& after)
{
    const QString source = QFileInfo(file).absoluteFilePath();
    const QString target = dbFileOf(db);
    if (source == target)
        throw EZnError(QStringLiteral("不能用正在使用的数据库文件本身来恢复"));
    if (db.InTransaction())
        throw EZnError(QStringLiteral("有未完成的事务,现在不能恢复"));
    if (!QFileInfo(source).isFile())
        throw EZnError(QStringLiteral("文件不存在: %1").arg(native(source)));

    // the file is read from a private copy, which nobody changes between the check and the use
    const QString staged = tempBeside(target, QStringLiteral("restore"));
    try {
        copyPrivate(source, staged);
    } catch (const EZnError& e) {
        removeWithJournals(staged);
        throw EZnError(QStringLiteral("恢复时,复制文件失败,请检查数据文件是否正在使用.\r\n%1").arg(e.Message()));
    }
    struct TRemove {
        QString File;
        ~TRemove() { removeWithJournals(File); }
    } removeStaged{staged};

    const TSchemaShape expected = ProgramSchemaShape(db);
    TSchemaShape found;
    checkSqliteRestore(staged, source, expected, &found);
    const QString safety = safetyCopyPath(safetyFolder);

    // A connection of its own holds the write lock from before the safety copy to the commit:
    // every save of another program happened before the copy (and is in it) or waits and
    // happens after the restore. This connection meanwhile reads the safety copy.
    TDatabase writer;
    writer.SetBusyHandler(db.BusyHandler());
    writer.Open(db.ConnectionString());
    writer.Execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
    writer.Execute(QStringLiteral("ATTACH DATABASE :File AS restored"), {MakeParam(QStringLiteral("File"), staged)});
    const TLargeWrite large(writer);
    writer.BeginTrans();
    lockedRestore(
        writer, safety, expected, after,
        [&] {
            // reading takes the shared lock too, after rolling back what a crashed writer left
            writer.SelectValue(QStringLiteral("select count(*) from main.sqlite_master"));
            SqliteBackup(db, safety);
        },
        [&] { replaceSqliteContent(writer, expected, found); });
    writer.Execute(QStringLiteral("DETACH DATABASE restored"));
    writer.Close();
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

// One entry of a dump's table of contents: "3608; 0 16735 TABLE DATA public backup owner".
struct TTocEntry {
    QString Line;    // as pg_restore --list prints it, for a list of entries to restore
    QString Type;    // TABLE, TABLE DATA, INDEX ...
    QString Schema;
    QStringList Names;   // the words between the schema and the owner
};

// What the program's dumps hold, by entry type; anything else in a dump is foreign to it.
const QStringList& programEntryTypes()
{
    static const QStringList types = {
        QStringLiteral("TABLE DATA"), QStringLiteral("TABLE"),       QStringLiteral("SEQUENCE SET"),
        QStringLiteral("SEQUENCE OWNED BY"), QStringLiteral("SEQUENCE"), QStringLiteral("FK CONSTRAINT"),
        QStringLiteral("CONSTRAINT"), QStringLiteral("INDEX"),       QStringLiteral("DEFAULT"),
        // about the schema itself and rights: never restored, harmless to hold
        QStringLiteral("SCHEMA"),     QStringLiteral("COMMENT"),     QStringLiteral("ACL"),
    };
    return types;
}

QString entryKind(const QString& type)
{
    static const QMap<QString, QString> kinds = {
        {QStringLiteral("TRIGGER"), QStringLiteral("触发器")},   {QStringLiteral("VIEW"), QStringLiteral("视图")},
        {QStringLiteral("MATERIALIZED VIEW"), QStringLiteral("视图")}, {QStringLiteral("FUNCTION"), QStringLiteral("函数")},
        {QStringLiteral("PROCEDURE"), QStringLiteral("函数")},   {QStringLiteral("AGGREGATE"), QStringLiteral("函数")},
        {QStringLiteral("RULE"), QStringLiteral("规则")},        {QStringLiteral("EXTENSION"), QStringLiteral("扩展")},
        {QStringLiteral("TYPE"), QStringLiteral("类型")},        {QStringLiteral("DOMAIN"), QStringLiteral("类型")},
        {QStringLiteral("POLICY"), QStringLiteral("策略")},      {QStringLiteral("EVENT TRIGGER"), QStringLiteral("触发器")},
    };
    return kinds.value(type, type);
}

QList<TTocEntry> parseToc(const QByteArray& list, QStringList* foreign)
{
    static const QRegularExpression line(QStringLiteral("^\\d+;\\s+\\d+\\s+\\d+\\s+(.+)$"));
    static const QRegularExpression upper(QStringLiteral("^([A-Z]+(?: [A-Z]+)*) (.*)$"));
    QList<TTocEntry> entries;
    for (const QString& text : QString::fromUtf8(list).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(text.trimmed());
        if (!m.hasMatch())
            continue;
        const QString rest = m.captured(1);
        TTocEntry e;
        e.Line = text.trimmed();
        for (const QString& type : programEntryTypes())
            if (rest.startsWith(type + u' ')) {
                e.Type = type;
                break;
            }
        if (e.Type.isEmpty()) {
            const QRegularExpressionMatch u = upper.match(rest);
            QStringList words = (u.hasMatch() ? u.captured(2) : rest).split(u' ', Qt::SkipEmptyParts);
            if (words.size() > 1)
                words.removeLast();   // the owner
            if (words.size() > 1)
                words.removeFirst();  // the schema
            *foreign << entryKind(u.hasMatch() ? u.captured(1) : rest) + u' ' + words.join(u' ');
            continue;
        }
        QStringList words = rest.mid(e.Type.size() + 1).split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 3)
            continue;
        e.Schema = words.takeFirst();
        words.removeLast();
        e.Names = words;
        entries << e;
    }
    return entries;
}

// A list file for pg_restore -L holding `entries`.
class TTocList {
public:
    explicit TTocList(const QList<TTocEntry>& entries)
    {
        if (!m_file.open())
            throw EZnError(QStringLiteral("无法创建临时文件"));
        for (const TTocEntry& e : entries)
            m_file.write(e.Line.toUtf8() + '\n');
        m_file.flush();
    }
    QString Path() const { return m_file.fileName(); }

private:
    QTemporaryFile m_file;
};

QString unquoted(QString name)
{
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name.toLower();
}

// "public.ware" or public."operator": the table's name alone.
QString tableOfQualified(const QString& qualified)
{
    static const QRegularExpression re(QStringLiteral("^(?:\"(?:[^\"]|\"\")*\"|[^.\"]+)\\.(.+)$"));
    const QRegularExpressionMatch m = re.match(qualified);
    return unquoted(m.hasMatch() ? m.captured(1) : qualified);
}

// The columns of the CREATE TABLE statements of a schema-only script.
void readColumns(const QByteArray& script, TSchemaShape* shape)
{
    static const QRegularExpression create(QStringLiteral("^CREATE (?:UNLOGGED )?TABLE (\\S+) \\($"));
    static const QRegularExpression column(QStringLiteral("^\\s+(\"(?:[^\"]|\"\")*\"|\\S+) (.*?),?$"));
    static const QRegularExpression modifiers(
        QStringLiteral(" (NOT NULL|DEFAULT|COLLATE|GENERATED|CONSTRAINT|CHECK|PRIMARY KEY|REFERENCES|UNIQUE)\\b.*$"));
    QString table;
    for (const QString& text : QString::fromUtf8(script).split(u'\n')) {
        if (table.isEmpty()) {
            const QRegularExpressionMatch m = create.match(text);
            if (m.hasMatch()) {
                table = tableOfQualified(m.captured(1));
                shape->Tables[table];
            }
            continue;
        }
        if (text.startsWith(u')')) {
            table.clear();
            continue;
        }
        const QRegularExpressionMatch m = column.match(text);
        if (!m.hasMatch())
            continue;
        if (m.captured(1) == QLatin1String("CONSTRAINT")) {
            shape->Constraints.insert(m.captured(2).section(u' ', 0, 0).toLower());
            continue;
        }
        QString type = m.captured(2);
        type.remove(modifiers);
        shape->Tables[table].append({unquoted(m.captured(1)), type.simplified().toLower()});
    }
}

// Reads a child's standard output line by line as it comes.
class TLineReader {
public:
    TLineReader(const QString& program, const QStringList& args, const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(program, args, QIODevice::ReadOnly);
        if (!m_process.waitForStarted(30000))
            throw EZnError(QStringLiteral("无法启动 %1: %2").arg(native(program), m_process.errorString()));
    }
    ~TLineReader()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // false at the end of the output
    bool Next(QByteArray& line)
    {
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(-1)) {
                if (m_process.canReadLine())
                    break;
                line = m_process.readAll();
                return !line.isEmpty();
            }
        }
        line = m_process.readLine();
        return true;
    }
    // Throws with the child's own words unless it ended well.
    void Finish(const QString& program)
    {
        m_process.waitForFinished(-1);
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
            QString error = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
            if (error.isEmpty())
                error = QStringLiteral("%1 退出代码 %2").arg(QFileInfo(program).fileName()).arg(m_process.exitCode());
            throw EZnError(error);
        }
    }

private:
    QProcess m_process;
};

// A dump checked against the program's schema: what to restore from it.
struct TPgDump {
    QList<TTocEntry> Data;   // TABLE DATA and SEQUENCE SET of the program's tables
    TSchemaShape Shape;
    int Version = 0;
};

QByteArray pgRestoreText(TDatabase& db, const QString& file, const QList<TTocEntry>& entries, const QString& section)
{
    const TTocList list(entries);
    const TToolResult r = runTool(PgToolPath(db, QStringLiteral("pg_restore")),
                                  {section, QStringLiteral("--use-list=") + list.Path(), QStringLiteral("--file=-"), file},
                                  pgEnvironment(pgConnection(db)));
    if (!r.Error.isEmpty())
        throw EZnError(QStringLiteral("%1 不是有效的备份文件:\r\n%2").arg(native(file), r.Error));
    return r.Out;
}

TPgDump readPgDump(TDatabase& db, const QString& file, const TSchemaShape& expected)
{
    if (!QFileInfo(file).isFile())
        throw EZnError(QStringLiteral("文件不存在: %1").arg(native(file)));
    const TToolResult r = runTool(PgToolPath(db, QStringLiteral("pg_restore")), {QStringLiteral("--list"), file},
                                  pgEnvironment(pgConnection(db)));
    if (!r.Error.isEmpty())
        throw EZnError(QStringLiteral("%1 不是有效的备份文件:\r\n%2").arg(native(file), r.Error));
    TPgDump dump;
    const QList<TTocEntry> entries = parseToc(r.Out, &dump.Shape.Others);
    QList<TTocEntry> tables, versionData;
    QString schema;
    for (const TTocEntry& e : entries) {
        if (e.Type == QLatin1String("TABLE") && schema.isEmpty())
            schema = e.Schema;
    }
    for (const TTocEntry& e : entries) {
        const QString name = e.Names.value(0).toLower();
        if (e.Type == QLatin1String("SCHEMA") || e.Type == QLatin1String("COMMENT") || e.Type == QLatin1String("ACL"))
            continue;
        if (e.Schema != schema) {
            dump.Shape.Others << QStringLiteral("%1 %2.%3").arg(entryKind(e.Type), e.Schema, e.Names.join(u' '));
            continue;
        }
        if (e.Type == QLatin1String("TABLE")) {
            tables << e;
        } else if (e.Type == QLatin1String("TABLE DATA")) {
            if (expected.Tables.contains(name))
                dump.Data << e;
            if (name == QLatin1String("dbversion"))
                versionData << e;
        } else if (e.Type == QLatin1String("SEQUENCE")) {
            dump.Shape.Sequences.insert(name);
        } else if (e.Type == QLatin1String("SEQUENCE SET")) {
            if (expected.Sequences.contains(name))
                dump.Data << e;
        } else if (e.Type == QLatin1String("INDEX")) {
            dump.Shape.Indexes.insert(name);
        } else if (e.Type.endsWith(QLatin1String("CONSTRAINT"))) {
            dump.Shape.Constraints.insert(e.Names.value(1).toLower());
        } else if (!expected.Tables.contains(name) && !expected.Sequences.contains(name)) {
            // a column default or sequence ownership belongs to a table or sequence of ours
            dump.Shape.Others << QStringLiteral("%1 %2").arg(entryKind(e.Type), e.Names.join(u' '));
        }
    }
    if (!tables.isEmpty())
        readColumns(pgRestoreText(db, file, tables, QStringLiteral("--schema-only")), &dump.Shape);
    if (versionData.isEmpty()) {
        // as DatabaseVersion tells a database of the first release from a foreign one
        const auto has = [&](const char* table) {
            return std::any_of(tables.cbegin(), tables.cend(), [&](const TTocEntry& e) { return e.Names.value(0) == QLatin1String(table); });
        };
        dump.Version = has("backup") && has("putindl") ? 0 : -1;
    } else {
        dump.Version = 0;
        bool inData = false;
        for (const QByteArray& line : pgRestoreText(db, file, versionData, QStringLiteral("--data-only")).split('\n')) {
            if (line.startsWith("COPY "))
                inData = true;
            else if (line == "\\.")
                inData = false;
            else if (inData)
                dump.Version = std::max(dump.Version, line.trimmed().toInt());
        }
    }
    requireProgramSchema(file, expected, dump.Shape, dump.Version);
    return dump;
}

// Copies the dump's rows into the program's empty tables inside the open transaction; only COPY
// data of the program's tables and their sequences' positions are taken from the dump's text.
void copyPgData(TDatabase& db, const QString& file, const TPgDump& dump, const TSchemaShape& expected)
{
    auto* pg = dynamic_cast<TPgDriver*>(db.Handle().driver());
    if (!pg)
        throw EZnError(QStringLiteral("无法使用服务器的批量写入"));
    static const QRegularExpression copyLine(QStringLiteral("^COPY (\\S+) \\((.*)\\) FROM stdin;$"));
    static const QRegularExpression setval(QStringLiteral("^SELECT pg_catalog\\.setval\\('(?:[^'.]+\\.)?([^'.]+)', (\\d+), (true|false)\\);$"));
    // pg_restore writes the entries in the order of the list: tables in the order the schema made
    // them, so every row finds the rows it refers to already there
    QStringList created;
    for (QSqlQuery q = db.Select(QStringLiteral("select relname from pg_class where relnamespace = "
                                                "(select oid from pg_namespace where nspname = current_schema()) "
                                                "and relkind = 'r' order by oid"));
         q.next();)
        created << q.value(0).toString().toLower();
    QList<TTocEntry> ordered = dump.Data;
    std::stable_sort(ordered.begin(), ordered.end(), [&](const TTocEntry& a, const TTocEntry& b) {
        const auto rank = [&](const TTocEntry& e) {
            return e.Type == QLatin1String("TABLE DATA") ? created.indexOf(e.Names.value(0).toLower()) : created.size();
        };
        return rank(a) < rank(b);
    });
    const TTocList list(ordered);
    const QString program = PgToolPath(db, QStringLiteral("pg_restore"));
    TLineReader reader(program, {QStringLiteral("--data-only"), QStringLiteral("--use-list=") + list.Path(), QStringLiteral("--file=-"), file},
                       pgEnvironment(pgConnection(db)));
    QByteArray line;
    while (reader.Next(line)) {
        const QString text = QString::fromUtf8(line).trimmed();
        const QRegularExpressionMatch copy = copyLine.match(text);
        const QRegularExpressionMatch seq = setval.match(text);
        if (copy.hasMatch()) {
            const QString table = tableOfQualified(copy.captured(1));
            QStringList columns;
            for (const QString& c : copy.captured(2).split(u','))
                columns << unquoted(c.trimmed());
            const auto want = expected.Tables.value(table);
            for (const QString& c : columns)
                if (std::none_of(want.cbegin(), want.cend(), [&](const auto& w) { return w.Name == c; }))
                    throw EZnError(QStringLiteral("%1 中表 %2 的列 %3 不属于本系统").arg(native(file), table, c));
            QStringList quoted;
            for (const QString& c : columns)
                quoted << PgQuoteIdentifier(c);
            bool ended = false;
            pg->CopyIn(QStringLiteral("copy %1 (%2) from stdin").arg(PgQuoteIdentifier(table), quoted.join(u',')),
                       [&](QByteArray& chunk) {
                           QByteArray row;
                           while (chunk.size() < (1 << 20)) {
                               if (!reader.Next(row))
                                   throw EZnError(QStringLiteral("%1 的数据不完整").arg(native(file)));
                               if (row == "\\.\n" || row == "\\.") {
                                   ended = true;
                                   return false;
                               }
                               chunk += row;
                           }
                           return true;
                       });
            if (!ended)
                throw EZnError(QStringLiteral("%1 的数据不完整").arg(native(file)));
        } else if (seq.hasMatch() && expected.Sequences.contains(seq.captured(1).toLower())) {
            db.SelectValue(QStringLiteral("select setval(cast(:Seq as regclass), :Value, :Called)"),
                           {MakeParam(QStringLiteral("Seq"), PgQuoteIdentifier(seq.captured(1).toLower())),
                            MakeParam(QStringLiteral("Value"), seq.captured(2).toLongLong()),
                            MakeParam(QStringLiteral("Called"), seq.captured(3) == QLatin1String("true"))});
        }
    }
    reader.Finish(program);
}

} // namespace

void PgCheckBackup(TDatabase& db, const QString& file)
{
    readPgDump(db, QFileInfo(file).absoluteFilePath(), ProgramSchemaShape(db));
}

void PgBackup(TDatabase& db, const QString& file)
{
    requireFolder(file);
    const TPgConnection c = pgConnection(db);
    const QString dump = PgToolPath(db, QStringLiteral("pg_dump"));
    const QString temp = tempBeside(file, QStringLiteral("part"));
    try {
        // pg_dump writes into the file as it is, so the dump is never readable by others
        CreatePrivateFile(temp);
        const TToolResult r = runTool(dump, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                                             QStringLiteral("--file=") + temp, dbnameArgument(c)},
                                      pgEnvironment(c));
        if (!r.Error.isEmpty())
            throw EZnError(r.Error);
        syncFile(temp);
        const TToolResult list = runTool(PgToolPath(db, QStringLiteral("pg_restore")), {QStringLiteral("--list"), temp},
                                         pgEnvironment(c));
        if (!list.Error.isEmpty())
            throw EZnError(list.Error);
        // the tables and views of the listing
        static const QRegularExpression relation(
            QStringLiteral("^\\d+;\\s+\\d+\\s+\\d+\\s+(?:TABLE|VIEW|MATERIALIZED VIEW)\\s+\\S+\\s+(\\S+)"),
            QRegularExpression::MultilineOption);
        QStringList copied;
        for (auto it = relation.globalMatch(QString::fromUtf8(list.Out)); it.hasNext();)
            copied << it.next().captured(1).toLower();
        for (const QString& t : DatabaseTables(db))
            if (!copied.contains(t.toLower()))
                throw EZnError(QStringLiteral("备份文件中缺少表 %1").arg(t));
        replaceFile(temp, file);
    } catch (const EZnError& e) {
        QFile::remove(temp);
        throw EZnError(QStringLiteral("备份失败: %1").arg(e.Message()));
    }
}

QString PgRestore(TDatabase& db, const QString& file, const QString& safetyFolder, const TAfterRestore& after)
{
    const QString source = QFileInfo(file).absoluteFilePath();
    if (db.InTransaction())
        throw EZnError(QStringLiteral("有未完成的事务,现在不能恢复"));
    const TSchemaShape expected = ProgramSchemaShape(db);
    const TPgDump dump = readPgDump(db, source, expected);
    const QString safety = safetyCopyPath(safetyFolder);

    QStringList present;
    for (const QString& t : DatabaseTables(db))
        if (expected.Tables.contains(t.toLower()))
            present << u'[' + t.toLower() + u']';
    db.BeginTrans();
    lockedRestore(
        db, safety, expected, after,
        [&] {
            db.Execute(QStringLiteral("set local statement_timeout = 0"));
            // Other programs' saves wait from here to the commit, so the safety copy holds every
            // save reported before and the restored tables every one reported after. First the
            // write gate: new saves queue behind it while the running ones end; then no save holds
            // a table, and the lock is had whole at once.
            db.Execute(QStringLiteral("set local lock_timeout = '60s'"));
            db.Execute(QStringLiteral("select pg_advisory_xact_lock(%1)").arg(kPgWriteGate));
            if (!present.isEmpty())
                db.LockTable(present.join(u','));
            // readers of the old rows finish before the tables are replaced
            db.Execute(QStringLiteral("set local lock_timeout = '60s'"));
            PgBackup(db, safety);
        },
        [&] {
            if (!present.isEmpty())
                db.Execute(QStringLiteral("drop table %1 cascade").arg(present.join(u',')));
            CreateSchema(db, false);
            copyPgData(db, source, dump, expected);
        });
    return safety;
}

// ---- leftovers ----------------------------------------------------------------------------

QStringList RemoveBackupLeftovers(const QString& folder)
{
    // ".<file>.<kind>-<pid>-<random>" as tempBeside names them (earlier releases had no pid), with
    // the journals SQLite keeps beside a file it writes
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.(?:part|restore|back)-(?:(\\d+)-)?[0-9a-f]{12}(?:-journal|-wal|-shm)?$"));
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& f : files) {
        const QRegularExpressionMatch m = pattern.match(f.fileName());
        if (!m.hasMatch())
            continue;
        if (m.capturedLength(1) > 0) {
            const qint64 pid = m.captured(1).toLongLong();
            // a process that still runs may still be writing it
            if (pid == QCoreApplication::applicationPid() || ::kill(pid_t(pid), 0) == 0 || errno == EPERM)
                continue;
        } else if (f.lastModified() > hourAgo) {
            continue;
        }
        if (QFile::remove(f.absoluteFilePath())) {
            removed << f.absoluteFilePath();
            qInfo().noquote() << QStringLiteral("已删除上次中断的备份或恢复留下的文件 %1").arg(native(f.absoluteFilePath()));
        }
    }
    return removed;
}
