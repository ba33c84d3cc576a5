#pragma once

// Loads what the whole program shares once the database is open: company data, configurable
// captions, the values read at start, the shared master-data sets and the display formats.
// Run again after connecting to another database.
void InitializeProgram();

// Reads the settings again (company data, captions, negative stock, display formats), as when
// another program changed them.
void ReloadSettings();
