/*
 * Runs a four-page import wizard: pick a spreadsheet file, choose and view a sheet, map the
 * importer's target fields to sheet columns, then check and edit the preview rows before they are
 * saved. Next validates and prepares the following page through openWorkbook, buildMapping and
 * buildPreview, and saves on the last page; Prior only steps back. The open workbook, the sheet
 * read from it (shown through TSheetModel, which keeps a pointer to it) and the mapping combo
 * boxes are shared state, and each is reset when an earlier step runs again. The TDataImporter
 * chosen by the import kind builds the mapping and the preview data set and does the saving.
 */
#include "masterdata/DataImporterFrm.h"

#include "base/ActionGuard.h"
#include "base/FileDialogs.h"
#include "data/Prompt.h"
#include "grid/znDBGrid.h"
#include "base/znPopupMenu.h"
#include "services/Operator.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <set>

// The worksheet as read, for the source grid of page 2.
class TSheetModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Points the model at a sheet, or at none with nullptr; the model keeps only the pointer, so
    // the sheet must be detached here before it is replaced or cleared.
    void SetSheet(const TSheetData* sheet)
    {
        beginResetModel();
        m_sheet = sheet;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: no child rows, and zero rows and zero columns when no sheet is set.
        return parent.isValid() || !m_sheet ? 0 : int(m_sheet->Rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_sheet ? 0 : int(m_sheet->Titles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_sheet || role != Qt::DisplayRole || !index.isValid())
            return {};
        // value() gives an empty cell for a row shorter than the titles, so short rows show
        // blanks.
        return CellText(m_sheet->Rows[index.row()].value(index.column()));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Column headers are the sheet's titles; every other header request falls through to the
        // base class.
        if (role == Qt::DisplayRole && o == Qt::Horizontal && m_sheet)
            return m_sheet->Titles.value(section);
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    const TSheetData* m_sheet = nullptr;
};

// When set, opening the template goes through this function instead of QDesktopServices::openUrl,
// and its result decides the message in the same way.
std::function<bool(const QUrl&)> TDataImporterFrm::OpenUrl;

namespace {
QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}
} // namespace

