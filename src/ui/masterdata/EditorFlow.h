#pragma once

#include <QString>
#include <functional>

class QDialog;
class TDataSet;

// How list windows and action lists run an editor: show it; on Cancel stop; otherwise `store`
// (append or edit the row, copy the fields, save). When that fails the row's changes are
// cancelled, the error is shown and the editor comes back with what was typed. After a save an
// add that repeats clears the editor (`clear`) and shows it again; anything else ends.
// `check` (may be empty) runs after OK and before storing; false shows the editor again.
void RunEditorFlow(QDialog& editor, TDataSet* dataSet, const std::function<void()>& store, bool repeat = false,
                   const std::function<void()>& clear = {}, const std::function<bool()>& check = {});
