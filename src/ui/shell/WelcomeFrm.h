#pragma once

#include "base/AInfoDlgFrm.h"

#include <QList>

class QCheckBox;
class QLabel;

// "首次使用": the five steps to start with the program. The check box says the page was read,
// so it shows and stores the opposite of settings key 2 ("show at startup").
class TWelcomeFrm : public TAInfoDlgFrm {
    Q_OBJECT
public:
    explicit TWelcomeFrm(QWidget* parent = nullptr);

    QLabel* LblHeading;
    QList<QLabel*> StepTitles;
    QList<QLabel*> StepTexts;
    QCheckBox* ChkSeen;
};
