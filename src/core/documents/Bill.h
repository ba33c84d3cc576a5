#pragma once

#include "BillRules.h"

#include "data/QuerySet.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TWareFlds;
class THandmanIdFld;
class TCostCalc;
class TuWareStockSet;
struct TBillImage;
class TBillShown;

// What tells the four bill kinds apart. Everything else about a bill is the same code.
struct TBillKindInfo {
    TBillKind Kind;
    QString Prefix;             // of the bill code: "LK", "CK", "DB", "PD"
    QString MasterTable;
    QString DetailTable;
    int CreateRight;            // new bill, copy
    int CheckRight;             // check, uncheck
    int PriceSetting;           // setting holding the price option
    int ReportGroup;            // templates the bill prints with
    QString StockHouseField;    // warehouse whose stock the save checks and whose cost prices rows
    QStringList HouseRightFields;   // warehouses the operator must be allowed in
    QStringList MasterColumns;  // written by insert and update besides Id and Code
    QStringList DetailColumns;  // written besides dlId and MastId
    struct TRequired {
        QString Field;          // must not be empty; gets the focus
        QString LabelField;     // whose display label the message names
    };
    QList<TRequired> Required;  // in the order they are checked
    bool CheckQty = true;       // quantities must be above 0
    QList<QPair<QString, QVariant>> NewDefaults;   // master values of a new bill
    QString Name;               // its word on the command line: "putin", "takeout", "move", "regulate"
    QString Caption;            // "入库单", "出库单", "调拨单", "盘点单"
};

// The four kinds of bill in the order of TBillKind, and the one of `kind`.
const QList<const TBillKindInfo*>& BillKinds();
const TBillKindInfo& BillKindInfo(TBillKind kind);

// What put-in and take-out bills share: a warehouse, a direction sign, an in/out type and an
// other party (`partyColumn`), detail table `masterTable` + "dl", type and sign 1 for a new bill;
// the command line names the kind by its master table.
TBillKindInfo SignedBillKind(TBillKind kind, const QString& prefix, const QString& masterTable, int createRight,
                             int checkRight, int priceSetting, int reportGroup, const QString& partyColumn,
                             const QString& caption);

// The master row of the loaded bill (at most one row).
class TBillMaster : public TQuerySet {
public:
    TBillMaster(const TBillKindInfo& kind, TDatabase* database);
    const TBillKindInfo& Kind() const { return m_kind; }

    TField* IdFld = nullptr;
    TField* CodeFld = nullptr;
    TField* UserCodeFld = nullptr;
    TField* BizDateFld = nullptr;
    THandmanIdFld* HandmanIdFld = nullptr;
    TField* FundFld = nullptr;
    TField* FundCnFld = nullptr;   // amount in capitals; none on stocktake bills
    TField* BillmanFld = nullptr;
    TField* BillTimeFld = nullptr;
    TField* CheckmanFld = nullptr;
    TField* CheckTimeFld = nullptr;
    TField* NoteFld = nullptr;
    TField* StampFld = nullptr;    // changed by every write of the bill; hidden

    // Opens the bill `id` (no row when there is none).
    void Open(int id);
    // Inside the save transaction, the master table locked: takes the next Id and a new code,
    // inserts the row and writes both into it. False when no row was inserted.
    bool InsertMaster();
    // Writes the row back with a new stamp; the code never changes. False unless exactly one
    // unchecked row with the loaded Id and stamp changed.
    bool UpdateMaster();
    // Bills in the order of first storing; the first and the last stay where they are, a closed
    // or empty set leads to the newest bill.
    int PriorId();
    int NextId();
    int LastId();
    // The kind's MasterColumns of the row as a save writes them.
    QVariantList WrittenValues() const;
    // The stamp this object's last insert or update wrote (0: none yet).
    qint64 WrittenStamp() const { return m_writtenStamp; }

protected:
    // The kinds declare their columns in their own order with these.
    void AddHead();                      // Id, Code, UserCode, BizDate
    void AddHandman();                   // HandmanId, HandmanName
    void AddFund(bool withCapitals);     // Fund and the calculated FundCn
    void AddTail();                      // Billman, BillTime, Checkman, CheckTime, Note

private:
    // Before a write: an empty own number cleared, pending edits posted.
    void prepareWrite();
    TDBParameters writeParams(const QStringList& columns) const;
    // `f`'s value as a save writes it
    QVariant writtenValue(const TField* f) const;
    int neighbour(const QString& aggregate, const QString& comparison);

