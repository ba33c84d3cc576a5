/*
 * Tests the settings dialog. On opening, the dialog shows the stored key values and current
 * captions in its controls. OK writes every key and rebuilds the display formats and captions at
 * once, and Cancel writes nothing. Tool programs are chosen on the page 其他, and a changed policy
 * or format reaches bills, grids and labels that are already open. For each choice list, the
 * stored value is its index, e.g. index 2 of the default-cost list stores key 50 as "2". TearDown
 * restores the default captions and decimals so later tests do not inherit this test's settings.
 */
#include "DriveWindows.h"
#include "TestHost.h"
#include "ScriptedPrompter.h"
#include "TestDb.h"

#include "data/DataSet.h"
#include "data/Database.h"
#include "data/Field.h"
#include "grid/znDBGrid.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"
#include "services/KeyValue.h"
#include "services/OptionEdtFrm.h"
#include "base/FileDialogs.h"
#include "documents/TakeoutBill.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
#include "services/Operator.h"
#include "services/StartValues.h"
#include "shell/Install.h"
#include "stock/uWareStockSet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class OptionEdtFrmTest : public DbTest {
protected:
    void TearDown() override
    {
        ResetCaptions();
        SetFormatDecimals(2, 2);
        DbTest::TearDown();
    }
    // Selecting everything first makes the committed text replace the old text instead of being
    // inserted into it.
    static void retype(QLineEdit* e, const QString& text)
    {
        e->selectAll();
        TypeText(e, text);
    }
    TScriptedPrompter prompter;
};

TEST_P(OptionEdtFrmTest, ShowsTheStoredSettingsAndCurrentCaptions)
{
    // Keys 6 and 7 feed the quantity and price decimals, which then read 3 and 0.
    TKeyValue::SetValue(6, 3);
    TKeyValue::SetValue(7, 0);
    TKeyValue::SetValue(8, 4);
    TKeyValue::SetValue(9, 2);
    TKeyValue::SetValue(18, "乱码");   // unreadable: the first mode
    // Key 15 set to 2 selects the entry that forbids negative stock.
    TKeyValue::SetValue(15, 2);
    SetCaption(20, "收货单位");
    SetCaption(23, "经办人");

    TOptionEdtFrm frm;
    EXPECT_EQ(frm.windowTitle(), "系统设置");
    ASSERT_EQ(frm.Pages->count(), 4);
    EXPECT_EQ(frm.Pages->tabText(0), "常见");
    EXPECT_EQ(frm.Pages->tabText(1), "货物");
    EXPECT_EQ(frm.Pages->tabText(2), "收货单位");   // the client page is named after the client caption
    EXPECT_EQ(frm.Pages->tabText(3), "其他");
    EXPECT_EQ(frm.SpnQtyDecimals->value(), 3);
    EXPECT_EQ(frm.SpnPriceDecimals->value(), 0);
    // The minimum of 0 lets 0 price decimals be shown and chosen.
    EXPECT_EQ(frm.SpnPriceDecimals->minimum(), 0);
    EXPECT_EQ(frm.CbxPutinPrice->currentText(), "通过入库金额及数量计算");
    EXPECT_EQ(frm.CbxTakeoutPrice->currentText(), "根据出库数量自动计算出库成本价");
    EXPECT_EQ(frm.CbxMovePrice->currentIndex(), 0);
    EXPECT_EQ(frm.CbxMovePrice->currentText(), "手动填入");
    EXPECT_EQ(frm.CbxRegulatePrice->itemText(4), "通过盘点金额及数量计算");
    EXPECT_EQ(frm.CbxNegativeStock->currentText(), "不允许负库存");
    EXPECT_EQ(frm.CbxDefaultCost->currentText(), "移动加权平均法");   // unset: moving average
    EXPECT_EQ(frm.CaptionEdit(20)->text(), "收货单位");
    EXPECT_EQ(frm.CaptionEdit(23)->text(), "经办人");
    EXPECT_EQ(frm.CaptionEdit(10)->text(), "品名");
    EXPECT_EQ(frm.EdtBatchNo->text(), "批号");
    EXPECT_NE(frm.findChild<QLabel*>("LblFootnote"), nullptr);
    EXPECT_EQ(frm.findChild<QLabel*>("LblFootnote")->text(), TOptionEdtFrm::FootnoteText());
    // The footnote mentions no restart, since changes apply at once.
    EXPECT_FALSE(TOptionEdtFrm::FootnoteText().contains("下次启动"));
    // the take-out price option says what it means for the stock's value, right below it
    ASSERT_NE(frm.LblTakeoutPriceNote, nullptr);
    EXPECT_TRUE(frm.LblTakeoutPriceNote->text().contains("根据出库数量自动计算出库成本价"));
    EXPECT_TRUE(frm.LblTakeoutPriceNote->text().contains("结转"));
    EXPECT_TRUE(frm.CbxTakeoutPrice->parentWidget()->isAncestorOf(frm.LblTakeoutPriceNote));
}

