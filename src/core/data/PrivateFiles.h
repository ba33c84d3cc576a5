#pragma once

#include <QString>

// Files the program writes hold the company's records (and backups the operators' password
// hashes): they are readable by their owner alone.

// Creates `file` empty with mode 0600; throws EZnError when it exists or cannot be made.
void CreatePrivateFile(const QString& file);
// Gives an existing file mode 0600.
void MakeFilePrivate(const QString& file);
// From now on every file and folder this process creates is its owner's alone (umask 077);
// called first thing by the programs.
void UsePrivateFileModes();