    const TBillKindInfo& m_kind;
    mutable QList<const TField*> m_written;   // the fields of the kind's MasterColumns, found once
    qint64 m_writtenStamp = 0;
};

// The detail rows of the loaded bill. Rows removed by the operator stay in the set with DeleId 0,
// hidden by the filter, until the bill is saved.
class TBillDetail : public TQuerySet {
public:
    TBillDetail(const TBillKindInfo& kind, TDatabase* database);
    ~TBillDetail() override;
    const TBillKindInfo& Kind() const { return m_kind; }

    TField* DeleIdFld = nullptr;
    TField* dlIdFld = nullptr;
    TField* MastIdFld = nullptr;
    TField* QtyFld = nullptr;      // put-in, take-out, move
    TField* InQtyFld = nullptr;    // stocktake gain
    TField* OutQtyFld = nullptr;   // stocktake loss
    TField* PriceFld = nullptr;
    TField* FundFld = nullptr;
    TField* dlNoteFld = nullptr;
    TWareFlds& Ware() const { return *m_ware; }

    // Opens the rows of the bill `mastId`, every one live.
    void Open(int mastId);
    // Inside the save transaction: updates stored rows, inserts new ones with fresh keys, deletes
    // removed ones. False when a stored row is no longer one of the bill `mastId`'s. With
    // `written`, its lines become the lines as written (those not stored before keyed as in
    // TBill::Image).
    bool SaveDetails(int mastId, TBillImage* written = nullptr);
    // Removes the current row from the bill; it stays hidden until the save deletes it.
    void MarkDeleted();
    // Every row becomes a new row for the next save (a copied bill).
    void ResetKeys();

protected:
    void AddKeys();                    // DeleId, dlId, MastId, then the ware columns
    void AddPriceFund(bool thousands); // Price, Fund
    void AddNote();                    // dlNote

private:
    const TBillKindInfo& m_kind;
    std::unique_ptr<TWareFlds> m_ware;
    QList<qint64> m_dropped;   // stored rows deleted from the set by other means than MarkDeleted
};

// What a scanned or typed bar code did to a bill's lines.
enum class TBarcodeResult {
    Added,        // a new line of quantity 1 for the ware
    Increased,    // the ware's line got 1 more
    Unknown,      // no ware has the code; nothing changed
    Ambiguous,    // several wares have the code; nothing changed
    NotEditable,  // no bill, or a checked one; nothing changed
};

// A bill of any kind: loading, new, copy, cancel, save in one transaction, check and uncheck,
// delete, navigation and the price of a detail row. Create one of the four kinds.
class TBill {
public:
    using TNotifyEvent = std::function<void(TBill&)>;

    virtual ~TBill();
    TBill(const TBill&) = delete;
    TBill& operator=(const TBill&) = delete;

    const TBillKindInfo& Kind() const { return m_kind; }
    TDatabase& Database() const { return *m_db; }
    TBillMaster& MasterSet() const { return *m_master; }
    TBillDetail& DetailSet() const { return *m_details; }
    TuWareStockSet& StockSet() const { return *m_stock; }

    TBillState State() const { return m_state; }
    QString StateLabel() const { return m_stateLabel; }
    TNotifyEvent OnStateChange;
    // Called in place of the message when a save, check, uncheck or delete finds the bill
    // changed, checked or deleted by another program since it was loaded; nothing was written
    // and the bill is as the operator had it. Called last, just before the operation returns.
    TNotifyEvent OnStale;
    TPriceEditType PriceEditType = petNone;

