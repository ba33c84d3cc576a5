#pragma once

#include "base/FrmCommon.h"

#include <QDialog>

class QPushButton;
class QTableWidget;
class TznDBGrid;

// The column chooser: one row per column of the grid, "√" where the column shows; a click
// toggles it.
class TxVisibleFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    explicit TxVisibleFrm(QWidget* parent = nullptr);

    void Toggle(int row);
    bool Checked(int row) const;

    QTableWidget* Grid1;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

// The chooser of a data grid: filled from its columns; OK shows exactly the ticked ones.
class TehVisibleFrm : public TxVisibleFrm {
    Q_OBJECT
public:
    explicit TehVisibleFrm(TznDBGrid* grid, QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    TznDBGrid* m_grid;
};
