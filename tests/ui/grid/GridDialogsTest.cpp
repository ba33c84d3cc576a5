/*
 * Drives the grid's four dialogs over the fixture's four wares: the sort dialog, the sort list,
 * the column chooser and the export wizard. Each dialog is modal, so its checks sit in callbacks
 * queued on a TModalScript with Then, one per opening, in the order the grid opens them. Yes/no
 * questions take their replies from the prompter's Answers, and Last gives the text of the latest
 * message. The fixture signs in as sa for each test and puts the previous operator back
 * afterwards.
 */
#include "GridFixture.h"
#include "ScriptedPrompter.h"
#include "../services/ModalScript.h"

#include "data/Field.h"
#include "grid/DataExporterFrm.h"
#include "grid/SortFrm.h"
#include "grid/SortList.h"
#include "grid/xVisibleFrm.h"
#include "grid/znDBGrid.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>

namespace {

class GridDialogsTest : public testing::Test, public TGridFixture<TznDBGrid> {
protected:
    GridDialogsTest() : m_as(QStringLiteral("sa"), QString()) {}
    // Reads the dialog's table as label=direction per row, with an empty direction for an unsorted
    // field, so a whole dialog state compares in one expectation.
    QStringList sortRows(TSortFrm& d) const
    {
        QStringList out;
        for (int r = 0; r < d.Grid1->rowCount(); ++r)
            out << d.Grid1->item(r, 0)->text() + u'=' + d.Grid1->item(r, 1)->text();
        return out;
    }
    TOperatorAs m_as;
    TScriptedPrompter prompter;
};

} // namespace

TEST_F(GridDialogsTest, SortDialogTakesOverTheSortAndGivesItBack)
{
    // A two-key sort is set beforehand, so the dialog must open with these two rows first, in this
    // order, and the other sortable fields after them with no direction.
    ds.SetSort("Name ASC,Code DESC");
    {
    TModalScript modal;
    modal.Then([this](QDialog& d) {
        auto& s = static_cast<TSortFrm&>(d);
        EXPECT_EQ(s.windowTitle(), QStringLiteral("排序"));
        // hidden data fields are listed, calculated ones are not
        EXPECT_EQ(sortRows(s), (QStringList{"名称=升序", "编号=降序", "内部=", "数量=", "金额="}));
        EXPECT_FALSE(s.btnUp->isEnabled());
        EXPECT_TRUE(s.btnDown->isEnabled());
        // SortLabels uses the titles and 升序/降序, while the data set's sort keeps the field names
        // and ASC/DESC.
        EXPECT_EQ(s.SortLabels(), QStringLiteral("名称 升序,编号 降序"));
        s.btnOk->click();
    });
    grid->SortClick();
    EXPECT_EQ(ds.Sort(), QStringLiteral("Name ASC,Code DESC"));
    EXPECT_EQ(grid->SortMarker(grid->FindColumn("Name")), TSortMarker::Ascending);
    EXPECT_EQ(grid->SortMarker(grid->FindColumn("Code")), TSortMarker::Descending);
    }

    // clearing every direction leaves the data set unsorted, in stored order
    TModalScript again;
    again.Then([](QDialog& d) {
        auto& s = static_cast<TSortFrm&>(d);
        s.CycleRow(0);   // ASC -> DESC
        s.CycleRow(0);   // DESC -> none
        s.CycleRow(1);   // DESC -> none
        EXPECT_TRUE(s.SortString().isEmpty());
        s.btnOk->click();
    });
    grid->SortClick();
    EXPECT_TRUE(ds.Sort().isEmpty());
    // With no sort the rows fall back to the fixture's append order.
    EXPECT_EQ(Order(), (QStringList{"003螺母", "001螺丝", "002垫片", "001角钢"}));
}

