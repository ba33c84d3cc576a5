#pragma once

#include <QHash>
#include <QString>

class TznDBGrid;

// Footer sums the owner of a grid knows better than the rows in its set (the database's, over
// lines not read yet), by field name, shown in place of the grid's own sums of those fields; NaN
// shows nothing (a total not known yet). Empty: the grid sums its rows again. A new data set
// clears them.
void SetFooterTotals(TznDBGrid& grid, const QHash<QString, double>& totals);
