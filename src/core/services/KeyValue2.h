#pragma once

#include "data/QuerySet.h"

// The numbered settings kept in the typed columns Vint, Vstr, Vfloat and Vbool of table keyvalue.
// The whole table stays loaded after the first access; a missing row is created on first access.
class TKeyValue2 : public TRecordSet {
public:
    explicit TKeyValue2(TDatabase* database = nullptr);

    // Moves to the row of `key`, loading the table first and creating the row when it is missing.
    void LocateKey(int key);
    int GetInt(int key);     // null reads as 0
    bool GetBool(int key);   // null reads as false
    // Writes the value into its column and neutral values into the other three.
    void SetInt(int key, int value);
    void SetBool(int key, bool value);
    // Forgets the loaded rows (after the database was replaced); the next access reloads them.
    void Reset();

    TField* KeyId;
    TField* Vint;
    TField* Vstr;
    TField* Vfloat;
    TField* Vbool;

private:
    void store(int key, int vint, bool vbool);
};

// The process-wide instance.
TKeyValue2& KeyValue2();
