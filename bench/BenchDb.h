/*
 * Builds a throwaway database for one benchmark: an SQLite file in a temporary folder, or a
 * uniquely named PostgreSQL database made through an admin connection to pgServer(). The
 * constructor opens it as Db(), creates the schema, loads the demonstration data, empties the bill
 * and balance tables, and logs in as sa with negative stock ignored. The destructor closes Db()
 * and drops any PostgreSQL database it made.
 */
#pragma once

// A fresh database of either engine for a benchmark, with the demonstration data and no bills.

#include "BenchEnv.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "services/Operator.h"
#include "services/StartValues.h"
#include "shell/Install.h"

#include <QTemporaryDir>
#include <QUuid>

// A fresh database of one engine, dropped when done.
class TBenchDb {
public:
    explicit TBenchDb(bool pg)
    {
        if (!pg) {
            m_cs = QStringLiteral("Provider=QSQLITE;Data Source=%1/bench.db;").arg(m_dir.path());
        } else {
            m_server = pgServer();
            // Leaving m_cs empty makes Available() false, and with m_name empty the destructor
            // drops nothing.
            if (m_server.isEmpty())
                return;
            // Sixteen hex digits of a fresh UUID keep parallel runs from colliding.
            m_name = QStringLiteral("znck_b_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
            TDatabase admin;
            admin.Open(m_server);
            admin.Execute(QStringLiteral("create database %1").arg(m_name));
            m_cs = TDatabase::WithConnectionValue(m_server, QStringLiteral("Initial Catalog"), m_name);
        }
        Db().Open(m_cs, true);
        CreateDatabase(Db());
        LoadDemoData(Db());
        for (const char* t : {"putindl", "putin", "takeoutdl", "takeout", "movedl", "move", "regulatedl", "regulate", "stockbal"})
            Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        CurrentOperator().Clear();
        CurrentOperator().LoginId = QStringLiteral("sa");
        SetNegativeStockPolicy(TNegativeStock::Ignore);
    }
    ~TBenchDb()
    {
        Db().Close();
        if (!m_name.isEmpty()) {
            TDatabase admin;
            admin.Open(m_server);
            // With (force) drops it even while other sessions remain connected.
            admin.Execute(QStringLiteral("drop database if exists %1 with (force)").arg(m_name));
        }
    }
    bool Available() const { return !m_cs.isEmpty(); }

private:
    // Members are destroyed after the destructor body, so Db() is closed before this folder and
    // its file are removed.
    QTemporaryDir m_dir;
    QString m_server, m_name, m_cs;
};
