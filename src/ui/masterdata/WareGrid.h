#pragma once

#include "grid/znDBGrid.h"

#include <memory>

class TWareActionList;
class TWareSet;
class TWareWhere;

// A read-only grid over a private ware set, opened ordered, with the ware actions and the
// commands that the ware list and the pickers share.
class TWareGrid : public TznDBGrid {
    Q_OBJECT
public:
    explicit TWareGrid(QWidget* parent = nullptr);
    ~TWareGrid() override;

    TWareSet* WareSet() const { return m_wares.get(); }
    TWareActionList* Actions() const { return m_actions; }
    QWidget* OwnerForm = nullptr;

    // The ware import wizard; the wares are reopened when it stored rows.
    void ImportClick();
    void ReopenClick();
    // The property window of the current ware.
    void PropClick();
    // Gives the current ware, or every selected one, the class picked.
    void MoveCurrentClick();
    void MoveSelectedClick();

    // Puts the ware commands at the top of the grid's menu: 添加, 修改, 归类 (the current ware or,
    // with `moveSelected`, every selected one), 删除..., 属性, with separators.
    void AddWareMenu(bool moveSelected);

    // Narrows the wares to the class `classCode` (empty: every class) and to `text` in the search
    // field `field` (either empty: no search), through `where`.
    void Narrow(TWareWhere& where, const QString& classCode, const QString& field, const QString& text);

    // Positions of the selected rows' wares (bookmarks), in display order.
    QList<int> SelectedBookmarks() const;
    // The Ids of the selected wares in display order; the current ware when none is selected.
    QList<int> SelectedWareIds() const;

protected:
    std::unique_ptr<TWareSet> m_wares;
    TWareActionList* m_actions;
};

// The ware grid of the picking windows: grid tag 102 and the ware commands at the top of its menu.
class TWarePickGrid : public TWareGrid {
    Q_OBJECT
public:
    explicit TWarePickGrid(QWidget* parent = nullptr);
};
