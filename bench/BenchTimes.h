#pragma once

// What each finished benchmark took, kept by name, so a program can print ratios between its
// figures (a set against the bare SQL that feeds it) once every benchmark has run.

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

inline std::map<std::string, double> g_seconds;      // mean seconds per iteration, by benchmark
inline std::map<std::string, double> g_cpuSeconds;   // the same in processor time of this process

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                g_seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
                g_cpuSeconds[r.benchmark_name()] = r.cpu_accumulated_time / double(r.iterations);
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The time of the first benchmark whose name starts with `prefix`; 0 when none ran.
inline double secondsOf(const std::string& prefix, const std::map<std::string, double>& from = g_seconds)
{
    for (const auto& [name, s] : from)
        if (name.rfind(prefix, 0) == 0)
            return s;
    return 0;
}

// Iterations of the large figures: ZNCK_BENCH_ITERATIONS, 3 unless set.
inline int iterations()
{
    const QByteArray env = qgetenv("ZNCK_BENCH_ITERATIONS");
    return env.isEmpty() ? 3 : std::max(1, env.toInt());
}

// The process's peak resident memory in kilobytes (VmHWM), -1 where it cannot be read.
inline long long peakRssKb()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kb = std::atoll(line + 6);
    std::fclose(f);
    return kb;
}
