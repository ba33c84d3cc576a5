#pragma once

#include <functional>

// Rights the grid's actions need.
constexpr int RightExport = 10004;       // spreadsheet, web page and export window
constexpr int RightSaveLayout = 10006;   // saving the column layout
constexpr int RightPickColumns = 10008;  // the column chooser

// Every grid action asks its right here: when refused, the message is shown and the action ends
// silently (EAbort).
void CheckGridRight(int right);

// Replaces the check (tests; a program without operators). An empty one restores the default.
// Returns the previous check.
using TGridRightCheck = std::function<void(int right)>;
TGridRightCheck SetGridRightCheck(TGridRightCheck check);
