/*
 * Tests the warehouse-rights window: the menu command's preconditions and refusal, how each
 * operator's stored Houses text becomes check marks and radio buttons, and how edits are kept per
 * operator while switching and written only on OK. addData seeds three warehouses and two
 * operators; storedHouses reads back the Houses column, and checkedHouses reads the checked ids
 * off the list. Houses holds each id wrapped in commas, as in ",2,12,", and an empty value shows
 * as no limit. In the OK test, TModalScript runs its step inside the exec() loop that
 * OpenHouseRightsFrm starts.
 */
#include "services/HouseRightsFrm.h"

#include "ModalScript.h"
#include "ScriptedPrompter.h"
#include "DemoDb.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "services/Operator.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Fixture with helpers that seed data and read back both the window's list and the operator table;
// m_script records every message the window shows.
class HouseRightsFrmTest : public SaDbTest {
protected:
    static void addData()
    {
        // Clears warehouses so the list holds exactly ids 1, 2 and 12, in rows 0, 1 and 2; id 12
        // is named "仓库12", which the OK test checks on row 2.
        Db().Execute("delete from warehouse");
        for (int id : {1, 2, 12})
            Db().Execute("insert into warehouse(Id,Name) values(:Id,:Name)",
                         {MakeParam("Id", id), MakeParam("Name", QStringLiteral("仓库%1").arg(id))});
        // ann is limited to warehouses 2 and 12, while bob's empty Houses means no limit.
        Db().Execute("insert into operator(LoginId,[Password],Houses) values('ann','',',2,12,')");
        Db().Execute("insert into operator(LoginId,[Password],Houses) values('bob','','')");
    }
    static QString storedHouses(const QString& id)
    {
        return Db().SelectValue("select Houses from operator where LoginId=:LoginId", {MakeParam("LoginId", id)})
            .toString();
    }
    // Returns the UserRole ids of the checked rows in list order; with ann's seeded data, rows 1
    // and 2 are checked and give {2, 12}.
    static QList<int> checkedHouses(const THouseRightsFrm& frm)
    {
        QList<int> ids;
        for (int k = 0; k < frm.lstHouses->count(); ++k)
            if (frm.lstHouses->item(k)->checkState() == Qt::Checked)
                ids << frm.lstHouses->item(k)->data(Qt::UserRole).toInt();
        return ids;
    }
    static void check(THouseRightsFrm& frm, int row, bool on)
    {
        // Sets the state directly, with no click, so only the window's reaction to the state
        // change is exercised.
        frm.lstHouses->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    TScriptedPrompter m_script;
};

TEST_P(HouseRightsFrmTest, TheMenuCommandWantsOperatorsAndWarehousesFirst)
{
    // Each call shows exactly one message, three in all: first no operator, then no warehouse.
    Db().Execute("delete from warehouse");
    OpenHouseRightsFrm();
    EXPECT_EQ(m_script.Texts(), QStringList{"\r\n请先设置操作员.\t"});

    Db().Execute("insert into operator(LoginId,[Password]) values('ann','')");
    OpenHouseRightsFrm();
    EXPECT_EQ(m_script.Last(), QStringLiteral("\r\n请先设置仓库.\t"));

    CurrentOperator().LoginId = QStringLiteral("ann");
    // Logged in as ann, the call is refused with EAbort even though there is still no warehouse,
    // so for this operator the right (30) is tested before the warehouse precondition.
    EXPECT_THROW(OpenHouseRightsFrm(), EAbort);
    EXPECT_EQ(m_script.Last(), QStringLiteral("\r\n对不起,您没有该功能的操作权限,请与管理员联系(30).\t"));
    EXPECT_EQ(m_script.Entries.size(), 3);
}

TEST_P(HouseRightsFrmTest, SelectingAnOperatorShowsItsWarehousesAndOkSavesTheEdits)
{
    addData();
    TModalScript modal;
    modal.Then([](QDialog& d) {
        auto& frm = static_cast<THouseRightsFrm&>(d);
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("操作员与仓库权限"));
        ASSERT_EQ(frm.lstOperators->count(), 2);
        EXPECT_EQ(frm.lstOperators->currentItem()->text(), QStringLiteral("ann"));
        ASSERT_EQ(frm.lstHouses->count(), 3);
        EXPECT_EQ(frm.lstHouses->item(2)->text(), QStringLiteral("仓库12"));
        EXPECT_EQ(checkedHouses(frm), QList<int>({2, 12}));
        EXPECT_TRUE(frm.rbLimit->isChecked());
        EXPECT_TRUE(frm.lstHouses->isEnabled());

        // ann: only warehouse 1 from now on
        check(frm, 0, true);
        check(frm, 1, false);
        check(frm, 2, false);

        // Leaving ann with no OK must keep her unsaved checks for row 0 below.
        frm.lstOperators->setCurrentRow(1);   // bob: no limit
        EXPECT_TRUE(checkedHouses(frm).isEmpty());
        EXPECT_TRUE(frm.rbNoLimit->isChecked());
        EXPECT_FALSE(frm.lstHouses->isEnabled());
        // Choosing the limit re-enables the list so warehouses can be checked for bob.
        frm.rbLimit->setChecked(true);
        EXPECT_TRUE(frm.lstHouses->isEnabled());
        check(frm, 2, true);

        frm.lstOperators->setCurrentRow(0);   // ann's edit was kept
        EXPECT_EQ(checkedHouses(frm), QList<int>({1}));
        frm.lstOperators->setCurrentRow(1);
        EXPECT_EQ(checkedHouses(frm), QList<int>({12}));
        // OK closes the dialog and saves both operators' edits together, which ends
        // OpenHouseRightsFrm.
        frm.BtnOk->click();
    });
    OpenHouseRightsFrm();
    // ann's single check gives ",1,", and bob, switched to a limit with 12 checked, gives ",12,".
    EXPECT_EQ(storedHouses("ann"), QStringLiteral(",1,"));
    EXPECT_EQ(storedHouses("bob"), QStringLiteral(",12,"));
    EXPECT_TRUE(m_script.Entries.isEmpty());
}

TEST_P(HouseRightsFrmTest, NoLimitUnchecksEveryWarehouseAndCancelSavesNothing)
{
    addData();
    {
        // Built without exec(); it opens on ann, the first operator, so the radio change below
        // applies to her.
        THouseRightsFrm frm;
        frm.rbNoLimit->setChecked(true);
        EXPECT_TRUE(checkedHouses(frm).isEmpty());
        EXPECT_FALSE(frm.lstHouses->isEnabled());
        // Rejecting must write nothing, so ann keeps her seeded ",2,12,".
        frm.reject();
    }
    EXPECT_EQ(storedHouses("ann"), QStringLiteral(",2,12,"));

    THouseRightsFrm frm;
    frm.rbNoLimit->setChecked(true);
    // Accepting with no limit stores ann's Houses as empty.
    frm.accept();
    EXPECT_EQ(storedHouses("ann"), QString());
}

ZNCK_ON_BOTH_ENGINES(HouseRightsFrmTest);

} // namespace
