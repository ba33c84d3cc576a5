/*
 * Keeps stocktake bills: each row is either a gain (InQty) or a loss (OutQty) of one ware. A
 * counted row also holds the book quantity (BookQty) and the counted quantity (CountQty), and
 * OnChange handlers keep count and difference in step. The m_following flag stops the handlers
 * from calling each other back. GenerateCountLines appends one counted row per ware, taking its
 * book stock from TBookStock. PrepareSave later compares those book figures with the stock at that
 * moment, offers RefreshBook, and offers DropUnchangedLines for rows with no difference. PriceRow
 * checks and prices each row as it is posted. TCountSheetSet copies the rows into a flat set with
 * scan codes.
 */
#include "RegulateBill.h"
#include "masterdata/WareColumn.h"

#include "data/Format.h"
#include "data/Prompt.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
#include "services/DisplayFormats.h"
#include "services/ReportGroups.h"
#include "services/Rights.h"
#include "services/SettingKeys.h"
#include "stock/CostCalc.h"
#include "stock/Totals.h"
#include "masterdata/WareLabelSet.h"
#include "masterdata/WareSet.h"
#include "services/Captions.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>
#include <QSqlQuery>
#include <cmath>

namespace {

double roundQty(double q)
{
    // Rounds to the same number of decimals as the quantity display format, so computed
    // differences match what is shown.
    return RoundTo(q, QuantityDecimals());
}

bool sameQty(double a, double b)
{
    // Compares after rounding, and the 1e-9 margin absorbs leftover binary error. For example,
    // with two decimals 3.004 and 2.996 both round to 3.00 and count as the same.
    return std::abs(roundQty(a) - roundQty(b)) < 1e-9;
}

} // namespace

const TBillKindInfo& RegulateKind()
{
    // Only HouseId in the id list, where a move bill has both InId and OutId; BookQty and CountQty
    // follow the detail columns that every bill of this kind stores.
    static const TBillKindInfo kind{
        bkRegulate, QStringLiteral("PD"), QStringLiteral("regulate"), QStringLiteral("regulatedl"),
        rtNewRegulate, rtCheckRegulate, SettingKey::RegulatePriceMode, ReportGroup::Regulate,
        QStringLiteral("HouseId"), {QStringLiteral("HouseId")},
        {QStringLiteral("UserCode"), QStringLiteral("BizDate"), QStringLiteral("HouseId"), QStringLiteral("Fund"),
         QStringLiteral("HandmanId"), QStringLiteral("Billman"), QStringLiteral("BillTime"), QStringLiteral("Note")},
        {QStringLiteral("WareId"), QStringLiteral("InQty"), QStringLiteral("OutQty"), QStringLiteral("Price"),
         QStringLiteral("Fund"), QStringLiteral("dlNote"), QStringLiteral("BookQty"), QStringLiteral("CountQty")},
        {{QStringLiteral("BizDate"), QStringLiteral("BizDate")},
         {QStringLiteral("HouseId"), QStringLiteral("HouseName")},
         {QStringLiteral("HandmanId"), QStringLiteral("HandmanName")}},
        false,   // gains and losses are checked as each row is posted
        {},
        QStringLiteral("regulate"),
        QStringLiteral("盘点单"),
    };
    return kind;
}

TRegulateMaster::TRegulateMaster(TDatabase* database) : TBillMaster(RegulateKind(), database)
{
    AddHead();
    HouseIdFld = AddIdField<THouseIdFld>(DataSet());
    AddHandman();
    AddFund(false);
    AddTail();
}

