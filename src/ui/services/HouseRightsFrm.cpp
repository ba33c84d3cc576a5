/*
 * Edits, per operator, which warehouses they may use, in a THouseRightSet the window owns.
 * m_shownLoginId records whose checks the house list shows. Changing operator first stores those
 * checks into the set with storeChecks, then loads the new operator's. OK stores the shown checks
 * once more and calls SaveChanges.
 */
#include "HouseRightsFrm.h"

#include "data/Prompt.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "base/ActionGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int HouseIdRole = Qt::UserRole;
}

THouseRightsFrm::THouseRightsFrm(QWidget* parent)
    : TADlgFrm(parent), m_rights(std::make_unique<THouseRightSet>())
{
    setObjectName(QStringLiteral("HouseRightsFrm"));
    setWindowTitle(QStringLiteral("操作员与仓库权限"));

    lstOperators = new QListWidget(ClientArea);
    lstOperators->setObjectName(QStringLiteral("lstOperators"));
    lstOperators->addItems(m_rights->GetLoginIds());

    rbNoLimit = new QRadioButton(QStringLiteral("不限制"), ClientArea);
    rbNoLimit->setObjectName(QStringLiteral("rbNoLimit"));
    rbLimit = new QRadioButton(QStringLiteral("只允许编制以下仓库的单据"), ClientArea);
    rbLimit->setObjectName(QStringLiteral("rbLimit"));
    lstHouses = new QListWidget(ClientArea);
    lstHouses->setObjectName(QStringLiteral("lstHouses"));
    for (const THouseChoice& h : LoadHouseChoices()) {
        auto* item = new QListWidgetItem(h.Name, lstHouses);
        item->setData(HouseIdRole, h.Id);
        // Every house row gets a checkbox, unchecked until an operator is shown.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("操作员"), ClientArea));
    left->addWidget(lstOperators);
    auto* right = new QVBoxLayout;
    right->addWidget(rbNoLimit);
    right->addWidget(rbLimit);
    right->addWidget(lstHouses);
    auto* top = new QHBoxLayout(ClientArea);
    top->setContentsMargins(0, 0, 0, 0);
    top->addLayout(left);
    top->addLayout(right, 1);
    BtnOk->setDefault(true);
    resize(480, 360);

    connect(lstOperators, &QListWidget::currentRowChanged, this,
            [this] { RunAction([this] { operatorChanged(); }); });
    // The two radios share a parent and so are mutually exclusive. rbNoLimit's toggled signal
    // fires for either choice, so one connection covers both.
    connect(rbNoLimit, &QRadioButton::toggled, this, [this] { limitChanged(); });
    // Selecting row 0 fires currentRowChanged, which runs operatorChanged. With no operators,
    // limitChanged just disables the house list, since neither radio is checked.
    if (lstOperators->count() > 0)
        lstOperators->setCurrentRow(0);
    else
        limitChanged();
}

THouseRightsFrm::~THouseRightsFrm() = default;

void THouseRightsFrm::storeChecks()
{
    // Before any operator is shown there are no checks to keep.
    if (m_shownLoginId.isEmpty())
        return;
    QList<int> checked;
    for (int k = 0; k < lstHouses->count(); ++k)
        if (lstHouses->item(k)->checkState() == Qt::Checked)
            checked << lstHouses->item(k)->data(HouseIdRole).toInt();
    // With "不限制" chosen every box is unchecked, so the list built here is empty.
    m_rights->SetHouses(m_shownLoginId, BuildHouseList(checked));
}

void THouseRightsFrm::operatorChanged()
{
    storeChecks();
    QListWidgetItem* item = lstOperators->currentItem();
    m_shownLoginId = item ? item->text() : QString();
    bool any = false;
    for (int k = 0; k < lstHouses->count(); ++k) {
        QListWidgetItem* house = lstHouses->item(k);
        const bool held = !m_shownLoginId.isEmpty()
                          && m_rights->HasHouse(m_shownLoginId, house->data(HouseIdRole).toInt());
        house->setCheckState(held ? Qt::Checked : Qt::Unchecked);
        any = any || held;
    }
    (any ? rbLimit : rbNoLimit)->setChecked(true);
    limitChanged();
}

void THouseRightsFrm::limitChanged()
{
    const bool limited = rbLimit->isChecked();
    lstHouses->setEnabled(limited);
    // Choosing no limit clears all checks, which storeChecks later records for the shown operator.
    if (!limited)
        for (int k = 0; k < lstHouses->count(); ++k)
            lstHouses->item(k)->setCheckState(Qt::Unchecked);
}

void THouseRightsFrm::accept()
{
    bool saved = false;
    // saved becomes true only after SaveChanges completes; otherwise the window stays open with
    // the edits intact.
    RunAction([&] {
        storeChecks();
        m_rights->SaveChanges();
        saved = true;
    });
    if (saved)
        QDialog::accept();
}

void OpenHouseRightsFrm(QWidget* parent)
{
    CurrentOperator().CheckRight(rtHouseLimits);
    // An empty result means both operators and houses exist.
    const QString missing = HouseRightsReadiness();
    if (!missing.isEmpty()) {
        ShowInfo(missing);
        return;
    }
    THouseRightsFrm frm(parent);
    frm.exec();
}
