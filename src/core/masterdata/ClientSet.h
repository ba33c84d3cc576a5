#pragma once

#include "MasterSet.h"

// The columns that clients and suppliers share.
struct TCorpFields {
    TField* LookIdFld;
    TField* NameFld;
    TField* LinkmanFld;
    TField* TelFld;
    TField* FaxFld;
    TField* AddrFld;
    TField* ZipFld;
    TField* UrlFld;
    TField* EmailFld;
    TField* LawManFld;
    TField* TaxIdFld;
    TField* BankFld;
    TField* BankIdFld;
    TField* NoteFld;
};

// Suppliers: fixed labels.
class TSupplierSet : public TIdMasterSet<TRecordSet>, public TCorpFields {
public:
    TSupplierSet();
};

// Clients: every label but that of Id is a configurable caption.
class TClientSet : public TIdMasterSet<TQuerySet>, public TCorpFields {
public:
    TClientSet();
};
