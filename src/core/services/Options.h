#pragma once

#include "data/QuerySet.h"

// Pick lists of table options: the n-th row in [Key] order (from 0) holds list n, one entry a
// line. Lists: 0 units of measure, 1 special characters, 2 to 5 the ware name, specification,
// brand and package (captions of keys 10 to 13).
constexpr int PickListCount = 6;

// Read-only access, loaded once on creation (the ware editor makes one each time it opens).
class TOptions : public TRecordSet {
public:
    explicit TOptions(TDatabase* database = nullptr);
    // List `index`; empty when that row does not exist.
    QString GetList(int index);

    TField* Key;
    TField* List;
};

// The editable pick lists: changes stay in memory until SaveAll.
class TPickListSet : public TRecordSet {
public:
    explicit TPickListSet(TDatabase* database = nullptr);

    QString GetList(int index);
    void SetList(int index, const QString& text);
    int Count();
    // Makes sure at least `n` rows exist, adding rows with the keys after the highest one.
    void SetCount(int n);
    // Writes every row back to the table.
    void SaveAll();
    // Drops unsaved changes; the next access reloads the table.
    void Reset();

    TField* Key;
    TField* List;

private:
    void ensureOpen();
    bool moveTo(int index);
};

// The process-wide pick lists.
TPickListSet& PickLists();
