/*
 * Lists the four bill kinds' descriptions once, in put-in, take-out, move, stocktake order; an
 * out-of-range kind asserts and is otherwise clamped to the nearest end.
 */
#include "Bill.h"

#include "MoveBill.h"
#include "PutinBill.h"
#include "RegulateBill.h"
#include "TakeoutBill.h"

const QList<const TBillKindInfo*>& BillKinds()
{
    static const QList<const TBillKindInfo*> kinds{&PutinKind(), &TakeoutKind(), &MoveKind(), &RegulateKind()};
    return kinds;
}

const TBillKindInfo& BillKindInfo(TBillKind kind)
{
    Q_ASSERT(kind >= bkPutin && kind <= bkRegulate);
    return *BillKinds().at(qBound(int(bkPutin), int(kind), int(bkRegulate)));
}
