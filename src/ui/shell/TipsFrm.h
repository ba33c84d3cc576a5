#pragma once

#include "base/AInfoDlgFrm.h"

#include <QStringList>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "每日一贴": a tip chosen at random whenever the window is shown or "前一贴"/"后一贴" is pressed;
// the check box is settings key 1, written as soon as it is clicked.
class TTipsFrm : public TAInfoDlgFrm {
    Q_OBJECT
public:
    explicit TTipsFrm(QWidget* parent = nullptr);

    void AddTip(const QString& tip);
    const QStringList& Tips() const { return m_tips; }
    void ShowRandomTip();

    QLabel* Image1;
    QLabel* LblKnow;
    QPlainTextEdit* MemoTip;
    QPushButton* BtnPrevious;
    QPushButton* BtnNext;
    QCheckBox* ChkShowTips;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList m_tips;
};
