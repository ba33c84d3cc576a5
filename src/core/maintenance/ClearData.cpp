/*
 * Empties the bill tables and the kept stock, plus the master-data tables when withMasterData is
 * set, inside one transaction, and then writes one entry to the operations log. The table list is
 * ordered so that detail tables are emptied before their headers.
 */
#include "ClearData.h"

#include "data/ChangeWatch.h"
#include "services/OpLog.h"

#include "data/Database.h"
#include "data/QuerySet.h"

#include <QStringList>

void ClearData(TDatabase& db, bool withMasterData)
{
    // details before their masters, bills before the master data they refer to
    QStringList tables = {QStringLiteral("stockbal"),    QStringLiteral("carrydl"),    QStringLiteral("carry"),    QStringLiteral("putindl"),
                          QStringLiteral("putin"),      QStringLiteral("takeoutdl"), QStringLiteral("takeout"),
                          QStringLiteral("movedl"),     QStringLiteral("move"),     QStringLiteral("regulatedl"),
                          QStringLiteral("regulate")};
    if (withMasterData)
        tables << QStringLiteral("employee") << QStringLiteral("department") << QStringLiteral("supplier")
               << QStringLiteral("client") << QStringLiteral("ware") << QStringLiteral("warehouse")
               << QStringLiteral("wareclass");
    InTransaction(db, [&] {
        for (const QString& table : tables) {
            db.Execute(QStringLiteral("delete from ") + table);
            // NoteChange is called once for each table, right after its delete, so each emptied
            // table is reported exactly once.
            NoteChange(db, table);
        }
        // the operations log itself is kept
        TOpLogEntry entry(OpAction::Init, OpKind::Database);
        entry.Change(QStringLiteral("清除"), QString(),
                     withMasterData ? QStringLiteral("单据和基础资料") : QStringLiteral("单据"));
        // RecordOp runs inside the same transaction lambda after the loop. A delete that throws
        // therefore ends the lambda before any log entry is written.
        RecordOp(db, entry);
    });
}
