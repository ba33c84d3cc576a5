#pragma once

#include "data/QuerySet.h"

// The costing methods that come with the database (0 weighted average ... 3 last-in-first-out);
// read only. A ware's CostId is the position the ware editor offers them in.
class TCostingSet : public TRecordSet {
public:
    explicit TCostingSet(TDatabase* database = nullptr);
    void Open();

    TField* IdFld;
    TField* NameFld;
};
