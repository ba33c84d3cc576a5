#include "Statistics.h"

#include "Database.h"
#include "base/Errors.h"

void RefreshStatistics(TDatabase& db)
{
    try {
        // SQLite samples a bounded number of rows per index (set when the connection opens)
        db.Execute(QStringLiteral("ANALYZE"));
    } catch (const EZnError&) {
        // the statements still run, on the figures gathered before
    }
}
