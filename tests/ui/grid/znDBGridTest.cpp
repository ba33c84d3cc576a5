/*
 * Checks TznDBGrid over the fixture's wares: default columns and widths, the layout text it saves
 * and applies, title-click sorting and its markers, the link between the view's row and the data
 * set's cursor, arrow keys, footer sums, readiness checks, the context menu and exports. Layouts
 * saved to syscols run on both database engines as a clerk whose rights string names the allowed
 * functions. Exports go through the grid's SaveFileDialog and OpenUrl hooks, which the tests
 * replace to record each request and choose the file.
 */
#include "GridFixture.h"
#include "ScriptedPrompter.h"
#include "TestDb.h"
#include "../../core/grid/XlsxReader.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "grid/znDBGrid.h"
#include "base/Home.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>

namespace {

class DBGridTest : public testing::Test, public TGridFixture<TznDBGrid> {};

// Titles in display order with each hidden one marked, so one comparison checks both order and
// visibility.
QStringList Titles(const TznDBGrid& g)
{
    QStringList t;
    for (int c = 0; c < g.ColumnCount(); ++c)
        t << g.ColumnTitle(c) + (g.ColumnVisible(c) ? "" : "(hidden)");
    return t;
}

// ---------------------------------------------------------------- columns and layouts

TEST_F(DBGridTest, DefaultColumnsAreTheVisibleFieldsWithTheirLabels)
{
    EXPECT_EQ(Titles(*grid), QStringList({"编号", "名称", "数量", "金额", "合计"}));
    // Lookup ignores case, and a field with no column gives -1.
    EXPECT_EQ(grid->FindColumn("qty"), 2);
    EXPECT_EQ(grid->FindColumn("Secret"), -1);
    const QFontMetrics fm = grid->View()->fontMetrics();
    // fitted to what it shows: the wider of its title and its values, and a little padding
    const int title = grid->View()->horizontalHeader()->fontMetrics().horizontalAdvance("编号");
    // Code's width is its widest value or its title, whichever is wider, plus 10.
    EXPECT_EQ(grid->ColumnWidth(0), std::max(fm.horizontalAdvance("003"), title) + 10);
    EXPECT_GE(grid->ColumnWidth(1), grid->View()->horizontalHeader()->fontMetrics().horizontalAdvance("名称") + 4);
    EXPECT_TRUE(grid->LayoutIsDefault());
}

TEST_F(DBGridTest, LayoutWithAHiddenColumnMovedToTheFrontComesBackTheSame)
{
    // Trace: Fund moves to the front and is hidden at width 77, and column 2 is then Name, set to
    // 150. The text holds one Field=VisibleWidth line per column in display order, joined by CRLF,
    // with True or False written straight before the width.
    grid->MoveColumn(3, 0);   // Fund first
    grid->SetColumnVisible(0, false);
    grid->SetColumnWidth(0, 77);
    grid->SetColumnWidth(2, 150);
    const QString text = grid->LayoutText();
    EXPECT_EQ(text, QString("Fund=False77\r\nCode=True%1\r\nName=True150\r\nQty=True%2\r\nTotal=True%3")
                        .arg(grid->ColumnWidth(1))
                        .arg(grid->ColumnWidth(3))
                        .arg(grid->ColumnWidth(4)));

    TznDBGrid other;
    other.SetDataSet(&ds);
    other.ApplyLayout(text);
    EXPECT_EQ(other.LayoutText(), text);
    EXPECT_EQ(Titles(other), QStringList({"金额(hidden)", "编号", "名称", "数量", "合计"}));
    // Fund's header section, 3 in the default column order, is hidden in the new grid's view too.
    EXPECT_TRUE(other.View()->horizontalHeader()->isSectionHidden(3));
    // showing it again gives back its width
    other.SetColumnVisible(0, true);
    EXPECT_EQ(other.ColumnWidth(0), 77);
}

TEST_F(DBGridTest, ABadLayoutLineEndsTheApplicationSilently)
{
    TScriptedPrompter script;
    // Code's line is applied; Name's width does not parse, so Name and the Qty line after it are
    // left as they were, with no message.
    grid->ApplyLayout("Code=False50\r\nName=Truewide\r\nQty=False9");
    EXPECT_EQ(Titles(*grid), QStringList({"编号(hidden)", "名称", "数量", "金额", "合计"}));
    EXPECT_TRUE(script.Entries.isEmpty());
}

TEST_F(DBGridTest, SortingAndRefillingKeepTheLayout)
{
    grid->ApplyLayout("Qty=True90\r\nName=False60");
    const QString before = grid->LayoutText();
    // Sorting, emptying and refilling must not rebuild the columns.
    ds.SetSort("Name DESC");
    ds.EmptyDataSet();
    ds.AppendRecord({"009", "新", "", 1, 1});
    EXPECT_EQ(grid->LayoutText(), before);
}

TEST_F(DBGridTest, AFieldShownLaterKeepsItsDefaultsAmongTheSavedColumns)
{
    // Total moves first and Code, now at 1, is hidden; the Secret column made visible afterwards
    // lands second, and the saved columns keep their order, visibility and widths.
    grid->MoveColumn(4, 0);   // 合计 first
    grid->SetColumnVisible(1, false);
    grid->SetColumnWidth(0, 40);
    // The default width of a Secret column, measured on a separate grid over a data set holding
    // only that field.
    const int secretWidth = [&] {
        TDataSet other;
        other.AddField<TStringField>("Secret", "内部");
        TznDBGrid g;
        g.SetDataSet(&other);
        return g.ColumnWidth(0);
    }();
    ds.FieldByName("Secret")->Visible = true;
    ds.FieldsChanged();
    // the saved columns keep their order and looks; the new one comes in shown, at its default width
    EXPECT_EQ(Titles(*grid), QStringList({"合计", "内部", "编号(hidden)", "名称", "数量", "金额"}));
    EXPECT_EQ(grid->ColumnWidth(0), 40);
    EXPECT_EQ(grid->ColumnWidth(1), secretWidth);
}

TEST_F(DBGridTest, ReadOnlyColumnsAndFindColumn)
{
    // SetColumnReadOnly reports whether a column was found for the field.
    EXPECT_TRUE(grid->SetColumnReadOnly("Name", true));
    EXPECT_FALSE(grid->SetColumnReadOnly("Secret", true));   // no column
    EXPECT_TRUE(grid->ColumnReadOnly(1));
    EXPECT_FALSE(grid->ColumnWritable(1));
    EXPECT_TRUE(grid->ColumnWritable(0));
    EXPECT_FALSE(grid->ColumnWritable(4));   // calculated
    // a read-only column takes no editor
    grid->MoveToCell(0, 1);
    grid->View()->edit(grid->View()->currentIndex());
    EXPECT_EQ(grid->View()->CurrentEditor(), nullptr);
}

// ---------------------------------------------------------------- syscols, on both engines

// A clerk who may save layouts and nothing else.
class DBGridLayoutDb : public DbTest {
protected:
    // Rights are a comma-framed list of codes; 10006 is the one the layout save checks, as its
    // refusal message further down names.
    TOperatorAs clerk{"clerk", ",10006,"};
};

TEST_P(DBGridLayoutDb, SaveClickStoresUnderTheTagAndLoadingGivesItBack)
{
    TScriptedPrompter script;
    TGridFixture<TznDBGrid> f;
    // With no layout id set, Tag keys the saved row in syscols, in column F02.
    f.grid->Tag = 4711;
    f.grid->MoveColumn(2, 0);
    f.grid->SetColumnVisible(1, false);
    f.grid->ActionTableStyleSave()->trigger();
    f.grid->SetColumnWidth(0, 99);
    // Saving again updates the same row, so one row is counted after two saves.
    f.grid->ActionTableStyleSave()->trigger();
    EXPECT_EQ(script.Texts(), QStringList({"\r\n列样式保存成功.\t", "\r\n列样式保存成功.\t"}));
    EXPECT_EQ(Db().SelectValue("select count(*) from syscols where F02=4711").toInt(), 1);

    TznDBGrid other;
    other.SetDataSet(&f.ds);
    // A second grid loads the saved layout by its id: Qty first, Code hidden, and Qty at width 99.
    other.SetLayoutId(4711);
    EXPECT_EQ(other.LayoutText(), f.grid->LayoutText());
    EXPECT_EQ(Titles(other), QStringList({"数量", "编号(hidden)", "名称", "金额", "合计"}));
    EXPECT_EQ(other.ColumnWidth(0), 99);

    // with a layout id set, saving goes there instead of the tag
    other.Tag = 5;
    other.SetColumnVisible(1, true);
    other.ActionTableStyleSave()->trigger();
    EXPECT_TRUE(Db().SelectValue("select F06 from syscols where F02=4711").toString().contains("Code=True"));
    EXPECT_TRUE(Db().SelectValue("select F06 from syscols where F02=5").isNull());
}

ZNCK_ON_BOTH_ENGINES(DBGridLayoutDb);

// ---------------------------------------------------------------- sorting

TEST_F(DBGridTest, TitleClicksCycleTheMarkerAndThreeRestoreTheNaturalOrder)
{
    Show();
    const QStringList natural = Order();
    // The first click sorts ascending with the bare field name, the second writes DESC with a
    // trailing space, and the third clears both the sort and the marker.
    ClickTitle(1);   // 名称
    EXPECT_EQ(grid->SortMarker(1), TSortMarker::Ascending);
    EXPECT_EQ(ds.Sort(), "Name");
    EXPECT_EQ(Order(), QStringList({"002垫片", "001角钢", "003螺母", "001螺丝"}));
    ClickTitle(1);
    EXPECT_EQ(grid->SortMarker(1), TSortMarker::Descending);
    EXPECT_EQ(ds.Sort(), "Name DESC ");
    EXPECT_EQ(Order(), QStringList({"001螺丝", "003螺母", "001角钢", "002垫片"}));
    ClickTitle(1);
    EXPECT_EQ(grid->SortMarker(1), TSortMarker::None);
    EXPECT_EQ(ds.Sort(), "");
    EXPECT_EQ(Order(), natural);
}

TEST_F(DBGridTest, TwoAscendingTitlesSortByBothInMarkingOrder)
{
    Show();
    ClickTitle(0);
    ClickTitle(1);
    // Titles marked ascending join in click order with a comma and a space; the two 001 codes are
    // then ordered by Name.
    EXPECT_EQ(ds.Sort(), "Code, Name");
    EXPECT_EQ(Order(), QStringList({"001角钢", "001螺丝", "002垫片", "003螺母"}));
    // the title click neither selects the column nor loses the cursor's record
    EXPECT_EQ(grid->View()->selectionModel()->selectedColumns().size(), 0);
}

TEST_F(DBGridTest, CalculatedColumnsAndClosedDataHaveNoTitleSort)
{
    Show();
    // A calculated column can't be sorted by its title, and once the data is closed no title sorts
    // at all.
    ClickTitle(4);
    EXPECT_EQ(grid->SortMarker(4), TSortMarker::None);
    EXPECT_EQ(ds.Sort(), "");
    ds.Close();
    ClickTitle(0);
    EXPECT_EQ(grid->SortMarker(0), TSortMarker::None);
}

TEST_F(DBGridTest, MarkersAreDrawnInTheTitles)
{
    Show();
    QHeaderView* h = grid->View()->horizontalHeader();
    // Only column 0's title area is grabbed, so the images are compared over that one section.
    const QRect section(h->sectionViewportPosition(h->logicalIndex(0)), 0, grid->ColumnWidth(0), h->height());
    const QImage before = h->viewport()->grab(section).toImage();
    ClickTitle(0);
    const QImage ascending = h->viewport()->grab(section).toImage();
    ClickTitle(0);
    const QImage descending = h->viewport()->grab(section).toImage();
    EXPECT_NE(before, ascending);
    EXPECT_NE(ascending, descending);
}

// ---------------------------------------------------------------- cursor

TEST_F(DBGridTest, CurrentRowFollowsTheCursorBothWays)
{
    Show();
    // View rows are zero-based: record 3 is row 2.
    ds.SetRecNo(3);
    EXPECT_EQ(grid->View()->currentIndex().row(), 2);
    QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, {}, CellCentre(1, 1));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(grid->CurrentColumn(), 1);
    // after a sort the grid stays on the same record, now elsewhere
    ds.SetSort("Code DESC");
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "螺丝");
    EXPECT_EQ(grid->View()->currentIndex().row(), ds.RecNo() - 1);
    EXPECT_EQ(grid->CurrentColumn(), 1);
}