TEST_P(OptionEdtFrmTest, OkWritesEveryKeyAndRebuildsTheFormatsAtOnce)
{
    TOptionEdtFrm frm;
    frm.show();
    frm.SpnQtyDecimals->setValue(3);
    frm.SpnPriceDecimals->setValue(0);
    frm.CbxPutinPrice->setCurrentIndex(1);
    frm.CbxTakeoutPrice->setCurrentIndex(2);
    frm.CbxMovePrice->setCurrentIndex(3);
    frm.CbxRegulatePrice->setCurrentIndex(4);
    frm.CbxNegativeStock->setCurrentIndex(0);
    frm.CbxDefaultCost->setCurrentIndex(2);
    retype(frm.CaptionEdit(10), "货品名称");
    retype(frm.CaptionEdit(17), "库位");
    retype(frm.CaptionEdit(20), "收货单位");
    retype(frm.CaptionEdit(34), "说明");
    retype(frm.EdtBatchNo, "生产批号");
    // The spaces around the address are trimmed before key 40 is stored.
    frm.EdtReportAddress->setText(" http://127.0.0.1:8080/report ");
    QTest::mouseClick(frm.BtnOk, Qt::LeftButton);

    EXPECT_EQ(frm.result(), QDialog::Accepted);
    // A valid OK shows no message at all.
    EXPECT_TRUE(prompter.Entries.isEmpty()) << prompter.Last().toStdString();
    struct Expect {
        int key;
        QString value;
    };
    // Each choice list stores its index, e.g. regulate index 4 writes key 19 as "4". Captions 11
    // and 22 were not retyped and keep their defaults.
    const Expect stored[] = {
        {6, "3"},  {7, "0"},  {8, "1"},  {9, "2"},  {18, "3"},   {19, "4"},       {15, "0"},  {50, "2"},
        {10, "货品名称"}, {11, "规格"}, {17, "库位"}, {20, "收货单位"}, {22, "客户名称"}, {34, "说明"}, {14, "生产批号"},
        {40, "http://127.0.0.1:8080/report"},
    };
    for (const Expect& e : stored)
        EXPECT_EQ(TKeyValue::GetString(e.key, "?"), e.value) << "key " << e.key;
    // Three quantity decimals give "0.000", and zero price decimals give "0." with its dot kept.
    EXPECT_EQ(QuantityFormat(), "0.000");
    EXPECT_EQ(PriceFormat(), "0.");
    // captions change at once, for every window opened from now on
    EXPECT_EQ(CaptionOf(10), "货品名称");
    EXPECT_EQ(CaptionOf(17), "库位");
}

