#pragma once

#include "Bill.h"

class TPutinSignIdFld;
class TInTypeIdFld;
class TSupplierIdFld;
class THouseIdFld;
class TDeptIdFld;

const TBillKindInfo& PutinKind();

// The master row of a put-in bill (table putin).
class TPutinMaster : public TBillMaster {
public:
    explicit TPutinMaster(TDatabase* database = nullptr);
    TPutinSignIdFld* SignIdFld;
    TInTypeIdFld* TypeIdFld;
    TSupplierIdFld* SupplierIdFld;
    THouseIdFld* HouseIdFld;
    TField* BatchNoFld;
    TDeptIdFld* DeptIdFld;
};

// The rows of a put-in bill (table putindl); amounts with thousands separators.
class TPutinDetail : public TBillDetail {
public:
    explicit TPutinDetail(TDatabase* database = nullptr);
};

// 入库单: goods received into one warehouse.
class TPutinBill : public TBillOf<TPutinMaster, TPutinDetail> {
public:
    explicit TPutinBill(TDatabase* database = nullptr);
};
