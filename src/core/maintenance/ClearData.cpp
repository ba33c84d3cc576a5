#include "ClearData.h"

#include "data/ChangeWatch.h"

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
            NoteChange(db, table);
        }
    });
}
