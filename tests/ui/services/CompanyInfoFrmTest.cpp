/*
 * Tests TCompanyInfoFrm::Edit, which shows the company row, with Id 0, in a modal window and saves
 * it on OK. SetUp seeds that row with known values and loads it into a TCompany. TModalSteps runs
 * one step each time the window is shown, and Done reports how many ran. The failure cases turn
 * the table into a read-only view or drop it, then check that the error is prompted and that the
 * window reopens holding the typed values.
 */
#include "DriveWindows.h"
#include "ScriptedPrompter.h"
#include "TestDb.h"

#include "data/Database.h"
#include "services/Company.h"
#include "services/CompanyInfoFrm.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CompanyInfoFrmTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Nothing is seeded when the base setup marked the test skipped.
        if (IsSkipped())
            return;
        // Known starting values let each test tell stored data from typed data; Tel is never
        // typed, so it must survive a save unchanged.
        Db().Execute("update Company set CompanyName='旧名称', Manager='李四', Tel='010-1' where Id=0");
        company.Load();
    }
    static void typeInto(QWidget* w, const QString& text)
    {
        // Clearing first makes typing replace the shown value rather than append to it.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
        if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            m->clear();
        TypeText(w, text);
    }
    static void typeAll(TCompanyInfoFrm& f)
    {
        typeInto(f.EdtCompanyName, "深圳泽诺电子有限公司");
        // The Lawman field is stored as Manager, as the save test checks.
        typeInto(f.EdtLawman, "王小明");
        typeInto(f.EdtZip, "518000");
        typeInto(f.MemProfile, "电子元器件");
    }

    TScriptedPrompter prompter;
    TCompany company;
};

TEST_P(CompanyInfoFrmTest, ReadOnlyShowsTheDataWithOkDisabled)
{
    TModalSteps<TCompanyInfoFrm> steps({[](TCompanyInfoFrm& f) {
        EXPECT_EQ(f.windowTitle(), "公司信息");
        EXPECT_FALSE(f.BtnOk->isEnabled());
        EXPECT_EQ(f.CompanyName(), "旧名称");
        EXPECT_EQ(f.Lawman(), "李四");
        EXPECT_EQ(f.Tel(), "010-1");
        QTest::keyClick(&f, Qt::Key_Return);   // Enter must not get past the disabled OK
        EXPECT_TRUE(f.isVisible());
        // a view: every field shows its value and takes no typing
        for (QLineEdit* e : f.findChildren<QLineEdit*>())
            EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
        EXPECT_TRUE(f.MemProfile->isReadOnly());
        f.EdtCompanyName->setFocus();
        // In read-only mode, typing into the field leaves the value unchanged.
        QTest::keyClicks(f.EdtCompanyName, QStringLiteral("x"));
        EXPECT_EQ(f.CompanyName(), "旧名称");
        f.BtnCancel->click();
    }});
    // Edit returns false when the window is cancelled.
    EXPECT_FALSE(TCompanyInfoFrm::Edit(company, true));
    EXPECT_EQ(steps.Done(), 1);
}

TEST_P(CompanyInfoFrmTest, OkSavesWhatWasTyped)
{
    TModalSteps<TCompanyInfoFrm> steps({[](TCompanyInfoFrm& f) {
        EXPECT_TRUE(f.BtnOk->isEnabled());
        typeAll(f);
        QTest::mouseClick(f.BtnOk, Qt::LeftButton);
    }});
    EXPECT_TRUE(TCompanyInfoFrm::Edit(company, false));
    EXPECT_EQ(company.CompanyName, "深圳泽诺电子有限公司");
    TCompany stored;
    stored.Load();
    EXPECT_EQ(stored.CompanyName, "深圳泽诺电子有限公司");
    EXPECT_EQ(stored.Manager, "王小明");
    EXPECT_EQ(stored.Tel, "010-1");
    EXPECT_EQ(stored.Zip, "518000");
    EXPECT_EQ(stored.Profile, "电子元器件");
    // A successful save shows no prompt.
    EXPECT_TRUE(prompter.Entries.isEmpty());
}

TEST_P(CompanyInfoFrmTest, AFailedSaveShowsTheMessageAndOffersTheTypedValuesAgain)
{
    // Company becomes a view that reads the same row but refuses changes
    Db().Execute("alter table Company rename to CompanyKept");
    // A union view reads the same row but cannot be updated, so the save fails, and the prompted
    // message contains the failing update statement.
    Db().Execute("create view Company as select * from CompanyKept union all select * from CompanyKept where 1=0");

    // The first step types and presses OK; the failed save brings the window up a second time,
    // which the second step checks and then cancels.
    TModalSteps<TCompanyInfoFrm> steps({
        [](TCompanyInfoFrm& f) {
            typeAll(f);
            f.BtnOk->click();
        },
        [this](TCompanyInfoFrm& f) {
            EXPECT_EQ(prompter.Entries.size(), 1);
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(f.CompanyName(), "深圳泽诺电子有限公司");
            EXPECT_EQ(f.Lawman(), "王小明");
            EXPECT_EQ(f.Profile(), "电子元器件");
            // meanwhile the object holds the stored row again
            EXPECT_EQ(company.CompanyName, "旧名称");
            f.BtnCancel->click();
        },
    });
    EXPECT_FALSE(TCompanyInfoFrm::Edit(company, false));
    EXPECT_EQ(steps.Done(), 2);
    ASSERT_EQ(prompter.Entries.size(), 1);
    EXPECT_EQ(prompter.Entries[0].Kind, TPromptKind::Info);
    EXPECT_TRUE(prompter.Last().contains("update Company", Qt::CaseInsensitive)) << prompter.Last().toStdString();
    EXPECT_EQ(company.CompanyName, "旧名称");
}

TEST_P(CompanyInfoFrmTest, AFailedSaveWithTheTableGoneStillReopensTheWindow)
{
    // With the table dropped, the save still fails with one prompt and the window still reopens.
    Db().Execute("drop table Company");
    TModalSteps<TCompanyInfoFrm> steps({
        [](TCompanyInfoFrm& f) {
            typeAll(f);
            f.BtnOk->click();
        },
        [](TCompanyInfoFrm& f) {
            EXPECT_EQ(f.CompanyName(), "深圳泽诺电子有限公司");
            f.BtnCancel->click();
        },
    });
    EXPECT_FALSE(TCompanyInfoFrm::Edit(company, false));
    EXPECT_EQ(steps.Done(), 2);
    EXPECT_EQ(prompter.Entries.size(), 1);
}

ZNCK_ON_BOTH_ENGINES(CompanyInfoFrmTest);

} // namespace
