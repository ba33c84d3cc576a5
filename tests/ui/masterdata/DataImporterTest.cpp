/*
 * Drives the data import wizard through its four pages: choosing a source file, choosing a sheet,
 * mapping columns, and a preview whose rows can be deleted or batch-edited before they are stored.
 * Helpers write CSV and xlsx sources into the fixture's temporary directory, and toPreview clicks
 * Next three times, asserting each page index. Each test judges the result by what lands in the
 * tables, read through the fixture's value and column queries, and by the prompts recorded in
 * prompter. The cases cover a missing file, a damaged file, a save that fails partway, empty
 * required names, and opening the wizard from list windows.
 */
#include "MasterWindowsFixture.h"
#include "TempHome.h"

#include "grid/znDBGrid.h"
#include "masterdata/DataImporterFrm.h"
#include "masterdata/MasterListFrm.h"
#include "masterdata/WareGrid.h"
#include "masterdata/WareListFrm.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>
#include <xlsxwriter.h>

namespace {

// Lines are joined with CRLF and encoded as UTF-8, and no line break follows the last line.
// ASSERT_TRUE in a void helper leaves only the helper, so the calling test goes on after a failed
// open.
void writeCsv(const QString& path, const QStringList& lines)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lines.join(QStringLiteral("\r\n")).toUtf8());
}

