#pragma once

#include <QString>

class TDatabase;

// Fills an open database that has the schema with the demonstration data of a small company.
void LoadDemoData(TDatabase& db);
// Makes a new SQLite database file with the schema, the template rows and, unless `demo` is
// false, the demonstration data. The file appears only when complete; an existing file is never
// touched.
void CreateDefaultDatabase(const QString& path, bool demo = true);
// The default database is gone though cfg.ini is there: asks whether to create it again, and
// whether with the demonstration data or empty. Whether a database was created.
bool OfferNewDefaultDatabase(const QString& path);
// First start in a new home folder (neither cfg.ini nor znck.db there): writes cfg.ini for the
// default database and creates that database. Returns whether it installed anything.
bool InstallHomeIfNew();