TEST_F(DBGridTest, ArrowKeys)
{
    Show();
    // With 数量 hidden, right from 名称 skips to 金额; left stops at 名称 and right stops at 合计.
    grid->SetColumnVisible(2, false);   // 数量 hidden
    grid->MoveToCell(0, 1);
    struct Step {
        Qt::Key key;
        int column, recNo;
    };
    const Step steps[] = {
        {Qt::Key_Right, 3, 1},   // skips the hidden column
        {Qt::Key_Right, 4, 1},
        {Qt::Key_Right, 4, 1},   // nothing further right
        {Qt::Key_Down, 4, 2},
        {Qt::Key_Left, 3, 2},
        {Qt::Key_Left, 1, 2},
        {Qt::Key_Left, 1, 2},    // never to the first column
        {Qt::Key_Up, 1, 1},
        {Qt::Key_Up, 1, 1},
    };
    QList<int> seen;
    // OnKeyDown sees every key, including those that move nowhere, so the count equals the number
    // of steps.
    grid->OnKeyDown = [&](QKeyEvent* e) { seen << e->key(); };
    for (const Step& s : steps) {
        QTest::keyClick(grid->View(), s.key);
        EXPECT_EQ(grid->CurrentColumn(), s.column) << s.key;
        EXPECT_EQ(ds.RecNo(), s.recNo) << s.key;
    }
    EXPECT_EQ(seen.size(), int(std::size(steps)));
}

