#pragma once

// The commands of znck-cli. A command is one file in cli/commands: its work and its help text
// side by side, and one line in the table of Commands.cpp.
#include "Cli.h"

#include <QList>
#include <QString>

namespace cli {

struct TCliCommand {
    QString Name;
    QString Summary;   // its line in `znck-cli --help`; empty: not listed there
    QString Usage;     // the synopsis of `znck-cli NAME --help` and the manual page
    QString Text;      // what it does, its options and its rights
    int (*Run)(const TGlobal&);
};

// In the order of --help and the manual page.
const QList<const TCliCommand*>& CliCommands();
const TCliCommand* FindCliCommand(const QString& name);

const TCliCommand& InitCommand();
const TCliCommand& StockCommand();
const TCliCommand& TotalsCommand();
const TCliCommand& LedgerCommand();
const TCliCommand& CheckCommand();
const TCliCommand& BillsCommand();
const TCliCommand& PostCommand();
const TCliCommand& ImportCommand();
const TCliCommand& BackupCommand();
const TCliCommand& RestoreCommand();
const TCliCommand& CarryCommand();
const TCliCommand& MigrateCommand();
const TCliCommand& LogCommand();
const TCliCommand& ListCommand();

} // namespace cli
