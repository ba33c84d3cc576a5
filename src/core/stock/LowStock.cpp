/*
 * Counts the wares with a positive minimum quantity whose stock at `at`, summed over the
 * warehouses open to the operator, KeepStockRow keeps under the given limits.
 */
#include "LowStock.h"

#include "StockSets.h"
#include "Totals.h"

#include "data/Database.h"
#include "services/Rights.h"

#include <QHash>
#include <QSqlQuery>

int CountLowStock(TDatabase& db, const QString& loginId, const QDate& at)
{
    struct TLimits {
        double Min, Max;
    };
    QHash<int, TLimits> limited;
    for (QSqlQuery q = db.Select(QStringLiteral("select Id, MinQty, MaxQty from ware where MinQty>0")); q.next();)
        limited.insert(q.value(0).toInt(), {q.value(1).toDouble(), q.value(2).isNull() ? 0.0 : q.value(2).toDouble()});
    if (limited.isEmpty())
        return 0;

    // an operator without a list of warehouses (and sa) works in all of them
    const QString houses = loginId.compare(QLatin1String("sa"), Qt::CaseInsensitive) == 0
        ? QString()
        : db.SelectValue(QStringLiteral("select Houses from [operator] where LoginId=:LoginId"),
                         {MakeParam(QStringLiteral("LoginId"), loginId)})
              .toString();
    QList<int> scope;
    if (houses.isEmpty()) {
        // An empty warehouse list, or sa, gives a single pass with house -1 instead of one pass
        // per warehouse.
        scope << -1;
    } else {
        for (QSqlQuery q = db.Select(QStringLiteral("select Id from warehouse order by Id")); q.next();)
            if (CommaListHas(houses, q.value(0).toInt()))
                scope << q.value(0).toInt();
    }

    QHash<int, double> stock;
    TWareCalc calc(&db);
    for (int house : scope) {
        calc.Open(house, at);
        for (auto it = limited.cbegin(); it != limited.cend(); ++it)
            stock[it.key()] += calc.Balance(it.key()).Qty;
    }
    int count = 0;
    for (auto it = limited.cbegin(); it != limited.cend(); ++it)
        if (KeepStockRow(stock.value(it.key()), it->Min, it->Max, false, true))
            ++count;
    return count;
}

QString LowStockText(int count) { return QStringLiteral("%1 种货品低于库存下限").arg(count); }
