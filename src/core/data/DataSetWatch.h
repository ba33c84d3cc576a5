#pragma once

#include "data/DataSet.h"

#include <functional>
#include <utility>

// Calls `changed` whenever a data set changes, however it changed (and, unless told not to, when
// its cursor moves): what a window needs to show a record again. Forgets a set destroyed first.
class TDataSetWatch : public IDataSetObserver {
public:
    TDataSetWatch(TDataSet* ds, std::function<void()> changed, bool cursorToo = true)
        : m_ds(ds), m_changed(std::move(changed)), m_cursorToo(cursorToo)
    {
        m_ds->AddObserver(this);
    }
    ~TDataSetWatch() override
    {
        if (m_ds)
            m_ds->RemoveObserver(this);
    }
    TDataSetWatch(const TDataSetWatch&) = delete;
    TDataSetWatch& operator=(const TDataSetWatch&) = delete;

    void DataSetReset() override { m_changed(); }
    void RowInserted(int) override { m_changed(); }
    void RowRemoved(int) override { m_changed(); }
    void RowChanged(int) override { m_changed(); }
    void CursorMoved(int) override
    {
        if (m_cursorToo)
            m_changed();
    }
    void DataSetDestroyed() override { m_ds = nullptr; }

private:
    TDataSet* m_ds;
    std::function<void()> m_changed;
    bool m_cursorToo;
};
