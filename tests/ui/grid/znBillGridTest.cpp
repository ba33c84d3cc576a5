/*
 * Exercises the bill-entry grid over the fixture's wares, with Qty and Fund as the only writable
 * columns. SetUp rebuilds the columns in field order, makes Name read-only as a field and Code as
 * a column, and shows the grid so editors open as they do in use. Keys and clicks go through QTest
 * to the open editor or the view, and the checks read both the view's zero-based row and the data
 * set's one-based record number.
 */
#include "GridFixture.h"
#include "ScriptedPrompter.h"

#include "grid/znBillGrid.h"

#include <QLineEdit>
#include <QSignalSpy>

namespace {

// Bill lines: 编号 is a read-only column, 名称 a read-only field, 数量 and 金额 are typed into,
// 合计 is calculated.
class BillGridTest : public testing::Test, public TGridFixture<TznBillGrid> {
protected:
    void SetUp() override
    {
        // these cases address the fixture's columns in field order
        grid->DefaultLeadingFields.clear();
        grid->ApplyLayout(QString());
        // Two kinds of read-only: a field flag here and a grid column flag on the next line; both
        // must block editing and get the same shading.
        ds.FieldByName("Name")->ReadOnly = true;
        grid->SetColumnReadOnly("Code", true);
        Show();
    }

