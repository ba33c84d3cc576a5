#pragma once

#include "base/FrmCommon.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TCorpActionList;
class TDataSet;
class TznDBGrid;

// The client and supplier pickers: a search item and value over the shared set, the grid with the
// add, change and delete commands in its menu, and 确定/取消. Typing narrows the rows to those whose
// chosen field contains the text as typed; closing lifts that filter again.
class TPickerFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    ~TPickerFrm() override;

    QComboBox* SrchCombo1;
    QLineEdit* edtValue1;
    QPushButton* Button3;
    TznDBGrid* DBGrid1;
    QPushButton* Button1;
    QPushButton* Button2;
    TCorpActionList* Actions = nullptr;

    TDataSet* DataSet() const { return m_ds; }
    // Makes the row with that Id current; an Id not there leaves the set where it was.
    void Preset(const QVariant& id);
    // The Id of the current row; nothing when the set shows no row.
    std::optional<int> ChosenId() const;

public slots:
    void accept() override;

protected:
    TPickerFrm(QWidget* parent, const QString& name, const QString& caption, TDataSet* dataSet, int tag,
               const QStringList& fields);
    // Puts the action list's commands and a separator at the top of the grid's menu.
    void AddActions(TCorpActionList* actions);
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    TDataSet* m_ds;
};

class TClientPickerFrm : public TPickerFrm {
    Q_OBJECT
public:
    explicit TClientPickerFrm(QWidget* parent = nullptr);
};

class TSupplierPickerFrm : public TPickerFrm {
    Q_OBJECT
public:
    explicit TSupplierPickerFrm(QWidget* parent = nullptr);
};

// The pick commands of the client and supplier id fields: the picker preset to `currentId`; the
// chosen Id, or nothing when cancelled.
std::optional<int> PickClient(const QVariant& currentId, QWidget* owner = nullptr);
std::optional<int> PickSupplier(const QVariant& currentId, QWidget* owner = nullptr);
