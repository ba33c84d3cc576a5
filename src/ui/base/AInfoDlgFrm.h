#pragma once

#include "base/FrmCommon.h"

#include <QDialog>

class QPushButton;
class QHBoxLayout;

// The base of the program's information dialogs: "关闭" (also Esc) and "帮助" under a client area
// that the derived dialog fills; centred on the main window when first shown.
class TAInfoDlgFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    explicit TAInfoDlgFrm(QWidget* parent = nullptr);

    QWidget* ClientArea;
    QPushButton* BtnClose;
    QPushButton* BtnHelp;

protected:
    void showEvent(QShowEvent* event) override;
    QHBoxLayout* ButtonRow;

private:
    bool m_placed = false;
};
