/*
 * Stores bills of the four kinds (TPutinBill, TTakeoutBill, TMoveBill, TRegulateBill) through
 * their bill objects, then drives the bill finder, the bill windows and the report windows with
 * keys and button clicks, and compares the bill Ids each one lists or shows. A TModalScript hands
 * each modal dialog, as it opens, to the step given to Then, so each modal interaction is written
 * before the trigger that opens it. Every test shares the database reached through Db(), the
 * Script object that records shown messages and supplies answers, and the master data loaded in
 * SetUp. TearDown closes the bill windows before the master data.
 */
#include "../../core/documents/BillFixture.h"
#include "shell/DesktopHost.h"
#include "TestHost.h"
#include "../../core/reports/PdfText.h"
#include "../services/DriveWindows.h"
#include "../services/ModalScript.h"

#include "base/FileDialogs.h"
#include "base/HelpViewerFrm.h"
#include "base/Title1Fra.h"
#include "documents/BillCriteria.h"
#include "documents/BillFinderFrm.h"
#include "documents/BillFrm.h"
#include "documents/BillReportFrm.h"
#include "grid/znDBGrid.h"
#include "reports/PreviewFrm.h"
#include "reports/ReporterFrm.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "documents/Bill.h"
#include "documents/BillQuery.h"
#include "masterdata/HouseSet.h"
#include "masterdata/MasterData.h"
#include "reports/Rep.h"
#include "services/Captions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bills of every kind stored through their bill objects, searched through the windows.
class BillQueryFrmTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        // A skipped base setup returns here, so captions and master data are only loaded for tests
        // that really run.
        if (IsSkipped())
            return;
        ResetCaptions();
        LoadMasterData();
    }
    void TearDown() override
    {
        // Bill windows are closed first, while the master data they read is still open; this also
        // closes windows left shown by a failed test.
        CloseShownWindows<TBillFrm>();
        CloseMasterData();
        BillTest::TearDown();
    }

    static std::unique_ptr<TBill> newBill(int kind)
    {
        // Kinds 0 to 3 follow the order of the finder captions used below; any other value also
        // gives a TRegulateBill.
        switch (kind) {
        case 0: return std::make_unique<TPutinBill>();
        case 1: return std::make_unique<TTakeoutBill>();
        case 2: return std::make_unique<TMoveBill>();
        default: return std::make_unique<TRegulateBill>();
        }
    }
    // A stored bill of `kind` with lines of (ware, quantity) at price 2; stocktake lines are gains.
    static int storeBill(int kind, const QList<std::pair<int, double>>& rows, const QString& userCode = {})
    {
        std::unique_ptr<TBill> bill = newBill(kind);
        bill->NewBill();
        // The user code is only written when one is given; an empty argument keeps what NewBill
        // and FillMaster left in the master record.
        FillMaster(*bill, 1);
        if (!userCode.isEmpty()) {
            TDataSet& m = *bill->MasterSet().DataSet();
            // The master row is put into edit and posted around the single field write, as the
            // data set needs.
            m.Edit();
            bill->MasterSet().UserCodeFld->SetValue(userCode);
            m.Post();
        }
        TBillDetail& d = bill->DetailSet();
        // Each (ware, quantity) pair becomes one appended and posted detail row, so the rows are
        // stored in list order.
        for (const auto& [ware, qty] : rows) {
            d.DataSet()->Append();
            SetWare(d, ware);
            (d.QtyFld ? d.QtyFld : d.InQtyFld)->SetValue(qty);
            d.PriceFld->SetValue(2);
            d.DataSet()->Post();
        }
        // EXPECT rather than ASSERT: a failed save is reported, but the helper still returns
        // whatever Id the master holds.
        EXPECT_TRUE(bill->Save());
        // The Id is read after Save, and is the value the tests compare with the Id columns of the
        // finder and report grids.
        return bill->MasterSet().IdFld->AsInteger();
    }
    // The Id is an int joined into the SQL text, so no quoting is needed.
    static QString wareCode(int id) { return Db().SelectValue("select Code from ware where Id=" + QString::number(id)).toString(); }

    static void showActive(QWidget* w)
    {
        // Key clicks and shortcuts such as Ctrl+P only reach a window that is active, which is why
        // tests call this before typing into a window.
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
    static QList<int> column(TDataSet& ds, const QString& field)
    {
        QList<int> out;
        // A data set that was never queried gives an empty list, so an unasked grid compares equal
        // to QList<int>{}.
        if (!ds.Active())
            return out;
        // Rows are read by index through RowAt and ValueAt, with no First or Next calls on the
        // data set.
        for (int i = 0; i < ds.RecordCount(); ++i)
            out << ds.FieldByName(field)->ValueAt(ds.RowAt(i)).toInt();
        return out;
    }
    // Enter in whatever has the focus until `done` or 30 presses.
    static void enterUntil(QWidget* window, const std::function<bool()>& done)
    {
        // The cap of 30 presses keeps a window that never reaches `done` from looping without end.
        for (int i = 0; i < 30 && !done(); ++i) {
            QWidget* focus = window->focusWidget();
            // Without a focused widget there is nothing to press Enter in; the ASSERT only leaves
            // this helper, and the caller goes on.
            ASSERT_TRUE(focus);
            QTest::keyClick(focus, Qt::Key_Return);
        }
        // Reports the case where 30 presses were not enough.
        EXPECT_TRUE(done());
    }
    static int shownId(TBillFrm& frm)
    {
        TDataSet& m = *frm.Bill().MasterSet().DataSet();
        // Returns 0 when the window holds no bill, so a window with nothing open never compares
        // equal to a stored Id.
        return m.Active() && !m.IsEmpty() ? frm.Bill().MasterSet().IdFld->AsInteger() : 0;
    }
};

