#pragma once

#include "base/ADlgFrm.h"
#include <functional>

class QListWidget;
class QListWidgetItem;

// The tools-menu settings window: the list of the operator's own entries, with new, edit and
// delete. The caller checks the operator's right before opening it.
class TToolsFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TToolsFrm(QWidget* parent = nullptr);

    // Reloads the list from table link (titles in Id order, each item carrying its Id).
    void LoadList();

    void NewLink();
    void EditLink();
    void DeleteLink();

    // Runs the link editor modally for `id` (-1: new); true when it closed with OK. Tests
    // replace it to answer the editor.
    using TEditorRunner = std::function<bool(QWidget* parent, int id, QString* title)>;
    void SetEditorRunner(TEditorRunner runner) { m_runEditor = std::move(runner); }

private:
    // The selected item, or the message and a silent abort when there is none.
    QListWidgetItem* requireSelection();

    QListWidget* m_list;
    TEditorRunner m_runEditor;
};

// The message when a command needs a selected entry.
QString NoSelectionMessage();
