#pragma once

#include "MasterSet.h"

// Departments, or outside processors.
class TDeptSet : public TIdMasterSet<TQuerySet> {
public:
    TDeptSet();

    TField* NameFld;
    TField* ManagerFld;
    TField* TelFld;
    TField* FaxFld;
    TField* AddressFld;
    TField* DescribeFld;
};

// Employees, the handlers of bills; listed by name.
class TEmployeeSet : public TIdMasterSet<TQuerySet> {
public:
    TEmployeeSet();

    TField* NameFld;
    TField* SexFld;
    TField* TelFld;
    TField* AddrFld;
    TField* NoteFld;
};
