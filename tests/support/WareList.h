#pragma once

#include "data/DataSet.h"

#include <QChar>
#include <QString>

// A list of `rows` wares for report and grid tests: code "W0001"…, a name, a quantity and an
// amount with their display formats; the Id hidden.
inline void fillWares(TDataSet& ds, int rows)
{
    ds.AddField<TIntegerField>("Id", "Id", false);
    ds.AddField<TStringField>("Code", "编号");
    ds.AddField<TStringField>("Name", "名称", true, 40);
    auto* qty = ds.AddField<TFloatField>("Qty", "数量");
    qty->DisplayFormat = "0.##";
    auto* fund = ds.AddField<TFloatField>("Fund", "金额");
    fund->DisplayFormat = "#,0.00";
    ds.CreateDataSet();
    for (int i = 1; i <= rows; ++i)
        ds.AppendRecord({i, QStringLiteral("W%1").arg(i, 4, 10, QChar('0')), QStringLiteral("货品%1").arg(i), i * 1.5, i * 100.25});
}
