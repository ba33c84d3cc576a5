// What a clerk sees on a 1366x768 screen: the working columns of every grid without scrolling,
// grouped two-level titles, and windows that never stay above the dialogs they open.
#include "ScriptedPrompter.h"
#include "shell/DesktopHost.h"
#include "TestHost.h"
#include "DemoDb.h"

#include "data/DataSet.h"
#include "data/Database.h"
#include "data/Field.h"
#include "documents/BillFrm.h"
#include "documents/BillPickerFrm.h"
#include "documents/BillReportFrm.h"
#include "grid/znDBGrid.h"
#include "masterdata/MasterData.h"
#include "masterdata/PickerFrm.h"
#include "masterdata/WareGrid.h"
#include "masterdata/WarePickerFrm.h"
#include "reports/ReporterFrm.h"
#include "services/Operator.h"
#include "shell/AppInit.h"
#include "shell/Install.h"
#include "stock/StockReportFrm.h"

#include <QApplication>
#include <climits>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The screen the layouts must fit; showOnScreen takes 60 pixels off its height for the frame and
// the panel.
const QSize kScreen(1366, 768);

// A window as the clerk has it: maximized on a 1366x768 screen, less the window frame and the
// desktop's panel.
void showOnScreen(QWidget* w)
{
    // Clearing any maximized state lets setGeometry take effect; processEvents lets layout and
    // column widths settle before callers measure.
    w->setWindowState(Qt::WindowNoState);
    w->setGeometry(0, 0, kScreen.width(), kScreen.height() - 60);
    w->show();
    QApplication::processEvents();
}

// Enters edit mode only when the dataset is not already in it, so several fields can be set within
// one edit.
void setField(TDataSet& ds, const QString& name, const QVariant& value)
{
    if (!InEditMode(ds))
        ds.Edit();
    ds.FieldByName(name)->SetValue(value);
}

// The fields whose columns lie outside the grid's viewport (or have no shown column).
QStringList offScreen(TznDBGrid* grid, const QStringList& fields)
{
    // Each entry names the field and, when it is out of sight, its pixel span against the viewport
    // width, so a failure shows how far off it is.
    QStringList out;
    QHeaderView* header = grid->View()->horizontalHeader();
    const int width = grid->View()->viewport()->width();
    for (const QString& name : fields) {
        const int c = grid->FindColumn(name);
        if (c < 0 || !grid->ColumnVisible(c)) {
            out << name + QStringLiteral(" (no column)");
            continue;
        }
        // The code treats c as a visual position and maps it to the logical section whose viewport
        // position and size the header reports.
        const int l = header->logicalIndex(c);
        const int left = header->sectionViewportPosition(l);
        // Out of sight means starting left of the viewport or ending past its right edge; e.g.
        // left 1200, size 100, width 1250 ends at 1300 and is listed as "Qty (1200..1300 of
        // 1250)".
        if (left < 0 || left + header->sectionSize(l) > width)
            out << QStringLiteral("%1 (%2..%3 of %4)").arg(name).arg(left).arg(left + header->sectionSize(l)).arg(width);
    }
    return out;
}

QStringList shownFields(TznDBGrid* grid)
{
    // Field names of visible columns bound to a field, in column order; used as the working set
    // when a case lists none.
    QStringList out;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnVisible(c) && grid->ColumnField(c))
            out << grid->ColumnField(c)->FieldName;
    return out;
}

class ScreensTest : public DemoDbTest {
protected:
    // Declared before m_host, so it already exists when m_host is built from its address.
    TDesktopHost m_windows;
    TTestHost m_host{&m_windows};

    void SetUp() override
    {
        DemoDbTest::SetUp();
        if (IsSkipped())
            return;
        InitializeProgram();
    }
    void TearDown() override
    {
        // Closes whatever a failed case left open so it cannot cover the next test's windows;
        // processEvents runs the close handling before the database is torn down.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        QApplication::processEvents();
        DemoDbTest::TearDown();
    }
};

// The bill-line columns a clerk works in, in the order a fresh layout must show them first.
const QStringList kBillLine = {"WareCode", "WareName", "WarePartNo", "WareUnit", "Qty", "Price", "Fund"};

struct TGridCase {
    const char* Name;
    // opens the window and returns its grid, with the rows it shows
    std::function<TznDBGrid*(QPointer<QWidget>& window)> Open;
    // the working columns; empty: every column the grid shows
    QStringList Working;
};

TznDBGrid* openBill(int kind, QPointer<QWidget>& window)
{
    TBillFrm* frm = OpenBillWindow(kind, nullptr, -1);
    // Handed back through the QPointer so the caller can close it; the pointer becomes null if the
    // window is deleted.
    window = frm;
    showOnScreen(frm);
    return frm->Grid();
}