TEST_P(BillQueryFrmTest, FinderOfEveryKindFindsTheBillsOfAWareByItsCodeAndOpensTheChosenOne)
{
    struct Case {
        int Kind;
        QString Caption;
    };
    // One finder caption for each bill kind, checked against the title of the finder that each
    // kind's window opens.
    const QList<Case> cases{{0, "入库查找"}, {1, "出库查找"}, {2, "调拨查找"}, {3, "盘点查找"}};
    const QString code = wareCode(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption.toStdString());
        // Three bills per kind: only `withWare` has a line of ware 2, so a search by that ware's
        // code must list it alone.
        const int other = storeBill(c.Kind, {{1, 5}});
        const int withWare = storeBill(c.Kind, {{1, 1}, {2, 3}});
        storeBill(c.Kind, {{3, 2}});
        // The window starts on `other`, so finding `withWare` shown afterwards proves the finder
        // opened the chosen row.
        QPointer<TBillFrm> frm = OpenBillWindow(c.Kind, nullptr, other);
        showActive(frm);
        ASSERT_TRUE(frm->ActionFind->isEnabled());
        {
            TModalScript script;
            script.Then([&](QDialog& d) {
                auto* finder = qobject_cast<TBillFinderFrm*>(&d);
                ASSERT_TRUE(finder) << d.metaObject()->className();
                EXPECT_EQ(finder->windowTitle(), c.Caption);
                // The finder has to be active before the key clicks below can reach it.
                QTest::qWaitForWindowActive(finder);
                auto* wareBox = qobject_cast<QLineEdit*>(finder->Criteria->Control("WareCode"));
                ASSERT_TRUE(wareBox);
                wareBox->setFocus();
                QTest::keyClicks(wareBox, code);
                // Enter walks the fields; in the last one it lists the bills
                TDataSet& found = *frm->Finder()->Bills().DataSet();
                // Done once the finder's bill list has been queried, which happens on Enter in the
                // last criteria field.
                enterUntil(finder, [&] { return found.Active(); });
                EXPECT_EQ(column(found, "Id"), QList<int>{withWare});
                // After listing, the focus is expected in the grid, so the next Enter acts on the
                // found row.
                EXPECT_EQ(finder->focusWidget(), finder->Grid->View());
                QTest::keyClick(finder->Grid->View(), Qt::Key_Return);
                // If Enter did not open the row the dialog is still shown; rejecting it ends the
                // modal loop so the test can go on to the next kind.
                if (finder->isVisible()) {
                    ADD_FAILURE() << "Enter on the row did not open it";
                    finder->reject();
                }
            });
            frm->ActionFind->trigger();
        }
        EXPECT_EQ(shownId(*frm), withWare);
        // The window caption is the kind's caption followed by " - 浏览" once a bill is open.
        EXPECT_EQ(frm->windowTitle(), frm->Kind().Caption + " - 浏览");

        // the criteria stay for the next search; Esc leaves the bill as it is
        {
            TModalScript script;
            script.Then([&](QDialog& d) {
                auto* finder = qobject_cast<TBillFinderFrm*>(&d);
                ASSERT_TRUE(finder);
                // The second finder still holds the ware code typed in the first, and its grid
                // still has the one found row.
                EXPECT_EQ(qobject_cast<QLineEdit*>(finder->Criteria->Control("WareCode"))->text(), code);
                EXPECT_EQ(finder->Grid->DataSet()->RecordCount(), 1);
                QTest::keyClick(finder, Qt::Key_Escape);
            });
            frm->ActionFind->trigger();
        }
        EXPECT_EQ(shownId(*frm), withWare);
        frm->close();
        // Runs deferred deletes so the closed window is gone before the next kind opens its own.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // No message text may have been recorded during all four kinds.
    EXPECT_TRUE(Script->Texts().isEmpty()) << Script->Texts().join('|').toStdString();
}