// A large figure far below the first screen, and a column's sum, are never cut to "50…".
TEST_F(DBGridTest, DefaultWidthsHoldTheLargestFigureAndTheSum)
{
    TDataSet big;
    big.AddField<TStringField>("Code", "编号");
    big.AddField<TFloatField>("Qty", "数量")->DisplayFormat = "0.00";
    big.CreateDataSet();
    // The largest value is record 300, far below the first screen, so the width must come from all
    // records.
    for (int i = 0; i < 300; ++i)
        big.AppendRecord({QString::number(i), i == 299 ? 1234567.5 : 1.0});
    big.First();
    TznDBGrid g;
    g.resize(800, 300);
    g.SetDataSet(&big);
    g.SetFooterSum("Qty");
    g.ApplyLayout(QString());
    const QFontMetrics fm = g.View()->fontMetrics();
    const int qty = g.FindColumn("Qty");
    // The width covers the formatted figure 1234567.50 as well as the footer's sum.
    EXPECT_GE(g.ColumnWidth(qty), fm.horizontalAdvance("1234567.50"));
    EXPECT_GE(g.ColumnWidth(qty), g.Footer()->fontMetrics().horizontalAdvance(g.FooterText(qty)));
}

// ---------------------------------------------------------------- footer

TEST_F(DBGridTest, FooterShowsSumsAndFollowsTheData)
{
    Show();
    // No footer is shown until a column has a sum.
    EXPECT_FALSE(grid->FooterVisible());
    grid->SetFooterSum("Fund");
    grid->SetFooterSum("Qty");
    EXPECT_TRUE(grid->FooterVisible());
    // Fund: 10.5+3+100+7.25 = 120.75; Qty: 2+5+1+4 = 12; Name has no sum and shows nothing.
    EXPECT_EQ(grid->FooterText(3), "120.75");
    EXPECT_EQ(grid->FooterText(2), "12");
    EXPECT_EQ(grid->FooterText(1), "");
    // The new ware adds 1000, giving 1,120.75 with a thousands separator.
    ds.AppendRecord({"004", "扁钢", "", 0.5, 1000});
    EXPECT_EQ(grid->FooterText(3), "1,120.75");
    ds.First();
    ds.Edit();
    // With the new 0.5, record 1's Qty of 2 becoming -2 gives 12 + 0.5 - 4 = 8.5; deleting that
    // record removes the -2, giving 10.5.
    ds.FieldByName("Qty")->SetAsFloat(-2);
    ds.Post();
    EXPECT_EQ(grid->FooterText(2), "8.5");
    ds.Delete();
    EXPECT_EQ(grid->FooterText(2), "10.5");
}

