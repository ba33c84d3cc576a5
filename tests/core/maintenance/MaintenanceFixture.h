#pragma once

#include "DemoDb.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "shell/Install.h"

#include <QCryptographicHash>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>

// A database of either engine with the schema and the demonstration data, and a folder for
// backups.
class MaintenanceTest : public DemoDataTest {
protected:
    QTemporaryDir m_folder;
};

// Every table of the database with a digest of its rows in a fixed order, so two states compare
// equal exactly when every row of every table is the same.
inline QMap<QString, QByteArray> TableChecksums(TDatabase& db)
{
    QStringList tables;
    QSqlQuery list = db.Select(db.IsSqlServer()
        ? "select table_name from information_schema.tables where table_schema='public' and table_type='BASE TABLE'"
        : "select name from sqlite_master where type='table' and name not like 'sqlite%'");
    while (list.next())
        tables << list.value(0).toString().toLower();
    // the operations log grows with every backup, restore and change it records: its own tests see to it
    tables.removeAll(QStringLiteral("oplog"));
    QMap<QString, QByteArray> sums;
    for (const QString& t : tables) {
        QSqlQuery q = db.Select("select * from \"" + t + "\"");
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << values.join(u'\x1f');
        }
        std::sort(rows.begin(), rows.end());
        sums[t] = QCryptographicHash::hash(rows.join(u'\x1e').toUtf8(), QCryptographicHash::Sha1).toHex()
                  + ":" + QByteArray::number(rows.size());
    }
    return sums;
}
