#pragma once

#include "Bill.h"

const TBillKindInfo& MoveKind();

// The master row of a move bill (table move): from OutId (调出) to InId (调入).
class TMoveMaster : public TBillMaster {
public:
    explicit TMoveMaster(TDatabase* database = nullptr);
    TField* InIdFld;
    TField* InNameFld;
    TField* OutIdFld;
    TField* OutNameFld;
};

// The rows of a move bill (table movedl); quantities unsigned.
class TMoveDetail : public TBillDetail {
public:
    explicit TMoveDetail(TDatabase* database = nullptr);
};

// 调拨单: wares moved from one warehouse to another.
class TMoveBill : public TBillOf<TMoveMaster, TMoveDetail> {
public:
    explicit TMoveBill(TDatabase* database = nullptr);
};
