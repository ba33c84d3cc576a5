#pragma once

#include <QStringList>

class TDatabase;

// The tables and views the connected database holds, whoever made them.
QStringList DatabaseTables(TDatabase& db);

// Creates every table of the program, with its keys and references, and the template's fixed
// rows, on an open and empty database (SQLite file or PostgreSQL database), in one transaction.
void CreateDatabase(TDatabase& db);
// The same inside the caller's transaction; without `templateRows` only the empty tables (for a
// copy that brings every row along, dbversion's too).
void CreateSchema(TDatabase& db, bool templateRows = true);

// The version of the tables this program makes and expects; each database records the version
// it was made or last upgraded to in table dbversion.
constexpr int SchemaVersion = 7;

// The version a database records; 0 for a database of this program made before versions were
// recorded (it has the program's tables but no dbversion), -1 for a database without the
// program's tables.
int DatabaseVersion(TDatabase& db);
