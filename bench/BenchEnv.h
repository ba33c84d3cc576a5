#pragma once

// What the benchmarks read from their environment, and the processor time they measure by.

#include <QString>
#include <QtGlobal>

#include <ctime>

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

// Processor time of this process, all its threads (a large read fills its rows on a second
// one), which a busy machine does not inflate as it does the clock.
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
