#pragma once

// Bare reads of a statement, the floors the program's reads are held against: every column of
// every row read and nothing kept, through QSqlQuery on the program's connection, or stepped
// through the SQLite C API on a connection of its own to the same file.

#include "data/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <stdexcept>
#include <string>

// Runs `sql` on `db` through QSqlQuery, reading every column of every row; returns the rows.
inline long long ReadAllRows(TDatabase& db, const QString& sql, const TDBParameters& params = {})
{
    QSqlQuery q = db.Select(sql, params);
    const int columns = q.record().count();
    long long rows = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

// The same through the SQLite C API: each value read as its stored type. Link SQLite's own
// library to use it.
class TCApiReader {
public:
    // A read-only connection to the file of `db` (an SQLite database), with its cache and map sizes.
    explicit TCApiReader(TDatabase& db)
    {
        const QString file = db.SelectValue("select file from pragma_database_list where name='main'").toString();
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.toStdString());
        for (const char* pragma : {"cache_size", "mmap_size"}) {
            const QString value = db.SelectValue(QStringLiteral("pragma %1").arg(QLatin1String(pragma))).toString();
            exec(QStringLiteral("pragma %1=%2").arg(QLatin1String(pragma), value));
        }
    }
    ~TCApiReader() { sqlite3_close(m_db); }
    TCApiReader(const TCApiReader&) = delete;
    TCApiReader& operator=(const TCApiReader&) = delete;

    // Steps `sql` (no parameters) to its end; returns its rows.
    long long ReadAll(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        const int columns = sqlite3_column_count(st);
        long long rows = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
                case SQLITE_NULL: break;
                default: benchmark::DoNotOptimize(sqlite3_column_text(st, c)); break;
                }
            }
            ++rows;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return rows;
    }

private:
    void exec(const QString& sql)
    {
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    sqlite3* m_db = nullptr;
};
