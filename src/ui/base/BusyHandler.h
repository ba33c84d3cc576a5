#pragma once

#include "data/Database.h"

// What the operator sees while another program holds the database's lock: the busy cursor from
// the first refused try and, once the wait has lasted AskAfterMs, the question whether to go on
// waiting ("重试") or give the action up ("取消", which rolls it back).
class TBusyHandler : public IBusyHandler {
public:
    static constexpr qint64 AskAfterMs = 3000;
    static QString Question();

    ~TBusyHandler() override;
    bool StillBusy(qint64 waitedMs) override;
    void BusyOver() override;
    bool CursorShown() const { return m_cursor; }

private:
    bool m_cursor = false;
    qint64 m_askedAt = 0;   // the wait when the operator last chose to go on
};