TznDBGrid* openStock(TStockReport kind, QPointer<QWidget>& window, int house = -1)
{
    TStockReportFrm* frm = OpenStockReport(kind, nullptr);
    window = frm;
    // A fixed full-year range is set; BeginDate only where the report has it, and HouseId2 only
    // when a house is given and the field exists.
    TDataSet& ds = *frm->Criteria().DataSet();
    if (ds.FindField(QStringLiteral("BeginDate")))
        setField(ds, QStringLiteral("BeginDate"), QDate(2026, 1, 1).startOfDay());
    setField(ds, QStringLiteral("EndDate"), QDate(2026, 12, 31).startOfDay());
    if (house >= 0 && ds.FindField(QStringLiteral("HouseId2")))
        setField(ds, QStringLiteral("HouseId2"), house);
    showOnScreen(frm);
    // The query runs after the window has its size, and processEvents lets the rows reach the grid
    // before it is measured.
    frm->QueryClick();
    QApplication::processEvents();
    return frm->DBGrid();
}

TznDBGrid* openQuery(int kind, int entry, QPointer<QWidget>& window)
{
    TBillReportFrm* frm = OpenBillReport(kind, entry, nullptr);
    window = frm;
    showOnScreen(frm);
    return frm->DBGrid;
}

TEST_P(ScreensTest, WorkingColumnsAreInSightAt1366x768)
{
    // The current row's Id in the shared house set, used to limit the per-house cases to one
    // warehouse.
    const int firstHouse = SharedHouseSet().DataSet()->FieldByName(QStringLiteral("Id"))->AsInteger();
    const TGridCase cases[] = {
        {"入库单", [](auto& w) { return openBill(0, w); }, kBillLine},
        {"出库单", [](auto& w) { return openBill(1, w); }, kBillLine},
        {"移库单", [](auto& w) { return openBill(2, w); }, kBillLine},
        {"盘点单", [](auto& w) { return openBill(3, w); },
         {"WareCode", "WareName", "WarePartNo", "WareUnit", "InQty", "OutQty", "Price"}},
        {"入库单的货品选择",
         [](auto& w) {
             TBillFrm* frm = OpenBillWindow(0, nullptr, -1);
             w = frm;
             showOnScreen(frm);
             TBillPickerFrm* picker = CreateBillPicker(bkPutin, frm->Grid());
             // Measured at 900x500, smaller than the bill window, after ApplySearch has filled it
             // with rows.
             picker->setGeometry(0, 0, 900, 500);
             picker->show();
             picker->ApplySearch();
             QApplication::processEvents();
             return static_cast<TznDBGrid*>(picker->Grid);
         },
         {"Code", "Name", "PartNo", "Unit"}},
        {"库存一览表", [](auto& w) { return openStock(TStockReport::WareStock, w); }, {}},
        {"分仓库存", [firstHouse](auto& w) { return openStock(TStockReport::WareStockH, w, firstHouse); }, {}},
        {"仓库汇总", [](auto& w) { return openStock(TStockReport::HouseTotal, w); }, {}},
        {"存货汇总", [](auto& w) { return openStock(TStockReport::WareTotal, w); }, {}},
        {"存货汇总 (分仓)", [firstHouse](auto& w) { return openStock(TStockReport::WareTotal, w, firstHouse); }, {}},
        {"存货分类汇总", [](auto& w) { return openStock(TStockReport::WclassTotal, w); }, {}},
        {"存货明细账", [](auto& w) { return openStock(TStockReport::WareDetail, w); }, {}},
        {"仓库收发明细账", [](auto& w) { return openStock(TStockReport::HouseDetail, w); }, {}},
        {"部门收发明细账", [](auto& w) { return openStock(TStockReport::DeptDetail, w); }, {}},
        {"入库单汇总", [](auto& w) { return openQuery(0, 0, w); }, {}},
        {"入库单明细", [](auto& w) { return openQuery(0, 1, w); },
         {"WareCode", "WareName", "WarePartNo", "WareUnit", "sQty", "Price", "sFund"}},
        {"出库单明细", [](auto& w) { return openQuery(1, 1, w); },
         {"WareCode", "WareName", "WarePartNo", "WareUnit", "sQty", "Price", "sFund"}},
    };
    for (const TGridCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QPointer<QWidget> window;
        TznDBGrid* grid = c.Open(window);
        ASSERT_TRUE(grid);
        // An empty Working list means every shown column must fit.
        const QStringList working = c.Working.isEmpty() ? shownFields(grid) : c.Working;
        EXPECT_FALSE(working.isEmpty());
        // Comparing with an empty list makes a failure print each out-of-sight field with its
        // span, followed by the full shown list.
        EXPECT_EQ(offScreen(grid, working), QStringList()) << "shown: " << shownFields(grid).join(u',').toStdString();
        // numbers stand right in their cells
        for (int c2 = 0; c2 < grid->ColumnCount(); ++c2)
            if (TField* f = grid->ColumnField(c2); f && f->IsNumeric() && f->FieldKind() != TFieldKind::Lookup)
                EXPECT_TRUE(f->EffectiveAlignment() & Qt::AlignRight) << f->FieldName.toStdString();
        // The QPointer is null if the window has already gone, so close is called only on a live
        // window.
        if (window)
            window->close();
        QApplication::processEvents();
    }
}