TEST_P(BillQueryFrmTest, TheSameLabelSearchesTheCodeOfAMoveAndTheUserNumberOfAStocktake)
{
    struct Case {
        int Kind;
        QString Typed;   // into the box labelled 单号
        QString Field;
    };
    // For kind 2 the box is the Code field and "DB" is typed; for kind 3 it is the UserCode field
    // and "U-7" is typed.
    for (const Case& c : QList<Case>{{2, "DB", "Code"}, {3, "U-7", "UserCode"}}) {
        SCOPED_TRACE(c.Field.toStdString());
        // Both bills get user codes, but only `a` has "U-7", so a search on UserCode can only list
        // `a`.
        const int a = storeBill(c.Kind, {{1, 1}}, "U-7");
        const int b = storeBill(c.Kind, {{1, 1}}, "X-1");
        std::unique_ptr<TBillCriteria> criteria = CreateBillCriteria(c.Kind);
        TBillFinderFrm finder(*criteria);
        QWidget* box = finder.Criteria->Control(c.Field);
        ASSERT_TRUE(box);
        bool labelled = false;
        // The box counts as labelled when some QLabel in the criteria has it as buddy and reads
        // "单号".
        for (QLabel* l : finder.Criteria->findChildren<QLabel*>())
            labelled = labelled || (l->buddy() == box && l->text() == "单号");
        EXPECT_TRUE(labelled);
        QTest::keyClicks(box, c.Typed);
        finder.BtnQuery->click();
        // Kind 2 expects both bills, since the typed text is matched against Code; kind 3 expects
        // only `a`, whose user code is "U-7".
        const QList<int> expected = c.Kind == 2 ? QList<int>{a, b} : QList<int>{a};
        EXPECT_EQ(column(*finder.Grid->DataSet(), "Id"), expected);
    }
}

TEST_P(BillQueryFrmTest, OpeningFromTheFinderThenWalkingFollowsTheFoundBillsThenTheIds)
{
    // Five bills of kind 0; b2 and b4 hold ware 2, the others ware 1, so a search for ware 2 lists
    // b2 and b4 with b3 between them by Id.
    const int b1 = storeBill(0, {{1, 1}});
    const int b2 = storeBill(0, {{2, 1}});
    const int b3 = storeBill(0, {{1, 1}});
    const int b4 = storeBill(0, {{2, 1}});
    const int b5 = storeBill(0, {{1, 1}});
    TPutinBillFrm frm;
    showActive(&frm);
    ASSERT_TRUE(frm.OpenBill(b1));
    {
        TModalScript script;
        script.Then([&](QDialog& d) {
            auto& finder = dynamic_cast<TBillFinderFrm&>(d);
            QTest::keyClicks(finder.Criteria->Control("WareCode"), wareCode(2));
            finder.BtnQuery->click();
            EXPECT_EQ(column(*finder.Grid->DataSet(), "Id"), (QList<int>{b2, b4}));
            // the second found bill is opened
            QTest::keyClick(finder.Grid->View(), Qt::Key_Down);
            // Down moves from the first found row (b2) to the second (b4) before Open.
            finder.BtnOpen->click();
        });
        frm.ActionFind->trigger();
    }
    EXPECT_EQ(shownId(frm), b4);
    frm.ActionPrior->trigger();   // the found bill before, past b3
    EXPECT_EQ(shownId(frm), b2);
    frm.ActionPrior->trigger();   // past the first found bill: the bill before by Id
    EXPECT_EQ(shownId(frm), b1);
    frm.ActionNext->trigger();    // the found list again
    EXPECT_EQ(shownId(frm), b4);
    frm.ActionNext->trigger();    // past the last found bill: the bill after by Id
    EXPECT_EQ(shownId(frm), b5);

    // an empty search changes nothing, and "打开" with nothing found does nothing
    {
        TModalScript script;
        script.Then([&](QDialog& d) {
            auto& finder = dynamic_cast<TBillFinderFrm&>(d);
            // Reset empties the ware code box before the code "ZZ999" is typed.
            finder.BtnReset->click();
            EXPECT_EQ(qobject_cast<QLineEdit*>(finder.Criteria->Control("WareCode"))->text(), "");
            QTest::keyClicks(finder.Criteria->Control("WareCode"), "ZZ999");
            finder.BtnQuery->click();
            EXPECT_EQ(finder.Grid->DataSet()->RecordCount(), 0);
            // With no rows, Open leaves the dialog visible, so Cancel is needed to close it.
            finder.BtnOpen->click();
            EXPECT_TRUE(finder.isVisible());
            finder.BtnCancel->click();
        });
        frm.ActionFind->trigger();
    }
    // Cancelling the finder leaves b5 shown.
    EXPECT_EQ(shownId(frm), b5);
    // From b5, Prior goes to b4.
    frm.ActionPrior->trigger();
    EXPECT_EQ(shownId(frm), b4);

    // no search while a bill is being typed
    frm.ActionNew->trigger();
    EXPECT_FALSE(frm.ActionFind->isEnabled());
    // Cancelling the new bill enables Find again.
    frm.Bill().CancelEdit();
    EXPECT_TRUE(frm.ActionFind->isEnabled());
}

