/*
 * Fills the data set from a carry-forward walk that writes nothing: TStockCarrier yields one
 * change per warehouse and ware up to the date. Warehouse and ware names are each read in one
 * query and joined in memory. Each difference is rounded and added to the total that
 * TotalDifference returns.
 */
#include "ValueChangeSet.h"
#include "masterdata/WareColumn.h"

#include "StockCarrier.h"

#include "data/Database.h"
#include "data/Format.h"
#include "services/DisplayFormats.h"

#include <QHash>
#include <QSqlQuery>

// A null database means the application's Db().
TValueChangeSet::TValueChangeSet(TDatabase* database) : m_database(database ? database : &Db())
{
    HouseIdFld = AddFieldDef<TIntegerField>(QStringLiteral("HouseId"), QStringLiteral("HouseId"), false);
    HouseNameFld = AddFieldDef<TStringField>(QStringLiteral("HouseName"), QStringLiteral("仓库"), true, 50);
    WareIdFld = AddWareColumn(*DataSet(), TWareColumn::Id);
    WareCodeFld = AddWareColumn(*DataSet(), TWareColumn::Code);
    WareNameFld = AddWareColumn(*DataSet(), TWareColumn::Name);
    QtyFld = AddFieldDef<TFloatField>(QStringLiteral("Qty"), QStringLiteral("结存数量"));
    QtyFld->DisplayFormat = QuantityFormat();
    BillFundFld = AddFieldDef<TFloatField>(QStringLiteral("BillFund"), QStringLiteral("按单据金额"));
    CarryFundFld = AddFieldDef<TFloatField>(QStringLiteral("CarryFund"), QStringLiteral("按成本计价"));
    DifferenceFld = AddFieldDef<TFloatField>(QStringLiteral("Difference"), QStringLiteral("差额"));
    for (TField* f : {BillFundFld, CarryFundFld, DifferenceFld})
        f->DisplayFormat = QStringLiteral("#,0.00");
    CreateDataSet();
}

void TValueChangeSet::Open(const QDate& endDate)
{
    TStockCarrier carrier(m_database);
    carrier.Rounding = Rounding;
    carrier.CalcProgressEvent = CalcProgressEvent;
    // The walk runs before the data set is emptied, so if it throws, the previous rows stay.
    const std::vector<TValueChange> changes = carrier.ValueChanges(endDate);

    // An id missing from the warehouse or ware table gives an empty name, or an empty code and
    // name, not an error.
    QHash<int, QString> houses;
    for (QSqlQuery q = m_database->Select(QStringLiteral("select Id, Name from warehouse")); q.next();)
        houses.insert(q.value(0).toInt(), q.value(1).toString());
    QHash<int, std::pair<QString, QString>> wares;
    for (QSqlQuery q = m_database->Select(QStringLiteral("select Id, Code, Name from ware")); q.next();)
        wares.insert(q.value(0).toInt(), {q.value(1).toString(), q.value(2).toString()});

    TDataSet& ds = *DataSet();
    // Controls stay disabled while rows are appended, so bound views redraw once after First.
    ds.DisableControls();
    ds.EmptyDataSet();
    m_total = 0;
    for (const TValueChange& c : changes) {
        const auto& w = wares.value(c.WareId);
        ds.AppendRecord({c.HouseId, houses.value(c.HouseId), c.WareId, w.first, w.second, c.Qty, c.BillFund, c.CarryFund,
                         RoundTo(c.Difference(), 2)});
        // The total adds the rounded differences, so it matches the shown column: 0.004 and 0.004
        // add 0 rather than 0.01.
        m_total += RoundTo(c.Difference(), 2);
    }
    // Rounding again clears float drift from the sum, such as 0.1 + 0.2.
    m_total = RoundTo(m_total, 2);
    ds.First();
    ds.EnableControls();
}
