/*
 * Tests restoring backups on both engines: which files are restored and which are refused, and how
 * a refusal or a failure after the lock leaves the database and its folders as they were. It also
 * covers the file permissions of backups and safety copies, the removal of leftovers from
 * interrupted runs, and a restore taken while four threads keep saving bills. Each restore returns
 * the path of a safety copy of the database as it stood before. The helpers compare table
 * checksums and folder listings before and after to show that nothing else changed.
 */
#include "MaintenanceFixture.h"
#include "TempHome.h"

#include "data/Database.h"
#include "data/DbBackup.h"
#include "base/Errors.h"
#include "data/Schema.h"
#include "data/SchemaShape.h"
#include "data/DataSet.h"
#include "documents/PutinBill.h"
#include "maintenance/Backup.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
#include "services/Operator.h"
#include "base/Home.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <atomic>
#include <chrono>
#include <iostream>
#include <sys/stat.h>
#include <thread>

namespace {

// Every file of `folder` with its size and time: a refusal must leave all of them as they were.
QMap<QString, QString> FolderState(const QString& folder)
{
    // An empty folder name, as on PostgreSQL where the database has no folder, gives an empty map,
    // so the comparison still works.
    QMap<QString, QString> state;
    if (folder.isEmpty())
        return state;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        state[f.fileName()] = QString::number(f.size()) + u'@' + QString::number(f.lastModified().toMSecsSinceEpoch());
    return state;
}

int Mode(const QString& path)
{
    // Returns only the permission bits, e.g. 0600, or -1 when stat fails, so a missing file never
    // matches an expected mode.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QMap<QString, QByteArray> WithoutVersion(QMap<QString, QByteArray> sums)
{
    // dbversion is left out because a restore may bring an older file up to this version.
    sums.remove("dbversion");
    return sums;
}

class RestoreFiles : public MaintenanceTest {
protected:
    // A backup in the test's folder of a fresh database of the test's engine: the program's
    // schema and demonstration data unless `foreign`, then `statements`.
    QString MakeBackup(const QString& name, const QStringList& statements, bool foreign = false,
                       QMap<QString, QByteArray>* sums = nullptr)
    {
        // A separate scratch database of the current engine builds the backup, so the fixture's
        // database is untouched.
        TTestDatabase source(GetParam());
        TDatabase db;
        db.Open(source.ConnectionString(), true);
        if (!foreign) {
            CreateDatabase(db);
            LoadDemoData(db);
        }
        for (const QString& s : statements)
            db.Execute(s);
        // Checksums are taken before the backup, so a restore can be compared with exactly what
        // went into the file.
        if (sums)
            *sums = TableChecksums(db);
        const QString file = m_folder.filePath(name);
        BackupDatabase(db, file);
        db.Close();
        return file;
    }
    QString DbFolder() const
    {
        // The folder of the SQLite file, read from the connection string's Data Source; PostgreSQL
        // has none.
        return IsPg() ? QString() : QFileInfo(TDatabase::ConnectionValue(ConnectionString(), "Data Source")).absolutePath();
    }
};

// Files of every kind a restore meets: the program's own are restored whole, everything else is
// refused with the database and every file as they were.
TEST_P(RestoreFiles, OnlyTheProgramsOwnSchemaIsRestored)
{
    const struct {
        const char* Name;
        // Each engine gets its own statements, because triggers and their functions are written
        // differently.
        QStringList Sqlite, Postgres;
        const char* Refusal;   // nullptr: restored
        bool Foreign = false;
    } cases[] = {
        {"own backup", {}, {}, nullptr},
        {"an earlier release's file", {"drop table dbversion"}, {"drop table dbversion"}, nullptr},
        {"a trigger",
         {"create trigger wipe after insert on putin begin delete from takeout; end"},
         {"create function wipe() returns trigger language plpgsql as $$ begin delete from takeoutdl; return new; end $$",
          "create trigger wipe after insert on putin for each row execute function wipe()"},
         "wipe"},
        {"a view in place of a table",
         {"drop table company", "create view company as select 1 as Id"},
         {"drop table company", "create view company as select 1 as Id"},
         "视图 company"},
        {"a missing column", {"alter table ware drop column Brand"}, {"alter table ware drop column Brand"}, "缺少列 brand"},
        {"an extra column", {"alter table ware add column Secret varchar(10)"},
         {"alter table ware add column Secret varchar(10)"}, "多出列 secret"},
        {"an extra table", {"create table notes (n integer)"}, {"create table notes (n integer)"}, "表 notes"},
        {"a newer version", {"update dbversion set Version = Version + 1"}, {"update dbversion set Version = Version + 1"},
         "较新版本"},
        // an index that version 6 made and the next one dropped: restored, without the index
        {"a version 6 file with the log's index of operators",
         {"create index ix_oplog_LoginId on oplog (LoginId)", "update dbversion set Version = 6"},
         {"create index ix_oplog_LoginId on oplog (LoginId)", "update dbversion set Version = 6"}, nullptr},
        {"the same index in a file of this version", {"create index ix_oplog_LoginId on oplog (LoginId)"},
         {"create index ix_oplog_LoginId on oplog (LoginId)"}, "索引 ix_oplog_loginid 不属于本系统"},
        {"another program's file", {"create table orders (Id integer)", "insert into orders values (1)"},
         {"create table orders (Id integer)", "insert into orders values (1)"}, "不是本系统", true},
    };
    // Safety copies and the later backups go to the test folder, whose listing a refusal must
    // leave unchanged.
    SaveBackupSettings(Db(), {btNone, m_folder.path()});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QMap<QString, QByteArray> source;
        // The backup is written before the before-state is taken, so the folder listing already
        // includes it.
        const QString file =
            MakeBackup(QString("case%1.bak").arg(++n), IsPg() ? c.Postgres : c.Sqlite, c.Foreign, &source);
        const auto before = TableChecksums(Db());
        const auto folder = FolderState(m_folder.path());
        const auto dbFolder = FolderState(DbFolder());
        // A refusal must name its cause in the message and leave the database, the backup folder
        // and the database's own folder unchanged.
        if (c.Refusal) {
            try {
                RestoreDatabase(Db(), file);
                ADD_FAILURE() << "restored";
            } catch (const EZnError& e) {
                EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Refusal))) << e.Message().toStdString();
            }
            EXPECT_EQ(TableChecksums(Db()), before);
            EXPECT_EQ(FolderState(m_folder.path()), folder);
            EXPECT_EQ(FolderState(DbFolder()), dbFolder);
            continue;
        }
        const QString safety = RestoreDatabase(Db(), file);
        // Everything except dbversion matches the file; the version is checked on its own because
        // older files are upgraded during the restore.
        EXPECT_EQ(WithoutVersion(TableChecksums(Db())), WithoutVersion(source));
        EXPECT_EQ(Db().SelectValue("select max(Version) from dbversion").toInt(), SchemaVersion);
        // No trigger, view, extra column or stray index survives, so the version-6 index is gone
        // after that file is restored.
        EXPECT_TRUE(ForeignSchemaObjects(Db()).isEmpty()) << ForeignSchemaObjects(Db()).join("; ").toStdString();
        EXPECT_TRUE(QFileInfo(safety).isFile());
        // the restored database backs up and restores again
        const auto restored = TableChecksums(Db());
        const QString again = m_folder.filePath(QString("again%1.bak").arg(n));
        BackupDatabase(Db(), again);
        Db().Execute("delete from putindl");
        RestoreDatabase(Db(), again);
        EXPECT_EQ(TableChecksums(Db()), restored);
        // The backup settings are stored in the database, so they are saved again after the
        // restored data replaced them.
        SaveBackupSettings(Db(), {btNone, m_folder.path()});
    }
}

