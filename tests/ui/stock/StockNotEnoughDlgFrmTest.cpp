/*
 * Tests the dialog that lists wares which would go into negative stock, using one in-memory
 * shortage set filled by the helper below. The first test gives that set to the dialog directly
 * and checks the captions, the read-only grid, the function menu and that the OK button accepts.
 * The second swaps in the class-wide print handler to see which report group and rows printing
 * hands over. The third goes through TuWareStockSet::ShowShortage, where a zero-delay timer, run
 * inside the modal loop, inspects and accepts the window so the call can return.
 */
#include "stock/StockNotEnoughDlgFrm.h"
#include "shell/DesktopHost.h"
#include "TestHost.h"

#include "data/DataSet.h"
#include "grid/znDBGrid.h"
#include "stock/uWareStockSet.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A shortage set as the stock check leaves it: one ware at -2.
void fillShortage(TuWareStockSet& set)
{
    // The leading 1 is not among the grid's five columns: the model's first column holds the code
    // and its fifth the -2 quantity.
    set.DataSet()->AppendRecord({1, "W1", "螺丝", "M3", "个", -2.0});
}

TEST(StockNotEnoughDlgFrmTest, ShowsTheShortageRowsAndClosesOnOk)
{
    // The set needs a database to be built on, but this test only appends a record in memory and
    // never queries it.
    TDatabase unused;
    TuWareStockSet shortage(&unused);
    fillShortage(shortage);
    TStockNotEnoughDlgFrm window;
    window.SetDataSet(shortage.DataSet());
    window.show();

    EXPECT_EQ(window.windowTitle(), "提示");
    bool hasText = false;
    for (auto* label : window.findChildren<QLabel*>())
        hasText |= label->text() == "操作将产生以下负库存：";
    EXPECT_TRUE(hasText);

    QAbstractItemModel* model = window.Grid()->View()->model();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 1);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"货号", "品名", "规格", "单位", "库存"}));
    EXPECT_EQ(model->index(0, 0).data().toString(), "W1");
    EXPECT_EQ(model->index(0, 4).data().toDouble(), -2);
    EXPECT_EQ(window.Grid()->Tag, 310);
    EXPECT_EQ(window.Grid()->View()->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Collects the menu texts in order, writing separators as "-" so the expected list shows where
    // the groups split.
    const QStringList menu = [&] {
        QStringList texts;
        for (QAction* a : window.FunctionMenu()->actions())
            texts << (a->isSeparator() ? "-" : a->text());
        return texts;
    }();
    // the grid's own items, then the window's
    EXPECT_EQ(menu, (QStringList{"排序", "-", "列选择", "保存表格样式", "-", "导出到Excel文档", "导出到Html网页文件", "导出", "-", "打印"}));

    auto* ok = window.findChild<QPushButton*>("BtnOk");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "确定");
    // Only the OK button is shown, so accepting is the one way the test closes the dialog.
    EXPECT_FALSE(window.findChild<QPushButton*>("BtnCancel")->isVisible());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST(StockNotEnoughDlgFrmTest, PrintGoesToReportGroup108)
{
    TDatabase unused;
    TuWareStockSet shortage(&unused);
    fillShortage(shortage);
    int group = 0, rows = 0;
    // The handler is static and shared by every dialog, so it is cleared again at the end to keep
    // later tests from calling a lambda that points at this test's locals.
    TStockNotEnoughDlgFrm::SetPrintHandler([&](TDataSet& ds, int g, QWidget*) { group = g; rows = ds.RecordCount(); });
    TStockNotEnoughDlgFrm window;
    window.SetDataSet(shortage.DataSet());
    ASSERT_TRUE(window.PrintAction()->isEnabled());
    window.PrintAction()->trigger();
    EXPECT_EQ(group, 108);
    EXPECT_EQ(rows, 1);
    TStockNotEnoughDlgFrm::SetPrintHandler({});
}

TEST(StockNotEnoughDlgFrmTest, ShowShortageOpensTheWindowModallyAndSaysWhatBecameOfTheBill)
{
    TDesktopHost windows;
    TTestHost host(&windows);
    TDatabase unused;
    TuWareStockSet shortage(&unused);
    fillShortage(shortage);
    const struct {
        bool stored;
        const char* caption;
    } cases[] = {{true, "单据已保存, 但以下货品出现负库存"}, {false, "库存不足, 单据没有保存"}};
    for (const auto& c : cases) {
        int seenRows = -1;
        QString title, firstLine;
        // ShowShortage blocks in its modal loop, so the checks are queued on a zero-delay timer,
        // which fires once that loop processes events and finds the dialog as the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<TStockNotEnoughDlgFrm*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            seenRows = window->Grid()->View()->model()->rowCount();
            title = window->windowTitle();
            firstLine = window->LblText()->text();
            // Accepting ends the modal loop, which lets ShowShortage return and the expectations
            // below run with the values captured here.
            window->accept();
        });
        shortage.ShowShortage(c.stored);   // returns once the window is closed
        EXPECT_EQ(seenRows, 1) << c.caption;
        EXPECT_EQ(title, QString::fromUtf8(c.caption));
        EXPECT_EQ(firstLine, QString::fromUtf8(c.caption) + "：");
    }
}

} // namespace
