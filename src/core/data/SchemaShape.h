#pragma once

#include "Schema.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class TDatabase;

// What a database holds, as far as the program's own schema is concerned: its tables with their
// columns and types as the engine reports them, the indexes, named constraints and sequences,
// and every other object (trigger, view, function, rule, extension ...) by a name the operator
// can read ("触发器 putin_wipe").
struct TSchemaShape {
    struct TColumn {
        QString Name;   // lower case
        QString Type;   // the engine's type text, lower case
    };
    QMap<QString, QList<TColumn>> Tables;   // lower-case table name -> columns in order
    QSet<QString> Indexes;                   // lower case, constraint indexes left out
    QSet<QString> Constraints;               // lower case; SQLite names none
    QSet<QString> Sequences;                 // lower case; SQLite has none
    QStringList Others;                      // objects no program table needs, described
};

// The shape this program's own schema takes on the engine of `db`: SQLite builds it in a scratch
// database in memory; PostgreSQL as temporary tables of `db`'s session in a transaction that is
// rolled back. Follows whatever CreateSchema makes, so added tables and columns need no list here.
TSchemaShape ProgramSchemaShape(TDatabase& db);

// The shape of the database `db` is connected to (SQLite: the schema `sqliteSchema`, "main" or an
// attached one; PostgreSQL: the current schema).
TSchemaShape DatabaseShape(TDatabase& db, const QString& sqliteSchema = QStringLiteral("main"));

// Everything in `found` that is not in `expected`, and what it lacks, one line an object.
// `foundVersion` is the version of the tables `found` records; an earlier one than the program's
// may lack tables, columns and indexes (the restore adds them) and may hold the indexes a later
// version dropped (the restore leaves them out), nothing else foreign.
QStringList SchemaDifferences(const TSchemaShape& expected, const TSchemaShape& found, int foundVersion = SchemaVersion);

// The objects of the connected database that are not the program's, and what the program's
// tables lack, for a self-check. Empty when the database has exactly the program's schema.
QStringList ForeignSchemaObjects(TDatabase& db);

// The operator's message for a file refused for `differences` (at most a screenful of them).
QString RefusedSchemaMessage(const QString& file, const QStringList& differences);
