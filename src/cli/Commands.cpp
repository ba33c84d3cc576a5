/*
 * Holds the fixed table of znck-cli commands in help order and finds a command by its name.
 */
#include "Commands.h"

namespace cli {

const QList<const TCliCommand*>& CliCommands()
{
    // This is a function-local static, so each command accessor first runs here on first use.
    static const QList<const TCliCommand*> table = {
        &InitCommand(),
        &ListCommand(),
        &StockCommand(),
        &TotalsCommand(),
        &LedgerCommand(),
        &CheckCommand(),
        &BillsCommand(),
        &PostCommand(),
        &ImportCommand(),
        &BackupCommand(),
        &RestoreCommand(),
        &CarryCommand(),
        &MigrateCommand(),
        &LogCommand(),
    };
    return table;
}

// A linear search for the exact name; it returns nullptr when no command matches.
const TCliCommand* FindCliCommand(const QString& name)
{
    for (const TCliCommand* c : CliCommands())
        if (c->Name == name)
            return c;
    return nullptr;
}

} // namespace cli