TEST_P(BillQueryFrmTest, DatesAreTypedAndABadOneIsRefusedWithoutSearching)
{
    const int id = storeBill(0, {{1, 1}});
    // The date the bill was stored with, so the date bounds below are set relative to it.
    const QDate today = Db().SelectValue("select BizDate from putin where Id=" + QString::number(id)).toDate();
    std::unique_ptr<TBillCriteria> criteria = CreateBillCriteria(0);
    TBillFinderFrm finder(*criteria);
    EXPECT_TRUE(HelpPageExists(finder.HelpTopic())) << finder.HelpTopic().toStdString();
    auto* begin = qobject_cast<QLineEdit*>(finder.Criteria->Control("BeginDate"));
    ASSERT_TRUE(begin);
    QTest::keyClicks(begin, "2008-13-45");
    finder.BtnQuery->click();
    // The bad text is refused with this message, recorded by Script.
    EXPECT_EQ(Script->Last(), Info("\"2008-13-45\" 不是有效的日期."));
    // No query ran: the bill list of the criteria is still inactive.
    EXPECT_FALSE(criteria->Bills().DataSet()->Active());
    // The refused text stays in the box.
    EXPECT_EQ(begin->text(), "2008-13-45");

    begin->clear();
    // A begin date one day after the bill's date, written without leading zeros, lists nothing.
    QTest::keyClicks(begin, today.addDays(1).toString("yyyy-M-d"));
    finder.BtnQuery->click();
    EXPECT_EQ(finder.Grid->DataSet()->RecordCount(), 0);
    begin->clear();
    // The bill's own date, written with leading zeros, lists only that bill, so both forms are
    // read as dates.
    QTest::keyClicks(begin, today.toString("yyyy-MM-dd"));
    finder.BtnQuery->click();
    EXPECT_EQ(column(*finder.Grid->DataSet(), "Id"), QList<int>{id});
    finder.BtnReset->click();
    EXPECT_EQ(begin->text(), "");
    // Reset also clears the BeginDate field of the criteria record to null, not only the text box.
    EXPECT_TRUE(criteria->Record().DataSet()->FieldByName("BeginDate")->IsNull());
}

TEST_P(BillQueryFrmTest, AWarehouseAddedWhileTheWindowIsOpenCanBeChosenWithTheKeyboard)
{
    // The report window opens on entry 2, the bill list, whose criteria include the HouseId box.
    QPointer<TBillReportFrm> w = OpenBillReport(0, 2, nullptr);
    auto* houses = qobject_cast<QComboBox*>(w->CriteriaFra->Control("HouseId"));
    ASSERT_TRUE(houses);
    const int before = houses->count();
    // The warehouse is appended through the shared house set while the report window is already
    // open.
    THouseSet& shared = SharedHouseSet();
    shared.DataSet()->Append();
    shared.NameFld->SetValue("新仓库");
    shared.Save();
    const int house = shared.IdFld->AsInteger();
    const int id = storeBill(0, {{1, 1}});
    // Only the first bill is moved to the new warehouse; the second keeps the house FillMaster
    // gave it.
    Db().Execute("update putin set HouseId=:h where Id=:id", {MakeParam("h", house), MakeParam("id", id)});
    storeBill(0, {{1, 1}});

    showActive(w);
    houses->setFocus();
    // The box holds one more item than before, so it follows the shared set.
    EXPECT_EQ(houses->count(), before + 1);
    // Down is pressed until the new warehouse is shown or the last item is reached.
    while (houses->currentText() != "新仓库" && houses->currentIndex() < houses->count() - 1)
        QTest::keyClick(houses, Qt::Key_Down);
    // The keyboard choice is written into the HouseId field of the criteria record.
    EXPECT_EQ(w->Criteria().Record().DataSet()->FieldByName("HouseId")->AsInteger(), house);
    w->BtnQuery->click();
    EXPECT_EQ(column(*w->DBGrid->DataSet(), "Id"), QList<int>{id});
    w->close();
}

