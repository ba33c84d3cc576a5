#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

// The buttons of this folder's dialogs: "确定(&O)" (default, so Enter presses it), "取消", "帮助".
// OK calls the dialog's accept(), where each dialog checks its input before it closes.
struct TDlgButtons {
    QDialogButtonBox* Box;
    QPushButton* Ok;
    QPushButton* Cancel;
    QPushButton* Help;
};
TDlgButtons MakeDlgButtons(QDialog* dialog);
