#pragma once

#include <QStringList>

class TDatabase;

// The tables and views the connected database holds, whoever made them.
QStringList DatabaseTables(TDatabase& db);

// Creates every table of the program, with its keys and references, and the template's fixed
// rows, on an open and empty database (SQLite file or PostgreSQL database).
void CreateDatabase(TDatabase& db);