// The importer is created first from kind, so the preview grid and the template path can use it.
TDataImporterFrm::TDataImporterFrm(TImportKind kind, QWidget* owner)
    : QDialog(owner), TFrmCommon(this), m_importer(TDataImporter::Create(kind))
{
    setObjectName(QStringLiteral("DataImporterFrm"));
    setWindowTitle(QStringLiteral("导入"));
    resize(640, 460);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // page 1: the file
    auto* p1 = new QWidget;
    p1->setObjectName(QStringLiteral("TabSheet1"));
    auto* l1 = new QVBoxLayout(p1);
    l1->addWidget(label(QStringLiteral("欢迎使用数据导入向导。"), p1));
    l1->addSpacing(12);
    l1->addWidget(label(QStringLiteral("请选择将要导入的 Excel 文件"), p1));
    auto* fileRow = new QHBoxLayout;
    edtExcelFile1 = new QLineEdit(p1);
    edtExcelFile1->setObjectName(QStringLiteral("edtExcelFile1"));
    Button1 = new QPushButton(QStringLiteral("..."), p1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    fileRow->addWidget(edtExcelFile1, 1);
    fileRow->addWidget(Button1);
    l1->addLayout(fileRow);
    l1->addSpacing(12);
    l1->addWidget(label(QStringLiteral("您可以参照此 Excel 模版来制作源文件"), p1));
    auto* exampleRow = new QHBoxLayout;
    edtExample1 = new QLineEdit(p1);
    edtExample1->setObjectName(QStringLiteral("edtExample1"));
    edtExample1->setReadOnly(true);
    Button2 = new QPushButton(QStringLiteral("打开"), p1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    exampleRow->addWidget(edtExample1, 1);
    exampleRow->addWidget(Button2);
    l1->addLayout(exampleRow);
    l1->addStretch(1);

    // page 2: the sheet
    auto* p2 = new QWidget;
    p2->setObjectName(QStringLiteral("TabSheet2"));
    auto* l2 = new QVBoxLayout(p2);
    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(new QLabel(QStringLiteral("请选择一个表名："), p2));
    cmbTables1 = new QComboBox(p2);
    cmbTables1->setObjectName(QStringLiteral("cmbTables1"));
    sheetRow->addWidget(cmbTables1, 1);
    l2->addLayout(sheetRow);
    SourceDBGrid1 = new QTableView(p2);
    SourceDBGrid1->setObjectName(QStringLiteral("SourceDBGrid1"));
    SourceDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SourceDBGrid1->horizontalHeader()->setDefaultSectionSize(80);
    m_sourceModel = new TSheetModel(this);
    SourceDBGrid1->setModel(m_sourceModel);
    l2->addWidget(SourceDBGrid1, 1);
    l2->addWidget(label(QStringLiteral("提示：以上是将要导入的数据，请检查是否有误。"), p2));

    // page 3: the mapping
    auto* p3 = new QWidget;
    p3->setObjectName(QStringLiteral("TabSheet3"));
    auto* l3 = new QHBoxLayout(p3);
    ValueListEditor1 = new QTableWidget(0, 2, p3);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("目标字段"), QStringLiteral("源字段")});
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l3->addWidget(ValueListEditor1, 3);
    auto* hints = new QVBoxLayout;
    hints->addWidget(label(QStringLiteral("目标字段"), p3));
    hints->addWidget(label(QStringLiteral("是指本系统中该资料的项目名称(中文)"), p3));
    hints->addSpacing(8);
    hints->addWidget(label(QStringLiteral("源字段"), p3));
    hints->addWidget(label(QStringLiteral("是指源文件中各列的标题名称"), p3));
    hints->addSpacing(8);
    hints->addWidget(label(QStringLiteral("请从源字段列表中选择相应的项目来匹配目标字段"), p3));
    hints->addWidget(label(QStringLiteral("但是有些目标字段是必须的"), p3));
    hints->addWidget(label(QStringLiteral("若没有对应的源字段,则将该源字段设为空白即可"), p3));
    hints->addStretch(1);
    l3->addLayout(hints, 2);

    // page 4: the preview
    auto* p4 = new QWidget;
    p4->setObjectName(QStringLiteral("TabSheet4"));
    auto* l4 = new QVBoxLayout(p4);
    DBGrid1 = new TznDBGrid(p4);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->View()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::AnyKeyPressed);
    DBGrid1->SetDataSet(m_importer->DataSet());
    l4->addWidget(DBGrid1, 1);
    N1 = new QAction(QStringLiteral("批量修改选中行的该栏值"), this);
    N1->setObjectName(QStringLiteral("N1"));
    N2 = new QAction(QStringLiteral("删除"), this);
    N2->setObjectName(QStringLiteral("N2"));
    TznPopupMenu* menu = DBGrid1->PopupMenuZn();
    // N1, N2 and a separator go in front of the grid's own first popup action; with an empty menu
    // value(0) is null, and Qt then appends them.
    QAction* first = menu->actions().value(0);
    menu->insertAction(first, N1);
    menu->insertAction(first, N2);
    menu->insertSeparator(first);
    auto* note = new QGroupBox(QStringLiteral("说明"), p4);
    auto* ln = new QVBoxLayout(note);
    ln->addWidget(label(QStringLiteral("您可以在该表格中将各项内容补充完整再导入."), note));
    ln->addWidget(label(QStringLiteral("以上表格数据处于预览状态，未正式导入数据库."), note));
    ln->addWidget(label(QStringLiteral("要批量修改时，请先把鼠标移到表格的最左列(硬列),当鼠标变成箭头时再上下拖拉或配合Ctrl及Shift键来选择要修改的行，然后右键单击要修改的某列，输入要修改的值即可."), note));
    ln->addWidget(label(QStringLiteral("系统是不允许导入空行的,如果有空行可先将其选中再在表格上按右键菜单将其删除."), note));
    l4->addWidget(note);

    PageControl1->addTab(p1, QStringLiteral("准备"));
    PageControl1->addTab(p2, QStringLiteral("源数据"));
    PageControl1->addTab(p3, QStringLiteral("指定对应关系"));
    PageControl1->addTab(p4, QStringLiteral("结果预览"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The progress bar stays hidden until setBusy shows it.
    ProgressBar1->hide();
    PriBtn1 = new QPushButton(QStringLiteral("上一步(&P)"), this);
    PriBtn1->setObjectName(QStringLiteral("PriBtn1"));
    NxtBtn1 = new QPushButton(QStringLiteral("下一步(&N)"), this);
    NxtBtn1->setObjectName(QStringLiteral("NxtBtn1"));
    NxtBtn1->setDefault(true);
    Button5 = new QPushButton(QStringLiteral("取消"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button6 = new QPushButton(QStringLiteral("帮助"), this);
    Button6->setObjectName(QStringLiteral("Button6"));
    // Only Next is the default button, so Enter presses Next.
    for (QPushButton* b : {PriBtn1, Button5, Button6})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar1, 1);
    buttons->addStretch();
    buttons->addWidget(PriBtn1);
    buttons->addWidget(NxtBtn1);
    buttons->addWidget(Button5);
    buttons->addWidget(Button6);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(NxtBtn1, &QPushButton::clicked, this, [this] { RunAction([this] { NextClick(); }); });
    connect(PriBtn1, &QPushButton::clicked, this, [this] { RunAction([this] { PriorClick(); }); });
    connect(Button5, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button6, &QPushButton::clicked, this, [this] { ShowHelp(); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunAction([this] { BrowseClick(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunAction([this] { OpenTemplateClick(); }); });
    connect(N1, &QAction::triggered, this, [this] { RunAction([this] { BatchEditClick(); }); });
    connect(N2, &QAction::triggered, this, [this] { RunAction([this] { DeleteRowsClick(); }); });
    // activated fires only on a user choice; openWorkbook calls chooseSheet itself for the first
    // sheet.
    connect(cmbTables1, &QComboBox::activated, this, [this](int i) { RunAction([this, i] { chooseSheet(i); }); });
    InstallEnterMovesOn(this);

    // The template path is shown from the start and is looked up inside RunAction, like the click
    // handlers.
    RunAction([this] { edtExample1->setText(QDir::toNativeSeparators(ImportTemplatePath(m_importer->Kind()))); });
    showPage(0);
}

TDataImporterFrm::~TDataImporterFrm()
{
    // Detaches the preview data set so the grid no longer refers to it when the importer member is
    // destroyed, which happens before the QDialog base deletes its child widgets.
    DBGrid1->SetDataSet(nullptr);
}

bool TDataImporterFrm::Execute(TImportKind kind, QWidget* owner)
{
    // The right comes from a separate importer of the same kind and is checked before the form is
    // built; the result is true only when saveRows accepts the dialog.
    CurrentOperator().CheckRight(TDataImporter::Create(kind)->Right());
    TDataImporterFrm frm(kind, owner);
    return frm.exec() == QDialog::Accepted;
}

int TDataImporterFrm::PageIndex() const { return PageControl1->currentIndex(); }

void TDataImporterFrm::showPage(int index)
{
    // Only the current tab is visible, so pages change only through Prior and Next, and Next
    // validates first.
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, i == index);
    PageControl1->setCurrentIndex(index);
    PriBtn1->setEnabled(index > 0);
    // On the last page Next is relabelled as finish, and NextClick saves instead of stepping.
    NxtBtn1->setText(index == PageControl1->count() - 1 ? QStringLiteral("完成(&N)") : QStringLiteral("下一步(&N)"));
    switch (index) {
    case 0: edtExcelFile1->setFocus(); break;
    case 1: cmbTables1->setFocus(); break;
    case 2: ValueListEditor1->setFocus(); break;
    default: DBGrid1->View()->setFocus(); break;
    }
}

void TDataImporterFrm::NextClick()
{
    const int page = PageIndex();
    bool ok = false;
    switch (page) {
    case 0: ok = openWorkbook(); break;
    case 1: ok = buildMapping(); break;
    case 2: ok = buildPreview(); break;
    // On the last page saving replaces the page step, since there is no page after it.
    default: saveRows(); return;
    }
    if (ok)
        showPage(page + 1);
}

void TDataImporterFrm::PriorClick()
{
    if (PageIndex() > 0)
        showPage(PageIndex() - 1);
}

bool TDataImporterFrm::openWorkbook()
{
    // Mapping rows and combos from an earlier file are dropped first, even when this attempt then
    // fails.
    ValueListEditor1->setRowCount(0);
    m_mapCombos.clear();
    const QString path = edtExcelFile1->text().trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Prompter().Prompt(TPromptKind::Warning, QStringLiteral("\r\n源文件%1不存在,请检查.").arg(path), TPromptButtons::Ok);
        edtExcelFile1->setFocus();
        return false;
    }
    // The model is detached before m_sheet is cleared, because it points at m_sheet.
    m_sourceModel->SetSheet(nullptr);
    m_sheet = {};
    m_book.reset();
    cmbTables1->clear();
    try {
        // Only ESpreadsheetError is caught; the previous workbook has already been released, so a
        // failed open leaves none.
        m_book = TSpreadsheet::Open(path);
    } catch (const ESpreadsheetError& e) {
        ShowInfo(e.Message());
        edtExcelFile1->setFocus();
        return false;
    }
    cmbTables1->addItems(m_book->SheetNames());
    cmbTables1->setCurrentIndex(0);
    // Returns true once the workbook opens, even if reading the first sheet fails; buildMapping
    // then refuses the empty sheet.
    chooseSheet(0);
    return true;
}

void TDataImporterFrm::chooseSheet(int index)
{
    // The shown sheet is cleared first, so a failed read shows nothing instead of the previous
    // sheet; with no workbook or a negative index the method stops here.
    m_sourceModel->SetSheet(nullptr);
    m_sheet = {};
    if (!m_book || index < 0)
        return;
    setBusy(true);
    try {
        m_sheet = m_book->ReadSheet(index);
    } catch (const ESpreadsheetError& e) {
        // setBusy(false) runs on both paths, so the buttons come back after a read error.
        setBusy(false);
        ShowInfo(e.Message());
        return;
    }
    setBusy(false);
    m_sourceModel->SetSheet(&m_sheet);
}

bool TDataImporterFrm::buildMapping()
{
    // A sheet needs both titles and at least one data row before it can be mapped.
    if (m_sheet.Titles.isEmpty() || m_sheet.Rows.isEmpty()) {
        ShowInfo(QStringLiteral("工作表“%1”中没有可导入的数据, 请选择其他工作表或文件.").arg(cmbTables1->currentText()));
        return false;
    }
    // The importer proposes a source column for each target field from the titles; a Column of -1
    // means no source.
    const QList<TImportMapping> mapping = m_importer->BuildMapping(m_sheet.Titles);
    ValueListEditor1->setRowCount(0);
    m_mapCombos.clear();
    ValueListEditor1->setRowCount(int(mapping.size()));
    for (int r = 0; r < mapping.size(); ++r) {
        auto* key = new QTableWidgetItem(mapping[r].Label);
        ValueListEditor1->setItem(r, 0, key);
        auto* combo = new QComboBox(ValueListEditor1);
        combo->addItem(QString());   // blank: the field stays empty
        combo->addItems(m_sheet.Titles);
        // The combo index is Column + 1 because item 0 is the blank: a proposed Column of 2
        // selects index 3, the third title, and -1 selects the blank.
        combo->setCurrentIndex(mapping[r].Column + 1);
        ValueListEditor1->setCellWidget(r, 1, combo);
        // m_mapCombos stays parallel to the table rows and to the importer's mapping order, which
        // Mapping and SetMappingColumn rely on.
        m_mapCombos << combo;
    }
    ValueListEditor1->resizeColumnToContents(0);
    return true;
}

QList<TImportMapping> TDataImporterFrm::Mapping() const
{
    // Rebuilds the importer's mapping for the current titles and replaces each Column with the
    // user's combo index minus one; any row without a combo keeps the proposed column.
    QList<TImportMapping> mapping = m_importer->BuildMapping(m_sheet.Titles);
    for (int r = 0; r < mapping.size() && r < m_mapCombos.size(); ++r)
        mapping[r].Column = m_mapCombos[r]->currentIndex() - 1;
    return mapping;
}

void TDataImporterFrm::SetMappingColumn(const QString& label, int column)
{
    // Sets the combo of every row whose target label equals label; a column of -1 selects the
    // blank.
    for (int r = 0; r < ValueListEditor1->rowCount() && r < m_mapCombos.size(); ++r)
        if (ValueListEditor1->item(r, 0)->text() == label)
            m_mapCombos[r]->setCurrentIndex(column + 1);
}

bool TDataImporterFrm::buildPreview()
{
    const QList<TImportMapping> mapping = Mapping();
    // At least one target field must have a source column before a preview is built.
    if (std::none_of(mapping.cbegin(), mapping.cend(), [](const TImportMapping& m) { return m.Column >= 0; })) {
        ShowInfo(QStringLiteral("请至少为一个目标字段选择源字段."));
        return false;
    }
    setBusy(true);
    try {
        m_importer->BuildPreview(m_sheet, mapping, progress());
    } catch (...) {
        // On any exception the bar is hidden and the buttons are enabled again before the
        // exception is rethrown to RunAction.
        setBusy(false);
        throw;
    }
    setBusy(false);
    // Every preview column is set to a width of 80, the same as the source grid's default section
    // size.
    for (int c = 0; c < DBGrid1->ColumnCount(); ++c)
        DBGrid1->SetColumnWidth(c, 80);
    // The preview starts on its first record.
    m_importer->DataSet()->First();
    return true;
}

void TDataImporterFrm::saveRows()
{
    // Any open cell edit is committed first, so the value typed last is both saved and counted.
    DBGrid1->View()->CommitEditor();
    setBusy(true);
    // The count shown in the success message is taken before saving.
    const int rows = m_importer->DataSet()->RecordCount();
    try {
        m_importer->SourceFile = edtExcelFile1->text().trimmed();
        m_importer->SaveRows(progress());
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
    ShowInfo(QStringLiteral("导入成功, 共 %1 条").arg(rows));
    // Accepting closes the dialog, which makes Execute return true.
    accept();
}

TImportProgress TDataImporterFrm::progress()
{
    // The callback updates the maximum whenever the count changes and repaints about every
    // hundredth of the count: with 250 rows the step is 2, so positions 2, 4, and so on up to 250
    // paint; with fewer than 100 rows every step paints.
    return [this](int position, int count) {
        if (ProgressBar1->maximum() != count)
            ProgressBar1->setMaximum(count);
        // a repaint every step would cost more than the rows
        if (position == count || position % std::max(1, count / 100) == 0) {
            ProgressBar1->setValue(position);
            ProgressBar1->repaint();
        }
    };
}

void TDataImporterFrm::setBusy(bool busy)
{
    // The bar restarts at 0 for each busy phase.
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(busy);
    for (QPushButton* b : {PriBtn1, NxtBtn1, Button5, Button6})
        b->setEnabled(!busy && (b != PriBtn1 || PageIndex() > 0));
    if (busy)
        ProgressBar1->repaint();
}

void TDataImporterFrm::OpenTemplateClick()
{
    // the chosen workbook is not kept open meanwhile
    m_book.reset();
    // The template path is looked up again and shown, as in the constructor.
    const QString path = ImportTemplatePath(m_importer->Kind());
    edtExample1->setText(QDir::toNativeSeparators(path));
    const QUrl url = QUrl::fromLocalFile(path);
    // A false result from OpenUrl or from QDesktopServices shows the message; the reopen below
    // still runs.
    if (!(OpenUrl ? OpenUrl(url) : QDesktopServices::openUrl(url)))
        ShowInfo(QStringLiteral("无法打开文件 %1: 桌面上没有能打开电子表格的程序.").arg(QDir::toNativeSeparators(path)));
    if (PageIndex() == 1) {
        // the sheet shown stays; the workbook is opened again for another sheet
        try {
            // A failed reopen is ignored and leaves no workbook, so choosing another sheet
            // afterwards only clears the shown one in chooseSheet.
            m_book = TSpreadsheet::Open(edtExcelFile1->text().trimmed());
        } catch (const ESpreadsheetError&) {
        }
    }
}

void TDataImporterFrm::BrowseClick()
{
    const QString file =
        AskOpenFileName(this, QStringLiteral("打开"), edtExcelFile1->text().trimmed(), TSpreadsheet::FileFilter());
    // An empty result, as from a cancelled dialog, leaves the path unchanged.
    if (file.isEmpty())
        return;
    RememberFileDialogFolder(file);
    edtExcelFile1->setText(QDir::toNativeSeparators(file));
    edtExcelFile1->setFocus();
}

QList<int> TDataImporterFrm::SelectedRows() const
{
    TDataSet* ds = m_importer->DataSet();
    // A std::set keeps each selected view row once and in ascending order, because selectedIndexes
    // lists every selected cell.
    std::set<int> rows;
    if (QItemSelectionModel* sel = DBGrid1->View()->selectionModel())
        for (const QModelIndex& i : sel->selectedIndexes())
            rows.insert(i.row());
    QList<int> marks;
    // Rows outside the data set are dropped and the rest are mapped to bookmarks through RowAt;
    // for example, cells in rows 3, 3 and 5 give two bookmarks.
    for (int row : rows)
        if (row >= 0 && row < ds->RecordCount())
            marks << ds->RowAt(row);
    // With nothing selected the current record is used, unless the data set is empty.
    if (marks.isEmpty() && !ds->IsEmpty())
        marks << ds->GetBookmark();
    return marks;
}

void TDataImporterFrm::BatchEditClick()
{
    TDataSet* ds = m_importer->DataSet();
    if (!ds->Active() || ds->IsEmpty())
        return;
    DBGrid1->View()->CommitEditor();
    const int column = DBGrid1->CurrentColumn();
    // The target field is that of the grid's current column; with no column or no field the method
    // stops.
    TField* field = column >= 0 ? DBGrid1->ColumnField(column) : nullptr;
    if (!field)
        return;
    // Only writable columns backed by a data field can be set in bulk.
    if (!DBGrid1->ColumnWritable(column) || field->FieldKind() != TFieldKind::Data) {
        ShowInfo(QStringLiteral("“%1”这一栏不能修改.").arg(field->DisplayLabel()));
        return;
    }
    bool ok = false;
    // The current record's value is offered as the starting text; cancelling changes nothing.
    const QString text = QInputDialog::getText(this, QStringLiteral("批量修改"), field->DisplayLabel(), QLineEdit::Normal,
                                               field->AsString(), &ok);
    if (!ok)
        return;
    // The text goes to every selected row, or to the current row when none is selected.
    m_importer->SetColumnValue(SelectedRows(), field, text);
}

void TDataImporterFrm::DeleteRowsClick()
{
    TDataSet* ds = m_importer->DataSet();
    if (!ds->Active() || ds->IsEmpty())
        return;
    DBGrid1->View()->CommitEditor();
    // Nothing is deleted unless the warning is confirmed.
    if (!Prompter().Prompt(TPromptKind::Warning, QStringLiteral("确定要删除所选中的行吗?"), TPromptButtons::OkCancel))
        return;
    m_importer->DeleteRows(SelectedRows());
    // The selection is cleared after the rows are deleted.
    DBGrid1->View()->clearSelection();
}
