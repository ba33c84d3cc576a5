#include "BillFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The fixture loads the demonstration data, bills included.
TEST_P(BillDbTest, DemonstrationBillsLeaveNoWareBelowZeroInAnyWarehouseOnAnyDay)
{
    for (const char* t : {"putin", "takeout", "move", "regulate"})
        EXPECT_GE(Count(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), 3) << t;
    EXPECT_GT(Count("select count(*) from putin where Checkman='sa'"), 0);
    EXPECT_GT(Count("select count(*) from takeout where Checkman is null"), 0);

    // every movement, signed, in date order: the running stock never goes below zero
    QSqlQuery q = Db().Select(
        "select m.HouseId, d.WareId, m.BizDate, m.SignId*d.Qty from putindl d inner join putin m on d.MastId=m.Id "
        "union all select m.HouseId, d.WareId, m.BizDate, -m.SignId*d.Qty from takeoutdl d inner join takeout m on d.MastId=m.Id "
        "union all select m.InId, d.WareId, m.BizDate, d.Qty from movedl d inner join move m on d.MastId=m.Id "
        "union all select m.OutId, d.WareId, m.BizDate, -d.Qty from movedl d inner join move m on d.MastId=m.Id "
        "union all select m.HouseId, d.WareId, m.BizDate, d.InQty-d.OutQty from regulatedl d inner join regulate m on d.MastId=m.Id "
        "order by 3, 4 desc");
    QHash<QPair<int, int>, double> stock;
    int movements = 0;
    while (q.next()) {
        const QPair<int, int> key{q.value(0).toInt(), q.value(1).toInt()};
        stock[key] += q.value(3).toDouble();
        ++movements;
        // receipts of a day come first, so a day's end is what counts
        EXPECT_GE(stock[key] + 1e-9, 0) << "warehouse " << key.first << " ware " << key.second << " on "
                                        << q.value(2).toString().toStdString();
    }
    EXPECT_GT(movements, 50);

    // codes: kind prefix, the bill's year and month, a sequence from 0001 per kind and month
    for (const auto& [table, prefix] : {std::pair{"putin", "LK"}, {"takeout", "CK"}, {"move", "DB"}, {"regulate", "PD"}}) {
        QSqlQuery c = Db().Select(QStringLiteral("select Code, BizDate from %1 order by Id").arg(QLatin1String(table)));
        QHash<QString, int> seq;
        while (c.next()) {
            const QString code = c.value(0).toString();
            const QDate date = c.value(1).toDate().isValid() ? c.value(1).toDate() : QDate::fromString(c.value(1).toString(), Qt::ISODate);
            const QString month = date.toString("yyMM");
            EXPECT_EQ(code, QStringLiteral("%1%2%3").arg(QLatin1String(prefix), month).arg(++seq[month], 4, 10, QLatin1Char('0')));
        }
    }
    // a new bill continues after the demonstration data's keys
    EXPECT_EQ(TPutinBill().LastId(), Count("select count(*) from putin"));
}

ZNCK_ON_BOTH_ENGINES(BillDbTest);

} // namespace
