/*
 * Drives the bill windows end to end against a test database: keyboard entry through the ware
 * picker, bar-code scanning, a refusal by the stock check, conflicts with a second connection, the
 * focus after a refused save, amount pricing on stocktakes, and help pages. Most prompts go to the
 * fixture's scripted prompter, whose Answers are used in order and whose Texts and Last show what
 * was asked. Tests that need the real box swap in TMessageBoxPrompter and answer it with
 * TModalScript. Each test makes its window active before sending keys and reads the results back
 * from the window title, the bill's datasets and SQL counts.
 */
#include "BillFrmFixture.h"
#include "shell/DesktopHost.h"
#include "TestHost.h"

#include "base/MessageBoxPrompter.h"
#include "stock/StockNotEnoughDlgFrm.h"

#include "services/KeyValue.h"
#include "stock/uWareStockSet.h"
#include "services/SettingKeys.h"

#include <QCheckBox>
#include <QFile>
#include <QSqlQuery>
#include <QDialog>
#include <QTableView>

namespace {

// Typing bills with the keyboard, the ware picker, bar codes, refused saves and bills changed by
// another program, in the bill windows.
class BillEntryTest : public BillFrmTest {
protected:
    // Reads one column of a ware row by id straight from the database; the column name is pasted
    // into the SQL text, so only literal column names are passed.
    static QString ware(int id, const char* column = "Code")
    {
        return Db().SelectValue(QStringLiteral("select %1 from ware where Id=%2").arg(QLatin1String(column)).arg(id)).toString();
    }
    // The live lines of the window's bill as "ware id x quantity".
    static QStringList lines(TBillFrm& frm)
    {
        QStringList out;
        TBillDetail& dt = frm.Bill().DetailSet();
        TDataSet& d = *dt.DataSet();
        // An inactive detail set, as before any bill is opened, gives an empty list.
        if (!d.Active())
            return out;
        // The bookmark keeps the dataset's current record, so a test can read the lines between
        // key presses without moving the grid's row; it is restored only if it is still valid.
        const TBookmark mark = d.GetBookmark();
        for (d.First(); !d.Eof(); d.Next())
            out << QStringLiteral("%1x%2").arg(dt.Ware().WareIdFld->AsInteger())
                       .arg(dt.QtyFld ? dt.QtyFld->AsFloat() : dt.InQtyFld->AsFloat() - dt.OutQtyFld->AsFloat());
        if (d.BookmarkValid(mark))
            d.GotoBookmark(mark);
        return out;
    }
    static void scan(TBillFrm& frm, const QString& code)
    {
        // The barcode box is focused first so that the keys and Return go to it, as they would
        // from a scanner.
        frm.edtBarcode->setFocus();
        QTest::keyClicks(frm.edtBarcode, code);
        QTest::keyClick(frm.edtBarcode, Qt::Key_Return);
    }
};

TEST_P(BillEntryTest, APutinBillOfThreeLinesIsTypedWithKeysAloneThroughThePicker)
{
    // The title checks below show that kind 0 is the put-in bill window.
    QPointer<TBillFrm> frm = OpenBillWindow(0, nullptr, -1);
    showActive(frm);
    // Ctrl+N starts a new bill, and its header lists are then chosen with keys.
    QTest::keyClick(frm, Qt::Key_N, Qt::ControlModifier);
    chooseWithKeys(*frm, "HouseId", 1);
    chooseWithKeys(*frm, "HandmanId", 1);
    QTest::keyClicks(frm->Control("Note"), "three lines");

    // F3 from the header: the picker, its search value, the ware, and back in the quantity cell
    takeWare(*frm, ware(1));
    EXPECT_EQ(frm->Grid()->CurrentColumn(), frm->Grid()->FindColumn("Qty"));
    typeInFocus(frm, "10");             // quantity, on to the price
    typeInFocus(frm, "2.5");            // price, on to the note
    typeInFocus(frm, "");               // Enter after the last cell: the picker for the next line
    takeWare(*frm, ware(2), false);
    EXPECT_EQ(frm->Grid()->CurrentColumn(), frm->Grid()->FindColumn("Qty"));
    typeInFocus(frm, "4");
    takeWare(*frm, ware(3));            // F3 from the line
    typeInFocus(frm, "6");
    // Ctrl+S saves from whichever control has the focus; the title switching to browse mode shows
    // the save went through, and the prompt texts are printed if it did not.
    QTest::keyClick(frm->focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(frm->windowTitle(), "入库单 - 浏览") << Script->Texts().join('|').toStdString();
    EXPECT_TRUE(Script->Texts().isEmpty()) << Script->Texts().join('|').toStdString();

    const int id = frm->Bill().MasterSet().IdFld->AsInteger();
    EXPECT_EQ(Db().SelectValue("select Note from putin where Id=:Id", {MakeParam("Id", id)}).toString(), "three lines");
    QStringList stored;
    // Each row is WareId:Qty:Price:Fund, and the fund is quantity times price, for example 4 x 18
    // = 72 on the second line.
    for (QSqlQuery q = Db().Select("select WareId, Qty, Price, Fund from putindl where MastId=:Id order by dlId", {MakeParam("Id", id)});
         q.next();)
        stored << QStringLiteral("%1:%2:%3:%4").arg(q.value(0).toInt()).arg(q.value(1).toDouble()).arg(q.value(2).toDouble()).arg(q.value(3).toDouble());
    // typed price on the first line, the ware's put-in price (the price option) on the others
    EXPECT_EQ(stored, (QStringList{"1:10:2.5:25", "2:4:18:72", "3:6:22:132"}));
    frm->close();
    // Delivering the DeferredDelete events shows that closing the window deletes it, which the
    // QPointer sees by becoming null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frm.isNull());
}

TEST_P(BillEntryTest, ThePickerAddsToTheBillItServesAndHidesOnlyWhenAskedTo)
{
    TPutinBillFrm frm;
    showActive(&frm);
    frm.ActionNew->trigger();
    chooseWithKeys(frm, "HouseId", 1);
    // ActionAdd opens the picker for this window's grid.
    frm.Grid()->ActionAdd->trigger();
    TBillPickerFrm* p = frm.Grid()->Picker();
    ASSERT_TRUE(p->isVisible());
    EXPECT_EQ(p->chkAutoHide->text(), "自动隐藏");
    EXPECT_EQ(p->HelpTopic(), "BillPicker");
    TDataSet& wares = *p->Grid->WareSet()->DataSet();

    // F3 in the picker is the picker's own: the search value, shown if it was not
    p->CheckBox1->setChecked(false);
    // Keys are sent only after the picker is the active window.
    ASSERT_TRUE(QTest::qWaitFor([p] { return QApplication::activeWindow() == p; }));
    p->Grid->View()->setFocus();
    QTest::keyClick(p->Grid->View(), Qt::Key_F3);
    EXPECT_TRUE(p->CheckBox1->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), p->edtValue1);

    // without auto-hide several wares one after the other; each gets a line of its own
    p->chkAutoHide->setChecked(false);
    // Choose adds the picker's current ware, so the ware set's cursor is moved between the calls.
    wares.First();
    p->Choose();
    EXPECT_TRUE(p->isVisible());
    wares.Next();
    p->Choose();
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(frm.Bill().DetailSet().DataSet()->RecordCount(), 2);
    EXPECT_EQ(frm.Bill().DetailSet().dlNoteFld->AsString(), "");

    // with it the picker hides after the ware
    p->chkAutoHide->setChecked(true);
    wares.Next();
    p->Choose();
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(frm.Bill().DetailSet().DataSet()->RecordCount(), 3);

    // a checked bill takes nothing
    TDataSet& d = *frm.Bill().DetailSet().DataSet();
    // Every line gets quantity 1 and the header gets a handman, so that the save is accepted
    // before the check.
    for (d.First(); !d.Eof(); d.Next()) {
        d.Edit();
        frm.Bill().DetailSet().QtyFld->SetValue(1);
        d.Post();
    }
    frm.Bill().MasterSet().HandmanIdFld->SetValue(1);
    ASSERT_TRUE(frm.Bill().Save()) << Script->Texts().join('|').toStdString();
    frm.ActionCheck->trigger();
    ASSERT_EQ(frm.Bill().State(), bsChecked);
    wares.First();
    // Choosing into a checked bill adds no line, neither in the window nor in putindl.
    p->Choose();
    EXPECT_EQ(frm.Bill().DetailSet().DataSet()->RecordCount(), 3);
    EXPECT_EQ(Count("select count(*) from putindl"), 3);

}

TEST_P(BillEntryTest, ABarcodeAddsALineOrOneMoreAndAnUnknownOneChangesNothing)
{
    struct Case {
        int Kind;
        QStringList Lists;   // header lists chosen by their first entry
    };
    // Kinds 0 to 3 in turn; kind 2 has OutId instead of HouseId among its header lists.
    const QList<Case> cases{{0, {"HouseId", "HandmanId"}}, {1, {"HouseId", "HandmanId"}},
                            {2, {"OutId", "HandmanId"}}, {3, {"HouseId", "HandmanId"}}};
    const QString code1 = ware(1, "Barcode"), code2 = ware(2, "Barcode");
    ASSERT_FALSE(code1.isEmpty());
    for (const Case& c : cases) {
        QPointer<TBillFrm> frm = OpenBillWindow(c.Kind, nullptr, -1);
        // The trace names the window kind in any failure inside the loop.
        SCOPED_TRACE(frm->Kind().Caption.toStdString());
        showActive(frm);
        // nothing to scan into without a bill
        EXPECT_FALSE(frm->edtBarcode->isEnabled());
        QTest::keyClick(frm, Qt::Key_N, Qt::ControlModifier);
        EXPECT_TRUE(frm->edtBarcode->isEnabled());
        for (const QString& list : c.Lists)
            chooseWithKeys(*frm, list, 1);

        scan(*frm, code1);
        EXPECT_EQ(lines(*frm), QStringList{"1x1"});
        EXPECT_EQ(frm->edtBarcode->text(), "");
        EXPECT_EQ(QApplication::focusWidget(), frm->edtBarcode);   // ready for the next scan
        // A second scan of the same code adds one to the existing line rather than adding a new
        // line.
        scan(*frm, code1);
        EXPECT_EQ(lines(*frm), QStringList{"1x2"});
        scan(*frm, code2);
        EXPECT_EQ(lines(*frm), (QStringList{"1x2", "2x1"}));

        const QString title = frm->windowTitle();
        // An unknown code leaves the lines and the title unchanged, asks nothing, shows the hint,
        // and selects the code for retyping.
        scan(*frm, "0000000000000");
        EXPECT_EQ(lines(*frm), (QStringList{"1x2", "2x1"}));
        EXPECT_EQ(frm->windowTitle(), title);
        EXPECT_EQ(frm->lblBarcodeHint->text(), "没有条码为0000000000000的货品.");
        EXPECT_EQ(frm->edtBarcode->selectedText(), "0000000000000");
        EXPECT_TRUE(Script->Texts().isEmpty()) << Script->Texts().join('|').toStdString();

        // the next good scan clears the hint; the bill saves as scanned
        scan(*frm, code2);
        EXPECT_EQ(frm->lblBarcodeHint->text(), "");
        EXPECT_EQ(lines(*frm), (QStringList{"1x2", "2x2"}));
        // The bill is discarded before the window is closed and deleted, before the next kind
        // starts.
        frm->Bill().CancelEdit();
        frm->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_P(BillEntryTest, BarcodesOnAStoredBillAStocktakeLossAndAnAmbiguousCode)
{
    // two wares under one code: neither is guessed
    Db().Execute("update ware set Barcode='2222' where Id in (4,5)");
    TRegulateBillFrm frm;
    showActive(&frm);
    frm.ActionNew->trigger();
    chooseWithKeys(frm, "HouseId", 1);
    chooseWithKeys(frm, "HandmanId", 1);
    scan(frm, "2222");
    EXPECT_EQ(frm.lblBarcodeHint->text(), "条码2222对应多个货品,请用增加明细选择.");
    EXPECT_EQ(lines(frm), QStringList{});

    // a loss line: one more found makes the loss smaller
    TBillDetail& dt = frm.Bill().DetailSet();
    // A loss line is built by hand with out 3 for ware 1, which lines shows as "1x-3" before the
    // scan.
    dt.DataSet()->Append();
    dt.Ware().WareIdFld->SetValue(1);
    dt.OutQtyFld->SetValue(3);
    dt.DataSet()->Post();
    scan(frm, ware(1, "Barcode"));
    // Scanning ware 1 lowers out from 3 to 2 instead of adding to in, which stays 0: net -2.
    EXPECT_EQ(lines(frm), QStringList{"1x-2"});
    EXPECT_DOUBLE_EQ(dt.InQtyFld->AsFloat(), 0);
    ASSERT_TRUE(frm.Bill().Save()) << Script->Texts().join('|').toStdString();

    // a stored bill turns into an edit
    EXPECT_EQ(frm.windowTitle(), "盘点单 - 浏览");
    // Scanning into a stored bill puts it into edit mode, which shows in the title, and adds the
    // line.
    scan(frm, ware(2, "Barcode"));
    EXPECT_EQ(frm.windowTitle(), "盘点单 - 修改");
    EXPECT_EQ(lines(frm), (QStringList{"1x-2", "2x1"}));
}

TEST_P(BillEntryTest, ATakeoutRefusedByTheStockCheckShowsTheShortageAndKeepsTheBill)
{
    TDesktopHost windows;
    TTestHost host(&windows);
    // With negative stock forbidden, 99999 of ware 1 must fail the stock check when the bill is
    // saved.
    SetNegativeStockPolicy(TNegativeStock::Forbid);
    TTakeoutBillFrm frm;
    showActive(&frm);
    frm.ActionNew->trigger();
    chooseWithKeys(frm, "HouseId", 1);
    chooseWithKeys(frm, "HandmanId", 1);
    takeWare(frm, ware(1));
    typeInFocus(&frm, "99999");
    int shortRows = -1;
    {
        // The script must exist before the key press because the shortage dialog blocks; it checks
        // the dialog's type, counts the short rows and accepts it.
        TModalScript script;
        script.Then([&](QDialog& d) {
            auto* w = qobject_cast<TStockNotEnoughDlgFrm*>(&d);
            ASSERT_TRUE(w) << d.metaObject()->className();
            shortRows = w->Grid()->View()->model()->rowCount();
            d.accept();
        });
        QTest::keyClick(frm.focusWidget(), Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_EQ(shortRows, 1);
    EXPECT_EQ(frm.windowTitle(), "出库单 - 新建");
    EXPECT_EQ(lines(frm), QStringList{"1x99999"});
    EXPECT_TRUE(frm.ActionSave->isEnabled());
    // The Code field stays empty and neither table has a row, so nothing was stored by the refused
    // save.
    EXPECT_EQ(qobject_cast<QLineEdit*>(frm.Control("Code"))->text(), "");
    EXPECT_EQ(Count("select count(*) from takeout"), 0);
    EXPECT_EQ(Count("select count(*) from takeoutdl"), 0);

    // less than the stock goes through
    SetNegativeStockPolicy(TNegativeStock::Ignore);
    // With the check ignored, the same bill saves as it is.
    frm.ActionSave->trigger();
    EXPECT_EQ(frm.windowTitle(), "出库单 - 浏览");
    EXPECT_EQ(Count("select count(*) from takeoutdl"), 1);
}

TEST_P(BillEntryTest, ABillChangedCheckedOrDeletedByAnotherProgramIsNotOverwrittenAndCanBeReloaded)
{
    enum class Other { Changes, Checks, Deletes };
    enum class Mine { Save, Check, Delete };
    struct Case {
        const char* Name;
        Other By;
        Mine Op;
        bool Reload;
        QString TitleAfter;
    };
    // Each case gives what the other connection does, what this window then does, whether the
    // stale question is answered with reload, and the title that results.
    const QList<Case> cases{
        {"changed, my save, kept", Other::Changes, Mine::Save, false, "入库单 - 修改"},
        {"changed, my save, reloaded", Other::Changes, Mine::Save, true, "入库单 - 浏览"},
        {"checked, my save, reloaded", Other::Checks, Mine::Save, true, "入库单 - 审核"},
        {"changed, my check, reloaded", Other::Changes, Mine::Check, true, "入库单 - 浏览"},
        {"checked, my delete, kept", Other::Checks, Mine::Delete, false, "入库单 - 浏览"},
        {"deleted, my save, reloaded", Other::Deletes, Mine::Save, true, "入库单 - 关闭"},
        {"deleted, my check, reloaded", Other::Deletes, Mine::Check, true, "入库单 - 关闭"},
    };
    // A second TDatabase on the same connection string plays the other program, so its writes come
    // from outside this window's connection.
    TDatabase other;
    other.Open(ConnectionString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Script->Entries.clear();
        TPutinBillFrm frm;
        showActive(&frm);
        const int id = storePutin(frm);

        // the other program, on its own connection
        {
            TPutinBill theirs(&other);
            ASSERT_TRUE(theirs.Load(id));
            switch (c.By) {
            case Other::Changes:
                theirs.Master().DataSet()->Edit();
                theirs.Master().NoteFld->SetValue(QStringLiteral("另一程序"));
                ASSERT_TRUE(theirs.Save());
                break;
            case Other::Checks: theirs.CheckBill(true); break;
            case Other::Deletes:
                // The other side's delete asks a question, which the script answers yes.
                Script->Answers = {true};
                ASSERT_TRUE(theirs.Delete());
                break;
            }
        }
        // The row's note and checker before this window acts; the stale path must leave both
        // unchanged.
        const QString before = Db().SelectValue("select coalesce(Note,'')||'/'||coalesce(Checkman,'') from putin where Id=:Id",
                                                {MakeParam("Id", id)}).toString();
        Script->Entries.clear();
        // The only scripted answer is for the stale question: true reloads, false keeps the
        // window's data.
        Script->Answers = {c.Reload};
        switch (c.Op) {
        case Mine::Save:
            QTest::keyClicks(frm.Control("Note"), "mine");
            frm.ActionSave->trigger();
            break;
        case Mine::Check: frm.ActionCheck->trigger(); break;
        case Mine::Delete:
            Script->Answers = {true, c.Reload};   // the delete question, then ours
            frm.ActionDelete->trigger();
            break;
        }
        QStringList asked = Script->Texts();
        // On delete the first text is the delete question, which is dropped so that the first
        // remaining text is the stale question.
        if (c.Op == Mine::Delete && !asked.isEmpty())
            asked.removeFirst();
        ASSERT_FALSE(asked.isEmpty());
        // The prompter receives the question with a leading carriage return.
        EXPECT_EQ(asked.first(), "\r" + TBillFrm::StaleQuestion);
        EXPECT_EQ(Db().SelectValue("select coalesce(Note,'')||'/'||coalesce(Checkman,'') from putin where Id=:Id",
                                   {MakeParam("Id", id)}).toString(), before);
        EXPECT_EQ(frm.windowTitle(), c.TitleAfter);
        if (c.By == Other::Deletes) {
            EXPECT_EQ(Script->Last(), Info(QStringLiteral("对不起,找不到单据(%1),请刷新检查.").arg(id)));
        }
        if (c.Op == Mine::Save && !c.Reload) {
            EXPECT_EQ(qobject_cast<QLineEdit*>(frm.Control("Note"))->text(), "mine");   // the typing is kept
        }
        if (c.Reload && c.By != Other::Deletes) {
            EXPECT_EQ(qobject_cast<QLineEdit*>(frm.Control("Note"))->text(),
                      c.By == Other::Changes ? "另一程序" : "");
        }
        // Cleanup between cases: an edit still open is cancelled and both tables are emptied, so
        // each case stores its own bill.
        if (frm.Bill().State() == bsEdit)
            frm.Bill().CancelEdit();
        for (const char* t : {"putindl", "putin"})
            Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
    other.Close();
}

TEST_P(BillEntryTest, ARefusedSaveMovesTheFocusToTheFieldItNames)
{
    // The real box prompter replaces the script so that the focus request made by the refused save
    // acts on actual windows; the script is put back at the end.
    TMessageBoxPrompter boxes;
    IPrompter* script = SetPrompter(&boxes);
    TPutinBillFrm frm;
    showActive(&frm);
    frm.ActionNew->trigger();
    frm.Control("Note")->setFocus();
    QString seen;
    const auto readAndClose = [&](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        ASSERT_TRUE(box);
        seen = box->text();
        box->accept();
    };
    {
        TModalScript modal;
        modal.Then(readAndClose);
        QTest::keyClick(frm.focusWidget(), Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_EQ(seen, Info("必需填写仓库名称."));
    // the desktop gives the window back its activation when the box closes; here the test does
    showActive(&frm);
    EXPECT_EQ(QApplication::focusWidget(), frm.Control("HouseId"));

    // a line of quantity 0: the quantity cell of that line
    chooseWithKeys(frm, "HouseId", 1);
    chooseWithKeys(frm, "HandmanId", 1);
    TBillDetail& dt = frm.Bill().DetailSet();
    // Ware 1 gets 5 and ware 2 gets 0, so the refusal must point at the second line.
    for (int w : {1, 2}) {
        dt.DataSet()->Append();
        dt.Ware().WareIdFld->SetValue(w);
        dt.QtyFld->SetValue(w == 1 ? 5 : 0);
        dt.DataSet()->Post();
    }
    // The cursor is put back on the first line, so landing on record 2 shows that the refused save
    // moved it.
    dt.DataSet()->First();
    frm.Control("Note")->setFocus();
    {
        TModalScript modal;
        modal.Then(readAndClose);
        QTest::keyClick(frm.focusWidget(), Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_EQ(seen, Info("数量必须大于0."));
    showActive(&frm);
    EXPECT_TRUE(frm.Grid()->GridHasFocus());
    EXPECT_EQ(frm.Grid()->CurrentColumn(), frm.Grid()->FindColumn("Qty"));
    EXPECT_EQ(frm.Grid()->DataSet()->RecNo(), 2);
    SetPrompter(script);
    frm.Bill().CancelEdit();
}

TEST_P(BillEntryTest, AStocktakeWithAmountPricingTakesTheAmountAndWorksOutThePrice)
{
    // The checks below show that this setting value makes the price column read-only and the
    // amount column editable; 0 is put back at the end.
    TKeyValue::SetValue(SettingKey::RegulatePriceMode, 4);
    TRegulateBillFrm frm;
    showActive(&frm);
    frm.ActionNew->trigger();
    TBillDetail& dt = frm.Bill().DetailSet();
    EXPECT_TRUE(frm.Grid()->ColumnReadOnly(frm.Grid()->FindColumn("Price")));
    EXPECT_FALSE(frm.Grid()->ColumnReadOnly(frm.Grid()->FindColumn("Fund")));
    chooseWithKeys(frm, "HouseId", 1);
    chooseWithKeys(frm, "HandmanId", 1);
    takeWare(frm, ware(1));
    // gain (empty), loss 4, amount 20
    typeInFocus(&frm, "");
    typeInFocus(&frm, "4");
    typeInFocus(&frm, "20");
    QTest::keyClick(frm.focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(frm.windowTitle(), "盘点单 - 浏览") << Script->Texts().join('|').toStdString();
    // The price is worked out as amount over quantity, 20 / 4 = 5, and the amount is stored
    // negative for a loss, -20, in both the line and the header.
    EXPECT_DOUBLE_EQ(dt.PriceFld->AsFloat(), 5);
    EXPECT_DOUBLE_EQ(dt.FundFld->AsFloat(), -20);
    EXPECT_DOUBLE_EQ(Db().SelectValue("select Price from regulatedl").toDouble(), 5);
    EXPECT_DOUBLE_EQ(Db().SelectValue("select Fund from regulate").toDouble(), -20);
    TKeyValue::SetValue(SettingKey::RegulatePriceMode, 0);
}

TEST_P(BillEntryTest, EveryBillWindowOpensItsOwnHelpPage)
{
    for (int kind = 0; kind < 4; ++kind) {
        TBillFrm* frm = OpenBillWindow(kind, nullptr, -1);
        const QString topic = frm->HelpTopic();
        EXPECT_FALSE(topic.isEmpty());
        // Each topic must exist as the resource page ":/help/<topic>.htm".
        EXPECT_TRUE(QFile::exists(":/help/" + topic + ".htm")) << topic.toStdString();
        // The windows OpenBillWindow returns are deleted here by the test.
        delete frm;
    }
    EXPECT_TRUE(QFile::exists(":/help/BillPicker.htm"));
}

} // namespace

// Instantiates every TEST_P of this suite through the project's macro.
ZNCK_ON_BOTH_ENGINES(BillEntryTest);
