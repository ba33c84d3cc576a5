/*
 * Computes one ware's remaining stock in one warehouse from the movements loaded into the owned
 * TWareInoutSet. A Load call comes first. Calc then resets the running state, dispatches on the
 * costing method, numbers the layers and writes them as rows of this dataset. The layers then
 * serve OutCost, which under FIFO and LIFO consumes them, and StockPrice. Filtering the ledger to
 * the calculated ware waits until InoutSet is called.
 */
#include "CostCalc.h"

#include "data/Format.h"

#include <cmath>

TCostCalc::TCostCalc(TDatabase* database) : m_inout(std::make_unique<TWareInoutSet>(database))
{
    BriefFld = AddFieldDef<TStringField>("Brief", QStringLiteral("序"), true, 20);
    StockQtyFld = AddFieldDef<TFloatField>("StockQty", QStringLiteral("数量"));
    InPriceFld = AddFieldDef<TFloatField>("InPrice", QStringLiteral("单价"));
    CostFundFld = AddFieldDef<TFloatField>("CostFund", QStringLiteral("金额"));
    HouseIdFld = AddFieldDef<TIntegerField>("HouseId", QStringLiteral("仓库"), false);
    CreateDataSet();
}

TCostCalc::~TCostCalc() = default;

void TCostCalc::LoadUntil(const QDate& endDate)
{
    // A new load drops any filter still waiting from an earlier Calc.
    m_filterPending = false;
    m_inout->LoadUntil(endDate);
}

void TCostCalc::LoadHouseWare(int houseId, int wareId)
{
    m_filterPending = false;
    m_inout->LoadHouseWare(houseId, wareId);
}

void TCostCalc::LoadHouseWares(int houseId, const QList<int>& wareIds)
{
    m_filterPending = false;
    m_inout->LoadHouseWares(houseId, wareIds);
}

TWareInoutSet* TCostCalc::InoutSet()
{
    // the loads read only what Calc walks; whoever looks at the ledger gets it in full
    m_inout->EnsureDataSet();
    // Calc walks the ledger's index; the visible filter follows only when someone looks, so
    // that a calculation per ware after one big load never re-filters every row.
    if (m_filterPending) {
        m_filterPending = false;
        if (m_inout->DataSet()->Active())
            m_inout->FilterHouseWare(m_filterHouse, m_filterWare);
    }
    return m_inout.get();
}

double TCostCalc::roundQty(double v) const { return RoundTo(v, Rounding.QtyDecimals); }
double TCostCalc::roundPrice(double v) const { return RoundTo(v, Rounding.PriceDecimals); }
double TCostCalc::roundAmount(double v) { return RoundTo(v, 2); }

void TCostCalc::Calc(int houseId, int wareId, int costId)
{
    WareId = wareId;
    StockFund = 0;
    StockQty = 0;
    m_shortage = 0;
    m_layers.clear();
    m_filterHouse = houseId;
    m_filterWare = wareId;
    m_filterPending = true;

    const std::span<const TMovement> rows = m_inout->Movements(houseId, wareId);
    // With no movements m_method keeps its previous value, and the empty layers are still written,
    // so the rows are cleared.
    if (!rows.empty()) {
        m_method = costId;
        switch (costId) {
        case cmMonthlyAverage: calcMonthlyAverage(rows); break;
        case cmMovingAverage: calcMovingAverage(rows); break;
        case cmFifo: calcFifoLifo(rows, false); break;
        case cmLifo: calcFifoLifo(rows, true); break;
        default: break;
        }
        sumLayers();
    }
    writeLayers();
}

void TCostCalc::addLayer(double qty, double price, double fund, int houseId)
{
    m_layers.push_back({qty, price, fund, houseId, 0});
}

void TCostCalc::sumLayers()
{
    double qty = 0, fund = 0;
    int seq = 0;
    for (TLayer& layer : m_layers) {
        layer.Seq = ++seq;
        qty += layer.Qty;
        fund += layer.Fund;
    }
    StockFund = roundAmount(fund);
    // The FIFO/LIFO shortage is subtracted, so issues that no layer covered show as negative
    // stock: issuing 3 with nothing in stock gives StockQty -3.
    StockQty = roundQty(qty - m_shortage);
}

void TCostCalc::writeLayers()
{
    TDataSet& ds = *m_ds;
    ds.DisableControls();
    // The dataset is emptied first so only the current layers remain, and controls stay disabled
    // while rows are appended.
    ds.EmptyDataSet();
    for (const TLayer& layer : m_layers)
        ds.AppendRecord({QString::number(layer.Seq), layer.Qty, layer.Price, layer.Fund, layer.HouseId});
    ds.EnableControls();
}

