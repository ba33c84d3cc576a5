#pragma once

#include <QFrame>

class QLabel;

// The white title strip, 50 pixels high, across the top of list and report windows: a picture
// and the bold title. The owning window puts it at the top of its layout.
class TTitle1Fra : public QFrame {
    Q_OBJECT
public:
    TTitle1Fra(QWidget* owner, const QString& title);

    QLabel* Image1;
    QLabel* LblTitle1;
};
