/*
 * Tests the script-driven database upgrade and the built-in schema versioning. TDBUpgrade runs a
 * text script line by line inside one transaction, with its prompts answered by the scripted
 * prompter, progress reported for each line, and %dir in any case replaced by the program folder.
 * Run picks one of the listed older versions and checks its files before running anything.
 * EnsureSchemaVersion compares the version stored in dbversion with SchemaVersion, upgrades an
 * older database after writing a backup, records the change in the operations log, and refuses a
 * newer one; a failure leaves the data as it was.
 */
#include "MaintenanceFixture.h"
#include "ScriptedPrompter.h"
#include "TempHome.h"

#include "base/Errors.h"
#include "maintenance/Backup.h"
#include "maintenance/DBUpgrade.h"
#include "maintenance/SchemaUpgrade.h"
#include "services/OpLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Wraps a text the way the upgrade frames an information prompt, with CR-LF before it and a tab
// after it, so the expected message can be matched by prefix.
QString Info(const QString& text) { return QStringLiteral("\r\n") + text + QStringLiteral("\t"); }

class DBUpgradeTest : public MaintenanceTest {
protected:
    // Writes the text as UTF-8 into the test's temporary folder and returns the full path; a
    // failed open is reported, but the path is still returned.
    QString write(const QString& name, const QString& text)
    {
        QFile f(m_folder.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return f.fileName();
    }
    // Runs one script through a fresh TDBUpgrade whose folder is the test folder, appending each
    // progress step to Steps and keeping the last total. Steps is never cleared, so later checks
    // look only at its tail.
    TUpgradeResult run(const QString& script)
    {
        TDBUpgrade up(Db());
        up.Folder = m_folder.path();
        up.Progress = [this](int done, int total) { Steps << done; Total = total; };
        return up.RunScript(write("script.sql", script));
    }
    // Row count of wareclass, the table every test script inserts into.
    int classes() { return Db().SelectValue("select count(*) from wareclass").toInt(); }

    // Each case clears the prompter's recorded entries and sets its answers before the script
    // runs.
    TScriptedPrompter prompts;
    QList<int> Steps;
    int Total = 0;
};

TEST_P(DBUpgradeTest, ScriptFormat)
{
    const int before = classes();
    const QString ok = Info("恭喜! 数据库升级成功,软件将重新启动!");
    const QString failed = "\r\n对不起! 数据库升级失败.详细如下:\r\n";
    // One row per script form: the answers the prompts give, the expected result, how many
    // wareclass rows remain, and how the last prompt begins.
    const struct {
        const char* Name;
        QString Script;
        QList<bool> Answers;
        TUpgradeResult Result;
        int Added;
        QString Message;   // the last message starts with this
    } cases[] = {
        {"comments only", "// nothing to do\r\n\r\n   \r\n  // indented\r\n", {}, TUpgradeResult::Committed, 0, ok},
        {"statements and a prompt answered OK",
         "insert into wareclass (Code, Name) values ('u1', 'a')\nshowmessage继续升级吗?\ninsert into wareclass (Code, Name) values ('u2', 'b')\n",
         {true}, TUpgradeResult::Committed, 2, ok},
        {"a prompt cancelled",
         "insert into wareclass (Code, Name) values ('u1', 'a')\nshowmessage继续升级吗?\ninsert into wareclass (Code, Name) values ('u2', 'b')\n",
         {false}, TUpgradeResult::Cancelled, 0, "\r\n继续升级吗?"},
        {"ShowMessage in other case is SQL", "insert into wareclass (Code, Name) values ('u1', 'a')\nShowMessage 你好\n", {},
         TUpgradeResult::Failed, 0, failed},
        {"a failing statement undoes the ones before",
         "insert into wareclass (Code, Name) values ('u1', 'a')\ninsert into wareclass (Code, Name) values ('u2', 'b')\ninsert into nosuchtable values (1)\n",
         {}, TUpgradeResult::Failed, 0, failed},
    };
    // Each case starts from the same wareclass count, because the rows a committed case added are
    // deleted at the end of the loop.
    for (const auto& c : cases) {
        prompts.Entries.clear();
        prompts.Answers = c.Answers;
        EXPECT_EQ(run(c.Script), c.Result) << c.Name;
        // Whatever the result, the upgrade must not leave a transaction open.
        EXPECT_FALSE(Db().InTransaction()) << c.Name;
        // Added is 0 for the Cancelled and Failed cases even though an insert ran before the
        // prompt or the failing line, so the whole script is rolled back.
        EXPECT_EQ(classes(), before + c.Added) << c.Name;
        EXPECT_TRUE(prompts.Last().startsWith(c.Message)) << c.Name << ": " << prompts.Last().toStdString();
        Db().Execute("delete from wareclass where Code in ('u1', 'u2')");
    }
    // the failing statement is named
    prompts.Entries.clear();
    // Only the lower-case showmessage marks a prompt, so this line is sent to the database as SQL,
    // fails, and is quoted in the failure message.
    run("ShowMessage 你好\n");
    EXPECT_TRUE(prompts.Last().contains("\r\n附当时语句是:ShowMessage 你好")) << prompts.Last().toStdString();
    // the progress runs over every line, skipped ones too
    run("// a\n\n// b\n");
    // Three lines, two comments and a blank, give steps 1, 2, 3 over a total of 3. Only the last
    // three entries are checked because Steps also holds earlier runs.
    EXPECT_EQ(Steps.mid(Steps.size() - 3), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Total, 3);
}

TEST_P(DBUpgradeTest, DirInAnyCaseIsTheProgramFolder)
{
    // %DIR and %Dir are both replaced, and the folder joins with the rest of the literal, so the
    // first row stores the folder path followed by /a.mdb.
    EXPECT_EQ(run("insert into wareclass (Code, Name) values ('d1', '%DIR/a.mdb')\n"
                  "insert into wareclass (Code, Name) values ('d2', '%Dir/b.mdb')\n"),
              TUpgradeResult::Committed);
    EXPECT_EQ(Db().SelectValue("select Name from wareclass where Code='d1'").toString(), m_folder.path() + "/a.mdb");
    EXPECT_EQ(Db().SelectValue("select Name from wareclass where Code='d2'").toString(), m_folder.path() + "/b.mdb");
}

TEST_P(DBUpgradeTest, VersionChoiceAndMissingFiles)
{
    TDBUpgrade up(Db());
    up.Folder = m_folder.path();
    // Five older versions can be chosen; index 4 is 3.33, whose script file is 34f333.sql below.
    EXPECT_EQ(UpgradeVersions().size(), 5);
    EXPECT_EQ(UpgradeVersions().at(4).Text, "3.33");

    // An index of -1 means no version was chosen; the run prompts and returns NotRun.
    EXPECT_EQ(up.Run(-1), TUpgradeResult::NotRun);
    EXPECT_EQ(prompts.Last(), "必须选择升级方式");
    EXPECT_EQ(up.Run(4), TUpgradeResult::NotRun);
    // the older file lies beside the program only for the embedded database
    EXPECT_EQ(prompts.Last(), IsPg() ? QString("sql升级文件不存在.") : "旧版数据库文件不存在:" + m_folder.filePath("znck.mdb"));
    // An empty file is enough to pass the existence check, so the next refusal is the missing
    // script.
    write("znck.mdb", "");
    EXPECT_EQ(up.Run(4), TUpgradeResult::NotRun);
    EXPECT_EQ(prompts.Last(), "sql升级文件不存在.");
    write("34f333.sql", "");
    // A script file that exists but is empty gives Empty rather than NotRun, with its own message.
    EXPECT_EQ(up.Run(4), TUpgradeResult::Empty);
    EXPECT_EQ(prompts.Last(), "sql升级文件为空.");
}

ZNCK_ON_BOTH_ENGINES(DBUpgradeTest);

using SqliteUpgradeTest = DBUpgradeTest;

// The older release's file is reached with ATTACH inside the script's transaction and let go after.
TEST_P(SqliteUpgradeTest, OldFileIsAttachedByTheScript)
{
    // A unique connection name keeps this helper connection apart from the one the fixture holds.
    const QString name = "old_" + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", name);
        old.setDatabaseName(m_folder.filePath("znck.mdb"));
        ASSERT_TRUE(old.open());
        QSqlQuery q(old);
        ASSERT_TRUE(q.exec("create table oldclass (Code text, Name text)"));
        ASSERT_TRUE(q.exec("insert into oldclass values ('o1', '旧分类'), ('o2', '旧分类二')"));
        old.close();
    }
    // The block has already closed the connection and destroyed its query, so Qt can remove the
    // connection without it still being in use.
    QSqlDatabase::removeDatabase(name);
    // The script itself never detaches the old file; its first line is a comment and is skipped.
    write("34f333.sql", "// 3.33 to this release\n"
                        "attach database '%dir/znck.mdb' as old\n"
                        "insert into wareclass (Code, Name) select Code, Name from old.oldclass\n");
    TDBUpgrade up(Db());
    up.Folder = m_folder.path();
    EXPECT_EQ(up.Run(4), TUpgradeResult::Committed) << prompts.Last().toStdString();
    EXPECT_EQ(Db().SelectValue("select Name from wareclass where Code='o2'").toString(), "旧分类二");
    EXPECT_EQ(Db().SelectValue("select count(*) from pragma_database_list").toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SqliteUpgradeTest, ::testing::Values(TestEngine::Sqlite), EngineName);

// ---------------------------------------------------------------------------------------------
// The schema version recorded in the database

using SchemaVersionTest = MaintenanceTest;

TEST_P(SchemaVersionTest, NewDatabaseHasTheProgramsVersion)
{
    // A freshly created database already records SchemaVersion, so EnsureSchemaVersion has nothing
    // to do and returns an empty path.
    EXPECT_EQ(DatabaseVersion(Db()), SchemaVersion);
    EXPECT_EQ(EnsureSchemaVersion(Db()), QString());
}

TEST_P(SchemaVersionTest, EarlierReleaseIsUpgradedAfterABackup)
{
    // as the first release made it
    Db().Execute("drop table dbversion");
    Db().Execute("drop table oplog");
    // Points backups at the test folder, so the backup EnsureSchemaVersion writes can be found and
    // checked.
    SaveBackupSettings(Db(), {btNone, m_folder.path()});
    const auto before = TableChecksums(Db());
    ASSERT_EQ(DatabaseVersion(Db()), 0);

    const QString backup = EnsureSchemaVersion(Db());
    EXPECT_TRUE(QFileInfo(backup).isFile()) << backup.toStdString();
    // The backup's name begins with a prefix carrying the old version, here v0.
    EXPECT_TRUE(backup.startsWith(m_folder.path() + "/升级前v0-"));
    EXPECT_EQ(DatabaseVersion(Db()), SchemaVersion);
    auto after = TableChecksums(Db());
    // dbversion is new and TableChecksums leaves oplog out, so every other table must hold exactly
    // the rows it had.
    after.remove("dbversion");
    EXPECT_EQ(after, before);

    // the backup holds the data as it was before; restoring it brings that up to date again
    RestoreDatabase(Db(), backup);
    EXPECT_EQ(DatabaseVersion(Db()), SchemaVersion);
    auto restored = TableChecksums(Db());
    restored.remove("dbversion");
    restored.remove("oplog");   // the restore's own entry
    EXPECT_EQ(restored, before);
}

TEST_P(SchemaVersionTest, AVersion1DatabaseGainsTheCountedStocktakeColumnsKeepingItsLines)
{
    // a stocktake line as version 1 stored it
    Db().Execute("insert into warehouse(Id,Name) values(901,'总仓')");
    Db().Execute("insert into ware(Id,Code,Name) values(901,'W901','螺丝')");
    Db().Execute("insert into employee(Id,Name) values(901,'张三')");
    Db().Execute("insert into regulate(Id,Code,BizDate,HouseId,HandmanId,Billman) values(901,'PD0901','2008-01-31',901,901,'sa')");
    Db().Execute("insert into regulatedl(dlId,MastId,WareId,InQty,OutQty,Price,Fund) values(901,901,901,2,0,5,10)");
    // Dropping BookQty and CountQty around an existing line reproduces the version-1 layout of
    // regulatedl.
    Db().Execute("alter table regulatedl drop column BookQty");
    Db().Execute("alter table regulatedl drop column CountQty");
    Db().Execute("update dbversion set Version=1");
    SaveBackupSettings(Db(), {btNone, m_folder.path()});

    EXPECT_FALSE(EnsureSchemaVersion(Db()).isEmpty());
    EXPECT_EQ(DatabaseVersion(Db()), SchemaVersion);
    // The existing line keeps its quantity, while the added counted column starts as null.
    EXPECT_EQ(Db().SelectValue("select InQty from regulatedl where dlId=901").toDouble(), 2);
    EXPECT_TRUE(Db().SelectValue("select CountQty from regulatedl where dlId=901").isNull());
    Db().Execute("update regulatedl set BookQty=8, CountQty=10 where dlId=901");
    // The new columns can be used afterwards: 10 counted minus 8 on the books gives 2.
    EXPECT_EQ(Db().SelectValue("select CountQty-BookQty from regulatedl where dlId=901").toDouble(), 2);
}

// The steps that only add or drop an index: the database of the version before has the index as
// that version made it; the upgrade brings it to this version's and says so in the log.
TEST_P(SchemaVersionTest, IndexStepsBringAnOlderDatabasesIndexesUpToDate)
{
    // Each case gives a version whose index differs from this one's, the statement that makes the
    // current database look like that version, and whether this version keeps the index.
    const struct {
        int Version;
        const char* Index;
        const char* AsThatVersionHadIt;
        bool Kept;
    } cases[] = {
        // the wares in list order
        {5, "ix_ware_ListOrder", "drop index ix_ware_ListOrder", true},
        // the log's operators, which no query looks up by that index
        {6, "ix_oplog_LoginId", "create index ix_oplog_LoginId on oplog (LoginId)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Index);
        // Index names are compared in lower case because pg_indexes is matched against lower(:N)
        // and the SQLite side lowers both names.
        const auto hasIndex = [&] {
            return Db().SelectValue(IsPg() ? "select count(*) from pg_indexes where indexname=lower(:N)"
                                           : "select count(*) from sqlite_master where type='index' and lower(name)=lower(:N)",
                                    {MakeParam("N", c.Index)})
                       .toInt()
                == 1;
        };
        // Before the statement the database matches this version, and after it the older one, so
        // the upgrade has real work to do.
        ASSERT_EQ(hasIndex(), c.Kept);
        Db().Execute(c.AsThatVersionHadIt);
        ASSERT_NE(hasIndex(), c.Kept);
        Db().Execute("update dbversion set Version=:V", {MakeParam("V", c.Version)});
        SaveBackupSettings(Db(), {btNone, m_folder.path()});
        // The returned backup path is not checked; the version, the index and the log entry are.
        EnsureSchemaVersion(Db());
        EXPECT_EQ(DatabaseVersion(Db()), SchemaVersion);
        EXPECT_EQ(hasIndex(), c.Kept);
        // The newest oplog entry must be the upgrade's, and its first field records the old and
        // new version numbers.
        QSqlQuery q = Db().Select("select Action, Fields from oplog order by Id desc");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), OpAction::Upgrade);
        const auto fields = ParseOpLogFields(q.value(1).toString());
        ASSERT_FALSE(fields.isEmpty());
        EXPECT_EQ(fields[0], (TOpLogField{"数据库版本", QString::number(c.Version), QString::number(SchemaVersion)}));
        // The log's own verification must still pass with the upgrade's entry added.
        EXPECT_TRUE(VerifyOpLog(Db()).Ok);
    }
}

