/*
 * Drives the bill windows with keys, actions and scripted message boxes the way a user would, then
 * checks window titles, enabled actions, focus and the rows written to the bill tables. Each
 * TEST_P runs under the BillFrmTest fixture, which empties the bill tables and loads master data
 * before every test, and ZNCK_ON_BOTH_ENGINES instantiates the cases. Script collects the texts of
 * the messages the windows show and supplies Answers to their questions, so a test reads
 * Script->Last() right after an action. A window made with new is watched through a QPointer and
 * is checked as gone only after posted DeferredDelete events are sent.
 */
#include "BillFrmFixture.h"
#include "shell/DesktopHost.h"
#include "TestHost.h"

#include <QKeyEvent>

namespace {

TEST_P(BillFrmTest, PutinTypedSavedReopenedCheckedAndUnchecked)
{
    // The codes are read from the database, not fixed, so the picker search works with whatever
    // codes the master data holds.
    const QString code1 = Db().SelectValue("select Code from ware where Id=1").toString();
    const QString code2 = Db().SelectValue("select Code from ware where Id=2").toString();
    // Held through a QPointer because closing the window may delete it.
    QPointer<TBillFrm> frm = new TPutinBillFrm;
    showActive(frm);
    // The title suffix tracks the bill state: with no bill it is 关闭, and ActionNew switches it to
    // 新建.
    EXPECT_EQ(frm->windowTitle(), "入库单 - 关闭");
    frm->ActionNew->trigger();
    EXPECT_EQ(frm->windowTitle(), "入库单 - 新建");

    // no line before the warehouse
    frm->Grid()->ActionAdd->trigger();
    // The grid refuses a line while HouseId is empty, shows this message and moves the focus to
    // the warehouse list, which the next check confirms.
    EXPECT_EQ(Script->Last(), Info("请先选择仓库."));
    EXPECT_EQ(QApplication::focusWidget(), frm->Control("HouseId"));

    // One Down press picks the first entry of each list.
    chooseWithKeys(*frm, "HouseId", 1);
    chooseWithKeys(*frm, "HandmanId", 1);
    auto* note = qobject_cast<QLineEdit*>(frm->Control("Note"));
    ASSERT_TRUE(note);
    QTest::keyClicks(note, "by keys");
    frm->Grid()->ActionAdd->trigger();
    // f3 is false because ActionAdd, now that a warehouse is chosen, has already opened the
    // picker.
    takeWare(*frm, code1, false);
    // After the picker closes, the focus sits in the new line's quantity cell, so "10" and Enter
    // set Qty.
    typeInFocus(frm, "10");
    frm->Grid()->ActionAdd->trigger();
    takeWare(*frm, code2, false);
    typeInFocus(frm, "4");
    // Only the earlier warehouse message is recorded, so the header and both lines went in without
    // any further message.
    EXPECT_EQ(Script->Texts(), QStringList{Info("请先选择仓库.")});
    // Ctrl+S saves through the window's shortcut; if the title does not turn to 浏览, the collected
    // texts show why the save refused.
    QTest::keyClick(frm, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(frm->windowTitle(), "入库单 - 浏览") << Script->Texts().join('|').toStdString();

    // SetUp emptied putin, so max(Id) is this bill's Id.
    const int id = Count("select max(Id) from putin");
    EXPECT_EQ(Db().SelectValue("select Note from putin where Id=:Id", {MakeParam("Id", id)}).toString(), "by keys");
    // Compared with the window's own field, since which warehouse comes first in the list depends
    // on the master data.
    EXPECT_EQ(Db().SelectValue("select HouseId from putin where Id=:Id", {MakeParam("Id", id)}).toInt(),
              frm->Bill().MasterSet().DataSet()->FieldByName("HouseId")->AsInteger());
    // The null check makes sure a warehouse was really stored, not only that both sides agree.
    EXPECT_FALSE(Db().SelectValue("select HouseId from putin where Id=:Id", {MakeParam("Id", id)}).isNull());
    EXPECT_EQ(Count("select count(*) from putindl where MastId=" + QString::number(id)), 2);
    // 10 + 4 = 14 over the two lines.
    EXPECT_DOUBLE_EQ(Db().SelectValue("select sum(Qty) from putindl where MastId=" + QString::number(id)).toDouble(), 14);
    frm->close();
    QApplication::processEvents();
    // Either outcome is accepted: the window deleted on close, or only hidden.
    EXPECT_TRUE(frm.isNull() || !frm->isVisible());

    // reopened from the menu's way in: the newest bill
    QPointer<TBillFrm> again = OpenBillWindow(0, nullptr, -1);
    showActive(again);
    EXPECT_EQ(again->windowTitle(), "入库单 - 浏览");
    EXPECT_EQ(again->Bill().MasterSet().IdFld->AsInteger(), id);
    EXPECT_EQ(qobject_cast<QLineEdit*>(again->Control("Note"))->text(), "by keys");
    // lblBillman shows the user who saved; checking below records the same "sa" as Checkman.
    EXPECT_EQ(again->lblBillman->text(), "sa");
    // ActionCheck toggles: the first trigger checks the bill, locking the header and storing
    // Checkman; the second unchecks it and sets Checkman back to null.
    again->ActionCheck->trigger();
    EXPECT_EQ(again->windowTitle(), "入库单 - 审核");
    EXPECT_EQ(again->ActionCheck->text(), "反审");
    EXPECT_FALSE(again->Control("Note")->isEnabled());
    EXPECT_EQ(Db().SelectValue("select Checkman from putin where Id=:Id", {MakeParam("Id", id)}).toString(), "sa");
    EXPECT_EQ(again->lblCheckman->text(), "sa");
    again->ActionCheck->trigger();
    EXPECT_EQ(again->windowTitle(), "入库单 - 浏览");
    EXPECT_EQ(again->ActionCheck->text(), "审核");
    EXPECT_TRUE(Db().SelectValue("select Checkman from putin where Id=:Id", {MakeParam("Id", id)}).isNull());
    again->close();
    // close() has not deleted this window, so the test deletes it; data() is null if it had, and
    // deleting a null pointer does nothing.
    delete again.data();
}

TEST_P(BillFrmTest, EachStateEnablesItsActions)
{
    TPutinBillFrm frm;
    showActive(&frm);
    // With no bill, only New and the two walk actions are on.
    const QStringList walk{"新建", "上一单", "下一单"};
    EXPECT_EQ(enabledActions(frm), walk);
    EXPECT_FALSE(frm.Control("Note")->isEnabled());

    frm.ActionNew->trigger();
    // While a bill is new, only cancel, save and adding a line are offered.
    EXPECT_EQ(enabledActions(frm), (QStringList{"取消", "保存", "添加明细"}));
    EXPECT_TRUE(frm.Control("Note")->isEnabled());

    // a stored bill browses; typing in its header turns it into an edit
    TDataSet& m = *frm.Bill().MasterSet().DataSet();
    m.FieldByName("HouseId")->SetValue(1);
    frm.Bill().MasterSet().HandmanIdFld->SetValue(1);
    m.Post();
    frm.Bill().DetailSet().DataSet()->Append();
    frm.Bill().DetailSet().Ware().WareIdFld->SetValue(1);
    frm.Bill().DetailSet().QtyFld->SetValue(3);
    frm.Bill().DetailSet().DataSet()->Post();
    ASSERT_TRUE(frm.Bill().Save()) << Script->Texts().join('|').toStdString();
    EXPECT_EQ(frm.windowTitle(), "入库单 - 浏览");
    // Once stored, delete, copy, check and print also come on, and lines can still be added.
    EXPECT_EQ(enabledActions(frm), (QStringList{"删除", "复制", "新建", "审核", "打印", "上一单", "下一单", "添加明细"}));

    // Typing into any header field puts the dataset into edit, which the window shows as 修改.
    QTest::keyClicks(frm.Control("UserCode"), "A1");
    EXPECT_EQ(frm.windowTitle(), "入库单 - 修改");
    EXPECT_EQ(enabledActions(frm), (QStringList{"取消", "保存", "添加明细"}));

    // The true answer confirms the cancel question; the typed code is dropped and the stored bill
    // is browsed again.
    Script->Answers = {true};
    frm.ActionCancel->trigger();
    EXPECT_EQ(Script->Last(), "\r\n确定要取消所做的修改吗?\t\t");
    EXPECT_EQ(frm.windowTitle(), "入库单 - 浏览");
    EXPECT_EQ(qobject_cast<QLineEdit*>(frm.Control("UserCode"))->text(), "");

    // A checked bill loses delete and add-line, renames the check action 反审 and makes both the
    // header and the Qty column read-only.
    frm.ActionCheck->trigger();
    EXPECT_EQ(enabledActions(frm), (QStringList{"复制", "新建", "反审", "打印", "上一单", "下一单"}));
    EXPECT_FALSE(frm.Control("UserCode")->isEnabled());
    EXPECT_TRUE(frm.Grid()->ColumnReadOnly(frm.Grid()->FindColumn("Qty")));
}

TEST_P(BillFrmTest, ClosingWithUnsavedChangesAsks)
{
    QPointer<TBillFrm> frm = new TPutinBillFrm;
    showActive(frm);
    // A new bill counts as unsaved, so closing asks the save question.
    frm->ActionNew->trigger();
    {
        // Each TModalScript lives in its own block so its step answers only the close inside that
        // block; answer() also checks the question's text.
        TModalScript script;
        script.Then(answer(QMessageBox::Cancel));
        // Cancel keeps the window: close() returns false.
        EXPECT_FALSE(frm->close());
    }
    ASSERT_FALSE(frm.isNull());
    EXPECT_TRUE(frm->isVisible());
    {
        // Yes with a save the bill refuses (no warehouse): the window stays with the bill
        TModalScript script;
        // Yes tries to save, the save refuses for lack of a warehouse, so close() still returns
        // false and nothing is stored.
        script.Then(answer(QMessageBox::Yes));
        EXPECT_FALSE(frm->close());
    }
    EXPECT_TRUE(frm->isVisible());
    EXPECT_EQ(frm->windowTitle(), "入库单 - 新建");
    EXPECT_EQ(Count("select count(*) from putin"), 0);
    {
        TModalScript script;
        script.Then(answer(QMessageBox::No));
        // No drops the bill; the window closes and, after the deferred delete, is gone.
        EXPECT_TRUE(frm->close());
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frm.isNull());
    EXPECT_EQ(Count("select count(*) from putin"), 0);
}

TEST_P(BillFrmTest, EveryKindOpensItsBillsInItsOwnWindow)
{
    struct Case {
        int Kind;
        QString Caption;
        QString House;
        QString Message;
    };
    // The move bill (kind 2) has no HouseId; it asks for OutId with its own message.
    const QList<Case> cases{{0, "入库单", "HouseId", "请先选择仓库."},
                            {1, "出库单", "HouseId", "请先选择仓库."},
                            {2, "调拨单", "OutId", "请选择调出仓库."},
                            {3, "盘点单", "HouseId", "请先选择仓库."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption.toStdString());
        // Kinds 0 to 3 are the four bill windows; -1 with empty tables opens the window with no
        // bill, hence the 关闭 title.
        TBillFrm* frm = OpenBillWindow(c.Kind, nullptr, -1);
        showActive(frm);
        EXPECT_EQ(frm->windowTitle(), c.Caption + " - 关闭");
        frm->ActionNew->trigger();
        EXPECT_EQ(frm->windowTitle(), c.Caption + " - 新建");
        frm->Grid()->ActionAdd->trigger();
        EXPECT_EQ(Script->Last(), Info(c.Message));
        EXPECT_EQ(QApplication::focusWidget(), frm->Control(c.House));
        // CancelEdit drops the new bill directly, so the close that follows asks nothing and
        // returns true.
        frm->Bill().CancelEdit();
        EXPECT_TRUE(frm->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // a bill that is gone
    TBillFrm* frm = OpenBillWindow(0, nullptr, 12345);
    EXPECT_EQ(Script->Last(), Info("对不起,找不到单据(12345),请刷新检查."));
    EXPECT_EQ(frm->windowTitle(), "入库单 - 关闭");
    delete frm;
}

TEST_P(BillFrmTest, EveryKindIsTypedAndSavedWithTheKeyboard)
{
    struct Case {
        int Kind;
        QString Table;
        QStringList Lists;   // header lists chosen by their first entry
        QString QtyColumn;
    };
    // Stock-taking (kind 3) keeps its quantity in InQty rather than Qty.
    const QList<Case> cases{{0, "putin", {"HouseId", "HandmanId"}, "Qty"},
                            {1, "takeout", {"HouseId", "HandmanId"}, "Qty"},
                            {2, "move", {"OutId", "HandmanId"}, "Qty"},
                            {3, "regulate", {"HouseId", "HandmanId"}, "InQty"}};
    const QString code = Db().SelectValue("select Code from ware where Id=1").toString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Table.toStdString());
        // Cleared so the failure text at the check on the title holds only this kind's messages.
        Script->Entries.clear();
        QPointer<TBillFrm> frm = OpenBillWindow(c.Kind, nullptr, -1);
        showActive(frm);
        QTest::keyClick(frm, Qt::Key_N, Qt::ControlModifier);
        for (const QString& list : c.Lists)
            chooseWithKeys(*frm, list, 1);
        // The move bill also needs InId; two Down presses give it a different list position than
        // the one chosen for OutId.
        if (c.Kind == 2)
            chooseWithKeys(*frm, "InId", 2);
        // Here f3 is true: F3 from the header opens the picker.
        takeWare(*frm, code);
        // Taking a ware puts the cursor in the kind's quantity column, so the typed "3" lands
        // there.
        EXPECT_EQ(frm->Grid()->CurrentColumn(), frm->Grid()->FindColumn(c.QtyColumn));
        typeInFocus(frm, "3");
        QTest::keyClick(frm, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(frm->windowTitle(), frm->Kind().Caption + " - 浏览") << Script->Texts().join('|').toStdString();
        EXPECT_EQ(Count("select count(*) from " + c.Table), 1);
        // The line table is the bill table's name plus "dl".
        EXPECT_DOUBLE_EQ(Db().SelectValue("select sum(" + c.QtyColumn + ") from " + c.Table + "dl").toDouble(), 3);
        frm->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(frm.isNull());
    }
}

TEST_P(BillFrmTest, PrintOpensThePrintWindowOverTheBillAndItsLines)
{
    TDesktopHost windows;
    TTestHost host(&windows);
    TPutinBillFrm frm;
    showActive(&frm);
    newBill(frm);
    // Print stays off until the bill is stored.
    EXPECT_FALSE(frm.ActionPrint->isEnabled());
    addLine(frm, 1, 2);
    ASSERT_TRUE(frm.Bill().Save());
    ASSERT_TRUE(frm.ActionPrint->isEnabled());
    {
        TModalScript modal;
        // The print window comes up as a modal dialog; the step checks it received the bill's own
        // report group and the very master and detail datasets as d0 and d1, then closes it with
        // reject.
        modal.Then([&](QDialog& d) {
            auto& w = dynamic_cast<TReporterFrm&>(d);
            EXPECT_EQ(w.GroupId(), frm.Bill().Kind().ReportGroup);
            EXPECT_EQ(w.Reper()->Data().DataSetByName("d0"), frm.Bill().MasterSet().DataSet());
            EXPECT_EQ(w.Reper()->Data().DataSetByName("d1"), frm.Bill().DetailSet().DataSet());
            d.reject();
        });
        frm.ActionPrint->trigger();
        // Exactly one dialog was shown.
        EXPECT_EQ(modal.Shown, 1);
    }
}

TEST_P(BillFrmTest, CopyWalkAndDeleteFromTheToolBar)
{
    TPutinBillFrm frm;
    showActive(&frm);
    newBill(frm);
    addLine(frm, 1, 2);
    // Saved through the action so the window's own save path and state change run.
    frm.ActionSave->trigger();
    const int first = frm.Bill().MasterSet().IdFld->AsInteger();
    const QString firstCode = qobject_cast<QLineEdit*>(frm.Control("Code"))->text();
    EXPECT_FALSE(firstCode.isEmpty());

    // a copy is a new bill with the same lines and, once saved, its own code
    frm.ActionCopy->trigger();
    EXPECT_EQ(frm.windowTitle(), "入库单 - 新建");
    // The copy has no code until it is saved; saving gives it a new one.
    EXPECT_EQ(qobject_cast<QLineEdit*>(frm.Control("Code"))->text(), "");
    frm.ActionSave->trigger();
    EXPECT_EQ(frm.windowTitle(), "入库单 - 浏览");
    const int second = frm.Bill().MasterSet().IdFld->AsInteger();
    EXPECT_NE(second, first);
    EXPECT_NE(qobject_cast<QLineEdit*>(frm.Control("Code"))->text(), firstCode);
    // The copied bill carries the single line of the first.
    EXPECT_EQ(Count("select count(*) from putindl where MastId=" + QString::number(second)), 1);

    // Prior from the second bill reaches the first, and Next returns to the second.
    frm.ActionPrior->trigger();
    EXPECT_EQ(frm.Bill().MasterSet().IdFld->AsInteger(), first);
    EXPECT_EQ(qobject_cast<QLineEdit*>(frm.Control("Code"))->text(), firstCode);
    frm.ActionNext->trigger();
    EXPECT_EQ(frm.Bill().MasterSet().IdFld->AsInteger(), second);

    // The true answer confirms the deletion; only the shown bill goes, leaving one, and the window
    // falls back to having no bill.
    Script->Answers = {true};
    frm.ActionDelete->trigger();
    EXPECT_EQ(frm.windowTitle(), "入库单 - 关闭");
    EXPECT_EQ(qobject_cast<QLineEdit*>(frm.Control("Code"))->text(), "");
    EXPECT_EQ(Count("select count(*) from putin"), 1);
    EXPECT_EQ(enabledActions(frm), (QStringList{"新建", "上一单", "下一单"}));
}

} // namespace

// Instantiates the parameterized BillFrmTest cases.
ZNCK_ON_BOTH_ENGINES(BillFrmTest);

// After 新建 the typing goes into the first header field, in every kind of bill window, and the
// tool bar names each command's key in its tip.
TEST_P(BillFrmTest, NewBillPutsTheFocusInTheFirstHeaderField)
{
    // Covers the four bill kinds, 0 to 3.
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        QPointer<TBillFrm> frm = OpenBillWindow(kind, nullptr, -1);
        showActive(frm);
        // The focus starts in the grid, so the check proves Ctrl+N moves it into the header.
        frm->Grid()->setFocus();
        QTest::keyClick(frm, Qt::Key_N, Qt::ControlModifier);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        // The first QGroupBox found is taken as the header.
        auto* header = frm->findChild<QGroupBox*>();
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->isAncestorOf(focus)) << focus->metaObject()->className();
        // the first field that takes typing, in the order Tab goes
        QWidget* first = nullptr;
        // Walks the focus chain from the window as Tab would, and stops at the first enabled
        // header widget that takes Tab focus or when the chain comes back to the window.
        for (QWidget* w = frm->nextInFocusChain(); w != frm && !first; w = w->nextInFocusChain())
            if (header->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
                first = w;
        EXPECT_EQ(focus, first);
        EXPECT_EQ(frm->ActionCheck->toolTip(), "审核 (F9)");
        EXPECT_EQ(frm->ActionSave->toolTip(), "保存 (Ctrl+S)");
        // Cancelling first lets the close go through without the save question.
        frm->ActionCancel->trigger();
        frm->close();
    }
}

// A party list finds its entry by 助查码 as well as by name; a warehouse list by its name.
// The bill's date is typed (Up and Down step a day); a text that is no date, or none, is refused
// by the save, which stores nothing and leaves the focus in the date.
TEST_P(BillFrmTest, TheHeaderDateIsTypedAndABadOneIsRefusedBySaving)
{
    TPutinBillFrm frm;
    showActive(&frm);
    frm.ActionNew->trigger();
    TField* date = frm.Bill().MasterSet().BizDateFld;
    auto* box = qobject_cast<QLineEdit*>(frm.Control("BizDate"));
    ASSERT_TRUE(box);
    // A new bill starts with a preset date, shown as yyyy-MM-dd.
    EXPECT_EQ(box->text(), date->AsDate().toString("yyyy-MM-dd"));
    box->setFocus();
    box->selectAll();
    // An unpadded date is accepted and reaches the field while typing.
    QTest::keyClicks(box, "2026-2-3");
    EXPECT_EQ(date->AsDate(), QDate(2026, 2, 3));
    // Up steps one day forward: 3 February becomes 4 February, and the text is rewritten padded.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(date->AsDate(), QDate(2026, 2, 4));
    EXPECT_EQ(box->text(), "2026-02-04");

    chooseWithKeys(frm, "HouseId", 1);
    chooseWithKeys(frm, "HandmanId", 1);
    TBillDetail& dt = frm.Bill().DetailSet();
    dt.DataSet()->Append();
    dt.Ware().WareIdFld->SetValue(1);
    dt.QtyFld->SetValue(2);
    dt.DataSet()->Post();
    const int before = Count("select count(*) from putin");
    const struct {
        QString Typed, Message;
    } cases[] = {{"2026-13-45", Info("\"2026-13-45\" 不是有效的日期.")}, {"", Info("请填写日期.")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        box->setFocus();
        box->selectAll();
        // Delete clears the selected text, so the empty case really leaves the box empty.
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, c.Typed);
        // The focus is moved to the grid first, so the check below proves the refused save puts it
        // back in the date.
        frm.Grid()->View()->setFocus();
        frm.ActionSave->trigger();
        EXPECT_EQ(Script->Last(), c.Message);
        EXPECT_EQ(frm.windowTitle(), "入库单 - 新建");
        EXPECT_EQ(Count("select count(*) from putin"), before);
        EXPECT_EQ(QApplication::focusWidget(), box);
        // Neither bad text reached the field, which keeps the last good date.
        EXPECT_EQ(date->AsDate(), QDate(2026, 2, 4));
    }
    // Selecting all replaces the leftover bad text with a valid date.
    box->selectAll();
    QTest::keyClicks(box, "2026-02-05");
    frm.ActionSave->trigger();
    ASSERT_EQ(frm.windowTitle(), "入库单 - 浏览") << Script->Texts().join('|').toStdString();
    const int id = Count("select max(Id) from putin");
    EXPECT_EQ(Db().SelectValue("select BizDate from putin where Id=:Id", {MakeParam("Id", id)}).toDate(), QDate(2026, 2, 5));
}

TEST_P(BillFrmTest, HeaderListsFindByLookupCodeAndName)
{
    // the demonstration suppliers: 东莞市精工五金制品厂 (jgwj), 广州晨光文具批发部 (cgwj)
    QPointer<TBillFrm> frm = OpenBillWindow(0, nullptr, -1);
    showActive(frm);
    QTest::keyClick(frm, Qt::Key_N, Qt::ControlModifier);
    struct Case {
        QString Field, Typed, Chosen;
    };
    // The current row of the shared warehouse set gives the name the warehouse case expects.
    const QString firstHouse = SharedHouseSet().DataSet()->FieldByName("Name")->AsString();
    const Case cases[] = {{"SupplierId", "cg", "广州晨光文具批发部"},
                          {"SupplierId", "JGWJ", "东莞市精工五金制品厂"},
                          {"SupplierId", "广州", "广州晨光文具批发部"},
                          {"HouseId", firstHouse.left(1), firstHouse}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        auto* combo = qobject_cast<QComboBox*>(frm->Control(c.Field));
        ASSERT_TRUE(combo);
        combo->setFocus();
        // Waits past the combo's search interval so each case's text starts a new search instead
        // of extending the last one.
        QTest::qWait(1100);   // a pause starts a new search text
        for (QChar ch : c.Typed) {
            // typed text as a keyboard (or an input method) delivers it
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(combo, &press);
        }
        // "cg" and "JGWJ" pick a supplier by lookup code in either case, "广州" picks it by the
        // start of its name.
        EXPECT_EQ(combo->currentText(), c.Chosen);
        // chosen as a click would choose it: the bill has it
        EXPECT_EQ(frm->Bill().MasterSet().DataSet()->FieldByName(c.Field)->IsNull(), false);
    }
    // Cancelling first lets the close go through without the save question.
    frm->ActionCancel->trigger();
    frm->close();
}