// A workbook of wares with the titles 品名, 规格, 单位 and 入库价 and `rows` rows.
void writeWares(const QString& path, int rows)
{
    // encodeName gives the path in the local file-system encoding that the C library takes;
    // workbook_new returns null when it cannot start a workbook, hence the check.
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    ASSERT_NE(book, nullptr);
    lxw_worksheet* s = workbook_add_worksheet(book, "wares");
    const char* titles[] = {"品名", "规格", "单位", "入库价"};
    for (int c = 0; c < 4; ++c)
        worksheet_write_string(s, 0, lxw_col_t(c), titles[c], nullptr);
    // Data rows start at 1 because row 0 holds the titles. Row r gets the name 货品r, the
    // specification Mr and the price r*1.5, so row 3 is priced 4.5, the value the deletion test
    // reads back.
    for (int r = 1; r <= rows; ++r) {
        worksheet_write_string(s, lxw_row_t(r), 0, QStringLiteral("货品%1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_string(s, lxw_row_t(r), 1, QStringLiteral("M%1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_string(s, lxw_row_t(r), 2, "个", nullptr);
        worksheet_write_number(s, lxw_row_t(r), 3, r * 1.5, nullptr);
    }
    // The workbook reaches the disk only on close, which also frees book; a failed close fails the
    // test here.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// Counts only the tabs left visible, because the wizard hides all pages except the current one.
QStringList visibleTabs(QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            out << tabs->tabText(i);
    return out;
}

// The selection is replaced rather than extended. Each listed row is selected whole through its
// first-column index, so every row number must exist in the view's model.
void selectRows(TznDBGrid* grid, const QList<int>& rows)
{
    QItemSelectionModel* sel = grid->View()->selectionModel();
    sel->clearSelection();
    for (int r : rows)
        sel->select(grid->View()->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

// Adds toPreview and a temporary directory for the source files to the master-window fixture.
class DataImporterTest : public MasterWindowsTest {
protected:
    // Walks the wizard from page 1 to the preview with `file`.
    void toPreview(TDataImporterFrm& frm, const QString& file)
    {
        frm.edtExcelFile1->setText(file);
        frm.NxtBtn1->click();
        // The streamed text is the last prompt, which usually says why the wizard stayed on its
        // page. A failed ASSERT here ends only toPreview, not the calling test.
        ASSERT_EQ(frm.PageIndex(), 1) << prompter.Last().toStdString();
        frm.NxtBtn1->click();
        ASSERT_EQ(frm.PageIndex(), 2) << prompter.Last().toStdString();
        frm.NxtBtn1->click();
        ASSERT_EQ(frm.PageIndex(), 3) << prompter.Last().toStdString();
    }
    // Each test gets its own directory, which is removed with the fixture when the test ends.
    QTemporaryDir dir;
};

TEST_P(DataImporterTest, PagesButtonsAndAMissingFile)
{
    TTempHome home;
    THouseImporterFrm frm(nullptr);
    frm.show();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("导入"));
    // On opening, only the first page is visible and Back is disabled. The example template must
    // exist on disk.
    EXPECT_EQ(visibleTabs(frm.PageControl1), QStringList{QStringLiteral("准备")});
    EXPECT_FALSE(frm.PriBtn1->isEnabled());
    EXPECT_FALSE(frm.ProgressBar1->isVisible());
    EXPECT_TRUE(frm.edtExcelFile1->text().isEmpty());
    EXPECT_TRUE(frm.edtExample1->text().endsWith(QStringLiteral("house.xlsx")));
    EXPECT_TRUE(QFile::exists(frm.edtExample1->text()));

    // A path that does not exist keeps the wizard on page 0 and raises one warning naming the
    // path.
    const QString missing = dir.filePath(QStringLiteral("无此文件.xlsx"));
    frm.edtExcelFile1->setText(missing);
    frm.NxtBtn1->click();
    EXPECT_EQ(frm.PageIndex(), 0);
    ASSERT_FALSE(prompter.Entries.isEmpty());
    EXPECT_EQ(prompter.Entries.last().Kind, TPromptKind::Warning);
    EXPECT_EQ(prompter.Last(), QStringLiteral("\r\n源文件%1不存在,请检查.").arg(missing));

    // 打开 hands the template to the desktop
    QUrl opened;
    // OpenUrl is a static hook. The lambda records the URL instead of launching the desktop, and
    // it is set back to nullptr at once because it captures a local by reference and would outlive
    // it.
    TDataImporterFrm::OpenUrl = [&](const QUrl& url) {
        opened = url;
        return true;
    };
    frm.Button2->click();
    TDataImporterFrm::OpenUrl = nullptr;
    EXPECT_EQ(opened.toLocalFile(), frm.edtExample1->text());

    const QString csv = dir.filePath(QStringLiteral("仓库.csv"));
    // A title row and one warehouse row: just enough to reach the preview.
    writeCsv(csv, {"名称,负责人", "一号仓,张三"});
    toPreview(frm, csv);
    EXPECT_EQ(visibleTabs(frm.PageControl1), QStringList{QStringLiteral("结果预览")});
    // On the preview page Next is the finish button. Going back one page restores its usual text.
    EXPECT_EQ(frm.NxtBtn1->text(), QStringLiteral("完成(&N)"));
    EXPECT_TRUE(frm.PriBtn1->isEnabled());
    frm.PriBtn1->click();
    EXPECT_EQ(frm.PageIndex(), 2);
    EXPECT_EQ(frm.NxtBtn1->text(), QStringLiteral("下一步(&N)"));
    // cancel on any page stores nothing
    frm.Button5->click();
    EXPECT_EQ(frm.result(), QDialog::Rejected);
    // No warehouse row exists after cancelling from the preview either.
    EXPECT_EQ(value("select count(*) from warehouse").toInt(), 0);
}

TEST_P(DataImporterTest, WaresPreselectNameAndSpecificationAndDeletingTwoRowsStoresTheRest)
{
    TTempHome home;
    const QString file = dir.filePath(QStringLiteral("货品.xlsx"));
    writeWares(file, 5);
    TWareImporterFrm frm(nullptr);
    frm.show();
    frm.edtExcelFile1->setText(file);
    frm.NxtBtn1->click();
    ASSERT_EQ(frm.PageIndex(), 1);
    // The sheet is named as writeWares named it, and all five data rows appear, since the title
    // row is not counted.
    EXPECT_EQ(frm.cmbTables1->currentText(), QStringLiteral("wares"));
    EXPECT_EQ(frm.SourceDBGrid1->model()->rowCount(), 5);
    frm.NxtBtn1->click();
    ASSERT_EQ(frm.PageIndex(), 2);
    QStringList chosen;
    // Entries with Column >= 0 are matched to a source column. All four titles are matched without
    // help, and the test then unmaps the unit.
    for (const TImportMapping& m : frm.Mapping())
        if (m.Column >= 0)
            chosen << m.Label;
    EXPECT_EQ(chosen, (QStringList{"品名", "规格", "单位", "入库价"}));
    frm.SetMappingColumn(QStringLiteral("单位"), -1);   // blank: no unit
    frm.NxtBtn1->click();
    ASSERT_EQ(frm.PageIndex(), 3);
    // The importer's data set holds the preview rows; deleting in the grid removes records from
    // it.
    TDataSet* ds = frm.Importer().DataSet();
    ASSERT_EQ(ds->RecordCount(), 5);

    // Zero-based rows 1 and 3 are 货品2 and 货品4, so 货品1, 货品3 and 货品5 remain.
    selectRows(frm.DBGrid1, {1, 3});
    // The queued answer confirms the deletion prompt that N2 raises.
    prompter.Answers = {true};
    frm.N2->trigger();
    EXPECT_EQ(prompter.Last(), QStringLiteral("确定要删除所选中的行吗?"));
    ASSERT_EQ(ds->RecordCount(), 3);

    frm.NxtBtn1->click();
    // the rows left after deleting two are the rows stored
    EXPECT_TRUE(prompter.Last().contains(QStringLiteral("导入成功, 共 3 条"))) << prompter.Last().toStdString();
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_EQ(column("select Name from ware order by Id"), (QStringList{"货品1", "货品3", "货品5"}));
    EXPECT_EQ(column("select PartNo from ware order by Id"), (QStringList{"M1", "M3", "M5"}));
    // The unit was unmapped, so every stored unit is empty rather than 个.
    EXPECT_EQ(column("select Unit from ware order by Id"), (QStringList{"", "", ""}));
    // Price of row 3: 3 * 1.5 = 4.5.
    EXPECT_DOUBLE_EQ(value("select InPrice from ware where Name='货品3'").toDouble(), 4.5);
}

TEST_P(DataImporterTest, BatchEditChangesTheColumnOfTheSelectedRows)
{
    TTempHome home;
    const QString file = dir.filePath(QStringLiteral("员工.csv"));
    // The sex column is empty in the source, so any value found afterwards comes from the batch
    // edit.
    writeCsv(file, {"姓名,性别", "甲,", "乙,", "丙,"});
    TEmployeeImporterFrm frm(nullptr);
    frm.show();
    toPreview(frm, file);
    // The batch edit works on the grid's current column, so the Sex column is found by field name
    // and made current first.
    const int sexColumn = frm.DBGrid1->FindColumn(QStringLiteral("Sex"));
    ASSERT_GE(sexColumn, 0);
    frm.DBGrid1->SetCurrentColumn(sexColumn);
    selectRows(frm.DBGrid1, {0, 2});
    {
        // The script answers the input box that N1 opens with 女 and checks its title and prompt;
        // the block keeps the script to that one dialog.
        TModalScript modal;
        modal.Then(InputStep(QStringLiteral("女"), true, QStringLiteral("批量修改"), QStringLiteral("性别")));
        frm.N1->trigger();
    }
    frm.NxtBtn1->click();
    // Only the selected rows 0 and 2 get the value; row 1 stays empty.
    EXPECT_EQ(column("select Sex from employee order by Id"), (QStringList{"女", "", "女"}));
}

TEST_P(DataImporterTest, AFailedSaveStoresNoneStaysOnThePreviewAndARetryInsertsAll)
{
    TTempHome home;
    QStringList lines{"单位名称,联系人"};
    // Twenty suppliers, so the failure at the tenth insert falls in the middle of the save.
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("供应商%1,王%1").arg(i);
    const QString file = dir.filePath(QStringLiteral("供应商.csv"));
    writeCsv(file, lines);
    TSupplierImporterFrm frm(nullptr);
    frm.show();
    toPreview(frm, file);
    int inserts = 0;
    // The hook throws before the tenth insert into supplier. Other statements are not counted, so
    // the failure always hits data row 10.
    Db().BeforeStatement = [&](const QString& sql) {
        if (sql.startsWith(QLatin1String("insert into supplier")) && ++inserts == 10)
            throw EZnError(QStringLiteral("磁盘已满"));
    };
    frm.NxtBtn1->click();
    // The hook is removed before the checks so that the retry at the end runs unhindered.
    Db().BeforeStatement = nullptr;
    EXPECT_TRUE(prompter.Last().contains(QStringLiteral("保存第10行时出错"))) << prompter.Last().toStdString();
    EXPECT_EQ(frm.PageIndex(), 3);
    EXPECT_FALSE(frm.ProgressBar1->isVisible());
    EXPECT_TRUE(frm.NxtBtn1->isEnabled());
    EXPECT_EQ(frm.Importer().DataSet()->RecordCount(), 20);
    // No supplier is stored although nine inserts ran before the failure. The preview still holds
    // all 20 rows, so the same save can be repeated.
    EXPECT_EQ(value("select count(*) from supplier").toInt(), 0);

    frm.NxtBtn1->click();
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    QList<int> expected;
    for (int i = 1; i <= 20; ++i)
        expected << i;
    QList<int> got;
    for (const QString& id : column("select Id from supplier order by Id"))
        got << id.toInt();
    // Ids 1 to 20 in order: the retry stored every row, and none of the numbers was skipped.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(value("select Name from supplier where Id=20").toString(), QStringLiteral("供应商20"));
}

TEST_P(DataImporterTest, EmptyNamesAreRefusedWithTheirRowNumbers)
{
    TTempHome home;
    const QString file = dir.filePath(QStringLiteral("客户.csv"));
    // Data rows 2 and 4 have empty names. Both row numbers are expected in one message, and
    // nothing is stored.
    writeCsv(file, {"客户名称,联系人", "甲公司,a", ",b", "丙公司,c", ",d"});
    TClientImporterFrm frm(nullptr);
    frm.show();
    toPreview(frm, file);
    frm.NxtBtn1->click();
    EXPECT_TRUE(prompter.Last().contains(QStringLiteral("客户名称为空: 第2, 4行"))) << prompter.Last().toStdString();
    EXPECT_EQ(frm.PageIndex(), 3);
    EXPECT_EQ(value("select count(*) from client").toInt(), 0);
}

TEST_P(DataImporterTest, ADamagedFileLeavesTheWizardUsableAndAnXlsSheetIsChosen)
{
    TTempHome home;
    const QString bad = dir.filePath(QStringLiteral("坏.xlsx"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A few header bytes followed by 100 filler bytes: a file the wizard must report as
        // damaged while staying on page 0.
        f.write(QByteArray("PK\x03\x04", 4) + QByteArray(100, 'z'));
    }
    THouseImporterFrm frm(nullptr);
    frm.show();
    frm.edtExcelFile1->setText(bad);
    frm.NxtBtn1->click();
    EXPECT_EQ(frm.PageIndex(), 0);
    EXPECT_TRUE(prompter.Last().contains(QStringLiteral("已损坏"))) << prompter.Last().toStdString();

    // the sample workbook: its second sheet holds a warehouse
    frm.edtExcelFile1->setText(QStringLiteral(ZNCK_TEST_DATA "/sample.xls"));
    frm.NxtBtn1->click();
    ASSERT_EQ(frm.PageIndex(), 1);
    // setCurrentIndex alone does not emit activated, which Qt emits only on user choice, so the
    // test emits it to make the wizard load the second sheet.
    EXPECT_EQ(frm.cmbTables1->count(), 2);
    frm.cmbTables1->setCurrentIndex(1);
    emit frm.cmbTables1->activated(1);
    // The first source column now comes from the second sheet.
    EXPECT_EQ(frm.SourceDBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    frm.NxtBtn1->click();
    ASSERT_EQ(frm.PageIndex(), 2);
    frm.NxtBtn1->click();
    ASSERT_EQ(frm.PageIndex(), 3);
    frm.NxtBtn1->click();
    EXPECT_EQ(column("select Name from warehouse"), QStringList{QStringLiteral("仓库一")});
}

TEST_P(DataImporterTest, ListWindowsAndTheWareListOpenTheWizardAndReopenTheirRows)
{
    TTempHome home;
    const QString file = dir.filePath(QStringLiteral("部门.csv"));
    writeCsv(file, {"部门名称,负责人", "生产部,孙七"});
    // walk builds a modal step that takes the wizard to the preview with the given file and clicks
    // finish; it captures this for toPreview.
    auto walk = [&](const QString& path) {
        return [this, path](QDialog& d) {
            auto* frm = qobject_cast<TDataImporterFrm*>(&d);
            // ASSERT_TRUE here ends only the lambda, not the test.
            ASSERT_TRUE(frm);
            toPreview(*frm, path);
            frm->NxtBtn1->click();
        };
    };
    auto* depts = new TDeptListFrm;
    depts->show();
    {
        TModalScript modal;
        modal.Then(walk(file));
        depts->Action5->trigger();
    }
    // The list's own data set already holds the imported department when the wizard returns.
    EXPECT_EQ(depts->DataSet()->RecordCount(), 1);
    delete depts;

    const QString wares = dir.filePath(QStringLiteral("货品.xlsx"));
    writeWares(wares, 3);
    auto* list = new TWareListFrm;
    list->show();
    QAction* import = nullptr;
    // The ware list's import command is found on the toolbar by its text.
    for (QAction* a : list->ToolBar1->actions())
        if (a->text() == QStringLiteral("导入"))
            import = a;
    ASSERT_TRUE(import);
    EXPECT_TRUE(import->isEnabled());
    {
        TModalScript modal;
        modal.Then(walk(wares));
        import->trigger();
    }
    // The three imported wares are shown in the list's grid.
    EXPECT_EQ(list->Grid->WareSet()->DataSet()->RecordCount(), 3);
    delete list;

    // without the right to add employees the wizard does not open
    LoginAs(QStringLiteral("clerk"), QString());
    auto* employees = new TEmployeeListFrm;
    employees->show();
    employees->Action5->trigger();
    EXPECT_EQ(value("select count(*) from employee").toInt(), 0);
    delete employees;
}

// Instantiates every test above once per database engine.
ZNCK_ON_BOTH_ENGINES(DataImporterTest);