TEST_F(DBGridTest, FooterCellsLineUpWithTheTitles)
{
    Show();
    grid->SetFooterSum("Fund");
    grid->MoveColumn(3, 0);
    grid->SetColumnWidth(1, 140);
    // Pending events run so the footer is laid out again after the move and resize, before it is
    // measured.
    QCoreApplication::processEvents();
    QHeaderView* h = grid->View()->horizontalHeader();
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        const int l = h->logicalIndex(c);
        const QPoint title = h->viewport()->mapTo(grid.get(), QPoint(h->sectionViewportPosition(l), 0));
        const QRect cell = grid->FooterCellRect(c);
        EXPECT_EQ(grid->Footer()->mapTo(grid.get(), cell.topLeft()).x(), title.x()) << c;
        EXPECT_EQ(cell.width(), h->sectionSize(l)) << c;
    }
    // The footer starts on the first pixel below the view.
    EXPECT_EQ(grid->Footer()->geometry().top(), grid->View()->geometry().bottom() + 1);
    EXPECT_EQ(grid->FooterText(0), "120.75");
}

// ---------------------------------------------------------------- checks, menu, actions

TEST_F(DBGridTest, CheckDataReadyNamesWhatIsMissing)
{
    TScriptedPrompter script;
    // A ready grid asks nothing, so the three failing calls give exactly three messages: data
    // closed, no data set, no model.
    EXPECT_TRUE(grid->CheckDataReady());
    ds.Close();
    EXPECT_FALSE(grid->CheckDataReady());
    grid->SetDataSet(nullptr);
    EXPECT_FALSE(grid->CheckDataReady());
    grid->View()->setModel(nullptr);
    EXPECT_FALSE(grid->CheckDataReady());
    EXPECT_EQ(script.Texts(), QStringList({"\r\n系统提示: 请先打开数据再操作!\t",
                                           "\r\n系统错误: 没有为DBGrid.DataSource指定DataSet对象,请与作者联系!\t",
                                           "\r\n系统错误: 没有为DBGrid指定DataSource对象,请与作者联系!\t"}));
}

