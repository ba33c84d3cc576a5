#pragma once

#include "Field.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TRowReader;

enum class TDataSetState { Inactive, Browse, Edit, Insert };

struct TLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false;   // text fields: the field starts with the given text
};

using TBookmark = int;   // a stored row; survives sorting and filtering
constexpr TBookmark NoBookmark = -1;

// What views of a set are told. Row numbers are positions among the visible rows.
class IDataSetObserver {
public:
    virtual ~IDataSetObserver() = default;
    virtual void DataSetReset() = 0;                   // opened, closed, refilled, resorted, refiltered, fields changed
    virtual void RowInserted(int row) = 0;
    virtual void RowRemoved(int row) = 0;
    virtual void RowChanged(int row) = 0;
    virtual void CursorMoved(int row) = 0;
    virtual void StateChanged() {}
    virtual void UpdateRecord() {}                     // bound editors: copy pending text into the record
    virtual void DataSetDestroyed() {}
};

// The program's in-memory table: typed columns, a cursor over the visible rows (after filter
// and sort), browse / edit / insert states with their events, calculated and lookup fields.
// Edits stay in memory; they reach the database only through the owners' own statements.
class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // ---- fields
    template <class F = TField>
    F* AddField(std::unique_ptr<F> field)
    {
        F* raw = field.get();
        addField(std::unique_ptr<TField>(std::move(field)));
        return raw;
    }
    template <class F>
    F* AddField(const QString& name, const QString& label = QString(), bool visible = true, int size = -1)
    {
        auto f = std::make_unique<F>();
        f->FieldName = name;
        f->SetDisplayLabel(label);
        f->Visible = visible;
        if (size != -1)
            f->Size = size;
        return AddField<F>(std::move(f));
    }
    int FieldCount() const { return int(m_fields.size()); }
    TField* Fields(int i) const { return m_fields[size_t(i)].get(); }
    TField* FindField(const QString& name) const;   // case-insensitive; nullptr when absent
    TField* FieldByName(const QString& name) const; // throws EZnError when absent
    QVariant FieldValues(const QString& name) const { return FieldByName(name)->Value(); }
    void RemoveField(TField* field);                // only while closed
    void ClearFields();                             // only while closed
    // Views call this after changing a field's visibility, label or width.
    void FieldsChanged();

    // ---- opening and filling
    // Empty and open, with storage for the data and calculated fields.
    void CreateDataSet();
    // Reads every row of a select. With no data fields declared, fields are made from the
    // select's columns; declared data fields take the column of the same name.
    void LoadFromReader(TRowReader& reader);
    void Close();
    void Open() { if (!Active()) CreateDataSet(); }
    void EmptyDataSet();                            // removes every row, stays open
    bool Active() const { return m_state != TDataSetState::Inactive; }
    TDataSetState State() const { return m_state; }
    bool ReadOnly = false;

    // ---- cursor (over the visible rows)
    int RecordCount() const { return int(m_view.size()); }
    bool IsEmpty() const { return m_view.empty(); }
    int RecNo() const { return m_cur + 1; }         // 1-based; 0 when empty
    void SetRecNo(int recNo);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    int CurrentRow() const;                          // stored row under the cursor, -1 when none

    TBookmark GetBookmark() const { return CurrentRow(); }
    bool BookmarkValid(TBookmark b) const;
    void GotoBookmark(TBookmark b);                  // throws when the row is gone or hidden

    bool Locate(const QString& keyFields, const QVariantList& values, TLocateOptions options = {});
    bool Locate(const QString& keyField, const QVariant& value, TLocateOptions options = {})
    {
        return Locate(keyField, QVariantList{value}, options);
    }
    // The result fields of the first visible row whose key fields equal the values (no cursor move).
    QVariant Lookup(const QString& keyFields, const QVariantList& values, const QString& resultFields) const;

    // ---- editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();   // posts a pending edit
    bool Modified() const { return m_modified; }
    void UpdateRecord();      // asks bound editors to write their pending text
    void AppendRecord(const QVariantList& values);
    // As AppendRecord for a set being filled by code (TSetFill): the row is stored at once,
    // converted as SetValue converts, without the editing events; calculated fields are
    // computed. A sorted or filtered set takes the AppendRecord way.
    void AppendFilled(const QVariantList& values);   // Append, values in field order, Post

    // ---- filter and sort
    using TFilter = std::function<bool(TDataSet&)>;
    void SetFilter(TFilter filter);                 // reads fields of the candidate row
    const TFilter& Filter() const { return m_filter; }
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);
    // "Name ASC,Code DESC" (ASC may be left out); empty text: the natural order.
    void SetSort(const QString& sortText);
    QString Sort() const { return m_sortText; }
    void RecalcAll();                               // computes every row's calculated fields again

    // ---- views
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    void AddObserver(IDataSetObserver* o);
    void RemoveObserver(IDataSetObserver* o);
    int ViewRowOf(TBookmark row) const;             // visible position of a stored row, -1 when hidden
    TBookmark RowAt(int viewRow) const { return m_view[size_t(viewRow)]; }

    // ---- events
    using TEvent = std::function<void(TDataSet&)>;
    TEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TEvent BeforeInsert, AfterInsert, OnNewRecord, BeforeEdit, AfterEdit;
    TEvent BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    TEvent BeforeScroll, AfterScroll, OnCalcFields, OnStateChange;
    std::function<void(TDataSet&, TField*)> OnDataChange;   // field is null for a new current row

