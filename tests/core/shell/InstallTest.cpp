/*
 * Tests first-run installation into a temporary home. InstallHomeIfNew writes the settings file
 * and creates the default SQLite database with demonstration data, but only when the home has
 * neither file. TDBConfiger reads back what was installed, and LoadDemoData is checked on the
 * database fixture for valid references and unique codes. The last test checks that a new home and
 * the database files the program creates give access to the owner alone.
 */
#include "TempHome.h"
#include "TestDb.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "shell/DBConfiger.h"
#include "base/Home.h"
#include "shell/Install.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Table names come only from the tests themselves, so they are joined straight into the SQL.
int count(TDatabase& db, const QString& table)
{
    return db.SelectValue("select count(*) from " + table).toInt();
}

TEST(Install, NewHomeGetsSettingsAndADatabaseWithDemonstrationData)
{
    TTempHome home;
    ASSERT_TRUE(InstallHomeIfNew());
    EXPECT_TRUE(QFileInfo::exists(ConfigFilePath()));
    // No file ending in ".new" is left next to the database after installing.
    EXPECT_FALSE(QFileInfo::exists(DefaultDatabasePath() + ".new"));

    TDBConfiger configer;
    EXPECT_EQ(configer.ProviderIdx, TDBConfiger::pvSqliteFile);
    EXPECT_TRUE(configer.DefaultCon);
    EXPECT_EQ(TDatabase::ConnectionValue(configer.ConnectionString(), "Data Source"), DefaultDatabasePath());

    TDatabase db;
    db.Open(configer.ConnectionString());
    EXPECT_EQ(count(db, "ware"), 50);
    EXPECT_EQ(count(db, "warehouse"), 4);
    EXPECT_GE(count(db, "supplier"), 5);
    EXPECT_GE(count(db, "client"), 5);
    EXPECT_GE(count(db, "department"), 3);
    EXPECT_GE(count(db, "employee"), 5);
    EXPECT_EQ(db.SelectValue("select Name from wareclass where Code='010301'").toString(), QStringLiteral("单片机"));
    // Exactly one demonstration ware has no class, so data with a null class is always present.
    EXPECT_EQ(db.SelectValue("select count(*) from ware where ClassId is null").toInt(), 1);
    EXPECT_EQ(db.SelectValue("select count(*) from [operator] where LoginId='sa'").toInt(), 1);

    // an existing home is left as it is
    EXPECT_FALSE(InstallHomeIfNew());
    // Creating the default database where one already exists throws EZnError rather than
    // overwriting it.
    EXPECT_THROW(CreateDefaultDatabase(DefaultDatabasePath()), EZnError);
}

TEST(Install, HomeWithOnlyOneOfTheFilesIsNotNew)
{
    TTempHome home;
    {
        TDBConfiger configer;
        // Only the settings file is written; a home holding just that file counts as existing, and
        // no database is created for it.
        configer.Save();
    }
    EXPECT_FALSE(InstallHomeIfNew());
    EXPECT_FALSE(QFileInfo::exists(DefaultDatabasePath()));
}

class DemoDataTest : public DbTest {};

TEST_P(DemoDataTest, LoadsOnEitherEngineWithEveryReferenceValid)
{
    LoadDemoData(Db());
    EXPECT_EQ(count(Db(), "ware"), 50);
    // every ware's class and costing method exist
    EXPECT_EQ(Db().SelectValue("select count(*) from ware w where w.ClassId is not null and "
                               "not exists (select 1 from wareclass c where c.Code=w.ClassId)").toInt(), 0);
    EXPECT_EQ(Db().SelectValue("select count(*) from ware w where not exists "
                               "(select 1 from costing c where c.Id=w.CostId)").toInt(), 0);
    // codes are unique, as the ware list expects
    EXPECT_EQ(Db().SelectValue("select count(distinct Code) from ware").toInt(), 50);
}

ZNCK_ON_BOTH_ENGINES(DemoDataTest);

} // namespace

namespace {

// Who may read what in a new home: the owner alone, as the database holds the password hashes.
TEST(Install, ANewHomeAndItsFilesAreTheOwnersAlone)
{
    TTempHome outer;
    // The previous ZNCK_HOME is saved and put back at the end so later tests keep their own home;
    // the new home is a folder that does not exist yet.
    const QByteArray previous = qgetenv("ZNCK_HOME");
    const QString path = outer.File(QStringLiteral("新的家"));
    qputenv("ZNCK_HOME", path.toUtf8());
    ASSERT_TRUE(InstallHomeIfNew());
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The folder needs the owner's execute bit to be entered, so it must have owner read, write
    // and execute and no group or other bits, while each file has owner read and write only.
    EXPECT_EQ(QFileInfo(path).permissions() & (owner | QFileDevice::ExeOwner | others), owner | QFileDevice::ExeOwner);
    for (const QString& file : {DefaultDatabasePath(), ConfigFilePath()})
        EXPECT_EQ(QFileInfo(file).permissions() & (owner | QFileDevice::ExeOwner | others), owner) << file.toStdString();
    // any other database file the program creates, such as a copy, starts the same way
    TDatabase db;
    // A database file created outside the home, by opening a new path and writing a table to it,
    // must start with the same owner-only bits.
    db.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(outer.File(QStringLiteral("副本.db"))), true);
    db.Execute(QStringLiteral("create table t(a int)"));
    db.Close();
    EXPECT_EQ(QFileInfo(outer.File(QStringLiteral("副本.db"))).permissions() & (owner | others), owner);
    qputenv("ZNCK_HOME", previous);
}

} // namespace