TEST_P(SchemaVersionTest, UpgradeAddsTheOperationsLogWithAnEntrySayingSo)
{
    // Version 1 without an oplog table: the upgrade must create the log and then write exactly one
    // entry into it.
    Db().Execute("drop table oplog");
    Db().Execute("update dbversion set Version=1");
    SaveBackupSettings(Db(), {btNone, m_folder.path()});

    EnsureSchemaVersion(Db());
    EXPECT_EQ(DatabaseVersion(Db()), SchemaVersion);
    QSqlQuery q = Db().Select("select Action, ObjKind, Fields from oplog");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), OpAction::Upgrade);
    EXPECT_EQ(q.value(1).toString(), OpKind::Database);
    const auto fields = ParseOpLogFields(q.value(2).toString());
    ASSERT_FALSE(fields.isEmpty());
    EXPECT_EQ(fields[0], (TOpLogField{"数据库版本", "1", QString::number(SchemaVersion)}));
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(VerifyOpLog(Db()).Ok);
}

TEST_P(SchemaVersionTest, FailingUpgradeLeavesTheDatabaseAsItWas)
{
    Db().Execute("drop table dbversion");
    Db().Execute("drop table oplog");
    SaveBackupSettings(Db(), {btNone, m_folder.path()});
    // Refusing the statement that records the new version makes the upgrade fail after whatever
    // steps came before it; version 0 afterwards shows that dbversion was not left behind.
    Db().BeforeStatement = [](const QString& sql) {
        if (sql.startsWith("insert into dbversion"))
            throw EZnError("refused");
    };
    EXPECT_THROW(EnsureSchemaVersion(Db()), EZnError);
    Db().BeforeStatement = nullptr;
    EXPECT_EQ(DatabaseVersion(Db()), 0);
}

TEST_P(SchemaVersionTest, NewerDatabaseIsRefused)
{
    // One above SchemaVersion is enough to be refused.
    Db().Execute("update dbversion set Version=:V", {MakeParam("V", SchemaVersion + 1)});
    const auto before = TableChecksums(Db());
    // The refusal must come as an EZnError whose message names a newer version, and it must change
    // no table.
    try {
        EnsureSchemaVersion(Db());
        ADD_FAILURE() << "a newer database was accepted";
    } catch (const EZnError& e) {
        EXPECT_TRUE(e.Message().contains("较新版本")) << e.Message().toStdString();
    }
    EXPECT_EQ(TableChecksums(Db()), before);
}

ZNCK_ON_BOTH_ENGINES(SchemaVersionTest);

} // namespace