TEST_F(GridDialogsTest, SortListTakesOverAnySortTextAndMovesRows)
{
    // Each input is matched against the sortable fields and written back as Field DIR pairs joined
    // by bare commas; for example "Code, Qty DESC " loses its spaces and Code gains the ASC it
    // implied.
    const struct {
        QString In;
        QString Out;
    } cases[] = {
        {"Name ASC,Code DESC", "Name ASC,Code DESC"},
        {"Qty", "Qty ASC"},                         // a title click's ascending column
        {"Code, Qty DESC ", "Code ASC,Qty DESC"},   // the title clicks' own form
        {"Bogus ASC,Name DESC", "Name DESC"},       // an unknown field is left out
        {"Total ASC,Code ASC", "Code ASC"},         // calculated fields are not sortable here
        {"", ""},
    };
    for (const auto& c : cases) {
        // A fresh list for each case; true lists hidden data fields as well, unlike the false used
        // for the dialog below.
        TSortList list;
        list.Fill(&ds, true);
        list.SetSortString(c.In);
        EXPECT_EQ(list.SortString(), c.Out) << c.In.toStdString();
    }

    TSortFrm d;
    d.Fill(&ds, false);   // visible fields only
    EXPECT_EQ(sortRows(d), (QStringList{"编号=", "名称=", "数量=", "金额="}));
    // Trace: 数量 (row 2) is made ascending and raised twice to the top, giving 数量, 编号, 名称, 金额 with
    // Up off, and 金额 becomes the second key. Moving 数量 below 编号 leaves the string as it was, since
    // 编号 has no direction.
    d.Grid1->setCurrentCell(2, 0);
    d.CycleRow(2);
    d.MoveUp();
    d.MoveUp();
    EXPECT_EQ(d.Grid1->currentRow(), 0);
    EXPECT_FALSE(d.btnUp->isEnabled());
    d.CycleRow(3);
    EXPECT_EQ(d.SortString(), QStringLiteral("Qty ASC,Fund ASC"));
    d.Grid1->setCurrentCell(0, 0);
    d.MoveDown();
    EXPECT_EQ(d.SortString(), QStringLiteral("Qty ASC,Fund ASC"));
    EXPECT_EQ(sortRows(d).first(), QStringLiteral("编号="));
}

TEST_F(GridDialogsTest, ColumnChooserShowsExactlyTheTickedColumns)
{
    Show();
    // Three scripts for three openings: untick everything and accept, tick row 1 and cancel, then
    // tick row 1 and accept.
    TModalScript modal;
    modal.Then([](QDialog& d) {
             auto& v = static_cast<TehVisibleFrm&>(d);
             EXPECT_EQ(v.windowTitle(), QStringLiteral("列选择"));
             for (int r = 0; r < v.Grid1->rowCount(); ++r)
                 if (v.Checked(r))
                     v.Toggle(r);
             v.btnOk->click();
         })
        .Then([](QDialog& d) {
            auto& v = static_cast<TehVisibleFrm&>(d);
            v.Toggle(1);
            v.btnCancel->click();   // nothing changes
        })
        .Then([](QDialog& d) {
            auto& v = static_cast<TehVisibleFrm&>(d);
            v.Toggle(1);
            v.btnOk->click();
        });
    grid->PickColumnsClick();
    for (int c = 0; c < grid->ColumnCount(); ++c)
        EXPECT_FALSE(grid->ColumnVisible(c)) << c;
    // The layout text taken with every column hidden shows that the cancelled second dialog
    // changed nothing.
    const QString hidden = grid->LayoutText();
    grid->PickColumnsClick();
    EXPECT_EQ(grid->LayoutText(), hidden);
    grid->PickColumnsClick();
    EXPECT_TRUE(grid->ColumnVisible(1));
    EXPECT_FALSE(grid->ColumnVisible(0));
}