TEST_P(BillQueryFrmTest, QueryWindowsSwitchBetweenSummaryLinesAndBillsKeepingCriteriaAndAnswers)
{
    struct Case {
        int Kind;
        QString Caption;
        QStringList Entries;
        QString LineQty;
    };
    // Each kind's report caption, its three entries (summary, lines, bill list), and the name of
    // the quantity column of the line entry: sQty for kinds 0 and 1, Qty for kind 2.
    const QList<Case> cases{{0, "入库报表", {"入库汇总表", "入库明细表", "入库单列表"}, "sQty"},
                            {1, "出库报表", {"出库汇总表", "出库明细表", "出库单列表"}, "sQty"},
                            {2, "调拨报表", {"调拨汇总表", "调拨明细表", "调拨单列表"}, "Qty"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption.toStdString());
        // Ware 1 has 3 in b1 and 5 in b2, 8 over 2 bills; the third bill holds only ware 3.
        const int b1 = storeBill(c.Kind, {{1, 3}, {2, 4}});
        const int b2 = storeBill(c.Kind, {{1, 5}});
        storeBill(c.Kind, {{3, 9}});
        QPointer<TBillReportFrm> w = OpenBillReport(c.Kind, 0, nullptr);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), c.Caption);
        QStringList entries;
        for (int i = 0; i < w->ReportList->count(); ++i)
            entries << w->ReportList->item(i)->text();
        EXPECT_EQ(entries, c.Entries);
        EXPECT_EQ(w->Entry(), 0);
        // The window opens on entry 0 without having queried.
        EXPECT_FALSE(w->DBGrid->DataSet()->Active());

        // the summary of the wares matching the code of ware 1
        QTest::keyClicks(w->CriteriaFra->Control("WareCode"), wareCode(1));
        w->BtnQuery->click();
        // One summary row for ware 1, with tQty 8 (3 + 5) and tCnt 2, and the footer of tCnt shows
        // 2.
        EXPECT_EQ(column(*w->DBGrid->DataSet(), "WareId"), QList<int>{1});
        EXPECT_DOUBLE_EQ(w->DBGrid->DataSet()->FieldByName("tQty")->AsFloat(), 8);
        EXPECT_EQ(w->DBGrid->DataSet()->FieldByName("tCnt")->AsInteger(), 2);
        EXPECT_EQ(w->DBGrid->FooterText(w->DBGrid->FindColumn("tCnt")), "2");
        // The summary entry has no bill-view action.
        EXPECT_FALSE(w->ActionViewBill);

        // the bill list was never asked: empty until 查询
        w->ReportList->setCurrentRow(2);
        EXPECT_EQ(w->Title1->LblTitle1->text(), c.Entries[2]);
        // The bill list entry shows the criteria's own Bills data set in the grid.
        EXPECT_EQ(w->DBGrid->DataSet(), w->Criteria().Bills().DataSet());
        EXPECT_FALSE(w->DBGrid->DataSet()->Active());
        // The ware code typed for the summary is kept after switching entries.
        EXPECT_EQ(qobject_cast<QLineEdit*>(w->CriteriaFra->Control("WareCode"))->text(), wareCode(1));
        w->BtnQuery->click();
        // Both bills holding ware 1 are listed, and the bill entry has a bill-view action.
        EXPECT_EQ(column(*w->DBGrid->DataSet(), "Id"), (QList<int>{b1, b2}));
        EXPECT_TRUE(w->ActionViewBill);

        // the summary kept its rows
        w->ReportList->setCurrentRow(0);
        // Back on the summary, its rows are shown again without another query.
        EXPECT_EQ(column(*w->DBGrid->DataSet(), "WareId"), QList<int>{1});

        // the lines, with their sums: chosen and shown with the keyboard
        w->ReportList->setFocus();
        QTest::keyClick(w->ReportList, Qt::Key_Down);
        // Down only chooses entry 1; nothing is queried until Return.
        EXPECT_EQ(w->Entry(), 1);
        EXPECT_FALSE(w->DBGrid->DataSet()->Active());
        QTest::keyClick(w->ReportList, Qt::Key_Return);
        // One line of ware 1 in each of b1 and b2, so the Ids are b1 then b2 and the quantity
        // footer sums 3 + 5 = 8.
        EXPECT_EQ(column(*w->DBGrid->DataSet(), "Id"), (QList<int>{b1, b2}));
        EXPECT_EQ(w->DBGrid->FooterText(w->DBGrid->FindColumn(c.LineQty)).toDouble(), 8);
        EXPECT_TRUE(w->ActionViewBill);

        // without criteria every line
        w->BtnReset->click();
        w->BtnQuery->click();
        // Without criteria all four lines are listed: two from b1, one from b2 and one from the
        // third bill.
        EXPECT_EQ(w->DBGrid->DataSet()->RecordCount(), 4);
        // the window's own menu entries are there once, whatever was switched
        int prints = 0;
        for (QAction* a : w->DBGrid->PopupMenuZn()->actions())
            prints += a->text() == "打印...";
        // After switching between entries, the popup menu still holds exactly one print entry.
        EXPECT_EQ(prints, 1);
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The closed window has been deleted once deferred deletes run.
        EXPECT_TRUE(w.isNull());
    }
    EXPECT_TRUE(Script->Texts().isEmpty()) << Script->Texts().join('|').toStdString();
}

