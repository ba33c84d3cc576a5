/*
 * Tests warehouse rights of operators. Each operator's Houses column holds a comma-framed list of
 * warehouse numbers such as ",2,12,", and CheckHouseRight treats an empty list as no limit. A
 * refusal is shown through the prompter, which TScriptedPrompter captures. THouseRightSet loads
 * the operators other than sa, answers HasHouse from its own copy, keeps SetHouses edits in memory
 * and writes the edited rows only on SaveChanges. BuildHouseList turns numbers into the stored
 * form.
 */
#include "services/HouseRights.h"

#include "ScriptedPrompter.h"
#include "TestDb.h"
#include "data/Database.h"

#include <gtest/gtest.h>

namespace {

class HouseRightsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // ann may use warehouses 2 and 12, bob has an empty list and cat has warehouse 1. sa is
        // limited to warehouse 1 so that the set's exclusion of sa can be seen.
        addOperator("ann", ",2,12,");
        addOperator("bob", "");
        addOperator("cat", ",1,");
        Db().Execute("update operator set Houses=',1,' where LoginId='sa'");
    }
    static void addOperator(const QString& id, const QString& houses)
    {
        // The :Houses value is bound to both Rights and Houses.
        Db().Execute("insert into operator(LoginId,[Password],Rights,Houses) values(:LoginId,'',:Houses,:Houses)",
                     {MakeParam("LoginId", id), MakeParam("Houses", houses)});
    }
    static QString storedHouses(const QString& id)
    {
        return Db().SelectValue("select Houses from operator where LoginId=:LoginId", {MakeParam("LoginId", id)})
            .toString();
    }
};

TEST_P(HouseRightsTest, CheckHouseRightAcceptsListedWarehousesAndEveryOneForAnEmptyList)
{
    const struct {
        const char* loginId;
        int house;
        bool allowed;
    } cases[] = {
        {"ann", 2, true}, {"ann", 12, true}, {"ann", 1, false}, {"ann", 21, false}, {"ann", 0, false},
        {"bob", 1, true}, {"bob", 99, true},
        {"nobody", 5, true},   // no row: no limit
    };
    for (const auto& c : cases) {
        TScriptedPrompter script;
        // Matching is by whole comma-framed number: ann is refused 1 and 21 although both digit
        // strings appear inside ",2,12,". An operator with no row is allowed everywhere.
        EXPECT_EQ(CheckHouseRight(QString::fromUtf8(c.loginId), c.house), c.allowed) << c.loginId << " " << c.house;
        if (c.allowed)
            EXPECT_TRUE(script.Entries.isEmpty());
        else
            EXPECT_EQ(script.Texts(), QStringList{"\r\n对不起, 您没有该仓库的操作权限.\t"});
    }
}

TEST_P(HouseRightsTest, TheSetHoldsEveryOperatorButSa)
{
    THouseRightSet set;
    EXPECT_EQ(set.GetLoginIds(), QStringList({"ann", "bob", "cat"}));
    // The set is opened positioned on its first record.
    EXPECT_EQ(set.DataSet()->RecNo(), 1);
    EXPECT_EQ(set.LoginIdField->DisplayLabel(), QStringLiteral("操作员"));
    EXPECT_EQ(set.HousesField->DisplayLabel(), QStringLiteral("许可的仓库"));
    EXPECT_EQ(set.ChangedsField->DisplayLabel(), QStringLiteral("修改后的仓库"));
    EXPECT_TRUE(set.HasHouse("ann", 12));
    EXPECT_FALSE(set.HasHouse("ann", 1));
    // Unlike CheckHouseRight, HasHouse treats an empty list as naming no warehouse.
    EXPECT_FALSE(set.HasHouse("bob", 1));   // an empty list names no warehouse
    EXPECT_FALSE(set.HasHouse("sa", 1));
    EXPECT_FALSE(set.HasHouse("nobody", 2));
}

TEST_P(HouseRightsTest, SetHousesAndSaveChangesWriteOnlyTheEditedLists)
{
    THouseRightSet set;
    set.SetHouses("bob", BuildHouseList({3, 7}));
    set.SetHouses("cat", QString());
    // ann is given her stored list, so her row counts as not edited.
    set.SetHouses("ann", ",2,12,");   // unchanged
    set.SetHouses("nobody", ",1,");   // ignored
    EXPECT_TRUE(set.HasHouse("bob", 7));
    EXPECT_EQ(storedHouses("bob"), QString());   // nothing written before SaveChanges

    // a row changed behind the window's back stays as it is when its list was not edited
    Db().Execute("update operator set Houses=',5,' where LoginId='ann'");
    // Only bob and cat were edited. ann's external change to ",5," survives, and sa, who is not in
    // the set, keeps ",1,".
    set.SaveChanges();
    EXPECT_EQ(storedHouses("bob"), QStringLiteral(",3,7,"));
    EXPECT_EQ(storedHouses("cat"), QString());
    EXPECT_EQ(storedHouses("ann"), QStringLiteral(",5,"));
    EXPECT_EQ(storedHouses("sa"), QStringLiteral(",1,"));

    THouseRightSet reread;
    EXPECT_TRUE(reread.HasHouse("bob", 3));
    EXPECT_FALSE(reread.HasHouse("bob", 37));
    // cat's list was cleared: HasHouse finds no warehouse, while CheckHouseRight lets cat use any
    // warehouse.
    EXPECT_FALSE(reread.HasHouse("cat", 1));
    EXPECT_TRUE(CheckHouseRight("cat", 1));
}

TEST(HouseListTest, ListsShareTheirCommas)
{
    EXPECT_EQ(BuildHouseList({1, 3, 7}), QStringLiteral(",1,3,7,"));
    EXPECT_EQ(BuildHouseList({12}), QStringLiteral(",12,"));
    // An empty input gives a null string, the same value that an unrestricted operator stores.
    EXPECT_EQ(BuildHouseList({}), QString());
}

ZNCK_ON_BOTH_ENGINES(HouseRightsTest);

} // namespace
