#pragma once

#include "base/ADlgFrm.h"
#include "shell/MenuTree.h"

class QListWidget;

// The desktop chooser: the main menu's top-level entries on the left; for the selected one,
// every command below it as a check list on the right, checked when the desktop has it.
// Changing the entry applies the page's checks to the desktop text first, and so does OK.
class TPickMenuFrm : public TADlgFrm {
    Q_OBJECT
public:
    TPickMenuFrm(const QList<TMenuNode>& menus, const QString& desktopText, QWidget* parent = nullptr);

    // The desktop text with the checks applied so far.
    QString DesktopText() const { return m_text; }
    // Applies the shown page's checks to the text.
    void ApplyChecks();

    QListWidget* lstMenus;
    QListWidget* lstCommands;

public slots:
    void accept() override;

private:
    void showMenu(int row);

    QList<TMenuNode> m_menus;
    QString m_text;
    int m_shown = -1;
};