TEST_P(BillQueryFrmTest, TheLineListShowsItsFirstPageAtOnceAndTheRestInTheBackgroundOrBeforeAnExport)
{
    // 9 bills of 1 to 3 lines: 18 lines
    double qty = 0;
    int last = 0;
    // Bill k has k % 3 + 1 lines, each of quantity k + 1: 1+2+3 lines three times gives 18 lines,
    // and the quantity sum is 1·1 + 2·2 + 3·3 + 4·1 + 5·2 + 6·3 + 7·1 + 8·2 + 9·3 = 96.
    for (int k = 0; k < 9; ++k) {
        QList<std::pair<int, double>> rows;
        for (int l = 0; l <= k % 3; ++l) {
            rows << std::pair{1 + l, double(k + 1)};
            qty += k + 1;
        }
        // The last stored bill is the ninth, whose code is looked for in the export below.
        last = storeBill(0, rows);
    }
    TPutinReport full;
    // A report object of its own reads all 18 lines at once; its dlId order is the order the
    // window must end with.
    ASSERT_EQ(full.QueryLines(), 18);
    const QList<int> lines = column(*full.WareBizrecordSet->DataSet(), "dlId");

    QPointer<TBillReportFrm> w = OpenBillReport(0, 1, nullptr);
    // A first page of 4 rows, then reading goes on 5 rows at a time.
    w->PageRows = 4;
    w->StepRows = 5;
    TDataSet& ds = *w->DBGrid->DataSet();
    // Thousands separators are removed before the footer text is turned into a number.
    const auto footerQty = [&] { return w->DBGrid->FooterText(w->DBGrid->FindColumn("sQty")).remove(',').toDouble(); };

    // the first page at once, then the count and sums of every line; stopped before the next page
    w->BtnQuery->click();
    // Only the first page is in the grid at once, the footer is still empty, and the status shows
    // the 4 rows read.
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_TRUE(w->Reading());
    EXPECT_TRUE(w->BtnStopReading->isVisibleTo(w));
    EXPECT_EQ(w->DBGrid->FooterText(w->DBGrid->FindColumn("sQty")), "");
    EXPECT_EQ(w->LblStatus->text(), "已读入 4 条, 正在统计合计");
    // At most 100 passes of the event loop are given for the totals to become known.
    for (int i = 0; i < 100 && !w->LinePages()->TotalsKnown(); ++i)
        QApplication::processEvents();   // the background goes a step at each pass
    ASSERT_TRUE(w->LinePages()->TotalsKnown());
    // The footer holds the sum of all 18 lines (96) while fewer rows have been read.
    EXPECT_DOUBLE_EQ(footerQty(), qty);
    EXPECT_TRUE(w->LblStatus->text().startsWith("共 18 条记录, 已读入")) << w->LblStatus->text().toStdString();
    w->BtnStopReading->click();
    EXPECT_FALSE(w->Reading());
    EXPECT_FALSE(w->BtnStopReading->isVisibleTo(w));
    const int read = ds.RecordCount();
    // After Stop, further event processing adds no rows.
    QApplication::processEvents();
    EXPECT_EQ(ds.RecordCount(), read);
    EXPECT_LT(read, 18);
    EXPECT_DOUBLE_EQ(footerQty(), qty);
    EXPECT_TRUE(w->LblStatus->text().contains("其余的在打印、导出或排序前读入")) << w->LblStatus->text().toStdString();

    // an export reads the rest first: the last bill's lines are in the file
    QTemporaryDir dir;
    const QString html = dir.filePath("lines.html");
    // The export's save dialog is replaced so it returns the temporary file path.
    w->DBGrid->SaveFileDialog = [&](const QString&, const QString&, const QString&, const QString&) { return html; };
    Script->Answers = {false};   // do not open the file afterwards
    w->DBGrid->ActionExport2Html()->trigger();
    // The export first reads the remaining rows, giving all 18 in the order of the full report.
    EXPECT_EQ(column(ds, "dlId"), lines);
    EXPECT_EQ(w->LblStatus->text(), "共 18 条记录");
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The code of the ninth bill, whose lines come last, has to appear in the exported file.
    EXPECT_TRUE(file.readAll().contains(Db().SelectValue("select Code from putin where Id=:Id", {MakeParam("Id", last)}).toByteArray()));

    // asked again, the rest comes in the background, a step at a time, with the cursor left alone
    w->BtnQuery->click();
    // A new query starts again from the first page of 4 rows.
    EXPECT_EQ(ds.RecordCount(), 4);
    ds.SetRecNo(2);
    // Waits up to 10 seconds for the background reading to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!w->Reading(), 10000);
    EXPECT_EQ(column(ds, "dlId"), lines);
    // The current record stays on row 2 while the rest is read.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_DOUBLE_EQ(footerQty(), qty);
    EXPECT_EQ(w->LblStatus->text(), "共 18 条记录");
    // The progress bar is hidden once all rows are read.
    EXPECT_FALSE(w->ProgressBar1->isVisibleTo(w));

    // stopped again, a click on a column's title sorts every line, not only those read
    w->BtnQuery->click();
    w->BtnStopReading->click();
    ASSERT_LT(ds.RecordCount(), 18);
    QHeaderView* header = w->DBGrid->View()->horizontalHeader();
    const int section = header->logicalIndex(w->DBGrid->FindColumn("sQty"));
    // Clicks 5 pixels into the sQty header section to sort on that column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(section) + 5, 5));
    // Sorting reads every line first, so all 18 are in the grid.
    EXPECT_EQ(ds.RecordCount(), 18);
    QList<int> quantities = column(ds, "sQty");
    // On failure the sort text of the data set is printed.
    EXPECT_TRUE(std::is_sorted(quantities.begin(), quantities.end())) << ds.Sort().toStdString();
    w->close();
}

