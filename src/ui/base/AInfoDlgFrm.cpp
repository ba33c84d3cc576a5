/*
 * Builds the information dialog's frame: a client area that takes all spare height above a
 * right-aligned row of 关闭 and 帮助. 关闭 rejects the dialog, and 帮助 opens this window's help page
 * through TFrmCommon. The dialog is placed only once, on its first show.
 */
#include "base/AInfoDlgFrm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TAInfoDlgFrm::TAInfoDlgFrm(QWidget* parent) : QDialog(parent), TFrmCommon(this)
{
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    BtnClose = new QPushButton(QStringLiteral("关闭"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnHelp = new QPushButton(QStringLiteral("帮助"), this);
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));

    ButtonRow = new QHBoxLayout;
    ButtonRow->addStretch();
    ButtonRow->addWidget(BtnClose);
    ButtonRow->addWidget(BtnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ClientArea, 1);
    layout->addLayout(ButtonRow);

    // Esc rejects the dialog by itself, the same as "关闭".
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { ShowHelp(); });
}

void TAInfoDlgFrm::showEvent(QShowEvent* event)
{
    // Only the first show places the dialog, so one the operator moved stays there when shown
    // again. Without a main window, or when the dialog is itself the main window, CenterOn gets
    // null and centres it on the screen.
    if (!m_placed) {
        m_placed = true;
        QWidget* main = MainWindow();
        CenterOn(this, main && main != this ? main : nullptr);
    }
    QDialog::showEvent(event);
}
