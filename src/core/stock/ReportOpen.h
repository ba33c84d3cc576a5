#pragma once

#include "data/QuerySet.h"
#include "data/SetFill.h"

#include <chrono>

// How a stock report's Open begins: the time taken from here, the criteria's pending edits
// posted, and the set filled in one go (shown again when this goes).
class TReportOpen {
public:
    TReportOpen(TZnClientDataSet& set, TCustomWhere& where) : m_fill(posted(set, where)) {}
    // Since the opening began, for the set's status.
    double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }
    TReportOpen(const TReportOpen&) = delete;
    TReportOpen& operator=(const TReportOpen&) = delete;

private:
    static TDataSet& posted(TZnClientDataSet& set, TCustomWhere& where)
    {
        where.PostEdits();
        return *set.DataSet();
    }

    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    TSetFill m_fill;
};
