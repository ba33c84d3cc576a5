/*
 * Keeps the tools menu in step with the link table. RebuildToolsMenu removes the entries after the
 * fixed ones and adds one per row, each running its link by Id. OpenToolsSettings checks the
 * operator's right, runs the settings dialog modally, and rebuilds the menu once the dialog is
 * closed.
 */
#include "ToolsMenu.h"

#include "base/ActionGuard.h"
#include "ToolsFrm.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "shell/Link.h"

#include <QAction>
#include <QMenu>

void RebuildToolsMenu(QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    // The action list is copied before anything is removed, so the indices stay valid. For
    // example, with 8 actions, indices 5, 6 and 7 go.
    for (int i = FixedToolsEntries; i < actions.size(); ++i) {
        QAction* action = actions[i];
        menu->removeAction(action);
        // Later: the entry being removed may be the one whose signal is still running.
        if (action->parent() == menu)
            action->deleteLater();
    }

    TLinkSet links;
    links.Open();
    TDataSet* ds = links.DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int id = links.IdField->AsInteger();
        QAction* action = menu->addAction(links.TitleField->AsString());
        action->setData(id);
        action->setToolTip(links.NoteField->AsString());
        action->setStatusTip(links.NoteField->AsString());
        // The id is captured by value. The menu is the context object, so the connection ends with
        // the menu.
        QObject::connect(action, &QAction::triggered, menu, [id] { RunAction([id] { RunLinkById(id); }); });
    }
    menu->setToolTipsVisible(true);
}

void OpenToolsSettings(QWidget* parent, QMenu* toolsMenu)
{
    bool allowed = false;
    RunAction([&] { allowed = CurrentOperator().CheckRight(rtToolsMenu); });
    if (!allowed)
        return;
    {
        TToolsFrm frm(parent);
        frm.exec();
    }
    RunAction([toolsMenu] { RebuildToolsMenu(toolsMenu); });
}
