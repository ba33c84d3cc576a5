#pragma once

#include "data/Database.h"

#include <QList>
#include <functional>

// Another program in the middle of a write: it holds the lock that writers of `table` wait for
// (SQLite's write lock, PostgreSQL's table lock) until it is released.
class THeldLock {
public:
    THeldLock(const QString& connectionString, const QString& table)
    {
        m_db.Open(connectionString);
        m_db.BeginTrans();
        m_db.LockTable(table);
    }
    void Release()
    {
        if (m_db.InTransaction())
            m_db.RollbackTrans();
    }

private:
    TDatabase m_db;
};

// Answers the waiting as a test says and records what it was told.
class TScriptedBusy : public IBusyHandler {
public:
    TScriptedBusy() { m_previous = Db().SetBusyHandler(this); }
    ~TScriptedBusy() override { Db().SetBusyHandler(m_previous); }
    bool StillBusy(qint64 waitedMs) override
    {
        Waits << waitedMs;
        return Answer(waitedMs);
    }
    void BusyOver() override { ++Overs; }

    std::function<bool(qint64)> Answer = [](qint64) { return false; };
    QList<qint64> Waits;
    int Overs = 0;

private:
    IBusyHandler* m_previous = nullptr;
};