TRegulateDetail::TRegulateDetail(TDatabase* database) : TBillDetail(RegulateKind(), database)
{
    AddKeys();
    BookQtyFld = AddField<TFloatField>(QStringLiteral("BookQty"), QStringLiteral("账面数"));
    BookQtyFld->DisplayFormat = QuantityFormat();
    // Only code writes it: GenerateCountLines, RefreshBook and CountScanned. Once set, it marks
    // the row as counted.
    BookQtyFld->ReadOnly = true;
    CountQtyFld = AddField<TFloatField>(QStringLiteral("CountQty"), QStringLiteral("实盘数"));
    CountQtyFld->DisplayFormat = QuantityFormat();
    InQtyFld = AddField<TFloatField>(QStringLiteral("InQty"), QStringLiteral("盘盈"));
    InQtyFld->DisplayFormat = QuantityFormat();
    OutQtyFld = AddField<TFloatField>(QStringLiteral("OutQty"), QStringLiteral("盘亏"));
    OutQtyFld->DisplayFormat = QuantityFormat();
    AddPriceFund(false);
    AddNote();
    // Each side drives the other: a new count sets the gain and loss, and a typed gain or loss
    // sets the count. Without the m_following guard each SetValue would fire the opposite handler
    // again.
    CountQtyFld->OnChange = [this](TField&) { FollowCount(); };
    InQtyFld->OnChange = [this](TField&) { gainOrLossChanged(); };
    OutQtyFld->OnChange = [this](TField&) { gainOrLossChanged(); };
}

void TRegulateDetail::FollowCount()
{
    // Typed rows (BookQty null) keep their gain and loss as typed, and nothing runs while the
    // other handler is setting values.
    if (m_following || !IsCounted())
        return;
    // Restores the flag on every way out, including an exception thrown from SetValue.
    const QScopedValueRollback following(m_following, true);
    // nothing counted yet is neither a gain nor a loss
    const double diff = CountQtyFld->IsNull() ? 0 : roundQty(CountQtyFld->AsFloat() - BookQtyFld->AsFloat());
    // Exactly one side gets the difference. Book 10 and count 7 give diff −3, so InQty 0 and
    // OutQty 3; book 10 and count 12 give InQty 2 and OutQty 0.
    InQtyFld->SetValue(diff > 0 ? diff : 0.0);
    OutQtyFld->SetValue(diff < 0 ? -diff : 0.0);
}

void TRegulateDetail::gainOrLossChanged()
{
    if (m_following || !IsCounted())
        return;
    const QScopedValueRollback following(m_following, true);
    // The reverse of FollowCount: book 10 with OutQty 3 gives a count of 7. If both sides are
    // non-zero, say gain 2 and loss 3, the count becomes 9, and PriceRow then rejects the row.
    CountQtyFld->SetValue(roundQty(BookQtyFld->AsFloat() + InQtyFld->AsFloat() - OutQtyFld->AsFloat()));
}

TRegulateBill::TRegulateBill(TDatabase* database) : TBillOf(RegulateKind(), database) {}

