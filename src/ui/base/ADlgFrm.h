#pragma once

#include "base/FrmCommon.h"

#include <QDialog>

class QPushButton;
class QHBoxLayout;

// The base of the program's dialogs: "确定(&O)", "取消" (also Esc) and "帮助" under a client area
// that the derived dialog fills; centred on its owner when first shown.
class TADlgFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    explicit TADlgFrm(QWidget* parent = nullptr);

    QWidget* ClientArea;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QPushButton* BtnHelp;

protected:
    void showEvent(QShowEvent* event) override;
    QHBoxLayout* ButtonRow;

private:
    bool m_placed = false;
};
