#pragma once

#include "BillRules.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVariantList>

class TBill;
struct TBillKindInfo;
class TDataSet;
class TDatabase;
class TField;

// What the operations log says of the bills: the content of one bill as stored, and the entries
// of its save, check, uncheck and delete, each written inside that operation's transaction.

// One stored bill: the written master columns and its lines by dlId.
struct TBillImage {
    struct TLine {
        QVariantList Values;   // the kind's DetailColumns
        QString Name;          // the ware's code and name
    };
    bool Found = false;
    int Id = 0;
    QString Code;
    QVariantList Master;       // the kind's MasterColumns
    QMap<qint64, TLine> Lines; // by dlId
};

// The columns of one set as the log shows them: each column's caption, its stored values typed
// as the field is (so both engines show a date or a time alike) and a key with a looked-up name
// (a warehouse, a handler) as that name. Fields and lookups are found once; a name is looked up
// once between two calls of ForgetNames.
class TShownColumns {
public:
    TShownColumns(const TDataSet& ds, const QStringList& columns);
    const QString& Caption(int column) const { return m_columns[column].Caption; }
    const TField* Field(int column) const { return m_columns[column].Field; }
    QString Text(int column, const QVariant& value);
    // Names looked up before may have changed since.
    void ForgetNames() { m_names.clear(); }

private:
    struct TColumn {
        QString Caption;
        const TField* Field;
        QList<const TField*> Lookups;   // keyed on the column
    };
    QList<TColumn> m_columns;
    QHash<QString, QString> m_names;
};

// The master and line columns of a bill's kind, shown.
class TBillShown {
public:
    TBillShown(const TDataSet& master, const TDataSet& lines, const TBillKindInfo& kind);
    TShownColumns Master, Lines;
    QList<const TField*> LineFields;   // the fields of the kind's DetailColumns
    // the line's label names the ware, so the column itself is not listed
    const qsizetype WareColumn;
};

// The bill `id` as stored now (Found false when there is none).
TBillImage ReadBillImage(TDatabase& db, const TBillKindInfo& kind, int id);

// "入库单", "出库单", "调拨单", "盘点单".
QString BillKindCaption(TBillKind kind);
// Whether the bill `id` of `kind` with code `code` is stored (a deleted bill's Id may have gone to another).
bool BillStillStored(TDatabase& db, TBillKind kind, int id, const QString& code);

// After a save wrote the bill as `after`: a new bill with its whole content, or a changed one
// with what differs from `before`, master fields and lines added, removed and changed.
void RecordBillSave(TBill& bill, const TBillImage* before, const TBillImage& after);
void RecordBillCheck(TBill& bill, bool check, const QVariant& checkTime);
// Before the delete statements: the whole bill as it was.
void RecordBillDelete(TBill& bill, const TBillImage& before);
