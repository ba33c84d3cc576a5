#pragma once

#include "MasterSet.h"

// Put-in and take-out types. Corp and Dept are stored with a type and nothing acts on them.
// Both write pairs live here; the caller uses the pair of its instance. Unlike the other
// master sets, a save outside editing does nothing and a failed save keeps the pending row.
class TIoTypeSet : public TQuerySet {
public:
    TField* IdFld;
    TField* NameFld;
    TField* CorpFld;
    TField* DeptFld;

    virtual void Open() = 0;

    void SavePutinType();
    void DeletePutinType();
    void SaveTakeoutType();
    void DeleteTakeoutType();

protected:
    TIoTypeSet();

private:
    void save(const QString& table);
    void remove(const QString& table);
};

class TPutinType : public TIoTypeSet {
public:
    void Open() override;
};

class TTakeoutType : public TIoTypeSet {
public:
    void Open() override;
};
