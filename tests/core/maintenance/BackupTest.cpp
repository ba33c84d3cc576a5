/*
 * Exercises backup and restore of the program's database on both engines, along with the schedule
 * rules that decide when a backup is taken on exit. Plain checks cover due dates, folder
 * normalising and file names. The parameterized suites work on a MaintenanceTest database with a
 * temporary backup folder, m_folder. Most database tests compare TableChecksums snapshots taken
 * before and after an operation, and watch the folder's file list to see that failed or refused
 * operations leave no files behind. Separate suites cover behaviour specific to SQLite (a failed
 * VACUUM, where safety copies go) and to PostgreSQL (dependent views, tool versions).
 */
#include "MaintenanceFixture.h"
#include "ScriptedPrompter.h"
#include "TempHome.h"

#include "data/Database.h"
#include "data/DbBackup.h"
#include "base/Errors.h"
#include "maintenance/Backup.h"
#include "base/Home.h"
#include "stock/StockBal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <atomic>
#include <thread>

namespace {

// Dates of December 2026: the 1st is a Tuesday, the 14th a Monday.
const QDate Monday(2026, 12, 14);
const QDate Tuesday(2026, 12, 15);
// The 1st and 2nd are not Mondays, so they separate the monthly rule from the weekly one.
const QDate First(2026, 12, 1);
const QDate Second(2026, 12, 2);

TEST(BackupSchedule, DueByTypeAndDate)
{
    // The unknown type 7 is not due, even on a Monday that the weekly rule would take.
    const struct {
        int Type;
        QDate Day;
        bool Due;
    } cases[] = {
        {btNone, Monday, false},        {btNone, First, false},
        {btEveryExit, Monday, true},    {btEveryExit, Tuesday, true},  {btEveryExit, Second, true},
        {btMondays, Monday, true},      {btMondays, Tuesday, false},   {btMondays, First, false},
        {btFirstOfMonth, First, true},  {btFirstOfMonth, Second, false}, {btFirstOfMonth, Monday, false},
        {7, Monday, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupDue(c.Type, c.Day), c.Due) << c.Type << " " << c.Day.toString().toStdString();
}

TEST(BackupSchedule, FolderIsStoredWithTrailingSlash)
{
    // Blank input stays blank; any other input is trimmed and ends with exactly one slash.
    const struct {
        QString Typed, Stored;
    } cases[] = {
        {"", ""}, {"  ", ""}, {"/data/bak", "/data/bak/"}, {"/data/bak/", "/data/bak/"}, {" /data/x ", "/data/x/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeBackupDir(c.Typed), c.Stored) << c.Typed.toStdString();

    TTempHome home;
    // The name is "bak", then the date as yyyyMMdd, then ".bak", appended straight to the stored
    // folder, which therefore must already end in a slash.
    EXPECT_EQ(AutoBackupFileName("/data/bak/", Monday), "/data/bak/bak20261214.bak");
    // an empty folder is the home folder's backup/ subfolder, made on demand
    EXPECT_EQ(AutoBackupFileName("", First), home.Path() + "/backup/bak20261201.bak");
    EXPECT_TRUE(QFileInfo(home.Path() + "/backup").isDir());
}

using BackupOnBothEngines = MaintenanceTest;

TEST_P(BackupOnBothEngines, SettingsRoundTripWithTrailingSlash)
{
    SaveBackupSettings(Db(), {btMondays, m_folder.path()});
    TBackupSettings s = LoadBackupSettings(Db());
    EXPECT_EQ(s.TypeId, btMondays);
    // A folder saved without a slash is read back with one.
    EXPECT_EQ(s.BackDir, m_folder.path() + "/");
    // The settings are held in a single row.
    EXPECT_EQ(Db().SelectValue("select count(*) from [backup]").toInt(), 1);
}

TEST_P(BackupOnBothEngines, BackupOnExitFollowsTheSchedule)
{
    const struct {
        int Type;
        QDate Day;
        bool Made;
    } cases[] = {
        {btNone, Monday, false},        {btEveryExit, Tuesday, true}, {btMondays, Monday, true},
        {btMondays, Tuesday, false},    {btFirstOfMonth, First, true}, {btFirstOfMonth, Second, false},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh folder, so every count sees only that case's file.
        QTemporaryDir folder;
        SaveBackupSettings(Db(), {c.Type, folder.path()});
        TScriptedPrompter prompter;
        EXPECT_EQ(BackupOnExit(Db(), c.Day), c.Made) << c.Type << " " << c.Day.toString().toStdString();
        const QString file = folder.filePath("bak" + c.Day.toString("yyyyMMdd") + ".bak");
        EXPECT_EQ(QFileInfo::exists(file), c.Made);
        // Hidden files are counted too, so a leftover temporary file would show up.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), c.Made ? 1 : 0);
        // Neither a backup that succeeds nor a day when none is due may prompt the user.
        EXPECT_TRUE(prompter.Entries.isEmpty()) << prompter.Last().toStdString();
        if (c.Made)
            EXPECT_NO_THROW(Db().Dialect().CheckBackup(Db(), file));
    }
}

TEST_P(BackupOnBothEngines, SecondBackupOfTheDayReplacesTheFirst)
{
    SaveBackupSettings(Db(), {btEveryExit, m_folder.path()});
    ASSERT_TRUE(BackupOnExit(Db(), Tuesday));
    Db().Execute("delete from putindl");
    Db().Execute("delete from putin");
    // Stock balances are rebuilt after the bill deletions, so the state saved by the second backup
    // is consistent.
    RebuildStockBal(Db());
    const auto later = TableChecksums(Db());
    ASSERT_TRUE(BackupOnExit(Db(), Tuesday));
    // The same day gives the same file name, so the second backup overwrites the first.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // the day's file holds the later state
    Db().Execute("delete from takeoutdl");
    RestoreDatabase(Db(), m_folder.filePath("bak20261215.bak"));
    EXPECT_EQ(TableChecksums(Db()), later);
}

TEST_P(BackupOnBothEngines, FailureIsShownAndClosingGoesOn)
{
    SaveBackupSettings(Db(), {btEveryExit, m_folder.filePath("missing/folder")});
    TScriptedPrompter prompter;
    EXPECT_FALSE(BackupOnExit(Db(), Monday));
    ASSERT_EQ(prompter.Entries.size(), 1);
    EXPECT_TRUE(prompter.Last().contains("备份目录不存在")) << prompter.Last().toStdString();
}

// Another program writes pairs of rows in one transaction each, without pause, while backups are
// taken: every backup must be sound and hold whole transactions only.
TEST_P(BackupOnBothEngines, BackupWhileAnotherConnectionWrites)
{
    Db().Execute("create table livea (n integer)");
    Db().Execute("create table liveb (n integer)");
    std::atomic<bool> stop = false;
    // written holds the last n the writer has committed.
    std::atomic<int> written = 0;
    std::string writerError;
    const QString cs = ConnectionString();
    std::thread writer([&] {
        try {
            TDatabase other;
            other.Open(cs);
            if (!other.IsSqlServer())
                other.Execute("PRAGMA synchronous=OFF");   // as many writes as the test can get
            for (int n = 1; !stop; ++n) {
                // Each n goes into both tables in one transaction, so any consistent copy has
                // equal counts.
                other.BeginTrans();
                other.Execute("insert into livea (n) values (:N)", {MakeParam("N", n)});
                other.Execute("insert into liveb (n) values (:N)", {MakeParam("N", n)});
                other.CommitTrans();
                written = n;
            }
            other.Close();
        } catch (const EZnError& e) {
            writerError = e.Message().toStdString();
        }
    });
    // Waits until at least 20 transactions are committed, or stops at once if the writer has
    // failed.
    while (written < 20 && writerError.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const QString file = m_folder.filePath("live.bak");
    // Three backups go into the same file, each replacing the last, all while the writer keeps
    // running.
    for (int i = 0; i < 3; ++i)
        BackupDatabase(Db(), file);
    // Taken before the writer stops; written cannot fall below it, which ASSERT_GT checks.
    const int before = written;
    stop = true;
    writer.join();
    ASSERT_EQ(writerError, "");
    ASSERT_GT(written, before - 1);

    int a = 0, b = 0;
    if (IsPg()) {
        // the tables are not the program's, so a restore would refuse the file: their rows are
        // counted in the dump itself
        const auto rows = [&](const QString& table) {
            QProcess p;
            // Writes only the data of the one named table to standard output.
            p.start(PgToolPath(Db(), "pg_restore"), {"--data-only", "--table=" + table, "--file=-", file});
            EXPECT_TRUE(p.waitForFinished(60000));
            int n = 0;
            bool in = false;
            for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
                // A table's data starts after its COPY line and ends at the "\." line, and every
                // line in between is one row.
                if (line.startsWith("COPY "))
                    in = true;
                else if (line == "\\.")
                    in = false;
                else if (in)
                    ++n;
            }
            return n;
        };
        a = rows("livea");
        b = rows("liveb");
    } else {
        // A unique connection name keeps this connection apart from any other.
        const QString name = "live_" + QUuid::createUuid().toString(QUuid::Id128);
        {
            // The connection lives in its own block so that every handle to it is gone before
            // removeDatabase.
            QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", name);
            copy.setDatabaseName(file);
            ASSERT_TRUE(copy.open());
            QSqlQuery q(copy);
            // The integrity check comes first, because the counts mean nothing unless the file is
            // a sound database.
            ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
            EXPECT_EQ(q.value(0).toString(), "ok");
            ASSERT_TRUE(q.exec("select (select count(*) from livea), (select count(*) from liveb), "
                               "(select count(*) from ware)") && q.next());
            a = q.value(0).toInt();
            b = q.value(1).toInt();
            // The program's own tables are in the copy as well: ware has as many rows as in the
            // live database.
            EXPECT_EQ(q.value(2).toInt(), Db().SelectValue("select count(*) from ware").toInt());
            copy.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // The backups started after 20 commits, so the last one holds at least 20 rows; equal counts
    // in both tables show that no transaction was copied half done.
    EXPECT_GE(a, 20);
    EXPECT_EQ(a, b);
    EXPECT_LE(a, written.load());
}

TEST_P(BackupOnBothEngines, RestoreRoundTripGivesIdenticalTables)
{
    const QString file = m_folder.filePath("round.bak");
    const auto atBackup = TableChecksums(Db());
    BackupDatabase(Db(), file);

    // Three tables are changed in three ways: a detail row deleted, a ware renamed, a class added.
    Db().Execute("delete from putindl where dlId in (select min(dlId) from putindl)");
    Db().Execute("update ware set Name='changed' where Id=1");
    Db().Execute("insert into wareclass (Code, Name) values ('zz', 'new')");
    const auto changed = TableChecksums(Db());
    ASSERT_NE(changed, atBackup);

    TBackupSettings s{btNone, m_folder.path()};
    // Settings are saved after the changes, so changedWithSettings is exactly the state the
    // restore replaces.
    SaveBackupSettings(Db(), s);
    const auto changedWithSettings = TableChecksums(Db());
    // the kept stock is made again from the restored bills (this test writes bills behind its
    // back); every other table is the backup's
    const auto withoutStockBal = [](QMap<QString, QByteArray> sums) {
        sums.remove("stockbal");
        return sums;
    };
    RestoreDatabase(Db(), file);
    EXPECT_EQ(withoutStockBal(TableChecksums(Db())), withoutStockBal(atBackup));
    // CompareStockBal finding no difference shows that the rebuilt stock agrees with the restored
    // bills.
    EXPECT_TRUE(CompareStockBal(Db(), 4).empty());
    EXPECT_TRUE(Db().Connected());

    // the data replaced by the restore is kept as a dated safety copy in the backup folder
    const QStringList safety = QDir(m_folder.path()).entryList({"恢复前*.bak"}, QDir::Files);
    ASSERT_EQ(safety.size(), 1);
    // Restoring the safety copy brings back the state just before the first restore.
    RestoreDatabase(Db(), m_folder.filePath(safety.first()));
    EXPECT_EQ(withoutStockBal(TableChecksums(Db())), withoutStockBal(changedWithSettings));
    EXPECT_TRUE(CompareStockBal(Db(), 4).empty());
}

TEST_P(BackupOnBothEngines, RefusedRestoreChangesNothing)
{
    const auto before = TableChecksums(Db());
    // The checks below compare against the state after this save, because the settings row is part
    // of the checksums.
    SaveBackupSettings(Db(), {btNone, m_folder.path()});
    const auto withSettings = TableChecksums(Db());

    QFile text(m_folder.filePath("notes.bak"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("这不是备份文件\n");
    text.close();

    // a valid database of some other program
    const QString foreign = m_folder.filePath("foreign.bak");
    {
        const QString name = "foreign_" + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", name);
            other.setDatabaseName(foreign);
            ASSERT_TRUE(other.open());
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec("create table ware (Id integer)"));
            ASSERT_TRUE(q.exec("insert into ware values (1)"));
            other.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // a backup of this database with a page overwritten in the middle
    const QString damaged = m_folder.filePath("damaged.bak");
    {
        TTestDatabase sqlite(TestEngine::Sqlite);
        TDatabase db;
        db.Open(sqlite.ConnectionString(), true);
        CreateDatabase(db);
        LoadDemoData(db);
        // VACUUM INTO writes a full copy of the fresh demo database into the file.
        db.Execute("VACUUM INTO :F", {MakeParam("F", damaged)});
        db.Close();
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The file must be larger than 16 blocks of 4096 bytes, so that the four blocks
        // overwritten from block 8 lie inside it and not at its end.
        ASSERT_GT(f.size(), 16 * 4096);
        f.seek(8 * 4096);
        f.write(QByteArray(4 * 4096, '\x5a'));
        f.close();
    }

    // A plain text file, a valid database from another program, a damaged backup and a file that
    // does not exist.
    const QString cases[] = {text.fileName(), foreign, damaged, m_folder.filePath("missing.bak")};
    for (const QString& file : cases) {
        EXPECT_THROW(RestoreDatabase(Db(), file), EZnError) << file.toStdString();
        EXPECT_TRUE(Db().Connected());
        EXPECT_EQ(TableChecksums(Db()), withSettings) << file.toStdString();
    }
    // nothing was set aside either: the refusal came before any change
    EXPECT_TRUE(QDir(m_folder.path()).entryList({"恢复前*"}, QDir::Files).isEmpty());
    // Shows that saving the settings changed the checksums, so matching withSettings is a
    // different check from matching before.
    EXPECT_NE(before, withSettings);
}

ZNCK_ON_BOTH_ENGINES(BackupOnBothEngines);

using SqliteBackupTest = MaintenanceTest;

TEST_P(SqliteBackupTest, FailedBackupLeavesTheEarlierFile)
{
    const QString file = m_folder.filePath("keep.bak");
    BackupDatabase(Db(), file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray earlier = f.readAll();
    f.close();

    Db().Execute("delete from putindl");
    // The hook throws once the backup's VACUUM runs, so the backup fails after it has started.
    Db().BeforeStatement = [](const QString& sql) {
        if (sql.startsWith("VACUUM"))
            throw EZnError("disk full");
    };
    EXPECT_THROW(BackupDatabase(Db(), file), EZnError);
    // The hook is cleared so that later statements on this connection run normally.
    Db().BeforeStatement = nullptr;

    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), earlier);
    // Only the earlier file is left, and no temporary file, hidden or not.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.bak"});
}

// A database file without a backup folder of its own keeps its safety copies beside it, not in
// the home folder of whoever runs the program (znck-cli --connect names any file).
TEST_P(SqliteBackupTest, SafetyCopiesOfAFileStayBesideIt)
{
    const QString file = m_folder.filePath("old.bak");
    // An empty folder in the settings is what sends the safety copy beside the database file.
    SaveBackupSettings(Db(), {btNone, QString()});
    BackupDatabase(Db(), file);
    Db().Execute("delete from putindl");
    RestoreDatabase(Db(), file);
    const QString beside = QFileInfo(Db().GetDataSource()).absolutePath() + QStringLiteral("/backup");
    // Makes sure the two folders differ, so the checks below can tell them apart.
    EXPECT_NE(QDir(beside).absolutePath(), QDir(HomeFolder() + QStringLiteral("/backup")).absolutePath());
    EXPECT_EQ(QDir(beside).entryList({"恢复前*.bak"}, QDir::Files).size(), 1);
    EXPECT_TRUE(QDir(HomeFolder() + QStringLiteral("/backup")).entryList({"恢复前*.bak"}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, SqliteBackupTest, ::testing::Values(TestEngine::Sqlite), EngineName);

} // namespace

namespace {

using PgBackupTest = MaintenanceTest;

// The program's tables are replaced whole, with what hangs on them: a view of another program
// over them goes, the restore does not stop at it.
TEST_P(PgBackupTest, RestoreReplacesTablesOthersDependOn)
{
    const QString file = m_folder.filePath("pg.bak");
    const auto atBackup = TableChecksums(Db());
    BackupDatabase(Db(), file);
    Db().Execute("delete from putindl");
    // The view depends on ware, which the restore has to replace.
    Db().Execute("create view wareview as select * from ware");
    SaveBackupSettings(Db(), {btNone, m_folder.path()});
    RestoreDatabase(Db(), file);
    EXPECT_EQ(TableChecksums(Db()), atBackup);
    // After the restore the view no longer exists.
    EXPECT_TRUE(DatabaseTables(Db()).filter("wareview").isEmpty());
}

TEST_P(PgBackupTest, ToolsMatchTheServer)
{
    const QString dump = PgToolPath(Db(), "pg_dump");
    EXPECT_TRUE(QFileInfo(dump).isExecutable()) << dump.toStdString();
    // server_version_num divided by 10000 gives the major version; for example, 160004 gives 16.
    const int server = Db().SelectValue("select current_setting('server_version_num')").toInt() / 10000;
    // This is only checked where that versioned install path exists on the machine.
    if (QFileInfo::exists(QString("/usr/lib/postgresql/%1/bin/pg_dump").arg(server)))
        EXPECT_EQ(dump, QString("/usr/lib/postgresql/%1/bin/pg_dump").arg(server));
}

INSTANTIATE_TEST_SUITE_P(Engines, PgBackupTest, ::testing::Values(TestEngine::Postgres), EngineName);

} // namespace