private:
    friend class TField;
    friend class TRowAppender;
    struct Column;

    void addField(std::unique_ptr<TField> f);
    void checkActive() const;
    void checkInactive(const char* what) const;
    void allocateColumns();
    int newRow();
    QVariant storedValue(const TField* f, int row) const;
    QVariant fieldValue(const TField* f) const;
    void setFieldValue(TField* f, const QVariant& v);
    // Refuses a NUL anywhere and text longer than the declared size of a text field.
    void checkText(const TField* f, const QVariant& value) const;
    void calcRow(int row);
    void calcBuffer();
    void runCalc(int row);
    void insertRow(bool atEnd);
    bool hasCalcFields() const;
    bool passesFilter(int row);
    void rebuildView();
    void sortView();
    bool sortLess(int a, int b) const;
    void placeInView(int row);
    void setState(TDataSetState s);
    void moveTo(int viewIndex);
    void invalidateLookupIndex();
    void notifyReset();
    void notifyInserted(int row);
    void notifyRemoved(int row);
    void notifyChanged(int row);
    void notifyCursor();
    void removeStoredRow(int row);
    int readRow() const;   // row whose values fields read now
    // Code watches the editing (events, validation, a sort or filter): rows go through AppendRecord.
    bool watchesEditing() const;
    Column& columnOf(const TField* f) const;
    // The row whose data columns were appended to is stored: calculated fields, cursor, views.
    void storeAppended();

    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<std::unique_ptr<Column>> m_columns;
    int m_rowCapacityUsed = 0;       // stored rows allocated so far
    std::vector<uint8_t> m_live;     // stored row still in the set
    std::vector<int> m_all;          // live stored rows in natural order
    std::vector<int> m_view;         // visible rows in cursor order
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    TDataSetState m_state = TDataSetState::Inactive;
    std::vector<QVariant> m_buffer;  // the current row while editing
    bool m_modified = false;
    int m_evalRow = -1;              // row being filtered or calculated
    bool m_calculating = false;

    TFilter m_filter;
    bool m_filtered = false;
    QString m_sortText;
    struct SortKey { TField* field; bool desc; };
    std::vector<SortKey> m_sortKeys;

    int m_disableCount = 0;
    bool m_pendingReset = false;
    QList<IDataSetObserver*> m_observers;

    mutable QHash<QString, QHash<QString, int>> m_lookupIndex;   // key field → key text → stored row
    mutable std::vector<int> m_viewPos;                           // stored row → visible position + 1
};

// Whether the set holds an unposted row.
inline bool InEditMode(const TDataSet& ds)
{
    return ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert;
}

// Appends rows to a set being filled by code (TSetFill), value by value in field order as
// AppendFilled takes them, without making a QVariant of each: numbers as they are, a select's
// values straight from its reader as LoadFromReader stores them. Where code watches the editing
// each row goes through AppendRecord. A refused value drops the row begun, the set as it was.
class TRowAppender {
public:
    explicit TRowAppender(TDataSet& ds);
    ~TRowAppender();
    TRowAppender(const TRowAppender&) = delete;
    TRowAppender& operator=(const TRowAppender&) = delete;

    TRowAppender& Null();
    TRowAppender& Float(double value);
    TRowAppender& Value(const QVariant& value);      // converted as SetValue converts
    TRowAppender& Read(TRowReader& reader, int column);
    // Stores the row; fields not given are null.
    void Post();

private:
    TField* next();   // the field the next value is for; nullptr past the last
    void drop();

    TDataSet& m_ds;
    const bool m_direct;
    size_t m_next = 0;
    QVariantList m_values;                    // the row for AppendRecord
};

