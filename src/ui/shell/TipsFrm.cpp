/*
 * Builds the tip-of-the-day dialog: a heading with a bulb picture, a read-only text box for the
 * tip, and a check box tied to settings key 1. Tips come only from AddTip. Each time the window is
 * shown, and each press of either button, a tip is picked at random from that list. The check box
 * is filled from the setting when the dialog is built, and each click writes the setting through
 * RunAction.
 */
#include "shell/TipsFrm.h"

#include "services/KeyValue.h"
#include "base/ActionGuard.h"
#include "base/Pictures.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace {
constexpr int kShowTipsKey = 1;
}

TTipsFrm::TTipsFrm(QWidget* parent) : TAInfoDlgFrm(parent)
{
    setObjectName(QStringLiteral("TipsFrm"));
    setWindowTitle(QStringLiteral("每日一贴"));
    resize(420, 280);

    Image1 = new QLabel(ClientArea);
    Image1->setPixmap(BulbPicture(40));
    LblKnow = new QLabel(QStringLiteral("您知道吗？"), ClientArea);
    QFont bold = LblKnow->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    LblKnow->setFont(bold);
    MemoTip = new QPlainTextEdit(ClientArea);
    MemoTip->setObjectName(QStringLiteral("MemoTip"));
    MemoTip->setReadOnly(true);
    ChkShowTips = new QCheckBox(QStringLiteral("启动时显示每日一贴"), ClientArea);
    ChkShowTips->setObjectName(QStringLiteral("ChkShowTips"));

    auto* heading = new QHBoxLayout;
    heading->addWidget(Image1);
    heading->addWidget(LblKnow, 1);
    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(heading);
    layout->addWidget(MemoTip, 1);
    layout->addWidget(ChkShowTips);

    BtnPrevious = new QPushButton(QStringLiteral("前一贴"), this);
    BtnPrevious->setObjectName(QStringLiteral("BtnPrevious"));
    BtnNext = new QPushButton(QStringLiteral("后一贴"), this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    ButtonRow->insertWidget(0, BtnPrevious);
    ButtonRow->insertWidget(1, BtnNext);

    connect(BtnPrevious, &QPushButton::clicked, this, &TTipsFrm::ShowRandomTip);
    connect(BtnNext, &QPushButton::clicked, this, &TTipsFrm::ShowRandomTip);

    // GetBool is given true as its second argument here, while the start-up code reads the same
    // setting with false.
    RunAction([this] { ChkShowTips->setChecked(TKeyValue::GetBool(kShowTipsKey, true)); });
    // clicked, not toggled: only the operator's click is a choice to store
    connect(ChkShowTips, &QCheckBox::clicked, this, [](bool checked) {
        // The value is written at once, so closing the dialog in any way keeps the choice.
        RunAction([checked] { TKeyValue::SetValue(kShowTipsKey, checked); });
    });
}

void TTipsFrm::AddTip(const QString& tip) { m_tips.append(tip); }

void TTipsFrm::ShowRandomTip()
{
    // With no tips the box is emptied, and bounded() is never called with 0.
    if (m_tips.isEmpty()) {
        MemoTip->clear();
        return;
    }
    // bounded(n) gives 0..n-1; for example, 3 tips give index 0, 1 or 2. Both buttons draw at
    // random, so "前一贴" can show the same tip again.
    const int index = static_cast<int>(QRandomGenerator::global()->bounded(static_cast<quint32>(m_tips.size())));
    // The two leading newlines push the tip text down inside the box.
    MemoTip->setPlainText(QStringLiteral("\n\n") + m_tips.at(index));
}

void TTipsFrm::showEvent(QShowEvent* event)
{
    // The tip is chosen before the base class handles the show event.
    ShowRandomTip();
    TAInfoDlgFrm::showEvent(event);
}
