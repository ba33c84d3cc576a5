#pragma once

#include <QList>
#include <QPair>

class QWidget;

// Prints ware labels through the print window of the 货品标签 templates: `wareCopies` are
// (ware, number of labels) in the order they print. Asks before a very large run; says so when
// there is nothing to print.
void PrintWareLabels(const QList<QPair<int, int>>& wareCopies, QWidget* parent);
