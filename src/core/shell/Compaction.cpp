#include "Compaction.h"

#include "data/Database.h"

bool CompactDatabase(const QString& connectionString)
{
    const QString provider = TDatabase::ConnectionValue(connectionString, QStringLiteral("Provider"));
    try {
        const TDbDialect& dialect = TDbDialect::For(provider);
        return dialect.CompactsOnClose() && dialect.Compact(connectionString);
    } catch (const EZnError&) {
        return false;   // nothing to compact for a provider the program cannot open
    }
}
