#pragma once

#include "MasterSet.h"

// Warehouses.
class THouseSet : public TIdMasterSet<TRecordSet> {
public:
    THouseSet();

    TField* NameFld;
    TField* MgrFld;
    TField* TelFld;
    TField* NoteFld;

    // Puts the row Id -1 "(全部)" at the top: the all-warehouses choice of criteria.
    void AddAllRow();
};