TEST_P(RestoreFiles, CheckNamesObjectsThatAreNotThePrograms)
{
    // The program's freshly made database has nothing foreign to report.
    EXPECT_EQ(ForeignSchemaObjects(Db()), QStringList());
    if (IsPg()) {
        Db().Execute("create function wipe() returns trigger language plpgsql as $$ begin return new; end $$");
        Db().Execute("create trigger wipe after insert on putin for each row execute function wipe()");
    } else {
        Db().Execute("create trigger wipe after insert on putin begin delete from takeout; end");
    }
    Db().Execute("create view wareview as select Id from ware");
    Db().Execute("alter table ware add column Secret varchar(10)");
    // Each finding carries a label for its kind followed by the object's name, and the column
    // comes back in lower case.
    const QString found = ForeignSchemaObjects(Db()).join("\n");
    for (const char* part : {"触发器 wipe", "视图 wareview", "多出列 secret"})
        EXPECT_TRUE(found.contains(QString::fromUtf8(part))) << found.toStdString();
}

// Whatever fails once the lock is taken, the database is the one at the lock and no safety copy
// stays behind.
TEST_P(RestoreFiles, FailureAfterTheLockPutsBackTheDatabaseAsItWas)
{
    const QString file = MakeBackup("ok.bak", {});
    Db().Execute("delete from putindl where dlId in (select min(dlId) from putindl)");
    const auto current = TableChecksums(Db());
    // The after-restore step runs on the restored database and deletes rows before it throws, so a
    // partial result would show up in the checksums.
    const TAfterRestore failing = [](TDatabase& restored) {
        // the step sees the restored rows before it fails
        restored.Execute("delete from takeoutdl");
        throw EZnError("rebuild failed");
    };
    // The engine-specific restores are called directly so the failing step can be passed in, with
    // the test folder as the place that must hold no safety copy afterwards.
    EXPECT_THROW(IsPg() ? PgRestore(Db(), file, m_folder.path(), failing) : SqliteRestore(Db(), file, m_folder.path(), failing),
                 EZnError);
    // The connection is back, and the rows are those after the single putindl delete, neither the
    // backup's nor the failing step's.
    EXPECT_TRUE(Db().Connected());
    EXPECT_EQ(TableChecksums(Db()), current);
    EXPECT_TRUE(QDir(m_folder.path()).entryList({"恢复前*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// Files written by a backup and a restore hold every record: the owner's alone, whatever the umask.
TEST_P(RestoreFiles, BackupAndRestoreFilesAreTheOwnersAlone)
{
    // Under a umask of 022 new files would be readable by others, so the modes of 0600 and 0700
    // below show the code sets them itself; the old mask is put back before the checks.
    const mode_t old = ::umask(022);
    TTempHome home;
    // With an empty folder setting, the backups land in the backup folder under the temporary
    // home.
    SaveBackupSettings(Db(), {btNone, ""});
    const QString file = BackupFolder("") + "own.bak";
    BackupDatabase(Db(), file);
    const QString safety = RestoreDatabase(Db(), file);
    ::umask(old);
    EXPECT_EQ(Mode(home.Path() + "/backup"), 0700);
    EXPECT_EQ(Mode(file), 0600);
    EXPECT_EQ(Mode(safety), 0600);
    if (!IsPg()) {
        // On SQLite the restored database file itself must also be readable by its owner alone.
        EXPECT_EQ(Mode(Db().GetDataSource()), 0600);
    }
    for (const QFileInfo& f : QDir(home.Path() + "/backup").entryInfoList(QDir::Files | QDir::Hidden))
        EXPECT_EQ(Mode(f.absoluteFilePath()), 0600) << f.fileName().toStdString();
}

// What interrupted runs left is removed at the next backup; files of a process that still runs
// are not touched.
TEST_P(RestoreFiles, LeftoversOfInterruptedRunsAreRemoved)
{
    SaveBackupSettings(Db(), {btNone, m_folder.path()});
    const QString gone = QString::number(0x7ffffff0);   // no such process
    const QString alive = QString::number(QCoreApplication::applicationPid());
    // Partial files of the gone process, including a journal beside one of them, must be removed,
    // while the same kind of name carrying this process's pid must stay.
    const QStringList leftovers = {
        m_folder.filePath(".恢复前20261201.bak.part-" + gone + "-0123456789ab"),
        m_folder.filePath(".恢复前20261201.bak.part-" + gone + "-0123456789ab-journal"),
        m_folder.filePath(".x.bak.part-" + gone + "-abcdefabcdef"),
    };
    // An ordinary backup file is never treated as a leftover.
    QStringList kept = {m_folder.filePath(".x.bak.part-" + alive + "-abcdefabcdef"), m_folder.filePath("mine.bak")};
    if (!IsPg())
        kept << DbFolder() + "/.znck.db.restore-" + alive + "-0123456789ab";
    QStringList all = leftovers + kept;
    if (!IsPg())
        all << DbFolder() + "/.znck.db.restore-" + gone + "-0123456789ab";
    for (const QString& f : all) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.toStdString();
        file.write("copy");
    }
    // Both lists are sorted so that only the set of paths counts, and the expected paths are made
    // absolute to match what is returned.
    QStringList removed = RemoveLeftovers(Db());
    removed.sort();
    QStringList expected = all;
    for (const QString& k : kept)
        expected.removeAll(k);
    for (QString& e : expected)
        e = QFileInfo(e).absoluteFilePath();
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& f : expected)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    for (const QString& f : kept)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
}

// Four programs save bills in a loop while the database is restored: every bill reported saved
// is in the safety copy (saved before the restore took its lock) or in the restored database
// (saved after), and whole in either.
TEST_P(RestoreFiles, RestoreWhileFourProgramsSaveLosesNoReportedBill)
{
    CurrentOperator().Clear();
    CurrentOperator().LoginId = QStringLiteral("sa");
    { TPutinBill warmUp; }   // the shared master sets behind the lookups exist before the threads
    SaveBackupSettings(Db(), {btNone, m_folder.path()});
    const QString file = m_folder.filePath("base.bak");
    BackupDatabase(Db(), file);
    const QString cs = ConnectionString();
    // Each program stops at 200 bills or when told to stop.
    constexpr int programs = 4;
    constexpr int billsLimit = 200;
    std::atomic<bool> stop = false;
    // Per-program counts of bills reported saved, read by the main thread while the programs run.
    std::atomic<int> saved[programs] = {};
    QMutex mutex;
    QStringList reported;
    std::atomic<int> errors = 0;
    // Each thread uses its own connection and saves two-line bills tagged p<program>-<number> in
    // the note; an exception counts as an error and ends that thread.
    auto program = [&](int p) {
        try {
            TDatabase db;
            db.Open(cs);
            for (int k = 1; k <= billsLimit && !stop; ++k) {
                TPutinBill bill(&db);
                bill.NewBill();
                TDataSet& m = *bill.MasterSet().DataSet();
                m.Edit();
                m.FieldByName("HouseId")->SetValue(1);
                bill.MasterSet().HandmanIdFld->SetValue(1);
                const QString note = QString("p%1-%2").arg(p).arg(k);
                m.FieldByName("Note")->SetValue(note);
                m.Post();
                for (int r = 1; r <= 2; ++r) {
                    TBillDetail& d = bill.DetailSet();
                    d.DataSet()->Append();
                    d.Ware().WareIdFld->SetValue(r);
                    d.QtyFld->SetValue(1);
                    d.PriceFld->SetValue(2.5);
                    d.DataSet()->Post();
                }
                // Only a bill whose Save returned true is reported; a save that fails, for
                // instance during the restore, is simply not counted.
                if (bill.Save()) {
                    QMutexLocker lock(&mutex);
                    reported << note;
                    ++saved[p];
                }
            }
            db.Close();
        } catch (...) {
            ++errors;
        }
    };
    // Waits up to 60 s until every program has saved at least `each` bills, and gives up early on
    // any error.
    const auto waitFor = [&](int each) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until && errors == 0
               && std::any_of(std::begin(saved), std::end(saved), [&](const auto& s) { return s < each; }))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    std::vector<std::thread> threads;
    for (int p = 0; p < programs; ++p)
        threads.emplace_back(program, p);
    // The restore starts only once every program has saved three bills, so work is under way when
    // the lock is taken.
    waitFor(3);
    int atRestore = 0;
    for (const auto& s : saved)
        atRestore += s;
    QString safety;
    EXPECT_NO_THROW(safety = RestoreDatabase(Db(), file));
    int afterRestore = 0;
    for (const auto& s : saved)
        afterRestore += s;
    // Saves must also go on after the restore: with 40 saved in all when it returned, every
    // program must reach 13.
    waitFor(afterRestore / programs + 3);
    stop = true;
    for (auto& t : threads)
        t.join();
    ASSERT_EQ(errors.load(), 0);
    ASSERT_FALSE(safety.isEmpty());

    // A bill counts only with its note and exactly two lines, so a half-written bill is found in
    // neither database.
    const auto notes = [](TDatabase& db) {
        QSet<QString> found;
        for (QSqlQuery q = db.Select("select [Note] from putin m where [Note] like 'p%' "
                                     "and (select count(*) from putindl d where d.MastId = m.Id) = 2");
             q.next();)
            found.insert(q.value(0).toString());
        return found;
    };
    const QSet<QString> inRestored = notes(Db());
    // The safety copy is restored into a scratch database to find out which bills it holds.
    TTestDatabase scratch(GetParam());
    TDatabase copy;
    copy.Open(scratch.ConnectionString(), true);
    CreateDatabase(copy);
    RestoreDatabase(copy, safety);
    const QSet<QString> inSafety = notes(copy);
    copy.Close();

    QStringList lost;
    for (const QString& note : reported)
        if (!inRestored.contains(note) && !inSafety.contains(note))
            lost << note;
    // Every reported bill is whole in one of the two databases.
    EXPECT_EQ(lost, QStringList());
    // No bill appears in both, so the lock splits the bills cleanly between the safety copy and
    // the restored database.
    EXPECT_TRUE(QSet<QString>(inRestored).intersect(inSafety).isEmpty());
    // At least one save went through after the restore.
    EXPECT_GT(inRestored.size(), 0);
    // Prints the counts to the log; it asserts nothing.
    std::cout << "[restore under load] " << programs << " programs, " << reported.size() << " bills reported saved ("
              << atRestore << " before the restore began, " << afterRestore << " when it returned): "
              << inSafety.size() << " in the safety copy, " << inRestored.size() << " in the restored database, "
              << lost.size() << " lost" << std::endl;
    CurrentOperator().Clear();
}

ZNCK_ON_BOTH_ENGINES(RestoreFiles);

} // namespace
