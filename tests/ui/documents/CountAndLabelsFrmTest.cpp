// The clerk's round: labels printed for a received bill, scanned into a take-out; a warehouse
// counted into a stocktake from a generated count sheet, which prints through its templates.

#include "BillFrmFixture.h"

#include "documents/CountSheetFrm.h"
#include "documents/RegulateBill.h"
#include "masterdata/WareListFrm.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QListWidget>
#include <QSpinBox>

namespace {

// Adds to BillFrmTest a print-window step and a barcode scan helper used by the label and count
// tests.
class CountAndLabelsFrmTest : public BillFrmTest {
protected:
    // The print window's titles; closes it.
    static TModalScript::Step printWindow(int group, QStringList* titles, TDataSet** d0 = nullptr, TDataSet** d1 = nullptr)
    {
        // The returned step checks the report group, appends every template title of ListBox1,
        // optionally hands back the d0 and d1 data sets, and rejects the dialog so nothing is
        // printed.
        return [=](QDialog& d) {
            auto& w = dynamic_cast<TReporterFrm&>(d);
            EXPECT_EQ(w.GroupId(), group);
            for (int i = 0; i < w.ListBox1->count(); ++i)
                *titles << w.ListBox1->item(i)->text();
            if (d0)
                *d0 = w.Reper()->Data().DataSetByName("d0");
            // d1 is only written when the report has it, so the caller's pointer stays null
            // otherwise.
            if (d1 && w.Reper()->Data().DataSetByName("d1"))
                *d1 = w.Reper()->Data().DataSetByName("d1");
            if (d0 && *d0) {
                // When d0 is asked for and present, it must hold at least one row.
                EXPECT_GT((*d0)->RecordCount(), 0);
            }
            d.reject();
        };
    }
    static void scan(TBillFrm& frm, const QString& code)
    {
        // The barcode box takes the focus, the code is typed, and Return enters it into the bill.
        frm.edtBarcode->setFocus();
        QTest::keyClicks(frm.edtBarcode, code);
        QTest::keyClick(frm.edtBarcode, Qt::Key_Return);
    }
};

TEST_P(CountAndLabelsFrmTest, LabelsOfAReceivedBillAreAskedPerUnitOrPerLineAndScanBack)
{
    TPutinBillFrm in;
    showActive(&in);
    newBill(in);
    const QString barcode = Db().SelectValue("select Barcode from ware where Id=1").toString();
    scan(in, barcode);
    scan(in, barcode);
    // Three scans of the same barcode are taken as three of ware 1.
    scan(in, barcode);   // three of ware 1
    QAction* labels = in.findChild<QAction*>("ActionLabels");
    ASSERT_TRUE(labels);
    // The labels action is disabled until the bill is saved.
    EXPECT_FALSE(labels->isEnabled());   // not before the bill is stored
    ASSERT_TRUE(in.Bill().Save());
    ASSERT_TRUE(labels->isEnabled());

    QStringList titles;
    TDataSet* d0 = nullptr;
    {
        TModalScript modal;
        modal.Then(printWindow(ReportGroup::WareLabel, &titles, &d0));
        // Choice 0 answers the first of the two offered choices, "每件一张".
        Script->Choices = {0};   // one a unit
        labels->trigger();
        EXPECT_EQ(modal.Shown, 1);
    }
    // Exactly one choice list was shown, with the two label modes.
    ASSERT_EQ(Script->ChoiceLists.size(), 1);
    EXPECT_EQ(Script->ChoiceLists[0], (QStringList{"每件一张", "每行一张"}));
    EXPECT_EQ(titles, (QStringList{"A4 标签纸 3×8 (70×37)", "货品标签 40×30"}));

    // the take-out clerk scans a label: the ware's line
    TTakeoutBillFrm out;
    showActive(&out);
    // The take-out window has no labels action.
    EXPECT_EQ(out.findChild<QAction*>("ActionLabels"), nullptr);
    out.ActionNew->trigger();
    scan(out, barcode);
    // The scanned barcode puts ware 1 on the current line.
    EXPECT_EQ(out.Bill().DetailSet().Ware().WareIdFld->AsInteger(), 1);
    // The take-out bill is cancelled, so nothing of it is stored.
    out.Bill().CancelEdit();
}

TEST_P(CountAndLabelsFrmTest, TheWareListPrintsTheCopiesAskedOfTheSelectedWares)
{
    TWareListFrm list;
    showActive(&list);
    list.Grid->View()->selectRow(0);
    QStringList titles;
    TDataSet* d0 = nullptr;
    int labelRows = 0;
    TModalScript modal;
    // The first dialog asks for the number of copies; 3 is set and accepted.
    modal.Then([](QDialog& d) {
        auto* input = qobject_cast<QInputDialog*>(&d);
        ASSERT_TRUE(input);
        EXPECT_EQ(input->windowTitle(), "打印标签");
        input->setIntValue(3);
        input->accept();
    });
    modal.Then([&](QDialog& d) {
        printWindow(ReportGroup::WareLabel, &titles, &d0)(d);
        labelRows = d0 ? d0->RecordCount() : 0;
    });
    list.PrintLabelsClick();
    EXPECT_EQ(modal.Shown, 2);
    // One selected ware at 3 copies gives 3 label rows in d0.
    EXPECT_EQ(labelRows, 3);
}

TEST_P(CountAndLabelsFrmTest, AWarehouseIsCountedFromAGeneratedSheetAndTheSheetPrints)
{
    {
        // A received bill in house 1 puts 10 of ware 1 and 5 of ware 2 in stock.
        TPutinBill in;
        in.NewBill();
        TDataSet& m = *in.MasterSet().DataSet();
        m.Edit();
        m.FieldByName("HouseId")->SetValue(1);
        in.MasterSet().HandmanIdFld->SetValue(1);
        m.Post();
        for (const auto& [ware, qty] : {std::pair{1, 10.0}, std::pair{2, 5.0}}) {
            in.DetailSet().DataSet()->Append();
            in.DetailSet().Ware().WareIdFld->SetValue(ware);
            in.DetailSet().QtyFld->SetValue(qty);
            in.DetailSet().DataSet()->Post();
        }
        ASSERT_TRUE(in.Save());
    }
    TRegulateBillFrm frm;
    showActive(&frm);
    QAction* generate = frm.findChild<QAction*>("ActionGenerateCount");
    QAction* sheet = frm.findChild<QAction*>("ActionCountSheet");
    ASSERT_TRUE(generate && sheet);
    // Generating a count needs a bill, so the action is disabled until New.
    EXPECT_FALSE(generate->isEnabled());   // no bill yet
    frm.ActionNew->trigger();
    EXPECT_TRUE(generate->isEnabled());
    chooseWithKeys(frm, "HouseId", 1);
    chooseWithKeys(frm, "HandmanId", 1);
    {
        TModalScript modal;
        modal.Then([](QDialog& d) {
            auto& dlg = dynamic_cast<TCountOptionsDlg&>(d);
            EXPECT_EQ(dlg.windowTitle(), "生成盘点表");
            EXPECT_EQ(dlg.cbClass->currentText(), "全部货品");
            EXPECT_TRUE(dlg.chkOnlyWithStock->isChecked());
            // The options dialog is accepted with its defaults: every ware, only wares with stock.
            dlg.accept();
        });
        generate->trigger();
        EXPECT_EQ(modal.Shown, 1);
    }
    auto& bill = static_cast<TRegulateBill&>(frm.Bill());
    TRegulateDetail& dt = bill.Details();
    // The two wares with stock give two count lines.
    ASSERT_EQ(dt.DataSet()->RecordCount(), 2);
    // the focus waits in the counted column; the book column is not typed in
    EXPECT_EQ(frm.Grid()->CurrentColumn(), frm.Grid()->FindColumn("CountQty"));
    EXPECT_GE(frm.Grid()->FindColumn("BookQty"), 0);

    // ware 1 counted by scanning twice, ware 2 typed
    const QString barcode = Db().SelectValue("select Barcode from ware where Id=1").toString();
    // Two scans of ware 1 give it a counted quantity of 2.
    scan(frm, barcode);
    scan(frm, barcode);
    ASSERT_TRUE(dt.DataSet()->Locate("WareId", 2));
    dt.DataSet()->Edit();
    // Ware 2 is counted at 5, its stock, so its line has no difference.
    dt.CountQtyFld->SetValue(5.0);
    dt.DataSet()->Post();

    QStringList titles;
    TDataSet* d1 = nullptr;
    TDataSet* d0 = nullptr;
    {
        TModalScript modal;
        modal.Then([&](QDialog& d) {
            printWindow(ReportGroup::CountSheet, &titles, &d0, &d1)(d);
            ASSERT_TRUE(d1);
            EXPECT_EQ(d1->RecordCount(), 2);
            EXPECT_TRUE(d1->FindField("ScanCode"));
            EXPECT_TRUE(d1->FindField("WareLocation"));
        });
        sheet->trigger();
        EXPECT_EQ(modal.Shown, 1);
    }
    EXPECT_EQ(titles, (QStringList{"盘点表", "盘点表(含账面数)"}));

    Script->Entries.clear();
    // Answering true drops the line without a difference when saving.
    Script->Answers = {true};   // drop the line without a difference
    frm.ActionSave->trigger();
    ASSERT_EQ(frm.windowTitle(), "盘点单 - 浏览") << Script->Texts().join('|').toStdString();
    const int id = bill.Master().IdFld->AsInteger();
    // Only the line of ware 1 is stored, with OutQty 8 (10 in stock less 2 counted) and CountQty
    // 2.
    EXPECT_EQ(Db().SelectValue("select count(*) from regulatedl where MastId=:Id", {MakeParam("Id", id)}).toInt(), 1);
    EXPECT_EQ(Db().SelectValue("select OutQty from regulatedl where MastId=:Id", {MakeParam("Id", id)}).toDouble(), 8);
    EXPECT_EQ(Db().SelectValue("select CountQty from regulatedl where MastId=:Id", {MakeParam("Id", id)}).toDouble(), 2);
}

ZNCK_ON_BOTH_ENGINES(CountAndLabelsFrmTest);

} // namespace
