#pragma once

#include "data/QuerySet.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <functional>

// The statements of a master table whose rows are keyed by an integer Id.
struct TMasterSql {
    QString Table;    // locked while a new Id is taken
    QString List;
    QString ById;     // names the id parameter IdParam
    QString IdParam = QStringLiteral("Id");
    QString Insert;
    QString Update;
    QString Delete;
};

// A row written back or deleted is no longer the row the window loaded: another program changed
// or deleted it (and perhaps handed its Id to a new row). Nothing was written.
class EStaleRow : public EZnError {
public:
    EStaleRow() : EZnError(QStringLiteral("资料已被其他用户修改或删除, 请重新打开.")) {}
};

// Open, OpenById, Save and Delete of a master set, on top of either SQL set base. Parameters
// of the write statements are bound by name from the row's fields: text as text, other values
// as they are (an empty number stays NULL).
template <class Base>
class TIdMasterSet : public Base {
public:
    TField* IdFld = nullptr;

    // Loads the list.
    virtual void Open();
    // Loads only the row with that Id; true when exactly one row came back.
    bool OpenById(int id);
    // Writes the current row: an update when its Id is not 0, else an insert with the largest Id
    // plus 1, read inside the save transaction. The new Id is written into the row, which is
    // posted. On failure the pending changes are cancelled and the error passed on. An update
    // of a row that is no longer as it was loaded throws EStaleRow.
    void Save();
    // Deletes the current row in the table, then from the set. A row still referenced by bills
    // is refused by the database: the error is passed on and the row stays. A row that is no
    // longer as it was loaded throws EStaleRow and stays.
    void Delete();

    // Inserts the rows at `bookmarks` inside the caller's transaction with one prepared
    // statement: the Ids follow the largest one, read once under the table's lock, and each row
    // is given its Id. `done` is told the number of rows inserted so far.
    void InsertRows(const QList<int>& bookmarks, const std::function<void(int done)>& done = {});

    const TMasterSql& Sql() const { return m_sql; }

protected:
    explicit TIdMasterSet(TMasterSql sql) : m_sql(std::move(sql))
    {
        // what a stored row held before its first edit is what its write-back must still find
        this->m_ds->BeforeEdit = [this](TDataSet&) {
            const int id = IdFld ? IdFld->AsInteger() : 0;
            if (id != 0 && !m_loaded.contains(id))
                m_loaded.insert(id, rowValues());
        };
    }
    // Value of the write statements' parameter `name`; `id` is the Id the statement writes.
    virtual QVariant ParamValue(const QString& name, int id) const;
    TDBParameters Params(const QString& sql, int id) const;

    TMasterSql m_sql;

private:
    // Inside the write transaction: locks the stored row `id` and throws EStaleRow unless it is
    // there with the values it had when loaded.
    void checkLoaded(int id, const QVariantList& loaded);
    QVariantList rowValues() const;   // the data fields of the current row
    // Inside the write transaction: the log's entry of the row `id`, from its values before
    // (`was`) and after (`now`); null for a row added or deleted.
    void recordOp(const QString& action, int id, const QVariantList* was, const QVariantList* now);

    QHash<int, QVariantList> m_loaded;   // rows being edited: their values as loaded
};

// Runs `work` in the save transaction, or in the caller's when one is open already.
void InSaveTransaction(TDatabase& db, const std::function<void()>& work);

// A `like` pattern that matches `text` literally: "!", % and _ are escaped with "!", for
// statements written with "escape '!'". A backslash would not do: PostgreSQL reads '\' as an
// unfinished literal while standard_conforming_strings is off.
QString EscapeLike(const QString& text);
