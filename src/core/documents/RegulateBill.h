#pragma once

#include "Bill.h"

#include <QHash>
#include <memory>

class THouseIdFld;
class TWareCalc;
class TRegulateBill;

const TBillKindInfo& RegulateKind();

// The master row of a stocktake bill (table regulate).
class TRegulateMaster : public TBillMaster {
public:
    explicit TRegulateMaster(TDatabase* database = nullptr);
    THouseIdFld* HouseIdFld;
};

// The rows of a stocktake bill (table regulatedl): a gain (InQty) or a loss (OutQty) per row,
// Fund = Price × (InQty − OutQty). A counted row also keeps the book quantity when it was made
// (BookQty) and what was counted (CountQty); its gain or loss is counted − book, and a gain or
// loss typed on it sets the count to match.
class TRegulateDetail : public TBillDetail {
public:
    explicit TRegulateDetail(TDatabase* database = nullptr);
    TField* BookQtyFld;
    TField* CountQtyFld;

    bool IsCounted() const { return !BookQtyFld->IsNull(); }
    // The current counted row's gain and loss from counted − book (nothing counted: neither).
    void FollowCount();

private:
    void gainOrLossChanged();
    bool m_following = false;   // one of the linked quantities is being set from the other
};

// What "生成盘点表" puts on the bill: the wares of a class (empty: every ware; or a special class
// code) and, when `OnlyWithStock`, only those with book stock other than 0.
struct TCountOptions {
    QString ClassCode;
    bool OnlyWithStock = false;
};

// A counted row whose book quantity is no longer the warehouse's book stock at the bill's date.
struct TBookChange {
    int WareId = 0;
    QString WareCode;
    QString WareName;
    double Was = 0;
    double Now = 0;
};

// 盘点单: the differences found when a warehouse is counted.
// The book stock of a stocktake bill's warehouse at its date, by ware, leaving out what the bill
// itself has stored: carry-forward balances and every other bill up to and including that day.
class TBookStock {
public:
    explicit TBookStock(const TRegulateBill& bill);
    ~TBookStock();
    double Qty(int wareId) const;   // rounded to the quantity format

private:
    std::unique_ptr<TWareCalc> m_calc;
    QHash<int, double> m_own;
};

class TRegulateBill : public TBillOf<TRegulateMaster, TRegulateDetail> {
public:
    explicit TRegulateBill(TDatabase* database = nullptr);

    // True when a row carries a book quantity (the bill was counted, not typed).
    bool IsCounted() const;
    // "生成盘点表": a counted row for every ware the options name that the bill has no row of yet,
    // in the order of location and code, with its book stock and nothing counted yet. Needs an
    // editable bill with a warehouse and a date (else says so); returns the rows added.
    int GenerateCountLines(const TCountOptions& options);
    // Counted rows whose book quantity differs from the book stock now.
    QList<TBookChange> BookChanges() const;
    // Gives those rows their book quantity now; gain and loss follow from what was counted.
    void RefreshBook(const QList<TBookChange>& changes);
    // Rows with neither gain nor loss; removed by DropUnchangedLines.
    int UnchangedLineCount() const;
    int DropUnchangedLines();

protected:
    void PriceRow() override;
    // A counted bill asks before it is stored: book stock changed since counting (refresh it?),
    // rows without a difference (drop them?).
    bool PrepareSave() override;
    bool CountScanned(bool newLine) override;

private:
    // An editable bill with a warehouse and a date; else says what is missing.
    bool requireHouseAndDate() const;
};

// The count sheet of a stocktake bill, a row per line: ware columns, location, ScanCode (the
// ware's bar code, else its code), the book quantity and what was counted.
class TCountSheetSet : public TZnClientDataSet {
public:
    explicit TCountSheetSet(TDatabase* database = nullptr);
    void Fill(const TRegulateBill& bill);

private:
    TDatabase* m_db;
};