TEST_P(BillQueryFrmTest, ARowOfLinesOrBillsOpensItsBillInTheBillWindow)
{
    // Two bills of kind 2; b2 alone holds ware 2 with quantity 6.
    storeBill(2, {{1, 1}});
    const int b2 = storeBill(2, {{2, 6}});
    QPointer<TBillReportFrm> w = OpenBillReport(2, 1, nullptr);
    EXPECT_EQ(w->Entry(), 1);
    EXPECT_EQ(w->Title1->LblTitle1->text(), "调拨明细表");
    // nothing to open before the query
    QTest::keyClick(w->DBGrid->View(), Qt::Key_Return);
    EXPECT_TRUE(ShownWindows<TBillFrm>().isEmpty());
    w->BtnQuery->click();
    ASSERT_EQ(w->DBGrid->DataSet()->RecordCount(), 2);
    // The last line row is expected to belong to b2, the second bill stored.
    w->DBGrid->DataSet()->Last();
    QTest::keyClick(w->DBGrid->View(), Qt::Key_Return);
    ASSERT_EQ(ShownWindows<TBillFrm>().size(), 1);
    TBillFrm* opened = ShownWindows<TBillFrm>().first();
    // The bill opened from a line is shown in a window of the move kind.
    EXPECT_EQ(opened->Kind().Caption, "调拨单");
    EXPECT_EQ(shownId(*opened), b2);
    CloseShownWindows<TBillFrm>();

    // a bill row, through the menu command
    w->ApplyEntry(2);
    w->BtnQuery->click();
    w->DBGrid->DataSet()->First();
    ASSERT_TRUE(w->ActionViewBill);
    w->ActionViewBill->trigger();
    ASSERT_EQ(ShownWindows<TBillFrm>().size(), 1);
    EXPECT_NE(shownId(*ShownWindows<TBillFrm>().first()), b2);
    CloseShownWindows<TBillFrm>();

    // a summary row leads to no bill
    w->ApplyEntry(0);
    w->BtnQuery->click();
    QTest::keyClick(w->DBGrid->View(), Qt::Key_Return);
    EXPECT_TRUE(ShownWindows<TBillFrm>().isEmpty());
    w->close();
}

