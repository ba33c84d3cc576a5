/*
 * Implements the editor loop, which ends only on Cancel or after a save that does not repeat.
 */
#include "masterdata/EditorFlow.h"

#include "data/DataSet.h"
#include "base/Errors.h"
#include "data/Prompt.h"

#include <QDialog>

void RunEditorFlow(QDialog& editor, TDataSet* dataSet, const std::function<void()>& store, bool repeat,
                   const std::function<void()>& clear, const std::function<bool()>& check)
{
    for (;;) {
        if (editor.exec() != QDialog::Accepted)
            return;
        if (check && !check())
            continue;
        try {
            store();
        } catch (const EZnError& e) {
            // Only an open edit or insert is cancelled. A store that threw before Append or Edit
            // leaves a browsing dataset untouched.
            if (dataSet && (dataSet->State() == TDataSetState::Edit || dataSet->State() == TDataSetState::Insert))
                dataSet->Cancel();
            ShowInfo(e.Message());
            continue;
        }
        if (!repeat)
            return;
        if (clear)
            clear();
    }
}
