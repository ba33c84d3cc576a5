#pragma once

#include "Database.h"
#include "DbDialect.h"
#include "base/Errors.h"

// While it lives, the connection keeps a larger page cache, for one transaction that writes much
// (an engine without such a cache does nothing); the usual size comes back at its end, once the
// transaction is over.
class TLargeWrite {
public:
    explicit TLargeWrite(TDatabase& db) : m_db(db)
    {
        if (const QString begin = db.Dialect().BeginLargeWrite(); !begin.isEmpty())
            db.Execute(begin);
    }
    ~TLargeWrite()
    {
        if (const QString end = m_db.Dialect().EndLargeWrite(); !end.isEmpty() && m_db.Connected() && !m_db.InTransaction()) {
            try {
                m_db.Execute(end);
            } catch (const EZnError&) {
                // only the memory the connection keeps; the write itself has ended
            }
        }
    }
    TLargeWrite(const TLargeWrite&) = delete;
    TLargeWrite& operator=(const TLargeWrite&) = delete;

private:
    TDatabase& m_db;
};