void TRegulateBill::PriceRow()
{
    TRegulateDetail& dt = Details();
    // the side left empty is a quantity of 0, not an unknown one the totals would drop
    StoreEmptyAsZero(dt.InQtyFld);
    StoreEmptyAsZero(dt.OutQtyFld);
    double g = dt.InQtyFld->AsFloat();
    double l = dt.OutQtyFld->AsFloat();
    // Negative quantities are refused before any rounding or pricing.
    if (g < 0 || l < 0) {
        ShowInfo(BillText::NegativeQty);
        Abort();   // the row stays in edit
    }
    // A row may carry a gain or a loss, never both.
    if (g != 0 && l != 0) {
        ShowInfo(BillText::GainOrLoss);
        Abort();
    }
    // Only the non-zero side is rounded and written back; the zero side keeps the 0 stored just
    // above.
    if (g != 0) {
        g = RoundTo(g, QuantityDecimals());
        dt.InQtyFld->SetValue(g);
    }
    if (l != 0) {
        l = RoundTo(l, QuantityDecimals());
        dt.OutQtyFld->SetValue(l);
    }
    // A price of 0 is filled in. In cost-price mode a loss is priced by OutCost for the lost
    // quantity and a gain by the current stock price; in other modes the price comes from
    // OptionPrice(0).
    double p = dt.PriceFld->AsFloat();
    if (p == 0) {
        if (PriceEditType == petCostPrice) {
            if (l != 0)
                p = CostCalcForRow()->OutCost(l);
            else if (g != 0)
                p = CostCalcForRow()->StockPrice();
        } else {
            p = OptionPrice(0);
        }
    }
    if (p != 0)
        p = RoundTo(p, PriceDecimals());
    double a = dt.FundFld->AsFloat();
    const double net = g - l;
    // In fund-divided-by-quantity mode the typed fund sets the price, and with a net of 0 the
    // price stays as it is. In every other mode the fund is price × net, rounded to cents: price 5
    // with gain 2 gives fund 10, price 5 with loss 4 gives fund −20.
    if (PriceEditType == petFundDivQty) {
        if (net != 0)
            p = RoundTo(a / net, PriceDecimals());
    } else {
        a = RoundTo(p * net, 2);
    }
    // In fund mode, loss 4 with a typed fund of 20 gives net −4 and a price of −5; the price is
    // then stored as 5 and the fund as −20, so the fund keeps the sign of the net.
    if (p < 0) {   // a loss priced from a typed positive amount
        p = -p;
        a = -a;
    }
    dt.PriceFld->SetValue(p);
    dt.FundFld->SetValue(a);
}

// ---------------------------------------------------------------- counting

TBookStock::TBookStock(const TRegulateBill& bill) : m_calc(std::make_unique<TWareCalc>(&bill.Database()))
{
    // HouseId is read by name from the master dataset, since the house field is declared only on
    // TRegulateMaster.
    const TBillMaster& m = bill.MasterSet();
    const int house = m.DataSet()->FieldByName(QStringLiteral("HouseId"))->AsInteger();
    const QDate date = m.BizDateFld->AsDate();
    // The calculator holds the balances of that warehouse at that date, which include this bill's
    // own stored rows if it was saved there.
    m_calc->Open(house, date);
    // what this bill stored counts in that stock only where and when it was stored
    if (!m.IdFld->IsNull()) {
        QSqlQuery q = bill.Database().Select(
            QStringLiteral("select d.WareId, sum(d.InQty), sum(d.OutQty) from regulate m, regulatedl d "
                           "where m.Id=d.MastId and m.Id=:Id and m.HouseId=:H and m.BizDate<=:At group by d.WareId"),
            {MakeParam(QStringLiteral("Id"), m.IdFld->AsInteger()), MakeParam(QStringLiteral("H"), house),
             MakeParam(QStringLiteral("At"), date)});
        while (q.next())
            m_own.insert(q.value(0).toInt(), q.value(1).toDouble() - q.value(2).toDouble());
    }
}

TBookStock::~TBookStock() = default;

double TBookStock::Qty(int wareId) const
{
    // A ware missing from m_own subtracts 0. A balance of 12 that includes this bill's stored gain
    // of 2 gives a book quantity of 10.
    return roundQty(m_calc->Balance(wareId).Qty - m_own.value(wareId));
}

bool TRegulateBill::IsCounted() const
{
    TDataSet& d = *Details().DataSet();
    // A closed detail set counts as not counted.
    if (!d.Active())
        return false;
    // One row with a BookQty is enough for the whole bill to count as counted, even if its other
    // rows were typed.
    for (int k = 0; k < d.RecordCount(); ++k)
        if (!Details().BookQtyFld->ValueAt(d.RowAt(k)).isNull())
            return true;
    return false;
}

