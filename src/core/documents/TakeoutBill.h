#pragma once

#include "Bill.h"

class THouseIdFld;
class TDeptIdFld;
class TTakeoutSignIdFld;
class TOutTypeIdFld;
class TClientIdFld;

const TBillKindInfo& TakeoutKind();

// The master row of a take-out bill (table takeout).
class TTakeoutMaster : public TBillMaster {
public:
    explicit TTakeoutMaster(TDatabase* database = nullptr);
    THouseIdFld* HouseIdFld;
    TDeptIdFld* DeptIdFld;
    TTakeoutSignIdFld* SignIdFld;
    TOutTypeIdFld* TypeIdFld;
    TClientIdFld* ClientIdFld;
    TField* BatchNoFld;
};

// The rows of a take-out bill (table takeoutdl).
class TTakeoutDetail : public TBillDetail {
public:
    explicit TTakeoutDetail(TDatabase* database = nullptr);
};

// 出库单: goods issued from one warehouse.
class TTakeoutBill : public TBillOf<TTakeoutMaster, TTakeoutDetail> {
public:
    explicit TTakeoutBill(TDatabase* database = nullptr);
};
