#pragma once

#include <QTreeWidget>

class QMenu;

// A class as the operator reads it: the names of its path, "食品/饮料" (the stored path is
// "\\食品\饮料"); empty for no class or a code that is none.
QString ClassPathText(const QString& classCode);

// The ware class tree: "全部" at the root with "已分类" (every real class beneath it, by code) and
// "未分类". Each node carries its class code, a real one or a special one. The pop-up menu is
// built for the node under the mouse each time it opens: refresh, and for "已分类" and the real
// classes the add, delete and rename commands.
class TWareClassTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TWareClassTree(QWidget* parent = nullptr);

    // Reopens the shared class set and builds the nodes again; "全部" ends up selected.
    void Rebuild();
    // The code of a node; empty for none.
    static QString CodeOf(const QTreeWidgetItem* node);
    QString SelectedCode() const;
    // The class path of the selected node's code; empty when nothing (or a special node) is selected.
    QString SelectedPath() const;
    // Selects the first node, in tree order, whose code is `code`; false when there is none.
    bool SelectCode(const QString& code);
    QTreeWidgetItem* FindCode(const QString& code) const;

    // The menu for the selected node, as a right click on it shows it.
    QMenu* PopupMenu();

    // Creates a sub-class under the selected node after asking its name.
    void CreateSubClick();
    // The commands of the menu, on the node it was opened for.
    void PopAddSubClick();
    void PopRenameClick();
    void PopDeleteClick();

signals:
    // The selected node changed; `code` is its class code.
    void ClassSelected(const QString& code);
    // A class was deleted: wares that had it have none now.
    void ClassesDeleted();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void addSubUnder(QTreeWidgetItem* node);
    QTreeWidgetItem* m_menuNode = nullptr;
    QMenu* m_menu;
};
