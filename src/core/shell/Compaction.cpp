#include "Compaction.h"

#include "data/Database.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

bool CompactDatabase(const QString& connectionString)
{
    if (TDatabase::ConnectionValue(connectionString, QStringLiteral("Provider")).compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) != 0)
        return false;
    const QString file = TDatabase::ConnectionValue(connectionString, QStringLiteral("Data Source"));
    // opening a missing path would create an empty database there
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;

    const QString name = QStringLiteral("znck_compact_") + QUuid::createUuid().toString(QUuid::Id128);
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // another program holding the file should not keep the closing window waiting for long
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=500"));
        if (db.open()) {
            QSqlQuery query(db);
            done = query.exec(QStringLiteral("VACUUM"));
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}