TEST_F(DBGridTest, ContextMenuItemsAndActions)
{
    QStringList items;
    for (QAction* a : grid->PopupMenuZn()->actions())
        items << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, QStringList({"排序", "-", "列选择", "保存表格样式", "-", "导出到Excel文档", "导出到Html网页文件", "导出"}));

    struct ActionCase {
        QAction* action;
        QString caption;
        bool enabled;
    };
    const ActionCase cases[] = {
        {grid->ActionExport(), "导出", true},
        {grid->ActionExport2Excel(), "导出到Excel文档", true},
        {grid->ActionExport2Html(), "导出到Html网页文件", true},
        {grid->ActionColVisible(), "列选择", true},
        {grid->ActionTableStyleSave(), "保存表格样式", true},
        {grid->ActionSort(), "排序", true},
    };
    for (const ActionCase& c : cases) {
        EXPECT_EQ(c.action->text(), c.caption);
        EXPECT_EQ(c.action->isEnabled(), c.enabled) << c.caption.toStdString();
        // A disabled action would carry the not-yet-available tooltip; here every action is
        // enabled.
        EXPECT_EQ(c.action->toolTip() == "此功能尚未提供", !c.enabled) << c.caption.toStdString();
    }
}

TEST_F(DBGridTest, PopupButtonShowsTheMenuBelowTheButton)
{
    QWidget window;
    window.resize(400, 300);
    auto* button = new QPushButton("操作▼", &window);
    button->setGeometry(20, 30, 80, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    grid->PopupButtonClick(button);
    EXPECT_TRUE(grid->PopupMenuZn()->isVisible());
    // The menu's top-left is the button's bottom-left, 24 being the button's height.
    EXPECT_EQ(grid->PopupMenuZn()->pos(), button->mapToGlobal(QPoint(0, 24)));
    grid->PopupMenuZn()->hide();
}

// ---------------------------------------------------------------- export through the grid

class DBGridExportTest : public DBGridTest {
protected:
    void SetUp() override
    {
        // Records the caption, filter, suffix and suggested folder, and returns chosen; an empty
        // chosen acts as a cancelled dialog.
        grid->SaveFileDialog = [this](const QString& caption, const QString& filter, const QString& suffix,
                                      const QString& suggested) {
            dialogs << QStringList{caption, filter, suffix, QFileInfo(suggested).absolutePath()};
            return chosen;
        };
        grid->OpenUrl = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
        // Exports take the visible columns in display order: 金额, 编号, 名称, 数量.
        grid->MoveColumn(3, 0);           // 金额 first
        grid->SetColumnVisible(4, false); // 合计 hidden
    }

    // Held by pointer so a test can swap the operator; 10004 is the right the exports check.
    std::unique_ptr<TOperatorAs> clerk = std::make_unique<TOperatorAs>("clerk", ",10004,");
    QList<QStringList> dialogs;
    QString chosen;
    QStringList opened;
    QTemporaryDir dir;
};

TEST_F(DBGridExportTest, SpreadsheetHasTheVisibleColumnsInDisplayOrderAndOpens)
{
    // No suffix is given, so the grid adds .xlsx from the dialog's suffix.
    chosen = dir.filePath("wares");   // the suffix is added
    grid->ActionExport2Excel()->trigger();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0][2], "xlsx");
    EXPECT_EQ(dialogs[0][3], QDir(HomeFolder()).filePath("export"));
    EXPECT_EQ(opened, QStringList({dir.filePath("wares.xlsx")}));
    const TXlsxSheet sheet = ReadXlsx(dir.filePath("wares.xlsx"));
    // A title row and four records; record 2's Fund prints with two decimals as 3.00.
    ASSERT_EQ(sheet.Rows.size(), 5);
    EXPECT_EQ(sheet.Rows[0], QStringList({"金额", "编号", "名称", "数量"}));
    EXPECT_EQ(sheet.Rows[2], QStringList({"3.00", "001", "螺丝", "5"}));
}

