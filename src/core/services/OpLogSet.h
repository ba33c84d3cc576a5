#pragma once

#include "OpLog.h"

#include "data/QuerySet.h"

// The operations log as the log window and the command line read it: the newest entries that
// match the criteria first, a page at a time, so the first screen comes at once on a long log.
// Reading it needs the right to see the log ("sa" always has it).
class TOpLogSet : public TQuerySet {
public:
    explicit TOpLogSet(TDatabase* database = nullptr);

    TField* IdFld;
    TField* LogTimeFld;
    TField* LoginIdFld;
    TField* ProgramFld;
    TField* ComputerFld;
    TField* ActionFld;
    TField* ObjKindFld;
    TField* ObjIdFld;
    TField* ObjNameFld;
    TField* FieldsFld;   // shown as "字段: 原值→新值; ..."

    static constexpr int PageSize = 500;

    // Opens the newest `pages` pages of the entries matching `criteria`; pages 0: every entry,
    // oldest first (for an export). Without the right: its message and a silent abort.
    void Query(const TOpLogCriteria& criteria, int pages = 1);
    // Whether entries beyond the pages loaded match too.
    bool HasMore() const { return m_more; }
    // One page more of the same criteria, the current entry kept.
    void LoadMore();
    const TOpLogCriteria& Criteria() const { return m_criteria; }

    // The changed fields of the current entry.
    QList<TOpLogField> CurrentFields() const;
    // The bill the current entry is about, when it is one that is still stored: its kind
    // (0 put-in .. 3 stocktake) and Id.
    bool CurrentBill(int* kind, int* id);

    // The operators, for the criteria's list.
    QStringList Operators();

private:
    TOpLogCriteria m_criteria;
    int m_pages = 1;
    bool m_more = false;
};

// The changes of an entry in one line: "名称: 螺丝→螺钉; 备注: →新".
QString OpLogFieldsSummary(const QList<TOpLogField>& fields);
