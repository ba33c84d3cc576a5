#pragma once

#include "DataSet.h"

// Fills a set in one go: display updates off, emptied (created when closed), rows appended by the
// caller, then the first row current and the display updated once.
class TSetFill {
public:
    explicit TSetFill(TDataSet& ds) : m_ds(ds)
    {
        m_ds.DisableControls();
        if (!m_ds.Active())
            m_ds.CreateDataSet();
        m_ds.EmptyDataSet();
    }
    ~TSetFill()
    {
        if (m_ds.Active())
            m_ds.First();
        m_ds.EnableControls();
    }
    TSetFill(const TSetFill&) = delete;
    TSetFill& operator=(const TSetFill&) = delete;

private:
    TDataSet& m_ds;
};