TEST_P(OptionEdtFrmTest, TheCalculatorAndTheTextEditorAreChosenOnThePageOther)
{
    TKeyValue::SetValue(41, "kcalc --x");
    TOptionEdtFrm frm;
    frm.show();
    // both sit on 其他, where the tools' messages send the operator
    EXPECT_TRUE(frm.Pages->widget(3)->isAncestorOf(frm.EdtCalculator));
    EXPECT_TRUE(frm.Pages->widget(3)->isAncestorOf(frm.BtnTextEditor));
    EXPECT_EQ(frm.EdtCalculator->text(), "kcalc --x");
    EXPECT_TRUE(frm.EdtTextEditor->text().isEmpty());
    // "..." picks the program with the file dialog
    QString offered;
    // Replaces the file dialog to record the start path it gets and to return a fixed program; the
    // previous function is put back before any assertion.
    const TOpenFileNameFn previous = SetOpenFileNameFn([&](QWidget*, const QString&, const QString& start, const QString&) {
        offered = start;
        return QStringLiteral("/usr/bin/mousepad");
    });
    QTest::mouseClick(frm.BtnTextEditor, Qt::LeftButton);
    SetOpenFileNameFn(previous);
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_EQ(frm.EdtTextEditor->text(), "/usr/bin/mousepad");
    QTest::mouseClick(frm.BtnOk, Qt::LeftButton);
    // Only the text editor key 42 changes; the calculator command in key 41 is written back as it
    // was.
    EXPECT_EQ(TKeyValue::GetString(41, "?"), "kcalc --x");
    EXPECT_EQ(TKeyValue::GetString(42, "?"), "/usr/bin/mousepad");
}

TEST_P(OptionEdtFrmTest, CancelWritesNothing)
{
    // Removes key 19 so its absence afterwards proves Cancel wrote nothing, not even defaults.
    Db().Execute("delete from keyvalue where KeyId=:k", {MakeParam("k", 19)});
    TOptionEdtFrm frm;
    frm.show();
    frm.SpnQtyDecimals->setValue(5);
    frm.CbxRegulatePrice->setCurrentIndex(2);
    retype(frm.CaptionEdit(11), "型号");
    QTest::mouseClick(frm.BtnCancel, Qt::LeftButton);
    EXPECT_EQ(frm.result(), QDialog::Rejected);
    // Key 6 keeps its value 2 even though the spin box showed 5.
    EXPECT_EQ(TKeyValue::GetInt(6, -1), 2);
    EXPECT_FALSE(TKeyValue::GetValue(19).isValid());
    EXPECT_EQ(TKeyValue::GetString(11, ""), "规格");
    // The format keeps two decimals, so nothing was rebuilt.
    EXPECT_EQ(QuantityFormat(), "0.00");
}

// A take-out window left open while the settings change follows the new ones with its next
// line and its next save; no restart.
TEST_P(OptionEdtFrmTest, NegativeStockAndPriceOptionsApplyAtOnceToAnOpenBill)
{
    LoadDemoData(Db());
    CurrentOperator().LoginId = QStringLiteral("sa");
    TKeyValue::SetValue(15, 1);   // warn
    TKeyValue::SetValue(9, 1);    // the reference take-out price
    // Reads the keys just set into the running settings, so the bill starts under warn and
    // reference pricing.
    LoadStartValues();
    int shortages = 0;
    TTestHost host;
    // Counts the shortage reports the save passes to the host.
    host.Shortage = [&](TuWareStockSet&) { ++shortages; };
    // Restores the policy and the operator even if an assertion ends the test early.
    const auto restore = qScopeGuard([] {
        SetNegativeStockPolicy(TNegativeStock::Ignore);
        CurrentOperator().Clear();
    });

    TTakeoutBill bill;   // opened before the settings change
    // Starts a new bill on the same window and puts ware 5 on one line with 100000 pieces and a
    // reference out price of 9.5; it returns the line's price as the bill priced it.
    const auto overIssue = [&bill] {
        bill.NewBill();
        TDataSet& m = *bill.Master().DataSet();
        m.Edit();
        bill.Master().HouseIdFld->SetValue(1);
        bill.Master().HandmanIdFld->SetValue(1);
        m.Post();
        TDataSet& d = *bill.Details().DataSet();
        d.Append();
        TWareFlds& w = bill.Details().Ware();
        w.WareIdFld->SetValue(5);
        w.WareOutPriceFld->SetValue(9.5);
        w.WareCostIdFld->SetValue(1);
        bill.Details().QtyFld->SetValue(100000);
        d.Post();
        return bill.Details().PriceFld->AsFloat();
    };
    EXPECT_DOUBLE_EQ(overIssue(), 9.5);
    // Under the warn policy the save succeeds after reporting one shortage.
    EXPECT_TRUE(bill.Save());
    EXPECT_EQ(shortages, 1);

    TOptionEdtFrm frm;
    frm.show();
    // Index 2 forbids negative stock, and index 0 of the take-out price list leaves the price to
    // manual entry.
    frm.CbxNegativeStock->setCurrentIndex(2);   // 不允许负库存
    frm.CbxTakeoutPrice->setCurrentIndex(0);    // 手动输入
    QTest::mouseClick(frm.BtnOk, Qt::LeftButton);
    EXPECT_EQ(NegativeStockPolicy(), TNegativeStock::Forbid);

    // the second over-issue of the same window: priced by the new option, refused by the new policy
    EXPECT_DOUBLE_EQ(overIssue(), 0);
    // The save is refused after a second shortage report, and the bill stays new.
    EXPECT_FALSE(bill.Save());
    EXPECT_EQ(shortages, 2);
    EXPECT_EQ(bill.State(), bsNew);
}

