/*
 * Tests TCarrierFrm, the carry-forward window that, once confirmed, deletes bills dated up to its
 * end date and records balances, on the demonstration database. A run is asynchronous: RunCarry
 * clicks the button, expects Running with the button disabled, and waits for CarryFinished, whose
 * first argument reports success. Folded counts bills up to kCut in four bill tables, so it falls
 * to zero after a successful run and stays unchanged after a declined, failed or cancelled one.
 * The first scripted answer is the confirmation; the second answers the backup question for sa, or
 * the backup reminder for any other operator.
 */
#include "stock/CarrierFrm.h"

#include "ScriptedPrompter.h"
#include "DemoDb.h"
#include "base/HelpViewerFrm.h"
#include "data/Database.h"
#include "services/Operator.h"
#include "shell/Install.h"
#include "stock/ValueChangeSet.h"

#include <QDateEdit>
#include <QPlainTextEdit>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QDate kCut(2026, 9, 30);

class CarrierFrmTest : public DemoDbTest {
protected:
    int Folded()
    {
        // Sums the rows dated on or before kCut in putin, takeout, move and regulate.
        int n = 0;
        for (const char* t : {"putin", "takeout", "move", "regulate"})
            n += Db().SelectValue(QStringLiteral("select count(*) from %1 where BizDate<=:D").arg(QLatin1String(t)),
                                  {MakeParam("D", kCut)}).toInt();
        return n;
    }
    // Clicks "结转" and waits for the run to end; whether it succeeded.
    bool RunCarry(TCarrierFrm& frm)
    {
        QSignalSpy finished(&frm, &TCarrierFrm::CarryFinished);
        frm.BtnOk->click();
        // A declined confirmation never starts a run, so there is nothing to wait for.
        if (!frm.Running())
            return false;
        EXPECT_FALSE(frm.BtnOk->isEnabled()) << "one run at a time";
        EXPECT_TRUE(finished.wait(60000));
        // Success needs exactly one finish signal whose argument is true.
        return finished.size() == 1 && finished.at(0).at(0).toBool();
    }

    TScriptedPrompter prompts;
};

TEST_P(CarrierFrmTest, ConfirmsOffersTheBackupAndCarriesForward)
{
    QTemporaryDir dir;
    TCarrierFrm frm;
    frm.show();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("结转"));
    EXPECT_EQ(frm.BtnOk->text(), QStringLiteral("结转"));
    EXPECT_TRUE(frm.memWarning->toPlainText().contains(QStringLiteral("再次提醒，该操作将删除截止日期前的所有单据")));
    // The end date defaults to today.
    EXPECT_EQ(frm.dtpEndDate->date(), QDate::currentDate());
    EXPECT_TRUE(HelpPageExists(frm.HelpTopic()));
    frm.dtpEndDate->setDate(kCut);
    ASSERT_GT(Folded(), 0);

    // declined: nothing happens
    prompts.Answers = {false};
    EXPECT_FALSE(RunCarry(frm));
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("确定要结转至 2026-09-30 吗?")));
    EXPECT_GT(Folded(), 0);

    // Points the backup into the temporary folder.
    frm.BackupFile = dir.filePath(QStringLiteral("before.bak"));
    prompts.Answers = {true, true};
    EXPECT_TRUE(RunCarry(frm));
    EXPECT_TRUE(prompts.Texts().join(QString()).contains(QStringLiteral("结转前先备份数据库吗?")));
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("结转操作成功!")));
    // On PostgreSQL no backup file is required.
    EXPECT_TRUE(QFileInfo::exists(frm.BackupFile) || IsPg()) << "the SQLite backup is written first";
    EXPECT_EQ(Folded(), 0);
    // The carry table records the end date the run used.
    EXPECT_EQ(Db().SelectValue("select EndDate from carry").toDate(), kCut);
    EXPECT_GT(Db().SelectValue("select count(*) from carrydl").toInt(), 0);
    EXPECT_EQ(frm.result(), QDialog::Accepted);
}