bool TRegulateBill::requireHouseAndDate() const
{
    // The bill must be new, in edit or in browse; in any other state the user is told to create or
    // open a stocktake bill.
    if (State() != bsNew && State() != bsEdit && State() != bsBrowse) {
        ShowInfo(QStringLiteral("请先新建一张盘点单, 或打开一张未审核的盘点单."));
        return false;
    }
    TDataSet& m = *MasterSet().DataSet();
    // The missing field gets the focus so the user can fill it at once.
    if (m.FieldByName(QStringLiteral("HouseId"))->IsNull()) {
        ShowInfo(QStringLiteral("请先选择仓库."));
        RequestFocus(QStringLiteral("HouseId"));
        return false;
    }
    if (MasterSet().BizDateFld->IsNull()) {
        ShowInfo(QStringLiteral("请先填写业务日期."));
        RequestFocus(QStringLiteral("BizDate"));
        return false;
    }
    return true;
}

int TRegulateBill::GenerateCountLines(const TCountOptions& options)
{
    if (!requireHouseAndDate())
        return 0;
    TRegulateDetail& dt = Details();
    TDataSet& d = *dt.DataSet();
    // Pending edits are posted first so the onBill snapshot below sees every row.
    dt.PostEdits();
    d.CheckBrowseMode();

    TWareSet wares;
    wares.SetDatabase(&Database());
    TWareWhere where;
    where.ClassIdFld->SetValue(options.ClassCode);
    wares.OpenWhere(where);
    TDataSet& w = *wares.DataSet();
    // the order a counter walks the shelves in
    w.SetSort(QStringLiteral("Location ASC,Code ASC"));

    // Wares already on the bill are skipped, so running this again adds only wares that are new.
    QSet<int> onBill;
    for (int k = 0; k < d.RecordCount(); ++k)
        onBill.insert(dt.Ware().WareIdFld->ValueAt(d.RowAt(k)).toInt());

    // One stock snapshot serves every appended row.
    const TBookStock book(*this);
    int added = 0;
    d.DisableControls();
    // The guard turns controls back on even when an append throws.
    auto restore = qScopeGuard([&] { d.EnableControls(); });
    for (w.First(); !w.Eof(); w.Next()) {
        const int ware = wares.IdFld->AsInteger();
        if (onBill.contains(ware))
            continue;
        const double qty = book.Qty(ware);
        // The comparison uses the rounded book quantity, so a residue that rounds to 0 counts as
        // no stock.
        if (options.OnlyWithStock && qty == 0)
            continue;
        // While InQty and OutQty are set, BookQty is still null, so gainOrLossChanged returns at
        // once. BookQty has no OnChange handler, so CountQty stays null: the row shows its book
        // figure with nothing counted yet.
        d.Append();
        try {
            dt.Ware().AssignFromWareSet(wares);
            dt.dlNoteFld->SetValue(QString());
            // gain and loss first: once the book figure is there they would set a count
            dt.InQtyFld->SetValue(0.0);
            dt.OutQtyFld->SetValue(0.0);
            dt.BookQtyFld->SetValue(qty);
            d.Post();
        } catch (...) {
            // Only the half-built row is cancelled; rows already posted stay on the bill, and the
            // error still reaches the caller.
            if (InEditMode(d))
                d.Cancel();
            throw;
        }
        ++added;
    }
    // The cursor goes back to the first row, and added gives the number of rows appended.
    d.First();
    return added;
}

QList<TBookChange> TRegulateBill::BookChanges() const
{
    QList<TBookChange> changes;
    if (!IsCounted())
        return changes;
    const TBookStock book(*this);
    const TRegulateDetail& dt = Details();
    TDataSet& d = *dt.DataSet();
    for (int k = 0; k < d.RecordCount(); ++k) {
        const int row = d.RowAt(k);
        const QVariant was = dt.BookQtyFld->ValueAt(row);
        // Typed rows have no book figure to compare and are skipped.
        if (was.isNull())
            continue;
        const int ware = dt.Ware().WareIdFld->ValueAt(row).toInt();
        const double now = book.Qty(ware);
        // Rounded comparison, so float residue does not show up as a change.
        if (!sameQty(was.toDouble(), now))
            changes.append({ware, dt.Ware().WareCodeFld->ValueAt(row).toString(), dt.Ware().WareNameFld->ValueAt(row).toString(),
                            was.toDouble(), now});
    }
    return changes;
}