TEST_P(ScreensTest, BillLinesOpenInTheClerksOrderAndASavedLayoutStillWins)
{
    QPointer<QWidget> window;
    TznDBGrid* grid = openBill(0, window);
    QStringList first;
    // The first seven columns must be the bill line in order, and the layout counts as default
    // because nothing has been saved yet.
    for (int c = 0; c < kBillLine.size(); ++c)
        first << grid->ColumnField(c)->FieldName;
    EXPECT_EQ(first, kBillLine);
    EXPECT_TRUE(grid->LayoutIsDefault());
    // no column wider than a third of the view, names wider than codes
    const int view = grid->View()->viewport()->width();
    // The cap is a third of the viewport but at least 80, plus one pixel of slack; e.g. a
    // 1300-pixel viewport gives 433, so 434 passes.
    for (int c = 0; c < grid->ColumnCount(); ++c)
        EXPECT_LE(grid->ColumnWidth(c), std::max(80, view / 3) + 1) << grid->ColumnField(c)->FieldName.toStdString();

    // the operator's layout: 金额 first, 品名 hidden
    grid->MoveColumn(grid->FindColumn("Fund"), 0);
    grid->SetColumnVisible(grid->FindColumn("WareName"), false);
    // The layout is saved under the grid's Tag; reopening the same bill kind must apply it instead
    // of the default.
    ASSERT_TRUE(grid->SaveLayout(grid->Tag));
    window->close();
    QApplication::processEvents();

    grid = openBill(0, window);
    EXPECT_FALSE(grid->LayoutIsDefault());
    EXPECT_EQ(grid->ColumnField(0)->FieldName, "Fund");
    EXPECT_FALSE(grid->ColumnVisible(grid->FindColumn("WareName")));
}

TEST_P(ScreensTest, TwoLevelTitlesAreGroupedInTheTitleRow)
{
    QPointer<QWidget> window;
    TznDBGrid* grid = openStock(TStockReport::WareStock, window);   // a 数量 and 金额 under each warehouse
    auto* header = static_cast<TznGridHeader*>(grid->View()->horizontalHeader());
    ASSERT_TRUE(header->TwoLevels());
    // a grouped title row is two lines high
    EXPECT_GE(header->height(), 2 * header->fontMetrics().height());
    // the columns under one group share one group cell spanning all of them
    QHash<QString, QList<int>> byGroup;
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        if (!grid->ColumnVisible(c))
            continue;
        const QString title = grid->ColumnTitle(c);
        const int l = header->logicalIndex(c);
        // A title without '|' stands alone and must have no group rectangle.
        if (!title.contains(u'|')) {
            EXPECT_TRUE(header->GroupRect(l).isEmpty()) << title.toStdString();
            continue;
        }
        byGroup[title.section(u'|', 0, 0)] << l;
    }
    ASSERT_FALSE(byGroup.isEmpty());
    for (auto it = byGroup.begin(); it != byGroup.end(); ++it) {
        const QRect group = header->GroupRect(it.value().first());
        // The group cell must run from the leftmost section's left edge to the rightmost's right
        // edge. QRect::right is inclusive, hence the +1: sections at 100 and 160, each 60 wide,
        // give right 219 against 220.
        int left = INT_MAX, right = INT_MIN;
        for (int l : it.value()) {
            EXPECT_EQ(header->GroupRect(l), group) << it.key().toStdString();
            left = std::min(left, header->sectionViewportPosition(l));
            right = std::max(right, header->sectionViewportPosition(l) + header->sectionSize(l));
        }
        EXPECT_EQ(group.left(), left);
        EXPECT_EQ(group.right() + 1, right);
        // The group cell takes the top half of the two-line title row.
        EXPECT_EQ(group.height(), header->height() / 2);
    }
}

// No window of the program stays above the others, so none can cover a dialog it opens; every
// window it opens from the menus belongs to the window that opened it.
TEST_P(ScreensTest, NoWindowStaysOnTopAndEachBelongsToItsOpener)
{
    // The common parent each opener must give the windows it creates.
    QWidget main;
    main.show();
    const std::function<QWidget*()> openers[] = {
        [&] { return OpenBillWindow(0, &main, -1); },
        [&] { return OpenStockReport(TStockReport::WareStock, &main); },
        [&] { return OpenBillReport(0, 0, &main); },
        [&] { return new TWarePickerFrm(&main); },
    };
    for (const auto& open : openers) {
        QPointer<QWidget> w = open();
        ASSERT_TRUE(w);
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(w->isWindow());
        EXPECT_EQ(w->parentWidget(), &main);
        w->close();
        // When close does not destroy the window, this delete does; if it is already gone, the
        // QPointer is null and the delete does nothing.
        delete w.data();
    }
}

ZNCK_ON_BOTH_ENGINES(ScreensTest);

} // namespace