TEST_P(BillQueryFrmTest, QueryWindowsNeedTheRightToDetailReports)
{
    // Logged in with the rights string ",16,", opening the report window is aborted with EAbort.
    LoginAs("clerk", ",16,");
    TBillReportFrm* w = nullptr;
    EXPECT_THROW(w = OpenBillReport(0, 0, nullptr), EAbort);
    // The throw leaves `w` null and the permission message is recorded.
    EXPECT_FALSE(w);
    EXPECT_EQ(Script->Last(), Info("对不起,您没有该功能的操作权限,请与管理员联系(23)."));
    // No report window may be left visible after the refusal.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TBillReportFrm*>(top) && top->isVisible());
    LoginAs("clerk", ",23,");
    // With the rights string ",23," the window opens, on entry 1, and has a help page.
    w = OpenBillReport(0, 1, nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Entry(), 1);
    EXPECT_TRUE(HelpPageExists(w->HelpTopic())) << w->HelpTopic().toStdString();
    w->close();
}

TEST_P(BillQueryFrmTest, AQueryViewPrintsToPdfThroughThePrintAndPreviewWindows)
{
    TDesktopHost windows;
    TTestHost host(&windows);
    storeBill(0, {{1, 3}, {2, 4}});
    storeBill(0, {{1, 5}});
    QTemporaryDir dir;
    const QString pdf = dir.filePath("summary.pdf");
    // The save-file function is replaced so the PDF goes to the temporary directory; the previous
    // one is restored after the print.
    const TSaveFileNameFn previous =
        SetSaveFileNameFn([&](QWidget*, const QString&, const QString&, const QString&) { return pdf; });
    QPointer<TBillReportFrm> w = OpenBillReport(0, 0, nullptr);
    w->BtnQuery->click();
    ASSERT_EQ(w->DBGrid->DataSet()->RecordCount(), 2);
    // The false answer declines opening the file after it is written.
    Script->Answers = {false};   // do not open the file afterwards
    {
        TModalScript script;
        script.Then([&](QDialog& d) {
            auto& reporter = dynamic_cast<TReporterFrm&>(d);
            EXPECT_EQ(reporter.GroupId(), 130);
            // The report gets the grid's data set as d0 and the criteria record as d1.
            EXPECT_EQ(reporter.Reper()->Data().DataSetByName("d0"), w->DBGrid->DataSet());
            EXPECT_EQ(reporter.Reper()->Data().DataSetByName("d1"), w->Criteria().Record().DataSet());
            // Asking for the preview opens the preview dialog, handled by the second step.
            reporter.PreviewClick();
        });
        script.Then([&](QDialog& d) {
            auto& preview = dynamic_cast<TPreviewFrm&>(d);
            // The PDF action writes the file through the replaced save-file function; rejecting
            // then closes the preview.
            preview.ActPdf->trigger();
            preview.reject();
        });
        ASSERT_TRUE(w->ActionPrint);
        showActive(w);
        // Ctrl+P reaches the print action only because the window was made active just before.
        QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    }
    SetSaveFileNameFn(previous);
    // The PDF's text, squeezed, must hold the codes of wares 1 and 2 and the expected text.
    const QString text = Squeezed(PdfText(pdf));
    EXPECT_TRUE(text.contains(wareCode(1))) << text.toStdString();
    EXPECT_TRUE(text.contains(wareCode(2))) << text.toStdString();
    EXPECT_TRUE(text.contains("贴片电阻")) << text.toStdString();
    w->close();
}

} // namespace

// Instantiates the parameterized cases through ZNCK_ON_BOTH_ENGINES; TEST_P cases are only run
// once instantiated.
ZNCK_ON_BOTH_ENGINES(BillQueryFrmTest);
