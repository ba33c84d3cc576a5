/*
 * Tests the data-clearing dialog against the demo database, driving it through a modal script
 * whose callback gets the dialog that Run shows and clicks its buttons. The scripted prompter
 * answers the confirmation and records every message. A test host counts restart requests. The
 * tests check that cancelling keeps both the window and the data, and that each confirmed clear
 * empties the bill tables (and the ware tables only for the "all" choice) and asks for one
 * restart.
 */
#include "maintenance/ClearDataFrm.h"
#include "TestHost.h"

#include "../services/ModalScript.h"
#include "ScriptedPrompter.h"
#include "DemoDb.h"
#include "data/Database.h"
#include "shell/Install.h"

#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

class ClearDataFrmTest : public DemoDataTest {
protected:
    void SetUp() override
    {
        DemoDataTest::SetUp();
        // A skipped base setup has no demo data, so the restart hook is not installed.
        if (IsSkipped())
            return;
        // Each restart request from the form lands here, so Restarts counts successful clears.
        m_host.Restarted = [this] { ++Restarts; };
    }
    // The table name is pasted into the SQL as given, which is why the operator table is passed
    // already bracketed.
    int count(const QString& table) { return Db().SelectValue("select count(*) from " + table).toInt(); }

    TScriptedPrompter prompts;
    int Restarts = 0;

private:
    TTestHost m_host;
};

TEST_P(ClearDataFrmTest, CancelledConfirmationKeepsTheWindowAndTheData)
{
    TModalScript modal;
    modal.Then([&](QDialog& d) {
        auto& frm = static_cast<TClearDataFrm&>(d);
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("数据清理"));
        EXPECT_TRUE(frm.rbBills->isChecked());
        prompts.Answers = {false};
        frm.BtnOk->click();
        EXPECT_EQ(prompts.Last(), QStringLiteral("\r您确定要删除所选中项目的数据吗?\t\t"));
        EXPECT_TRUE(frm.isVisible());
        frm.BtnCancel->click();
    });
    // Run returns false because the dialog was closed with Cancel after the declined confirmation.
    EXPECT_FALSE(TClearDataFrm::Run(nullptr));
    EXPECT_GT(count("putin"), 0);
    EXPECT_EQ(Restarts, 0);
}

TEST_P(ClearDataFrmTest, BillsOnlyOrBillsAndMasterDataThenTheProgramRestarts)
{
    // The second pass runs on the data the first pass already cleared, so Restarts must reach 2 to
    // show that each accepted clear restarts once.
    for (const bool all : {false, true}) {
        TModalScript modal;
        modal.Then([&](QDialog& d) {
            auto& frm = static_cast<TClearDataFrm&>(d);
            (all ? frm.rbAll : frm.rbBills)->setChecked(true);
            prompts.Answers = {true};
            frm.BtnOk->click();
        });
        EXPECT_TRUE(TClearDataFrm::Run(nullptr));
        EXPECT_EQ(prompts.Last(), QStringLiteral("\r\n恭喜! 数据库清除成功,软件需要重新启动!\t"));
        EXPECT_EQ(count("putin") + count("takeoutdl") + count("regulate"), 0);
        // Ware rows are gone only when the "all" button was chosen, so each pass compares
        // emptiness with that flag.
        EXPECT_EQ(count("ware") == 0, all);
        EXPECT_EQ(count("wareclass") == 0, all);
        EXPECT_GT(count("[operator]"), 0);
    }
    EXPECT_EQ(Restarts, 2);
}

ZNCK_ON_BOTH_ENGINES(ClearDataFrmTest);

} // namespace
