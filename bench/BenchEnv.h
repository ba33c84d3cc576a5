#pragma once

// What the benchmarks read from their environment.

#include <QString>
#include <QtGlobal>

// The positive number in `name`, else `def`.
inline int envInt(const char* name, int def)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : def;
}

// The PostgreSQL server to measure on: ZNCK_BENCH_PG, else the tests' ZNCK_TEST_PG; empty for none.
inline QString pgServer()
{
    const QString s = qEnvironmentVariable("ZNCK_BENCH_PG");
    return s.isEmpty() ? qEnvironmentVariable("ZNCK_TEST_PG") : s;
}
