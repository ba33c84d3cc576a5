#pragma once

#include <QString>

class TDatabase;

// Fills an open database that has the schema with the demonstration data of a small company.
void LoadDemoData(TDatabase& db);
// Makes the program's tables and template rows in an open database that holds no table at all,
// with `demo` also the demonstration data, in one transaction: a failure leaves it empty. A
// database holding any table is refused (never mixed into). Throws EZnError; on PostgreSQL a
// role without the right to create tables is told the statement its administrator must run.
void InitializeDatabase(TDatabase& db, bool demo);
// The two ways a new database starts, as the questions offer them.
QStringList StartChoices();
// After a connection opened: a database without any table is offered a start (StartChoices,
// or cancel) and made with InitializeDatabase; a database whose tables are not this program's
// is refused with a message and left untouched. Whether the program may go on with `db`; on
// false the caller closes it and lets the operator choose another.
bool OfferDatabaseStart(TDatabase& db);
// Makes a new SQLite database file with the schema, the template rows and, unless `demo` is
// false, the demonstration data. The file appears only when complete; an existing file is never
// touched.
void CreateDefaultDatabase(const QString& path, bool demo = true);
// The database file is missing (the default one though cfg.ini is there, or the file chosen in
// the connection window): asks whether to create it there, empty or with the demonstration data.
// Whether a database was created.
bool OfferNewDefaultDatabase(const QString& path);
// First start in a new home folder (neither cfg.ini nor znck.db there): writes cfg.ini for the
// default database and creates that database. Returns whether it installed anything.
bool InstallHomeIfNew();