// Weighted average per calendar month: all receipts of a month are valued together at its end,
// whatever their order inside it; issues only lower the stock.
void TCostCalc::calcMonthlyAverage(std::span<const TMovement> rows)
{
    int month = rows.front().Month;
    size_t monthStart = 0;
    // R and V sum a month's receipt quantity and value, S is the stock carried in, and A is the
    // average. With 10 carried in at 2 and receipts of 10 at 4, A = (20 + 40) / 20 = 3.
    double R = 0, V = 0, S = 0, A = 0;

    const auto closeMonth = [&](size_t end) {
        A = S + R > 0 ? (A * S + V) / (S + R) : 0;
        double s = S;
        for (size_t k = monthStart; k < end; ++k) {
            s = roundQty(s + rows[k].Qty);
            raise(s, A, s * A);
        }
        S = s;
        monthStart = end;
        R = 0;
        V = 0;
    };

    for (size_t i = 0; i < rows.size(); ++i) {
        const TMovement& row = rows[i];
        // A month closes only when a larger Month value appears, so the rows are taken in the
        // order given.
        if (row.Month > month) {
            closeMonth(i);
            month = row.Month;
        }
        if (row.Qty > 0) {
            R += row.Qty;
            V += row.Price * row.Qty;
        }
    }
    closeMonth(rows.size());
    // A single layer holds the whole closing stock at the last month's average.
    addLayer(S, A, S * A, rows.back().HouseId);
}

// Moving weighted average: every row moves the amount by its own price times quantity.
void TCostCalc::calcMovingAverage(std::span<const TMovement> rows)
{
    double F = 0, Q = 0, C = 0;
    for (const TMovement& row : rows) {
        // Each row, issues included, moves the amount by its own Price times Qty, rounded to
        // cents. The unit cost is derived again from the rounded totals, and zero stock gives cost
        // 0.
        F = roundAmount(F + roundAmount(row.Price * row.Qty));
        Q = roundQty(Q + row.Qty);
        C = Q == 0 ? 0 : roundPrice(F / Q);
        raise(Q, C, F);
    }
    addLayer(Q, C, F, rows.back().HouseId);
}

void TCostCalc::calcFifoLifo(std::span<const TMovement> rows, bool lifo)
{
    for (const TMovement& row : rows) {
        double cost = 0;
        // A zero-quantity row goes through take as an issue of 0 and changes nothing.
        if (row.Qty <= 0) {
            m_shortage += take(std::fabs(row.Qty), lifo, &cost);
        } else {
            addLayer(row.Qty, row.Price, row.Price * row.Qty, row.HouseId);
            // a receipt first covers what was issued while no stock was left
            if (m_shortage > 0)
                m_shortage = take(m_shortage, lifo, &cost);
        }
        // A running balance is worked out only when a listener is set, because sumLayers renumbers
        // and totals every layer on each row.
        if (OnCostCalc) {
            sumLayers();
            if (StockQty == 0)
                raise(0, 0, 0);
            else
                raise(StockQty, StockFund / StockQty, StockFund);
        }
    }
}

double TCostCalc::take(double x, bool lifo, double* cost)
{
    *cost = 0;
    while (x > 0 && !m_layers.empty()) {
        // LIFO takes from the newest layer at the back and FIFO from the oldest at the front.
        // Taking 7 from FIFO layers of 5 and 4 pops the 5, then x = 2 - 4 = -2 leaves the second
        // layer at 2.
        TLayer& layer = lifo ? m_layers.back() : m_layers.front();
        x -= layer.Qty;
        if (x <= 0) {
            // this layer covers the rest; one used up exactly stays with quantity 0
            *cost += (layer.Qty - std::fabs(x)) * layer.Price;
            layer.Qty = std::fabs(x);
            layer.Fund = roundAmount(layer.Price * layer.Qty);
            x = 0;
            break;
        }
        *cost += layer.Price * layer.Qty;
        if (lifo)
            m_layers.pop_back();
        else
            m_layers.pop_front();
    }
    return x;
}

double TCostCalc::OutCost(double qty)
{
    switch (m_method) {
    case cmMonthlyAverage:
    case cmMovingAverage:
        // The average methods leave one layer, whose price is the unit cost, and nothing is
        // consumed.
        return m_layers.empty() ? 0 : m_layers.front().Price;
    case cmFifo:
    case cmLifo: {
        const bool lifo = m_method == cmLifo;
        double cost = 0;
        take(qty, lifo, &cost);
        // The layers are written back at once so the rows show what is left.
        writeLayers();
        if (qty == 0)
            return 0;   // nothing issued, no unit cost
        return lifo ? roundAmount(cost / qty) : cost / qty;
    }
    default:
        return 0;
    }
}

double TCostCalc::StockPrice() const
{
    if (StockQty == 0)
        return 0;
    double price = 0;
    // One layer gives its own price, and several give the amount over the quantity: 2 at 3 and 2
    // at 5 give 16 / 4 = 4.
    if (m_layers.size() < 2)
        price = m_layers.empty() ? 0 : m_layers.front().Price;
    else
        price = StockFund / StockQty;
    return roundPrice(price);
}

TCostCalc& SharedCostCalc()
{
    // Built on first use, with no database passed.
    static TCostCalc calc;
    return calc;
}