TEST_F(DBGridExportTest, CancelledDialogWritesNothing)
{
    chosen.clear();
    grid->ActionExport2Excel()->trigger();
    grid->ActionExport2Html()->trigger();
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DBGridExportTest, SpreadsheetToATemporaryFileInTheExportFolder)
{
    grid->ExportToExcel(TznDBGrid::TExcelTarget::TemporaryFile);
    EXPECT_TRUE(dialogs.isEmpty());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).absolutePath(), QDir(HomeFolder()).filePath("export"));
    // Row 4, column 1 is the last record's Code.
    EXPECT_EQ(ReadXlsx(opened[0]).At(4, 1), "001");
}

TEST_F(DBGridExportTest, WebPageAsksBeforeOpening)
{
    TScriptedPrompter script;
    // No to the first open question, yes to the second.
    script.Answers = {false, true};
    chosen = dir.filePath("wares.html");
    grid->ActionExport2Html()->trigger();
    EXPECT_TRUE(opened.isEmpty());
    grid->ActionExport2Html()->trigger();
    EXPECT_EQ(opened, QStringList({chosen}));
    EXPECT_EQ(script.Texts(), QStringList(2, "\r\r\n导出成功,是否现在就打开?    "));
    EXPECT_EQ(dialogs[0][2], "html");
    QFile f(chosen);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString page = QStringDecoder("GBK").decode(f.readAll());
    // The page is GBK, with one cell per line, marked nowrap and ending in &nbsp;.
    EXPECT_TRUE(page.contains("<tr>\r\n<td nowrap>金额&nbsp;</td>\r\n<td nowrap>编号&nbsp;</td>\r\n"
                              "<td nowrap>名称&nbsp;</td>\r\n<td nowrap>数量&nbsp;</td>\r\n</tr>"));
}

