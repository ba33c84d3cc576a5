#pragma once

#include "data/QuerySet.h"

// Class codes that every class selector offers besides the real classes.
inline const QString SysAllClass = QStringLiteral("sys-all");          // every ware
inline const QString SysClassedClass = QStringLiteral("sys-classed");  // every ware with a class
inline const QString SysNulledClass = QStringLiteral("sys-nulled");    // every ware without one
bool IsSpecialClassCode(const QString& code);

// The ware classes in memory, in code order. A code is made of two-character steps ("03",
// "0300", "030012"); the parent of a class is its code less the last two characters. Every row
// carries the 1-based position of its parent (0 at the top) and its full path "\\A\B"; the
// three special rows "未分类", "已分类" and "全部" follow the classes.
class TWareClassSet : public TZnClientDataSet {
public:
    explicit TWareClassSet(TDatabase* database = nullptr);

    TField* CodeFld;
    TField* NameFld;
    TField* NoteFld;
    TField* FatherIndexFld;
    TField* PathFld;

    // Rebuilds the set from the table and goes to the first row.
    void Open();
    // The path of the class with that code; empty when there is none.
    QString GetPath(const QString& code) const;
    // Adds a sub-class of `fatherCode` ("" for the top level) with the next free two-digit
    // suffix after the highest one in use ("00" for the first); returns its code.
    QString AddClass(const QString& fatherCode, const QString& name);
    void RenameClass(const QString& code, const QString& name);
    // Deletes the class with all its sub-classes.
    void DeleteClass(const QString& code);

private:
    TDatabase& database() const { return m_database ? *m_database : Db(); }
    TDatabase* m_database;
};
