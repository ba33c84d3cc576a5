#pragma once

#include "base/WinFrm.h"

#include <QElapsedTimer>

class QFrame;
class QLabel;
class QProgressBar;
class QTableView;
class TTitle1Fra;

// The base of list and report windows: white, a title strip, the grid filling the window and a
// status panel whose progress bar appears only while something runs. Shown maximised.
class TTblFrm : public TWinFrm {
    Q_OBJECT
public:
    explicit TTblFrm(const QString& title = {}, QWidget* parent = nullptr);

    // Progress of a long action in the status panel; the bar stays hidden until the first call.
    // While it shows, it is redrawn at most every 50 ms: a redraw for every step of a list of
    // thousands would cost more than the steps.
    void ShowProgress(int position, int maximum);
    void HideProgress();
    void SetStatusText(const QString& text);

    TTitle1Fra* Title1;
    QTableView* Grid;
    QFrame* PnlStatus;
    QLabel* LblStatus;
    QProgressBar* ProgressBar1;

private:
    QElapsedTimer m_progressDrawn;
};