// A list open while the settings change shows the new decimals and captions at once; a field
// the window formats or titles its own way keeps them.
TEST_P(OptionEdtFrmTest, OpenGridsFollowNewDecimalsAndCaptions)
{
    // Starts from 2 quantity and 4 price decimals, so the change below is visible.
    SetFormatDecimals(2, 4);
    TDataSet ds;
    ds.AddField<TFloatField>("Qty", "数量")->DisplayFormat = QuantityFormat();
    ds.AddField<TFloatField>("Price", "单价")->DisplayFormat = PriceFormat();
    ds.AddField<TFloatField>("Own", "自定")->DisplayFormat = QStringLiteral("0.0");
    ds.AddField<TStringField>("WareName", CaptionOf(CaptionKey::WareName));
    // The title carries a prefix before the caption; only the caption part must change.
    ds.AddField<TFloatField>("HouseQty", QStringLiteral("城东仓|") + CaptionOf(CaptionKey::WareName));
    ds.CreateDataSet();
    ds.AppendRecord({1.5, 2.25, 3.0, QStringLiteral("螺丝"), 4.0});
    TznDBGrid grid;
    grid.SetDataSet(&ds);
    grid.show();
    QLabel label(CaptionOf(CaptionKey::WareName) + ":");   // a field's label in an open window

    TOptionEdtFrm frm;
    frm.show();
    frm.SpnQtyDecimals->setValue(3);
    frm.SpnPriceDecimals->setValue(1);
    retype(frm.CaptionEdit(CaptionKey::WareName), "货品名称");
    // After OK the grid shows the new decimals and captions, while the Own field keeps its own
    // format.
    QTest::mouseClick(frm.BtnOk, Qt::LeftButton);

    EXPECT_EQ(ds.FieldByName("Qty")->DisplayFormat, QuantityFormat());
    EXPECT_EQ(ds.FieldByName("Price")->DisplayFormat, PriceFormat());
    EXPECT_EQ(ds.FieldByName("Own")->DisplayFormat, "0.0");
    EXPECT_EQ(grid.ColumnTitle(grid.FindColumn("WareName")), "货品名称");
    EXPECT_EQ(grid.ColumnTitle(grid.FindColumn("HouseQty")), "城东仓|货品名称");
    // 1.5 shown with three quantity decimals reads "1.500".
    EXPECT_EQ(ds.FieldByName("Qty")->DisplayText(), "1.500");
    EXPECT_EQ(label.text(), "货品名称:");
}

ZNCK_ON_BOTH_ENGINES(OptionEdtFrmTest);

} // namespace
