#pragma once

#include "base/FrmCommon.h"
#include "masterdata/import/Importers.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QTabWidget;
class QUrl;
class TSheetModel;
class TznDBGrid;

// The import wizard of one kind of master data: 准备 (choose the file), 源数据 (choose the sheet and
// look at it), 指定对应关系 (pair the target fields with source columns) and 结果预览 (correct,
// batch-edit and delete rows, then store them all). Cancel on any page stores nothing.
class TDataImporterFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    TDataImporterFrm(TImportKind kind, QWidget* owner);
    ~TDataImporterFrm() override;

    // Checks the right to add rows of the kind, shows the wizard modally; true when rows were
    // stored (the caller reopens its set).
    static bool Execute(TImportKind kind, QWidget* owner);
    // How "打开" hands the template to the desktop; tests replace it.
    static std::function<bool(const QUrl&)> OpenUrl;

    TDataImporter& Importer() const { return *m_importer; }

    QTabWidget* PageControl1;
    QLineEdit* edtExcelFile1;
    QPushButton* Button1;    // ...
    QLineEdit* edtExample1;
    QPushButton* Button2;    // 打开
    QComboBox* cmbTables1;
    QTableView* SourceDBGrid1;
    QTableWidget* ValueListEditor1;
    TznDBGrid* DBGrid1;
    QAction* N1;             // 批量修改选中行的该栏值
    QAction* N2;             // 删除
    QPushButton* PriBtn1;
    QPushButton* NxtBtn1;
    QPushButton* Button5;    // 取消
    QPushButton* Button6;    // 帮助
    QProgressBar* ProgressBar1;

    int PageIndex() const;
    // The mapping as the editor shows it now.
    QList<TImportMapping> Mapping() const;
    // Chooses source column `column` (-1: blank) for the mapping row of the target labelled `label`.
    void SetMappingColumn(const QString& label, int column);
    // Bookmarks of the preview rows selected in the grid (the current one when none is).
    QList<int> SelectedRows() const;

    void NextClick();
    void PriorClick();
    void OpenTemplateClick();
    void BrowseClick();
    void BatchEditClick();
    void DeleteRowsClick();

private:
    void showPage(int index);
    bool openWorkbook();
    void chooseSheet(int index);
    bool buildMapping();
    bool buildPreview();
    void saveRows();
    TImportProgress progress();
    void setBusy(bool busy);

    std::unique_ptr<TDataImporter> m_importer;
    std::unique_ptr<TSpreadsheet> m_book;
    TSheetData m_sheet;
    TSheetModel* m_sourceModel;
    QList<QComboBox*> m_mapCombos;
};

// The importers of the six kinds, by the names the list windows know them.
class TImportersFrm : public TDataImporterFrm {
public:
    using TDataImporterFrm::TDataImporterFrm;
};
#define ZNCK_IMPORTER_FRM(Name, Kind)                                                                                  \
    class Name : public TImportersFrm {                                                                                \
    public:                                                                                                            \
        explicit Name(QWidget* owner) : TImportersFrm(TImportKind::Kind, owner) {}                                     \
    };
ZNCK_IMPORTER_FRM(TWareImporterFrm, Ware)
ZNCK_IMPORTER_FRM(TSupplierImporterFrm, Supplier)
ZNCK_IMPORTER_FRM(TClientImporterFrm, Client)
ZNCK_IMPORTER_FRM(THouseImporterFrm, House)
ZNCK_IMPORTER_FRM(TEmployeeImporterFrm, Employee)
ZNCK_IMPORTER_FRM(TDeptImporterFrm, Dept)
#undef ZNCK_IMPORTER_FRM
