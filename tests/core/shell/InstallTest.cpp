#include "TempHome.h"
#include "TestDb.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "shell/DBConfiger.h"
#include "shell/Home.h"
#include "shell/Install.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

int count(TDatabase& db, const QString& table)
{
    return db.SelectValue("select count(*) from " + table).toInt();
}

TEST(Install, NewHomeGetsSettingsAndADatabaseWithDemonstrationData)
{
    TTempHome home;
    ASSERT_TRUE(InstallHomeIfNew());
    EXPECT_TRUE(QFileInfo::exists(ConfigFilePath()));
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
    EXPECT_EQ(db.SelectValue("select count(*) from ware where ClassId is null").toInt(), 1);
    EXPECT_EQ(db.SelectValue("select count(*) from [operator] where LoginId='sa'").toInt(), 1);

    // an existing home is left as it is
    EXPECT_FALSE(InstallHomeIfNew());
    EXPECT_THROW(CreateDefaultDatabase(DefaultDatabasePath()), EZnError);
}

TEST(Install, HomeWithOnlyOneOfTheFilesIsNotNew)
{
    TTempHome home;
    {
        TDBConfiger configer;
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
