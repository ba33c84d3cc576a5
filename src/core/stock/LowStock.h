#pragma once

#include <QDate>
#include <QString>

class TDatabase;

// How many wares are short of stock for the operator `loginId`: their stock at the end of `at`,
// summed over the warehouses the operator may work in, lies below the ware's lower limit and not
// above its upper one (the stock list's "不在安全库存内"). A limit of 0 is no limit, so a ware
// without a lower limit never counts.
int CountLowStock(TDatabase& db, const QString& loginId, const QDate& at = QDate::currentDate());

// "N 种货品低于库存下限"
QString LowStockText(int count);