    bool Load(int id);
    bool LoadLast();
    void NewBill();
    void CopyBill();
    void CancelEdit();
    void CloseBill();
    // Validates and stores the bill; true when it was stored (and reloaded).
    bool Save();
    // true: check; false: uncheck.
    void CheckBill(bool check);
    // True when the bill was deleted.
    bool Delete();
    // Prints through the window host, with a template of this kind of bill.
    void Print();
    // The line of the ware whose bar code (else code) is `barcode`: a new line of quantity 1, or
    // 1 more on the ware's live line (a stocktake line: 1 more gain, or 1 less loss; a counted
    // stocktake line: 1 more counted).
    TBarcodeResult AddByBarcode(const QString& barcode);
    virtual void SetState(TBillState state);
    // The bill as its sets hold it now, as a save writes it; lines not yet stored are keyed
    // below every stored one, in their order.
    TBillImage Image() const;
    // The bill as it was loaded; null while no stored bill is loaded.
    const TBillImage* LoadedImage() const { return m_loaded.get(); }
    // How the operations log shows this bill's columns, found on first use.
    TBillShown& LogColumns() const;

    int PriorId() { return m_master->PriorId(); }
    int NextId() { return m_master->NextId(); }
    int LastId() { return m_master->LastId(); }

protected:
    TBill(const TBillKindInfo& kind, std::unique_ptr<TBillMaster> master, std::unique_ptr<TBillDetail> details,
          TDatabase* database);

    // Before every post of a detail row: quantity, price and amount.
    virtual void PriceRow();
    // A cost calculator with the row's ware calculated in the bill's stock warehouse.
    std::unique_ptr<TCostCalc> CostCalcForRow();
    // The price the option gives a row whose price is 0; `qty` is what a cost price issues.
    double OptionPrice(double qty);
    // After the checks of a save, before anything is written: a kind may bring its lines up to
    // date or ask the operator; false stops the save with the bill as it is.
    virtual bool PrepareSave() { return true; }
    // A scanned ware's line in edit (`newLine`: just appended, ware columns set). True when the
    // kind counted the scan itself; otherwise the line gets 1 more.
    virtual bool CountScanned(bool newLine)
    {
        Q_UNUSED(newLine);
        return false;
    }

private:
    bool checkBeforeSave();
    // Reads the kind's price option again after the settings were changed.
    void refreshPriceOption();
    void reportStale();
    void openEmpty();
    // Load, taking `written` (what the save just wrote, lines not stored before keyed below the
    // stored ones) as the loaded image when the bill loaded is that write.
    bool load(int id, TBillImage* written);

    const TBillKindInfo& m_kind;
    TDatabase* m_db;
    std::unique_ptr<TBillMaster> m_master;
    std::unique_ptr<TBillDetail> m_details;
    std::unique_ptr<TuWareStockSet> m_stock;
    // What the database held when the bill was loaded: while the stamp is unchanged it still
    // does, so an edit's log entry needs no second read.
    std::unique_ptr<TBillImage> m_loaded;
    mutable std::unique_ptr<TBillShown> m_shown;
    TBillState m_state = bsClosed;
    QString m_stateLabel;
    bool m_quiet = false;   // the bill's own edits of its rows change no state
    int m_settingsGeneration = 0;   // of the settings the price option was read under
};

// The typed face of one kind.
template <class M, class D>
class TBillOf : public TBill {
public:
    M& Master() const { return static_cast<M&>(MasterSet()); }
    D& Details() const { return static_cast<D&>(DetailSet()); }

protected:
    TBillOf(const TBillKindInfo& kind, TDatabase* database)
        : TBill(kind, std::make_unique<M>(database), std::make_unique<D>(database), database)
    {
    }
};