TEST_P(CarrierFrmTest, AFailedRunSaysSoKeepsTheWindowAndChangesNothing)
{
    // A trigger that refuses every delete from regulate makes the run fail partway; the checks
    // below show everything is rolled back.
    if (IsPg())
        Db().ExecScript("create function refuse() returns trigger as $$ begin raise exception 'refused'; end $$ language plpgsql;\n"
                        "create trigger no_delete before delete on regulate for each row execute function refuse();\n");
    else
        Db().ExecScript("create trigger no_delete before delete on regulate begin select raise(abort, 'refused'); end;\n");
    const int before = Folded();
    const int balances = Db().SelectValue("select count(*) from carrydl").toInt();

    // an operator other than sa is reminded of the backup instead of making one
    CurrentOperator().LoginId = QStringLiteral("clerk");
    TCarrierFrm frm;
    frm.show();
    frm.dtpEndDate->setDate(kCut);
    prompts.Answers = {true, true};
    EXPECT_FALSE(RunCarry(frm));
    EXPECT_TRUE(prompts.Texts().join(QString()).contains(QStringLiteral("请确认系统用户(sa)已经备份了数据库")));
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("结转失败, 数据库保持原样")));
    // The database's own error text reaches the failure message.
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("refused")));
    EXPECT_TRUE(frm.isVisible());
    EXPECT_TRUE(frm.BtnOk->isEnabled());
    EXPECT_EQ(Folded(), before);
    EXPECT_EQ(Db().SelectValue("select count(*) from carrydl").toInt(), balances);
}

TEST_P(CarrierFrmTest, CancelDuringTheRunRollsBack)
{
    const int before = Folded();
    TCarrierFrm frm;
    frm.show();
    frm.dtpEndDate->setDate(kCut);
    // Confirm, then decline the backup; Cancel is pressed straight after the start.
    prompts.Answers = {true, false};
    QSignalSpy finished(&frm, &TCarrierFrm::CarryFinished);
    frm.BtnOk->click();
    ASSERT_TRUE(frm.Running());
    frm.BtnCancel->click();   // at once: the run is still reading or walking
    EXPECT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("结转已取消")));
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(Folded(), before);
}

TEST_P(CarrierFrmTest, ListsTheWaresWhoseValueTheRunWillChangeBeforeAsking)
{
    TCarrierFrm frm;
    frm.show();
    frm.dtpEndDate->setDate(kCut);
    // the demonstration bills are priced at cost: nothing changes
    prompts.Answers = {false};
    EXPECT_FALSE(RunCarry(frm));
    EXPECT_FALSE(frm.grdChanges->isVisible());
    EXPECT_TRUE(frm.lblChanges->text().contains(QStringLiteral("不改变")));
    // Without changes the prompt is just the question after one line break.
    EXPECT_EQ(prompts.Last(), QStringLiteral("\r确定要结转至 2026-09-30 吗?"));

    // a take-out line typed above its cost (not under the moving average, where an issue's own price
    // is its cost): the stock's value by the bills drops below the costing value
    const int line = Db().SelectValue("select min(d.dlId) from takeoutdl d, takeout m, ware w"
                                      " where d.MastId=m.Id and d.WareId=w.Id and w.CostId<>1 and m.BizDate<=:D",
                                      {MakeParam("D", kCut)}).toInt();
    // Price grows by 1 and Fund by Qty, keeping Fund equal to Price times Qty, so the bills' value
    // moves by exactly the line's Qty: a 4-unit line shifts it by 4.
    Db().Execute("update takeoutdl set Price=Price+1, Fund=Fund+Qty where dlId=:Id", {MakeParam("Id", line)});
    prompts.Answers = {false};
    prompts.Entries.clear();
    EXPECT_FALSE(RunCarry(frm));
    EXPECT_TRUE(frm.grdChanges->isVisible());
    ASSERT_EQ(frm.grdChanges->model()->rowCount(), 1);
    QStringList headers;
    for (int c = 0; c < frm.grdChanges->model()->columnCount(); ++c)
        headers << frm.grdChanges->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"仓库", "货号", "品名", "结存数量", "按单据金额", "按成本计价", "差额"}));
    // The grid holds one row, so Changes() reads that ware's two values.
    const double bills = frm.Changes().BillFundFld->AsFloat(), costing = frm.Changes().CarryFundFld->AsFloat();
    EXPECT_NEAR(costing - bills, Db().SelectValue("select Qty from takeoutdl where dlId=:Id", {MakeParam("Id", line)}).toDouble(), 0.001);
    EXPECT_TRUE(prompts.Last().startsWith(QStringLiteral("\r结转将改变 1 项货品的结存金额")));
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("确定要结转至 2026-09-30 吗?")));
    // Declined again, so no bill is removed.
    EXPECT_GT(Folded(), 0);
}

ZNCK_ON_BOTH_ENGINES(CarrierFrmTest);

} // namespace
