#pragma once

// Loads what the whole program shares once the database is open: company data, configurable
// captions, the values read at start, the shared master-data sets and the display formats.
// Run again after connecting to another database.
void InitializeProgram();
