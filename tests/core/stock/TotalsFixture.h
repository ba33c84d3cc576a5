#pragma once

#include "StockFixture.h"

#include "masterdata/IdFlds.h"
#include "services/DisplayFormats.h"
#include "shell/Install.h"
#include "stock/Totals.h"

#include <QSqlQuery>
#include <cmath>
#include <random>

// A small stock history over classes and warehouses, for the period summaries and stock lists:
//   classes 01 原料, 0101 钢材 (under 01), 02 成品; wares 1 (01), 2 (0101), 3 (02), 4 (none).
//   2007-12-31 balance: warehouse 1, ware 1, 10 at 2
//   2008-01-05 put-in warehouse 1: ware 1 10 at 3, ware 2 5 at 4
//   2008-01-06 put-in return warehouse 1: ware 2 1 at 4
//   2008-01-10 take-out warehouse 1: ware 1 4 at 2.5
//   2008-01-12 move from warehouse 1 to 2: ware 1 3 at 3
//   2008-01-15 stocktake warehouse 2: ware 1 gain 1 at 3; ware 2 loss 1 at 4
//   2008-02-01 put-in warehouse 1: ware 4 2 at 1
class TotalsDbTest : public StockDbTest {
protected:
    void SetUp() override
    {
        StockDbTest::SetUp();
        if (IsSkipped())
            return;
        SetFormatDecimals(2, 2);
        for (const auto& [code, name] : {std::pair{"01", "原料"}, {"0101", "钢材"}, {"02", "成品"}})
            Db().Execute("insert into wareclass(Code,Name) values(:Code,:Name)",
                         {MakeParam("Code", QString::fromUtf8(code)), MakeParam("Name", QString::fromUtf8(name))});
        for (int w = 1; w <= 4; ++w)
            AddWare(w);
        SetClass(1, "01");
        SetClass(2, "0101");
        SetClass(3, "02");
    }

    static void SetClass(int ware, const char* code)
    {
        Db().Execute("update ware set ClassId=:C where Id=:Id", {MakeParam("C", QString::fromLatin1(code)), MakeParam("Id", ware)});
    }

    void SmallHistory()
    {
        Carry(QDate(2007, 12, 31), {{1, 1, 10, 2}});
        PutIn(QDate(2008, 1, 5), 1, {{1, 10, 3}, {2, 5, 4}});
        PutIn(QDate(2008, 1, 6), 1, {{2, 1, 4}}, -1);
        TakeOut(QDate(2008, 1, 10), 1, {{1, 4, 2.5}});
        Move(QDate(2008, 1, 12), 2, 1, {{1, 3, 3}});
        Regulate(QDate(2008, 1, 15), 2, {{1, 1, 0, 3}, {2, 0, 1, 4}});
        PutIn(QDate(2008, 2, 1), 1, {{4, 2, 1}});
    }

    // A seeded random history: bills of every kind and direction over a year, and balances.
    void RandomHistory(unsigned seed, int bills)
    {
        std::mt19937 rng(seed);
        const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        InTransaction(Db(), [&] {
            for (int w = 5; w <= 12; ++w)
                AddWare(w);
            SetClass(5, "0101");
            SetClass(6, "02");
            Carry(QDate(2008, 3, 31), {{1, 5, 7, 1.5}, {2, 6, 3, 2.25}, {3, 1, -2, 4}});
            for (int b = 0; b < bills; ++b) {
                const QDate date = QDate(2008, 1, 1).addDays(pick(0, 364));
                QList<TLine> lines;
                for (int k = pick(1, 4); k > 0; --k)
                    lines << TLine{pick(1, 12), double(pick(1, 40)) / 4, double(pick(50, 900)) / 100};
                const int house = pick(1, 3);
                switch (pick(0, 5)) {
                case 0: case 1: PutIn(date, house, lines, pick(0, 5) == 0 ? -1 : 1); break;
                case 2: case 3: TakeOut(date, house, lines, pick(0, 5) == 0 ? -1 : 1); break;
                case 4: Move(date, house, 1 + house % 3, lines); break;
                default: {
                    QList<TRegulateLine> r;
                    for (const TLine& l : lines)
                        r << (pick(0, 1) ? TRegulateLine{l.WareId, l.Qty, 0, l.Price} : TRegulateLine{l.WareId, 0, l.Qty, l.Price});
                    Regulate(date, house, r);
                }
                }
            }
        });
    }
};

// Criteria of a period, all warehouses or one.
inline TPeriodWhere* Period(TPeriodWhere& w, const QDate& begin, const QDate& end, int house2 = -1)
{
    TDataSet& ds = *w.DataSet();
    if (!InEditMode(ds))
        ds.Edit();
    w.BeginDateFld->SetValue(begin.startOfDay());
    w.EndDateFld->SetValue(end.startOfDay());
    w.HouseId2Fld->SetValue(house2);
    return &w;
}

inline double Num(TDataSet& ds, const char* field)
{
    const QVariant v = ds.FieldByName(QLatin1String(field))->Value();
    return v.isNull() ? 0.0 : v.toDouble();
}
inline QList<int> HouseIds()
{
    QList<int> ids;
    QSqlQuery q = Db().Select("select Id from warehouse order by Id");
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}