void TRegulateBill::RefreshBook(const QList<TBookChange>& changes)
{
    TRegulateDetail& dt = Details();
    TDataSet& d = *dt.DataSet();
    dt.PostEdits();
    d.CheckBrowseMode();
    for (const TBookChange& c : changes) {
        // Wares no longer on the bill are skipped.
        if (!d.Locate(dt.Ware().WareIdFld->FieldName, c.WareId))
            continue;
        d.Edit();
        dt.BookQtyFld->SetValue(c.Now);
        // BookQty has no OnChange handler, so the difference is recomputed here. A count of 7 with
        // book 10 changed to 9 moves the loss from 3 to 2.
        dt.FollowCount();   // what was counted stays; the difference follows the new book figure
        d.Post();
    }
}

int TRegulateBill::UnchangedLineCount() const
{
    const TRegulateDetail& dt = Details();
    TDataSet& d = *dt.DataSet();
    int n = 0;
    // Activity is checked each time round, so a closed set gives 0.
    for (int k = 0; d.Active() && k < d.RecordCount(); ++k) {
        const int row = d.RowAt(k);
        // A null quantity reads as 0, so counted rows with nothing counted yet also count as
        // unchanged, as the PrepareSave question says.
        if (dt.InQtyFld->ValueAt(row).toDouble() == 0 && dt.OutQtyFld->ValueAt(row).toDouble() == 0)
            ++n;
    }
    return n;
}

int TRegulateBill::DropUnchangedLines()
{
    TRegulateDetail& dt = Details();
    TDataSet& d = *dt.DataSet();
    dt.PostEdits();
    d.CheckBrowseMode();
    int n = 0;
    d.DisableControls();
    // On every way out the cursor returns to the first row and controls come back on.
    auto restore = qScopeGuard([&] {
        d.First();
        d.EnableControls();
    });
    d.First();
    while (!d.Eof()) {
        if (dt.InQtyFld->AsFloat() == 0 && dt.OutQtyFld->AsFloat() == 0) {
            // The cursor is not advanced here: the loop relies on the hidden row leaving the
            // cursor on the following one, and only a row that is kept is stepped past.
            dt.MarkDeleted();   // hidden now, deleted by the save
            ++n;
        } else {
            d.Next();
        }
    }
    return n;
}

bool TRegulateBill::PrepareSave()
{
    // Typed bills skip both questions.
    if (!IsCounted())
        return true;   // typed gains and losses are stored as typed
    if (const QList<TBookChange> changes = BookChanges(); !changes.isEmpty()) {
        QStringList lines;
        // At most 15 wares are listed, each as code, name, old book figure and current one, all in
        // the quantity format.
        for (const TBookChange& c : changes.mid(0, 15))
            lines << QStringLiteral("%1 %2: 原账面数 %3, 现在 %4").arg(c.WareCode, c.WareName, FormatFloat(QuantityFormat(), c.Was),
                                                               FormatFloat(QuantityFormat(), c.Now));
        if (changes.size() > 15)
            lines << QStringLiteral("…… 共 %1 种货品").arg(changes.size());
        // Answering no cancels the save and leaves the rows untouched, so they can be checked
        // first.
        if (!AskYesNo(QStringLiteral("生成盘点表以后, 其他单据改变了以下货品的账面数:\r\n%1\r\n\r\n"
                                     "是否按现在的账面数重算盘盈盘亏后保存? (选“否”不保存, 可先核对)")
                          .arg(lines.join(QStringLiteral("\r\n")))))
            return false;
        RefreshBook(changes);
    }
    const int unchanged = UnchangedLineCount();
    // The question is asked only when some but not all rows are unchanged, for example 3 of 10.
    // When every row is unchanged, no one is asked and no rows are dropped.
    if (unchanged > 0 && unchanged < Details().DataSet()->RecordCount()
        && AskYesNo(QStringLiteral("有 %1 行没有盘盈盘亏(实盘数等于账面数, 或没有录入实盘数).\r\n保存时去掉这些行吗?").arg(unchanged)))
        DropUnchangedLines();
    return true;
}

