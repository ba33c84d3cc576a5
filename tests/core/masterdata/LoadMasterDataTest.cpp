/*
 * Checks that loading master data over the demonstration data fills each shared set with exactly
 * the rows of its table. It also checks that the ware set resolves class names and paths through
 * the shared class set, that a second load keeps the same set objects, and that closing makes the
 * sets inactive. The test runs once per engine, and the fixture's teardown closes the shared sets
 * again.
 */
#include "MasterDataFixture.h"

#include "shell/Install.h"

namespace {

using LoadMasterDataTest = MasterDataTest;

TEST_P(LoadMasterDataTest, LoadsEverySharedSetFromTheDemonstrationData)
{
    LoadDemoData(Db());
    LoadMasterData();

    struct Case {
        const char* table;
        TDataSet* ds;
    };
    // Each shared set is paired with the table it is loaded from, so the loop can compare its
    // record count with a count(*) of that table.
    const Case cases[] = {
        {"putintype", SharedPutinType().DataSet()},     {"takeoutype", SharedTakeoutType().DataSet()},
        {"putinsign", SharedPutinSignSet().DataSet()},  {"takeoutsign", SharedTakeoutSignSet().DataSet()},
        {"ware", SharedWareSet().DataSet()},            {"warehouse", SharedHouseSet().DataSet()},
        {"department", SharedDeptSet().DataSet()},      {"client", SharedClientSet().DataSet()},
        {"supplier", SharedSupplierSet().DataSet()},    {"employee", SharedEmployeeSet().DataSet()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // The count must be above zero first, so an empty table cannot pass just by matching an
        // empty set.
        const int rows = Db().SelectValue(QStringLiteral("select count(*) from %1").arg(c.table)).toInt();
        EXPECT_GT(rows, 0);
        EXPECT_TRUE(c.ds->Active());
        EXPECT_EQ(c.ds->RecordCount(), rows);
    }
    const int classes = Db().SelectValue("select count(*) from wareclass").toInt();
    // The class set holds three rows more than the wareclass table, so the check fails if either
    // side is off.
    EXPECT_EQ(SharedWareClassSet().DataSet()->RecordCount(), classes + 3);
    EXPECT_EQ(SharedPutinSignSet().IdFld->AsInteger(), 1);

    // the ware set's class lookups read the shared class set
    TWareSet& wares = SharedWareSet();
    // The like pattern of four underscores and a percent sign picks a ware whose class code has at
    // least four characters.
    QSqlQuery q = Db().Select("select w.Id, c.Name from ware w join wareclass c on c.Code=w.ClassId where w.ClassId like '____%'");
    ASSERT_TRUE(q.next());
    ASSERT_TRUE(wares.DataSet()->Locate("Id", q.value(0)));
    EXPECT_EQ(wares.ClassIdFld->NameFld()->AsString(), q.value(1).toString());
    // The path must end with a backslash followed by the class name and start with two
    // backslashes.
    EXPECT_TRUE(wares.ClassIdFld->PathFld()->AsString().endsWith("\\" + q.value(1).toString()));
    EXPECT_TRUE(wares.ClassIdFld->PathFld()->AsString().startsWith("\\\\"));

    // loading again (another database, or the same one) keeps the same objects
    TDataSet* before = SharedHouseSet().DataSet();
    LoadMasterData();
    // Pointer equality shows that the second load refilled the existing data set instead of
    // replacing it.
    EXPECT_EQ(SharedHouseSet().DataSet(), before);
    EXPECT_EQ(before->RecordCount(), Db().SelectValue("select count(*) from warehouse").toInt());

    CloseMasterData();
    EXPECT_FALSE(SharedWareSet().DataSet()->Active());
}

ZNCK_ON_BOTH_ENGINES(LoadMasterDataTest);

} // namespace
