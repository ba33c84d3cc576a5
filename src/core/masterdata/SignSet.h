#pragma once

#include "data/QuerySet.h"

// The direction signs of put-in and take-out bills (+1 normal, -1 return), +1 first; read only.
class TSignSet : public TRecordSet {
public:
    void Open();

    TField* IdFld;
    TField* NameFld;

protected:
    explicit TSignSet(QString listSql);

private:
    QString m_listSql;
};

class TPutinSignSet : public TSignSet {
public:
    TPutinSignSet();
};

class TTakeoutSignSet : public TSignSet {
public:
    TTakeoutSignSet();
};
