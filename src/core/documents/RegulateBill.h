#pragma once

#include "Bill.h"

class THouseIdFld;

const TBillKindInfo& RegulateKind();

// The master row of a stocktake bill (table regulate).
class TRegulateMaster : public TBillMaster {
public:
    explicit TRegulateMaster(TDatabase* database = nullptr);
    THouseIdFld* HouseIdFld;
};

// The rows of a stocktake bill (table regulatedl): a gain (InQty) or a loss (OutQty) per row,
// Fund = Price × (InQty − OutQty).
class TRegulateDetail : public TBillDetail {
public:
    explicit TRegulateDetail(TDatabase* database = nullptr);
};

// 盘点单: the differences found when a warehouse is counted.
class TRegulateBill : public TBillOf<TRegulateMaster, TRegulateDetail> {
public:
    explicit TRegulateBill(TDatabase* database = nullptr);

protected:
    void PriceRow() override;
};
