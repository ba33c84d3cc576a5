#pragma once

#include "BillRules.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVariantList>

class TBill;
struct TBillKindInfo;
class TDatabase;

// What the operations log says of the bills: the content of one bill as stored, and the entries
// of its save, check, uncheck and delete, each written inside that operation's transaction.

// One stored bill: the written master columns and its lines by dlId.
struct TBillImage {
    bool Found = false;
    int Id = 0;
    QString Code;
    QVariantList Master;               // the kind's MasterColumns
    QMap<qint64, QVariantList> Lines;  // dlId -> the kind's DetailColumns
    QHash<qint64, QString> LineNames;  // dlId -> the ware's code and name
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
