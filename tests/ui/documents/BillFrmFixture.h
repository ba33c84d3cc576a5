#pragma once

#include "../../core/documents/BillFixture.h"
#include "../services/ModalScript.h"

#include "documents/BillFrm.h"
#include "documents/BillPickerFrm.h"
#include "masterdata/WareGrid.h"
#include "reports/Rep.h"
#include "reports/ReporterFrm.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "documents/Bill.h"
#include "documents/PutinBill.h"
#include "masterdata/MasterData.h"
#include "services/Captions.h"
#include "services/StartValues.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

// Bill windows over the demonstration master data with no bills stored yet.
class BillFrmTest : public BillDbTest {
protected:
    void SetUp() override
    {
        BillDbTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* t : {"putindl", "putin", "takeoutdl", "takeout", "movedl", "move", "regulatedl", "regulate", "stockbal"})
            Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        ResetCaptions();
        SetNegativeStockPolicy(TNegativeStock::Ignore);
        LoadMasterData();
    }
    void TearDown() override
    {
        CloseMasterData();
        BillDbTest::TearDown();
    }

    // A new bill in the window: warehouse 1 and handler 1 in its header.
    static void newBill(TBillFrm& frm)
    {
        frm.ActionNew->trigger();
        TDataSet& m = *frm.Bill().MasterSet().DataSet();
        m.FieldByName("HouseId")->SetValue(1);
        frm.Bill().MasterSet().HandmanIdFld->SetValue(1);
        m.Post();
    }
    // A line of `qty` of ware `wareId` typed into the window's bill.
    static void addLine(TBillFrm& frm, int wareId, double qty)
    {
        frm.Bill().DetailSet().DataSet()->Append();
        frm.Bill().DetailSet().Ware().WareIdFld->SetValue(wareId);
        frm.Bill().DetailSet().QtyFld->SetValue(qty);
        frm.Bill().DetailSet().DataSet()->Post();
    }
    // A stored put-in bill of ware 1 x 2 in warehouse 1, made in the window; its Id.
    int storePutin(TBillFrm& frm)
    {
        newBill(frm);
        addLine(frm, 1, 2);
        EXPECT_TRUE(frm.Bill().Save()) << Script->Texts().join('|').toStdString();
        return frm.Bill().MasterSet().IdFld->AsInteger();
    }
    // Chooses an entry of a header list with the keyboard alone.
    static void chooseWithKeys(TBillFrm& frm, const QString& field, int steps)
    {
        auto* combo = qobject_cast<QComboBox*>(frm.Control(field));
        ASSERT_TRUE(combo) << field.toStdString();
        combo->setFocus();
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
    }
    static void showActive(QWidget* w)
    {
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
    static QStringList enabledActions(const TBillFrm& f)
    {
        QStringList out;
        for (QAction* a : {f.ActionDelete, f.ActionCopy, f.ActionNew, f.ActionCancel, f.ActionSave, f.ActionCheck,
                           f.ActionPrint, f.ActionPrior, f.ActionNext, f.Grid()->ActionAdd})
            if (a->isEnabled())
                out << a->text();
        return out;
    }
    // Answers the window's own save question with `button`.
    static TModalScript::Step answer(QMessageBox::StandardButton button)
    {
        return [button](QDialog& d) {
            auto* box = qobject_cast<QMessageBox*>(&d);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), "\r\n单据已修改,是否保存?\t\t");
            box->button(button)->click();
        };
    }
    // Takes the ware of `code` in the bill's picker with keys alone: F3 on the bill window (or,
    // with `f3` false, the picker is already open), the code as search value, Down, Enter.
    static void takeWare(TBillFrm& frm, const QString& code, bool f3 = true)
    {
        if (f3) {
            QWidget* focus = frm.focusWidget() ? frm.focusWidget() : &frm;
            QTest::keyClick(focus, Qt::Key_F3);
        }
        ASSERT_TRUE(frm.Grid()->HasPicker());
        TBillPickerFrm* p = frm.Grid()->Picker();
        ASSERT_TRUE(p->isVisible());
        // a tool window counts as active with its owner: wait until it really is
        ASSERT_TRUE(QTest::qWaitFor([p] { return QApplication::activeWindow() == p; }));
        if (QApplication::focusWidget() != p->edtValue1)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);   // the picker's own key
        ASSERT_EQ(QApplication::focusWidget(), p->edtValue1)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "") << " active "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
        QTest::keyClicks(p->edtValue1, code);
        QTest::keyClick(p->edtValue1, Qt::Key_Down);
        ASSERT_EQ(QApplication::focusWidget(), p->Grid->View());
        QTest::keyClick(p->Grid->View(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&frm] { return QApplication::activeWindow() == &frm; }));
    }
    // Types into whatever has the window's focus, then Enter.
    static void typeInFocus(QWidget* window, const QString& text)
    {
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* w = window->focusWidget();
        ASSERT_TRUE(w);
        QTest::keyClicks(w, text);
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    }
};