bool TRegulateBill::CountScanned(bool newLine)
{
    TRegulateDetail& dt = Details();
    if (newLine) {
        // a ware found on the shelf that the count sheet did not list
        if (!IsCounted())
            return false;
        // BookQty is set before CountQty, so when CountQty's handler runs, the row already counts
        // as counted and FollowCount fills in the gain from the count of 1.
        dt.BookQtyFld->SetValue(TBookStock(*this).Qty(dt.Ware().WareIdFld->AsInteger()));
        dt.CountQtyFld->SetValue(1.0);
        return true;
    }
    // An existing row takes a scan only if it is itself counted; typed rows return false.
    if (!dt.IsCounted())
        return false;
    // Each scan adds 1 to the count. A count of 4 becomes 5, and with a book figure of 5 the gain
    // and loss both become 0.
    dt.CountQtyFld->SetValue(dt.CountQtyFld->AsFloat() + 1);
    return true;
}

// ---------------------------------------------------------------- count sheet

TCountSheetSet::TCountSheetSet(TDatabase* database) : m_db(database)
{
    // Six ware columns, then ScanCode, BookQty and CountQty; Fill appends its values in exactly
    // this order.
    for (TWareColumn c : {TWareColumn::Id, TWareColumn::Code, TWareColumn::Name, TWareColumn::PartNo, TWareColumn::Unit,
                          TWareColumn::Location})
        AddWareColumn(*DataSet(), c);
    AddFieldDef<TStringField>(QStringLiteral("ScanCode"), CaptionOf(CaptionKey::WareBarcode), true, 50);
    AddFieldDef<TFloatField>(QStringLiteral("BookQty"), QStringLiteral("账面数"))->DisplayFormat = QuantityFormat();
    AddFieldDef<TFloatField>(QStringLiteral("CountQty"), QStringLiteral("实盘数"))->DisplayFormat = QuantityFormat();
    CreateDataSet();
}

void TCountSheetSet::Fill(const TRegulateBill& bill)
{
    // Each fill replaces the previous contents.
    m_ds->EmptyDataSet();
    const TRegulateDetail& dt = bill.Details();
    TDataSet& d = *dt.DataSet();
    QList<int> wares;
    for (int k = 0; d.Active() && k < d.RecordCount(); ++k)
        wares << dt.Ware().WareIdFld->ValueAt(d.RowAt(k)).toInt();
    // Scan codes for all wares come from one call; the set's own database is used if it was given
    // one, else the bill's.
    const QHash<int, QString> scan = ScanCodesOf(wares, m_db ? *m_db : bill.Database());
    const TWareFlds& w = dt.Ware();
    m_ds->DisableControls();
    for (int k = 0; d.Active() && k < d.RecordCount(); ++k) {
        const int row = d.RowAt(k);
        // A ware without a scan code gets an empty string from value().
        m_ds->AppendRecord({w.WareIdFld->ValueAt(row), w.WareCodeFld->ValueAt(row), w.WareNameFld->ValueAt(row),
                            w.WarePartNoFld->ValueAt(row), w.WareUnitFld->ValueAt(row), w.WareLocationFld->ValueAt(row),
                            scan.value(w.WareIdFld->ValueAt(row).toInt()), dt.BookQtyFld->ValueAt(row),
                            dt.CountQtyFld->ValueAt(row)});
    }
    m_ds->First();
    m_ds->EnableControls();
}
