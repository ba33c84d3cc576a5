/*
 * Builds the frame shared by list and report windows: a title strip on top, the grid taking all
 * spare height, and a status panel at the bottom. Progress and status calls touch only that
 * panel's bar and label.
 */
#include "base/TblFrm.h"

#include "base/Title1Fra.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>

TTblFrm::TTblFrm(const QString& title, QWidget* parent) : TWinFrm(parent)
{
    // The window gets the white palette itself, so children without a palette of their own draw on
    // white too.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);   // readable on white under any desktop palette
    setPalette(pal);
    setWindowTitle(title);

    Title1 = new TTitle1Fra(this, title);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));

    PnlStatus = new QFrame(this);
    PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    PnlStatus->setFrameShape(QFrame::StyledPanel);
    LblStatus = new QLabel(PnlStatus);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    ProgressBar1 = new QProgressBar(PnlStatus);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedWidth(200);
    ProgressBar1->setVisible(false);
    auto* status = new QHBoxLayout(PnlStatus);
    status->setContentsMargins(4, 2, 4, 2);
    status->addWidget(LblStatus, 1);
    status->addWidget(ProgressBar1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Title1);
    // Stretch 1 gives the grid all the height the title strip and the status panel leave.
    layout->addWidget(Grid, 1);
    layout->addWidget(PnlStatus);

    setWindowState(Qt::WindowMaximized);
}

void TTblFrm::ShowProgress(int position, int maximum)
{
    // The redraw is skipped only when the bar already shows the same maximum and the last drawn
    // step was under 50 ms ago. For example, with steps 10 at 0 ms and 11 at 20 ms out of 1000,
    // the second is dropped. A new maximum, or a bar hidden by HideProgress, draws at once.
    if (ProgressBar1->isVisible() && ProgressBar1->maximum() == maximum && m_progressDrawn.isValid()
        && m_progressDrawn.elapsed() < 50)
        return;
    // The clock restarts only on drawn steps, never on skipped ones.
    m_progressDrawn.start();
    ProgressBar1->setMaximum(maximum);
    ProgressBar1->setValue(position);
    ProgressBar1->setVisible(true);
}

void TTblFrm::HideProgress() { ProgressBar1->setVisible(false); }

void TTblFrm::SetStatusText(const QString& text) { LblStatus->setText(text); }
