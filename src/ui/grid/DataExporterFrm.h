#pragma once

#include "base/FrmCommon.h"
#include "grid/DataExport.h"

#include <QDialog>
#include <QUrl>
#include <functional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TDataSet;

// The export wizard: first the columns and their order, then the format and the file.
class TDataExporterFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    explicit TDataExporterFrm(TDataSet* dataSet, QWidget* parent = nullptr);

    // The chosen labels, one a line; writing chooses, line by line, the field of that label that
    // is still available.
    QString SelectedFields() const;
    void SetSelectedFields(const QString& labels);

    void AddSelected();      // " >"
    void RemoveSelected();   // "< "
    void MoveUp();
    void MoveDown();
    void SetFormat(int index);
    int Format() const;
    void GoBack();
    void GoNext();           // on the last page: checks, writes and closes

    // Replaceable for tests: the save dialog and the opener of the written file.
    std::function<QString(const QString& filter, const QString& suffix, const QString& current)> SaveFileDialog;
    std::function<bool(const QUrl&)> OpenUrl;

    QStackedWidget* Pages;
    QListWidget* lstAvailable;
    QListWidget* lstChosen;
    QPushButton* btnAdd;
    QPushButton* btnRemove;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QList<QRadioButton*> rdoFormats;
    QComboBox* cmbEncoding;
    QLineEdit* edtFile;
    QPushButton* btnBrowse;
    QPushButton* btnPrev;
    QPushButton* btnNext;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

private:
    void updateButtons();
    bool finish();
    void moveEntry(QListWidget* from, QListWidget* to);
    TDataSet* m_ds;
    QButtonGroup* m_formats;
};