    // Enter where the operator is: in the open editor, or in the grid.
    void PressEnter()
    {
        if (QWidget* editor = grid->View()->CurrentEditor())
            QTest::keyClick(editor, Qt::Key_Return);
        else
            QTest::keyClick(grid->View(), Qt::Key_Return);
    }
    // Zero-based view row; the data set's RecNo is this plus one.
    int Row() const { return grid->View()->currentIndex().row(); }
};

struct EnterCase {
    const char* what;
    int row, column;           // where Enter is pressed
    int toRow, toColumn;       // where the grid is afterwards
    bool newLine;              // whether the window was asked for a line
    bool onlyFirstWritable;    // 编号 the only writable column
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.what; }

class BillGridEnter : public BillGridTest, public testing::WithParamInterface<EnterCase> {};

// Trace of the cases: from Fund (3) the next writable cell is Qty (2) on the next line, since
// Total is calculated, and the same holds from Total; on the last line there is no next line, so
// the grid stays and emits NewLineRequested once.
TEST_P(BillGridEnter, MovesToTheNextWritableCell)
{
    const EnterCase& c = GetParam();
    // Here Code becomes the only writable column, so Enter goes straight down it.
    if (c.onlyFirstWritable) {
        grid->SetColumnReadOnly("Code", false);
        grid->SetColumnReadOnly("Qty", true);
        grid->SetColumnReadOnly("Fund", true);
    }
    QSignalSpy newLine(grid.get(), &TznBillGrid::NewLineRequested);
    grid->MoveToCell(c.row, c.column);
    // MoveToCell moves the data set's cursor along with the view.
    ASSERT_EQ(ds.RecNo(), c.row + 1);
    PressEnter();
    EXPECT_EQ(Row(), c.toRow) << c.what;
    EXPECT_EQ(grid->CurrentColumn(), c.toColumn) << c.what;
    EXPECT_EQ(ds.RecNo(), c.toRow + 1) << c.what;
    EXPECT_EQ(newLine.count(), c.newLine ? 1 : 0) << c.what;
    // a writable cell has its editor open as soon as it is current
    EXPECT_EQ(grid->View()->CurrentEditor() != nullptr, grid->ColumnWritable(c.toColumn)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BillGridEnter,
    testing::Values(EnterCase{"next writable cell on the line", 0, 2, 0, 3, false, false},
                    EnterCase{"from a read-only cell to the next writable one", 3, 1, 3, 2, false, false},
                    EnterCase{"last writable cell: next line, first writable column", 0, 3, 1, 2, false, false},
                    EnterCase{"after the last writable cell too", 1, 4, 2, 2, false, false},
                    EnterCase{"last writable cell of the last line asks for a line", 3, 3, 3, 3, true, false},
                    EnterCase{"the first column only when no other is writable", 0, 0, 1, 0, false, true}));

TEST_F(BillGridTest, LeavingAColumnPostsWhatWasTyped)
{
    // Qty sums to 2+5+1+4 = 12; typing 7.5 over the 5 makes it 14.5, and Total becomes 15.
    grid->SetFooterSum("Qty");
    grid->MoveToCell(1, 2);
    auto* editor = qobject_cast<QLineEdit*>(grid->View()->CurrentEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "5");
    editor->setText("7.5");
    QTest::keyClick(editor, Qt::Key_Return);
    // Browse after Enter means the edit was posted, not left pending.
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_DOUBLE_EQ(ds.FieldByName("Qty")->AsFloat(), 7.5);
    EXPECT_DOUBLE_EQ(ds.FieldByName("Total")->AsFloat(), 15);
    EXPECT_EQ(grid->CurrentColumn(), 3);
    EXPECT_EQ(grid->FooterText(2), "14.5") << "the footer follows the post";
}

TEST_F(BillGridTest, ALineAddedOnRequestBecomesCurrent)
{
    // The handler appends a line and makes Qty current; the grid must then show that new line with
    // an editor open.
    QObject::connect(grid.get(), &TznBillGrid::NewLineRequested, [&] {
        ds.Append();
        grid->SetCurrentColumn(2);
    });
    grid->MoveToCell(3, 3);
    PressEnter();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    EXPECT_EQ(Row(), 4);
    EXPECT_EQ(grid->CurrentColumn(), 2);
    EXPECT_NE(grid->View()->CurrentEditor(), nullptr);
}

TEST_F(BillGridTest, ReadOnlyCellsTakeNoEditor)
{
    // Code is a read-only column, Name a read-only field and Total calculated; asking the view to
    // edit directly still yields no editor.
    for (int column : {0, 1, 4}) {
        grid->MoveToCell(2, column);
        grid->View()->edit(grid->View()->currentIndex());
        EXPECT_EQ(grid->View()->CurrentEditor(), nullptr) << column;
    }
}

TEST_F(BillGridTest, ReadOnlyCellsAreShadedByRecordNumber)
{
    struct ColourCase {
        int row, column;
        QColor colour;
    };
    // Shading alternates by record number: records 1 and 3 are Cream and record 2 MoneyGreen, for
    // read-only and calculated cells alike; writable cells stay white.
    const ColourCase cases[] = {
        {1, 0, TznBillGrid::MoneyGreen},   // read-only column, record 2
        {2, 0, TznBillGrid::Cream},        // record 3
        {1, 1, TznBillGrid::MoneyGreen},   // read-only field
        {2, 4, TznBillGrid::Cream},        // calculated field
        {1, 2, Qt::white},                 // writable
        {2, 3, Qt::white},
    };
    EXPECT_EQ(TznBillGrid::Cream, QColor("#FFFBF0"));
    EXPECT_EQ(TznBillGrid::MoneyGreen, QColor("#C0DCC0"));
    grid->View()->clearFocus();
    // Each colour is checked twice: through CellColor, and at a pixel two points inside the cell's
    // top-left corner of a grab taken with the view unfocused.
    const QImage shot = grid->View()->viewport()->grab().toImage();
    for (const ColourCase& c : cases) {
        EXPECT_EQ(grid->CellColor(c.row, c.column), c.colour) << c.row << "," << c.column;
        const QModelIndex i = grid->View()->model()->index(c.row, grid->View()->horizontalHeader()->logicalIndex(c.column));
        const QPoint p = grid->View()->visualRect(i).topLeft() + QPoint(2, 2);
        EXPECT_EQ(QColor(shot.pixel(p)), c.colour) << c.row << "," << c.column;
    }
    EXPECT_EQ(grid->CellColor(0, 0), TznBillGrid::Cream);
}

TEST_F(BillGridTest, ShiftClickSelectsFromTheFirstSelectedLine)
{
    auto selectedRows = [&] {
        QList<int> rows;
        for (const QModelIndex& i : grid->View()->selectionModel()->selectedRows())
            rows << i.row();
        // Sorted so the comparison does not depend on the order the selection model returns.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(3, 0));
    EXPECT_EQ(selectedRows(), QList<int>({1, 2, 3}));
    EXPECT_EQ(ds.RecNo(), 4);
    // A shift-click above the block extends it to row 0 and keeps rows 2 and 3, rather than
    // shrinking it to rows 0 and 1.
    QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(0, 0));
    EXPECT_EQ(selectedRows(), QList<int>({0, 1, 2, 3}));
}

} // namespace

// Arrows in an open editor take over what was typed and move, as in a spreadsheet: nothing typed
// lands in another cell, and typing where the arrows stop edits that cell.
TEST_F(BillGridTest, ArrowsInAnEditorCommitAndMove)
{
    grid->MoveToCell(1, 2);
    auto* editor = qobject_cast<QLineEdit*>(grid->View()->CurrentEditor());
    ASSERT_NE(editor, nullptr);
    // The value 24, not 524, shows that typing replaces the 5 the editor opened with.
    QTest::keyClicks(editor, "24");
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(Row(), 0);
    EXPECT_EQ(grid->CurrentColumn(), 2);
    // ValueAt with RowAt reads a stored value without moving the cursor.
    EXPECT_DOUBLE_EQ(ds.FieldByName("Qty")->ValueAt(ds.RowAt(1)).toDouble(), 24);

    // ← from 数量 goes to 名称 (read-only: no editor), → comes back
    editor = qobject_cast<QLineEdit*>(grid->View()->CurrentEditor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Left);
    EXPECT_EQ(grid->CurrentColumn(), 1);
    EXPECT_EQ(grid->View()->CurrentEditor(), nullptr);
    QTest::keyClick(grid->View(), Qt::Key_Right);
    EXPECT_EQ(grid->CurrentColumn(), 2);
    editor = qobject_cast<QLineEdit*>(grid->View()->CurrentEditor());
    ASSERT_NE(editor, nullptr);
    // Back on row 0's Qty, 9 is typed over the 2, and Down commits it.
    QTest::keyClicks(editor, "9");
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(Row(), 1);
    EXPECT_DOUBLE_EQ(ds.FieldByName("Qty")->ValueAt(ds.RowAt(0)).toDouble(), 9);
    // nothing went anywhere else
    EXPECT_EQ(Order(), (QStringList{"003螺母", "001螺丝", "002垫片", "001角钢"}));
    EXPECT_DOUBLE_EQ(ds.FieldByName("Fund")->ValueAt(ds.RowAt(0)).toDouble(), 10.5);
    EXPECT_DOUBLE_EQ(ds.FieldByName("Qty")->ValueAt(ds.RowAt(1)).toDouble(), 24);
}
