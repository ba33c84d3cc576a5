#pragma once

#include "data/QuerySet.h"
#include "data/SetFill.h"

#include <chrono>

// How a stock report's Open begins and ends: the criteria's pending edits posted, the set
// filled in one go, and the time the whole took handed to the set when it is done.
class TReportOpen {
public:
    TReportOpen(TZnClientDataSet& set, TCustomWhere& where) : m_set(set), m_fill(posted(set, where)) {}
    ~TReportOpen()
    {
        m_set.SetLostTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
    }
    TReportOpen(const TReportOpen&) = delete;
    TReportOpen& operator=(const TReportOpen&) = delete;

private:
    static TDataSet& posted(TZnClientDataSet& set, TCustomWhere& where)
    {
        where.PostEdits();
        return *set.DataSet();
    }

    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    TZnClientDataSet& m_set;
    TSetFill m_fill;
};
