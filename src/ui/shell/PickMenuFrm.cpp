/*
 * Builds the desktop chooser and keeps the edited desktop text in m_text. Each page's check states
 * are folded into that text before the page is replaced, and again on OK.
 */
#include "shell/PickMenuFrm.h"

#include "shell/Desktop.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TPickMenuFrm::TPickMenuFrm(const QList<TMenuNode>& menus, const QString& desktopText, QWidget* parent)
    : TADlgFrm(parent), m_text(desktopText)
{
    setObjectName(QStringLiteral("PickMenuFrm"));
    setWindowTitle(QStringLiteral("请选择您所常用的功能菜单"));
    resize(460, 420);

    lstMenus = new QListWidget(ClientArea);
    lstMenus->setObjectName(QStringLiteral("lstMenus"));
    lstMenus->setMaximumWidth(150);
    lstCommands = new QListWidget(ClientArea);
    lstCommands->setObjectName(QStringLiteral("lstCommands"));

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("菜单:"), ClientArea));
    left->addWidget(lstMenus, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("勾选要放到桌面上的功能:"), ClientArea));
    right->addWidget(lstCommands, 1);
    auto* layout = new QHBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    // Separators and menus without items are skipped, so the rows of m_menus match the rows of
    // lstMenus one to one.
    for (const TMenuNode& menu : menus) {
        if (menu.Separator || menu.Items.isEmpty())
            continue;
        m_menus << menu;
        lstMenus->addItem(menu.Caption);
    }
    connect(lstMenus, &QListWidget::currentRowChanged, this, &TPickMenuFrm::showMenu);
    // Selecting row 0 after the connect fires showMenu and fills the first page.
    if (!m_menus.isEmpty())
        lstMenus->setCurrentRow(0);
}

void TPickMenuFrm::showMenu(int row)
{
    // The checks of the page still shown (m_shown holds the old row at this point) are saved
    // before the list is cleared.
    ApplyChecks();
    lstCommands->clear();
    m_shown = row;
    // Row -1 arrives when the list is emptied; the page stays blank and m_shown is negative, so a
    // later ApplyChecks does nothing.
    if (row < 0 || row >= m_menus.size())
        return;
    for (const QString& caption : MenuCommands(m_menus.at(row))) {
        auto* item = new QListWidgetItem(caption, lstCommands);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(DesktopHasCaption(m_text, caption) ? Qt::Checked : Qt::Unchecked);
    }
}

void TPickMenuFrm::ApplyChecks()
{
    // No page has been shown yet, so there are no checks to apply.
    if (m_shown < 0)
        return;
    QList<QPair<QString, bool>> checks;
    for (int i = 0; i < lstCommands->count(); ++i)
        checks.append({lstCommands->item(i)->text(), lstCommands->item(i)->checkState() == Qt::Checked});
    m_text = ApplyDesktopChecks(m_text, checks);
}

void TPickMenuFrm::accept()
{
    ApplyChecks();
    TADlgFrm::accept();
}
