/*
 * A base dialog with a client area above a right-aligned row of OK, Cancel and Help buttons. The
 * buttons map to accept, reject and ShowHelp, and the dialog is centred on its parent's window the
 * first time it is shown.
 */
#include "base/ADlgFrm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TADlgFrm::TADlgFrm(QWidget* parent) : QDialog(parent), TFrmCommon(this)
{
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    BtnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnHelp = new QPushButton(QStringLiteral("帮助"), this);
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));

    ButtonRow = new QHBoxLayout;
    // The stretch pushes the buttons to the right edge.
    ButtonRow->addStretch();
    ButtonRow->addWidget(BtnOk);
    ButtonRow->addWidget(BtnCancel);
    ButtonRow->addWidget(BtnHelp);
    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives all spare height to the client area.
    layout->addWidget(ClientArea, 1);
    layout->addLayout(ButtonRow);

    // Esc rejects the dialog by itself, which is what "取消" does.
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { ShowHelp(); });
}

void TADlgFrm::showEvent(QShowEvent* event)
{
    // Centring happens only once, so later shows keep any position the user moved it to.
    if (!m_placed) {
        m_placed = true;
        // Centres on the parent's top-level window, or on nothing when there is no parent.
        CenterOn(this, parentWidget() ? parentWidget()->window() : nullptr);
    }
    QDialog::showEvent(event);
}
