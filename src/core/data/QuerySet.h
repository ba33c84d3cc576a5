#pragma once

#include "DataSet.h"
#include "Database.h"

#include <functional>
#include <memory>

// Common part of the sets filled from SQL: the in-memory set, the last statement and its
// parameters (for Refresh), and the connection they run on (the process-wide one unless set).
class TSqlSetBase {
public:
    explicit TSqlSetBase(TDatabase* database = nullptr);
    virtual ~TSqlSetBase();

    TDataSet* DataSet() const { return m_ds.get(); }
    TDatabase& Database() const { return *m_database; }
    void SetDatabase(TDatabase* database) { m_database = database ? database : &Db(); }
    QString SqlText() const { return m_sql; }
    const TDBParameters& Params() const { return m_params; }

    // Runs a query and loads its rows; returns the record count. A failing statement shows
    // "SQL语句错误,原文如下:…" and ends the action silently; a parameter the statement does not
    // name fails before anything runs.
    int OpenSql(const QString& sql, const TDBParameters& params = {});

    template <class F>
    F* AddField(const QString& name, const QString& label = QString(), bool visible = true, int size = -1)
    {
        return m_ds->AddField<F>(name, label, visible, size);
    }

    // Runs the last statement again, keeping the controls quiet meanwhile.
    void Refresh();
    // Writes what bound editors still hold into the current record, without posting it.
    void PostEdits();

protected:
    std::unique_ptr<TDataSet> m_ds;
    TDatabase* m_database;
    QString m_sql;
    TDBParameters m_params;
};

class TQuerySet : public TSqlSetBase {
public:
    using TSqlSetBase::TSqlSetBase;
    TDataSet* Query() const { return DataSet(); }
    using TSqlSetBase::Refresh;
    // Refresh, then back to the row whose key field holds the value it had before.
    void Refresh(TField* keyField);
    double SumField(TField* field);
};

class TRecordSet : public TSqlSetBase {
public:
    using TSqlSetBase::TSqlSetBase;
    QString JoinValues(TField* field, const QString& separator) const;
    virtual void DeleteCurrent();
    virtual void DeleteAll();
};

// The record set shared by the whole program for one-off look-ups.
TRecordSet& SharedRecordSet();

// An in-memory set filled by program code (calculated reports, pick lists, criteria).
class TZnClientDataSet {
public:
    using TCalcProgressEvent = std::function<void(int count, int position)>;

    TZnClientDataSet();
    virtual ~TZnClientDataSet();

    TDataSet* DataSet() const { return m_ds.get(); }

    template <class F>
    F* AddField(const QString& name, const QString& label = QString(), bool visible = true)
    {
        return m_ds->AddField<F>(name, label, visible, -1);
    }
    // The field class gives the data type; `size` is the width of a text field (-1: default).
    template <class F>
    F* AddFieldDef(const QString& name, const QString& label = QString(), bool visible = true, int size = -1)
    {
        return m_ds->AddField<F>(name, label, visible, size);
    }
    void CreateDataSet() { m_ds->CreateDataSet(); }

    TCalcProgressEvent CalcProgressEvent;   // also known as OnProgress
    TCalcProgressEvent& OnProgress() { return CalcProgressEvent; }
    double LostTime() const { return m_lostTime; }

protected:
    void Progress(int count, int position) const
    {
        if (CalcProgressEvent)
            CalcProgressEvent(count, position);
    }
    void SetLostTime(double seconds) { m_lostTime = seconds; }

    std::unique_ptr<TDataSet> m_ds;
    double m_lostTime = 0;
};

// One editable record of search criteria.
class TCustomWhere : public TZnClientDataSet {
public:
    // Drops any pending edit and appends a fresh criteria record.
    virtual void Reset();
    void PostEdits();
};

// Runs `work` in one transaction: commits when it returns, rolls back and rethrows on any error.
void InTransaction(TDatabase& db, const std::function<void()>& work);
