/*
 * Implements a two-page export wizard over one data set. The first page moves field labels between
 * an available list and a chosen list and orders the chosen ones; the second page picks the
 * format, text encoding and target file. Each list item keeps its field's index under FieldRole,
 * so items can move and reorder freely while finish still finds the right field. Next steps
 * through the pages, and on the last page it runs finish. finish checks the choices, writes the
 * file through ExportDataFile and offers to open it; the dialog is accepted only when finish
 * returns true. updateButtons keeps the button states and Next's caption in step with the lists
 * and the current page.
 */
#include "grid/DataExporterFrm.h"

#include "base/ActionGuard.h"
#include "base/FileDialogs.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Prompt.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Item data role holding the field's index in m_ds; it is set when the available list is filled
// and read back in finish.
constexpr int FieldRole = Qt::UserRole;
}

TDataExporterFrm::TDataExporterFrm(TDataSet* dataSet, QWidget* parent) : QDialog(parent), TFrmCommon(this), m_ds(dataSet)
{
    setObjectName(QStringLiteral("DataExporterFrm"));
    setWindowTitle(QStringLiteral("导出..."));
    Pages = new QStackedWidget(this);

    // page 1: the columns
    auto* columns = new QWidget(Pages);
    lstAvailable = new QListWidget(columns);
    lstAvailable->setObjectName(QStringLiteral("lstAvailable"));
    lstChosen = new QListWidget(columns);
    lstChosen->setObjectName(QStringLiteral("lstChosen"));
    // With a null data set the available list stays empty.
    for (int i = 0; m_ds && i < m_ds->FieldCount(); ++i) {
        auto* item = new QListWidgetItem(m_ds->Fields(i)->DisplayLabel(), lstAvailable);
        item->setData(FieldRole, i);
    }
    btnAdd = new QPushButton(QStringLiteral(" >"), columns);
    btnRemove = new QPushButton(QStringLiteral("< "), columns);
    btnUp = new QPushButton(QStringLiteral("上移"), columns);
    btnDown = new QPushButton(QStringLiteral("下移"), columns);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(btnAdd);
    middle->addWidget(btnRemove);
    middle->addSpacing(12);
    middle->addWidget(btnUp);
    middle->addWidget(btnDown);
    middle->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("可选项"), columns));
    left->addWidget(lstAvailable);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("已选项"), columns));
    right->addWidget(lstChosen);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addLayout(right, 1);
    auto* note = new QLabel(QStringLiteral("请从左边列表框中双击或点击\">\"按纽选择您将要导出的列,上下移动按纽可以调整列的前后位置."),
                            columns);
    note->setWordWrap(true);
    auto* page1 = new QVBoxLayout(columns);
    page1->addWidget(new QLabel(QStringLiteral("选择数据列"), columns));
    page1->addLayout(lists, 1);
    page1->addWidget(note);
    Pages->addWidget(columns);

    // page 2: format and file
    auto* output = new QWidget(Pages);
    auto* formatBox = new QGroupBox(QStringLiteral("输出格式"), output);
    auto* formatLayout = new QVBoxLayout(formatBox);
    // Button ids 0 to 3 follow the order of formatTexts and are cast straight to TExportFormat in
    // SetFormat and finish, so this order decides which format each button means. No button starts
    // checked, so Format() returns -1 until one is clicked.
    m_formats = new QButtonGroup(this);
    const QStringList formatTexts{QStringLiteral("文本文件 (*.txt)"), QStringLiteral("Microsoft Excel电子表格 (*.xlsx)"),
                                  QStringLiteral("网页 (*.html)"), QStringLiteral("CSV文件 (*.csv)")};
    for (int k = 0; k < formatTexts.size(); ++k) {
        auto* r = new QRadioButton(formatTexts[k], formatBox);
        rdoFormats << r;
        m_formats->addButton(r, k);
        formatLayout->addWidget(r);
    }
    cmbEncoding = new QComboBox(output);
    cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
    // Index 1 means UTF-8 and any other index means GBK, as read in finish.
    cmbEncoding->addItems({QStringLiteral("GBK"), QStringLiteral("UTF-8")});
    auto* encodingRow = new QHBoxLayout;
    encodingRow->addWidget(new QLabel(QStringLiteral("文字编码"), output));
    encodingRow->addWidget(cmbEncoding);
    encodingRow->addStretch();
    formatLayout->addLayout(encodingRow);
    auto* fileBox = new QGroupBox(QStringLiteral("输出位置"), output);
    edtFile = new QLineEdit(fileBox);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    btnBrowse = new QPushButton(QStringLiteral("浏览..."), fileBox);
    btnBrowse->setAutoDefault(false);
    auto* fileRow = new QHBoxLayout(fileBox);
    fileRow->addWidget(new QLabel(QStringLiteral("文件"), fileBox));
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(btnBrowse);
    auto* page2 = new QVBoxLayout(output);
    page2->addWidget(new QLabel(QStringLiteral("输出"), output));
    page2->addWidget(formatBox);
    page2->addWidget(fileBox);
    page2->addStretch();
    Pages->addWidget(output);

    btnPrev = new QPushButton(QStringLiteral("上一步(&P)"), this);
    btnNext = new QPushButton(QStringLiteral("下一步(&N)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnHelp = new QPushButton(QStringLiteral("帮助"), this);
    // With auto-default off on these buttons, Enter on either page goes to Next, the one default
    // button.
    for (QPushButton* b : {btnPrev, btnCancel, btnHelp, btnAdd, btnRemove, btnUp, btnDown})
        b->setAutoDefault(false);
    btnNext->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    resize(520, 400);

    connect(btnAdd, &QPushButton::clicked, this, &TDataExporterFrm::AddSelected);
    connect(btnRemove, &QPushButton::clicked, this, &TDataExporterFrm::RemoveSelected);
    connect(lstAvailable, &QListWidget::itemDoubleClicked, this, &TDataExporterFrm::AddSelected);
    connect(lstChosen, &QListWidget::itemDoubleClicked, this, &TDataExporterFrm::RemoveSelected);
    connect(btnUp, &QPushButton::clicked, this, &TDataExporterFrm::MoveUp);
    connect(btnDown, &QPushButton::clicked, this, &TDataExporterFrm::MoveDown);
    connect(lstAvailable, &QListWidget::currentRowChanged, this, &TDataExporterFrm::updateButtons);
    connect(lstChosen, &QListWidget::currentRowChanged, this, &TDataExporterFrm::updateButtons);
    connect(m_formats, &QButtonGroup::idClicked, this, &TDataExporterFrm::SetFormat);
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        RunAction([this] {
            // Before any format is chosen Format() returns -1, and qMax turns it into 0, so Browse
            // then uses the first format's filter and suffix.
            const TExportFormat f = TExportFormat(qMax(0, Format()));
            // An empty file field proposes ExportFolder()/export.<suffix> as the starting name.
            const QString current = edtFile->text().trimmed().isEmpty()
                                        ? ExportFolder() + QStringLiteral("/export.") + ExportSuffix(f)
                                        : edtFile->text().trimmed();
            // The SaveFileDialog hook is used when it is set; otherwise the standard save-file
            // question is asked.
            QString chosen = SaveFileDialog ? SaveFileDialog(ExportFilter(f), ExportSuffix(f), current)
                                            : AskSaveFileName(this, QStringLiteral("导出"), current, ExportFilter(f));
            if (chosen.isEmpty())
                return;
            // A name chosen without a suffix gets the format's suffix; a name that has its own
            // suffix is kept as picked.
            if (QFileInfo(chosen).suffix().isEmpty())
                chosen = WithExportSuffix(chosen, f);
            edtFile->setText(chosen);
        });
    });
    connect(btnPrev, &QPushButton::clicked, this, &TDataExporterFrm::GoBack);
    connect(btnNext, &QPushButton::clicked, this, [this] { RunAction([this] { GoNext(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelp(); });
    updateButtons();
}

// Returns the chosen labels in their current order, one per line; SetSelectedFields reads the same
// form back.
QString TDataExporterFrm::SelectedFields() const
{
    QStringList labels;
    for (int k = 0; k < lstChosen->count(); ++k)
        labels << lstChosen->item(k)->text();
    return labels.join(u'\n');
}

void TDataExporterFrm::SetSelectedFields(const QString& labels)
{
    // Splits on any line ending and skips empty parts. Each label is matched exactly in the
    // available list and moved over in the given order. Labels not found there, including ones
    // already chosen, are ignored, and for a duplicate label the first match moves.
    for (const QString& label : labels.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
        const auto found = lstAvailable->findItems(label, Qt::MatchExactly);
        if (!found.isEmpty())
            lstChosen->addItem(lstAvailable->takeItem(lstAvailable->row(found.first())));
    }
    updateButtons();
}

void TDataExporterFrm::moveEntry(QListWidget* from, QListWidget* to)
{
    const int row = from->currentRow();
    // A negative row means the list has no current item, so there is nothing to move.
    if (row < 0 || from->count() == 0)
        return;
    to->addItem(from->takeItem(row));
    // the selection stays at the same place, or the one before when the last entry was taken
    if (from->count() > 0)
        from->setCurrentRow(qMin(row, from->count() - 1));
    updateButtons();
}

void TDataExporterFrm::AddSelected() { moveEntry(lstAvailable, lstChosen); }

void TDataExporterFrm::RemoveSelected() { moveEntry(lstChosen, lstAvailable); }

void TDataExporterFrm::MoveUp()
{
    const int row = lstChosen->currentRow();
    // Row 0 cannot move up, and -1 means no current row.
    if (row <= 0)
        return;
    lstChosen->insertItem(row - 1, lstChosen->takeItem(row));
    lstChosen->setCurrentRow(row - 1);
}

void TDataExporterFrm::MoveDown()
{
    const int row = lstChosen->currentRow();
    // The last row cannot move down; the bound also rejects every row of an empty list.
    if (row < 0 || row >= lstChosen->count() - 1)
        return;
    lstChosen->insertItem(row + 1, lstChosen->takeItem(row));
    lstChosen->setCurrentRow(row + 1);
}

// Up and Down are enabled for any current chosen row, and MoveUp and MoveDown themselves ignore
// the first and last rows.
void TDataExporterFrm::updateButtons()
{
    btnAdd->setEnabled(lstAvailable->count() > 0 && lstAvailable->currentRow() >= 0);
    const bool chosen = lstChosen->count() > 0 && lstChosen->currentRow() >= 0;
    btnRemove->setEnabled(chosen);
    btnUp->setEnabled(chosen);
    btnDown->setEnabled(chosen);
    btnPrev->setEnabled(Pages->currentIndex() > 0);
    // On the last page Next reads 确定, because clicking it there runs finish instead of turning the
    // page.
    btnNext->setText(Pages->currentIndex() == Pages->count() - 1 ? QStringLiteral("确定(&N)")
                                                                 : QStringLiteral("下一步(&N)"));
}

// Returns -1 while no format button is checked.
int TDataExporterFrm::Format() const { return m_formats->checkedId(); }

void TDataExporterFrm::SetFormat(int index)
{
    if (QAbstractButton* b = m_formats->button(index))
        b->setChecked(true);
    // A typed file name is passed through WithExportSuffix for the new format; an empty field
    // stays empty.
    const QString name = edtFile->text().trimmed();
    if (!name.isEmpty())
        edtFile->setText(WithExportSuffix(name, TExportFormat(index)));
}

void TDataExporterFrm::GoBack()
{
    if (Pages->currentIndex() > 0)
        Pages->setCurrentIndex(Pages->currentIndex() - 1);
    updateButtons();
}

void TDataExporterFrm::GoNext()
{
    // Moving forward from an earlier page checks nothing; all checks happen in finish on the last
    // page.
    if (Pages->currentIndex() < Pages->count() - 1) {
        Pages->setCurrentIndex(Pages->currentIndex() + 1);
        updateButtons();
        return;
    }
    if (finish())
        accept();
}

bool TDataExporterFrm::finish()
{
    // Checks run in this order: chosen columns, format, file name, then overwriting. Any failure
    // keeps the dialog open on the last page.
    if (lstChosen->count() == 0) {
        ShowInfo(QStringLiteral("没有选择任何要导出的列,请返回上一步并选择."));
        return false;
    }
    if (Format() < 0) {
        ShowInfo(QStringLiteral("必须指定要导出的格式."));
        return false;
    }
    const QString fileName = edtFile->text().trimmed();
    if (fileName.isEmpty()) {
        ShowInfo(QStringLiteral("必须指定要导出的文件位置."));
        edtFile->setFocus();
        return false;
    }
    // The overwrite question is asked only when the file exists, and answering no keeps the dialog
    // open.
    if (QFileInfo::exists(fileName) && !AskYesNo(QStringLiteral("该文件已经存在,是否继续执行并覆盖文件?")))
        return false;
    QList<TExportColumn> columns;
    for (int k = 0; k < lstChosen->count(); ++k) {
        // Looks the field up by the index stored with the item, not by its label, so the chosen
        // order and the labels can differ from the data set's field order.
        TField* f = m_ds->Fields(lstChosen->item(k)->data(FieldRole).toInt());
        columns.append({lstChosen->item(k)->text(), f->FieldName});
    }
    const TTextEncoding encoding = cmbEncoding->currentIndex() == 1 ? TTextEncoding::Utf8 : TTextEncoding::Gbk;
    ExportDataFile(fileName, TExportFormat(Format()), columns, m_ds, encoding);
    // The count reported is the data set's RecordCount, or 0 for a null or closed set.
    const int count = m_ds && m_ds->Active() ? m_ds->RecordCount() : 0;
    if (AskOkCancel(QStringLiteral("数据导出成功,共 %1条记录,是否现在就打开?    ").arg(count))) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
        // The OpenUrl hook is used when it is set; otherwise the desktop's default handler opens
        // the file.
        if (OpenUrl)
            OpenUrl(url);
        else
            QDesktopServices::openUrl(url);
    }
    // Returns true even when the operator declines to open the file, so the dialog is still
    // accepted.
    return true;
}
