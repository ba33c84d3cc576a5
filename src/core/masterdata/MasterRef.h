#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class TDatabase;

// The master data a script names: a kind ("houses", "wares", "classes", "suppliers", "clients",
// "depts", "employees", "types") and, for one row of it, an Id, a code or an exact name.
struct TMasterRow {
    QVariant Id;     // the key: an integer, or the code of a class
    QString Code;    // the ware's or class's code, the supplier's or client's 助查码; "" where none
    QString Name;
    QString Path;    // a ware's class path ("原料/钢材"); a class's own path; a type's 入库/出库
};

// The kinds in the order they are listed.
QStringList MasterKinds();
// The kind a singular or plural name stands for ("house" or "houses" → "houses"); "" if none.
QString MasterKindOf(const QString& name);

// Every row of `kind`, by key.
std::vector<TMasterRow> ListMaster(TDatabase& db, const QString& kind);

// The rows `text` names: first by key (an integer Id, or a class code), then by code, then by
// exact name; the first of these that finds anything decides. Empty: none; more than one: the
// text is ambiguous and the caller lists the candidates.
std::vector<TMasterRow> FindMaster(TDatabase& db, const QString& kind, const QString& text);

// "Id 代码 名称" of a candidate, as a refusal lists them.
QString DescribeMasterRow(const TMasterRow& row);
