#pragma once

#include "documents/LinePages.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class TBillMaster;
class TDataSet;
class TDataSetWatch;
class TField;
class TZnClientDataSet;

// One criteria record of a bill kind with the answers it gives: the bill list always, the
// lines and the per-ware summary where the kind has them (every kind but the stocktake).
class TBillCriteria {
public:
    virtual ~TBillCriteria() = default;

    // 0 put-in, 1 take-out, 2 move, 3 stocktake
    virtual int Kind() const = 0;
    virtual TZnClientDataSet& Record() = 0;
    // Clears every criterion, dates included.
    virtual void Reset() = 0;

    virtual TBillMaster& Bills() = 0;
    virtual int QueryBills() = 0;
    // Null where the kind has no line list or summary.
    virtual TDataSet* Lines() { return nullptr; }
    virtual int QueryLines() { return 0; }
    virtual TDataSet* WareSum() { return nullptr; }
    virtual int QueryWareSum() { return 0; }
    // The field holding the bill's Id in the line list.
    virtual TField* LineBillIdFld() { return nullptr; }
    // The statement of the line list, and a reader of it a page at a time into Lines(); null
    // where the kind has no line list.
    virtual TLineQuery LineQuery() { return {}; }
    virtual std::unique_ptr<TLinePages> NewLinePages() { return nullptr; }

    // The walk of the bill window through the bills found last: the Id of the found bill
    // before or after the current one, 0 when the list is closed, empty or already at its end.
    int StepFound(bool next);
};

// The criteria of bill kind `kind`, with their result sets.
std::unique_ptr<TBillCriteria> CreateBillCriteria(int kind);

// One criteria control: its label and the criteria field it edits (an id field shows the
// names of its master rows; "Pick" adds a "..." button that runs the field's picker).
struct TCriteriaItem {
    enum TKind { Text, Date, Lookup };
    QString Label;
    QString Field;
    TKind Kind = Text;
    bool Pick = false;
};

// The criteria controls of one criteria record, laid out by rows of `columns` label and control
// pairs. Enter moves on to the next control; in the last one it asks for the query (Submitted).
// Controls show the record whatever changed it (a reset included).
class TBillCriteriaFra : public QFrame {
    Q_OBJECT
public:
    TBillCriteriaFra(TDataSet& record, const QList<TCriteriaItem>& items, int columns, QWidget* parent = nullptr);
    ~TBillCriteriaFra() override;

    // The control editing `field`, null when none.
    QWidget* Control(const QString& field) const;
    QList<QWidget*> Controls() const;
    // Writes what the controls hold into the record; a date that is not one is refused with
    // its message and focused, and false returned.
    bool Store();

signals:
    void Submitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TBound {
        TCriteriaItem Item;
        TField* Field = nullptr;    // the criteria field
        QWidget* Control = nullptr;
        TField* Lookup = nullptr;   // the names an id field shows
    };
    void showValues();
    void fillList(const TBound& b);
    void write(const TBound& b, const QVariant& value);

    TDataSet& m_record;
    QList<TBound> m_bound;
    bool m_showing = false;
    std::unique_ptr<TDataSetWatch> m_watch;
};