TEST_F(GridDialogsTest, ExportWizardChecksItsInputThenWritesAndOffersToOpen)
{
    QTemporaryDir dir;
    const QString txt = dir.filePath("report.txt");
    QList<QUrl> opened;
    grid->OpenUrl = [&](const QUrl& url) { return opened << url, true; };
    QFile f(txt);
    {
    TModalScript modal;
    modal.Then([&](QDialog& d) {
        auto& w = static_cast<TDataExporterFrm&>(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("导出..."));
        EXPECT_EQ(w.lstAvailable->count(), ds.FieldCount());   // hidden fields too
        EXPECT_FALSE(w.btnPrev->isEnabled());
        // taking the last entry selects the one before it
        w.lstAvailable->setCurrentRow(w.lstAvailable->count() - 1);
        w.AddSelected();
        EXPECT_EQ(w.lstAvailable->currentRow(), w.lstAvailable->count() - 1);
        // The three named fields are added after 合计, which is already chosen.
        w.SetSelectedFields("名称\n编号\n数量");
        EXPECT_EQ(w.SelectedFields(), QStringLiteral("合计\n名称\n编号\n数量"));
        // removing returns an entry to the end of the available list
        w.lstChosen->setCurrentRow(0);
        w.RemoveSelected();
        EXPECT_EQ(w.lstAvailable->item(w.lstAvailable->count() - 1)->text(), QStringLiteral("合计"));
        // Once 合计 has gone, row 2 is 数量, so moving it up gives 名称, 数量, 编号.
        w.lstChosen->setCurrentRow(2);
        w.MoveUp();
        EXPECT_EQ(w.SelectedFields(), QStringLiteral("名称\n数量\n编号"));

        w.btnNext->click();
        EXPECT_EQ(w.Pages->currentIndex(), 1);
        EXPECT_EQ(w.btnNext->text(), QStringLiteral("确定(&N)"));
        // On the second page the next button finishes, so each click here is a check of the input:
        // first with no format, then with no file.
        w.btnNext->click();
        EXPECT_EQ(prompter.Last(), QStringLiteral("\r\n必须指定要导出的格式.\t"));
        w.SetFormat(0);
        w.btnNext->click();
        EXPECT_EQ(prompter.Last(), QStringLiteral("\r\n必须指定要导出的文件位置.\t"));
        EXPECT_EQ(w.focusWidget(), w.edtFile);
        w.edtFile->setText(txt);
        w.SetFormat(3);
        EXPECT_EQ(w.edtFile->text(), dir.filePath("report.csv"));
        w.SetFormat(1);
        EXPECT_EQ(w.edtFile->text(), dir.filePath("report.xlsx"));
        w.SetFormat(0);
        EXPECT_EQ(w.edtFile->text(), txt);
        w.btnPrev->click();
        EXPECT_EQ(w.btnNext->text(), QStringLiteral("下一步(&N)"));
        w.btnNext->click();
        // The single yes answers the question to open the file, checked after ExportClick returns.
        prompter.Answers = {true};
        w.btnNext->click();
        EXPECT_FALSE(w.isVisible());
    });
    grid->ExportClick();
    }
    EXPECT_EQ(prompter.Last(), QStringLiteral("\r数据导出成功,共 4条记录,是否现在就打开?    "));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is GBK with CRLF line ends and a tab after each value, headed by the chosen titles
    // in their order; its first data line is the first stored ware.
    QStringDecoder gbk("GBK");
    const QStringList lines = QString(gbk(f.readAll())).split("\r\n");
    EXPECT_EQ(lines.value(0), QStringLiteral("名称\t数量\t编号\t"));
    EXPECT_EQ(lines.value(1), QStringLiteral("螺母\t2\t003\t"));

    // an existing file is overwritten only after a yes; no column chosen is refused first
    TModalScript again;
    // A new wizard starts with no chosen columns, so finishing is refused before the file is
    // looked at.
    again.Then([&](QDialog& d) {
        auto& w = static_cast<TDataExporterFrm&>(d);
        w.btnNext->click();
        w.SetFormat(0);
        w.edtFile->setText(txt);
        w.btnNext->click();
        EXPECT_EQ(prompter.Last(), QStringLiteral("\r\n没有选择任何要导出的列,请返回上一步并选择.\t"));
        w.SetSelectedFields("编号");
        // The no answers the overwrite question, so the wizard stays open and is then cancelled.
        prompter.Answers = {false};
        w.btnNext->click();
        EXPECT_EQ(prompter.Last(), QStringLiteral("\r该文件已经存在,是否继续执行并覆盖文件?"));
        EXPECT_TRUE(w.isVisible());
        w.btnCancel->click();
    });
    grid->ExportClick();
    // The file was read to its end above; reopening reads it again from the start.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString(gbk(f.readAll())).startsWith(QStringLiteral("名称\t数量")));   // untouched
}