TEST_F(DBGridExportTest, RefusedRightsEndTheActionsAfterTheirMessage)
{
    TScriptedPrompter script;
    // The old one is reset first because it restores the operator it saved, which would overwrite
    // a new one made before it.
    clerk.reset();
    clerk = std::make_unique<TOperatorAs>("clerk", ",10008,");
    chosen = dir.filePath("wares.xlsx");
    grid->ActionExport2Excel()->trigger();
    grid->ActionExport2Html()->trigger();
    grid->ActionTableStyleSave()->trigger();
    // Each refusal names the right that was lacking, 10004 for the exports and 10006 for the
    // layout save, and the action stops before any dialog or file.
    EXPECT_EQ(script.Texts(), QStringList({"\r\n对不起,您没有该功能的操作权限,请与管理员联系(10004).\t",
                                           "\r\n对不起,您没有该功能的操作权限,请与管理员联系(10004).\t",
                                           "\r\n对不起,您没有该功能的操作权限,请与管理员联系(10006).\t"}));
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_FALSE(QFile::exists(chosen));
}

// ---------------------------------------------------------------- many rows

TEST(DBGridLarge, ScrollingFormatsOnlyTheRowsInView)
{
    TDataSet ds;
    ds.AddField<TIntegerField>("Id");
    ds.AddField<TStringField>("Code");
    ds.AddField<TStringField>("Name");
    ds.AddField<TFloatField>("Price")->DisplayFormat = "0.00";
    ds.CreateDataSet();
    ds.DisableControls();
    for (int i = 0; i < 100000; ++i)
        ds.AppendRecord({i, QString("%1").arg(i, 6, 10, QChar('0')), QString("品名%1").arg(i), i * 0.5});
    ds.EnableControls();
    ds.First();

    TznDBGrid grid;
    grid.resize(800, 600);
    grid.SetDataSet(&ds);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    auto* model = grid.DataSource();
    QTableView* view = grid.View();
    // Rows that fit, plus one for a partly shown row, times the four fields; the checks allow up
    // to four screens' worth of cells per repaint.
    const qint64 rowsInView = view->viewport()->height() / view->verticalHeader()->defaultSectionSize() + 1;
    const qint64 cellsInView = rowsInView * 4;

    view->viewport()->repaint();
    const qint64 first = model->FormattedCells();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 4 * cellsInView);

    // A jump to the middle, one near the end and one back near the top must each format some
    // cells, but never more than four screens' worth of the 100000 rows.
    for (int to : {50000, 99990, 20}) {
        const qint64 before = model->FormattedCells();
        view->verticalScrollBar()->setValue(to);
        view->viewport()->repaint();
        const qint64 formatted = model->FormattedCells() - before;
        EXPECT_GT(formatted, 0) << to;
        EXPECT_LE(formatted, 4 * cellsInView) << to;
    }
    // the cursor moves with a jump to the end, and the grid shows it
    ds.Last();
    // Last moves the view's current row to the final record, 99999 counted from zero.
    EXPECT_EQ(view->currentIndex().row(), 99999);
}

} // namespace
