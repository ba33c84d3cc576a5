/*
 * Tests the operation-log window and TOpLogSet. Only an operator with right 10009 can open the
 * window or query the set, and the refusal leaves no window and no open data. With both present,
 * the log lists entries newest first and shows the time to the second in a column wide enough for
 * it. The detail table lists a bill's fields, the action, text and date criteria filter the query,
 * and Enter on an entry opens its bill or reports that the bill is gone. Bills are stored through
 * the BillTest fixture, so their saves and deletes are what produce the entries.
 */
#include "../../core/documents/BillFixture.h"
#include "../services/DriveWindows.h"

#include "base/HelpViewerFrm.h"
#include "documents/BillFrm.h"
#include "grid/znDBGrid.h"
#include "services/OpLogFrm.h"

#include "data/DataSet.h"
#include "base/Errors.h"
#include "masterdata/MasterData.h"
#include "services/OpLogSet.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

class OpLogFrmTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        if (IsSkipped())
            return;
        LoadMasterData();
        // Empties the log so the counts below come only from this test's two saves and one delete.
        Db().Execute("delete from oplog");
    }
    void TearDown() override
    {
        // Closes bill windows opened by Enter so they do not outlive the test into the next one.
        CloseShownWindows<TBillFrm>();
        CloseMasterData();
        BillTest::TearDown();
    }
    // Joins the first three cells of each detail row with "|"; a field whose value sits only in
    // the third cell reads, for example, ": 数量||5".
    static QStringList detailRows(const TOpLogFrm& w)
    {
        QStringList rows;
        for (int r = 0; r < w.Detail->rowCount(); ++r)
            rows << w.Detail->item(r, 0)->text() + '|' + w.Detail->item(r, 1)->text() + '|' + w.Detail->item(r, 2)->text();
        return rows;
    }
    static bool hasDetailRowEnding(const TOpLogFrm& w, const QString& end)
    {
        const QStringList rows = detailRows(w);
        return std::any_of(rows.cbegin(), rows.cend(), [&](const QString& r) { return r.endsWith(end); });
    }
};

TEST_P(OpLogFrmTest, OnlyAnOperatorWithTheRightSeesTheLog)
{
    LoginAs("clerk", ",16,");
    TOpLogFrm* w = nullptr;
    // The refusal throws before returning, so w stays null and the message names the missing
    // right.
    EXPECT_THROW(w = OpenOpLog(nullptr), EAbort);
    EXPECT_FALSE(w);
    EXPECT_EQ(Script->Last(), Info("对不起,您没有该功能的操作权限,请与管理员联系(10009)."));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TOpLogFrm*>(top) && top->isVisible());
    // nor through the set itself
    TOpLogSet set;
    // The set refuses as well, throwing before its dataset is opened.
    EXPECT_THROW(set.Query({}), EAbort);
    EXPECT_FALSE(set.DataSet()->Active());

    LoginAs("clerk", ",10009,");
    QPointer<TOpLogFrm> ok = OpenOpLog(nullptr);
    ASSERT_TRUE(ok);
    // The help topic of the window must name a page that exists.
    EXPECT_TRUE(HelpPageExists(ok->HelpTopic())) << ok->HelpTopic().toStdString();
    ok->close();
}

TEST_P(OpLogFrmTest, CriteriaFindEntriesTheDetailShowsTheirFieldsAndEnterOpensTheBill)
{
    // One bill stays stored; the second is saved and then deleted, so three entries exist.
    const int kept = StorePutin(1, {{1, 5, 2}});
    TPutinBill gone;
    gone.NewBill();
    FillMaster(gone, 1);
    AddRow(gone, 2, 1, 1);
    ASSERT_TRUE(gone.Save());
    ASSERT_TRUE(gone.Delete());

    QPointer<TOpLogFrm> w = OpenOpLog(nullptr);
    ASSERT_TRUE(w);
    TDataSet& ds = *w->LogSet().DataSet();
    ASSERT_EQ(ds.RecordCount(), 3);   // newest first: the delete, then both saves
    // The current record is the first, the delete, so the fields show its values.
    EXPECT_EQ(w->LogSet().ActionFld->AsString(), "删除");
    // the time is shown whole, seconds included
    const int time = w->DBGrid->FindColumn(QStringLiteral("LogTime"));
    const QString timeText = w->DBGrid->View()->model()->index(0, time).data().toString();
    // The text is 19 characters long, with no part cut off.
    EXPECT_EQ(timeText.size(), 19) << timeText.toStdString();
    // The column must be wider than the text's pixel width, or the grid would elide it.
    EXPECT_GT(w->DBGrid->ColumnWidth(time), w->DBGrid->View()->fontMetrics().horizontalAdvance(timeText));
    // the whole bill as it was
    EXPECT_TRUE(hasDetailRowEnding(*w, QStringLiteral(": 数量|1|"))) << detailRows(*w).join(' ').toStdString();

    // by action
    w->CmbAction->setCurrentIndex(w->CmbAction->findData(QStringLiteral("新增")));
    w->BtnQuery->click();
    // Filtering on the add action leaves the two save entries.
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.Last();   // the older: the bill still stored
    EXPECT_EQ(w->LogSet().ObjIdFld->AsString(), QString::number(kept));
    // For the kept bill's entry the quantity 5 sits in the third cell with the second empty.
    EXPECT_TRUE(hasDetailRowEnding(*w, QStringLiteral(": 数量||5"))) << detailRows(*w).join(' ').toStdString();
    // Enter on an entry whose bill still exists opens exactly one bill window.
    QTest::keyClick(w->DBGrid->View(), Qt::Key_Return);
    ASSERT_EQ(ShownWindows<TBillFrm>().size(), 1);
    // Closed so the next Enter can be shown to open nothing.
    CloseShownWindows<TBillFrm>();

    // the deleted bill's entry says so and opens nothing
    ds.First();
    // The first record is now the deleted bill's save entry; Enter opens no window and only
    // reports.
    QTest::keyClick(w->DBGrid->View(), Qt::Key_Return);
    EXPECT_TRUE(ShownWindows<TBillFrm>().isEmpty());
    EXPECT_EQ(Script->Last(), Info("该单据已不存在."));

    // by text, and none for a day without entries
    w->CmbAction->setCurrentIndex(0);
    // Index 0 drops the action filter again, and this text matches all three entries.
    w->EdtText->setText(QStringLiteral("LK"));
    w->BtnQuery->click();
    EXPECT_EQ(ds.RecordCount(), 3);
    // A two-day range ten days back holds no entries, and the detail table empties along with the
    // grid.
    w->DtFrom->setDate(QDate::currentDate().addDays(-10));
    w->DtTo->setDate(QDate::currentDate().addDays(-9));
    w->BtnQuery->click();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(w->Detail->rowCount(), 0);
    // dates the wrong way round are refused before any query
    w->DtFrom->setDate(QDate::currentDate());
    // From is now after To, so the query is refused with a message.
    w->BtnQuery->click();
    EXPECT_EQ(Script->Last(), Info("开始日期不能晚于结束日期."));
    w->close();
}

ZNCK_ON_BOTH_ENGINES(OpLogFrmTest);

} // namespace
