/*
 * Gives two views of table options, whose rows in Key order hold the pick lists by position.
 * TOptions reads the table once when created, while the process-wide TPickListSet opens it on
 * first use and keeps edits in memory. List n is the row at record number n+1, so indexes follow
 * row order, not Key values. SaveAll writes back only the rows whose text differs from the table,
 * logs each change and notes the table as changed. Reset drops pending edits and closes the set so
 * the next access reloads it.
 */
#include "Options.h"

#include "data/ChangeWatch.h"
#include "OpLog.h"

namespace {
// Both sets rely on this Key order to map a list index to a row.
const QString SelectOptions = QStringLiteral("select * from options order by [Key]");
}

TOptions::TOptions(TDatabase* database) : TRecordSet(database)
{
    Key = AddField<TIntegerField>(QStringLiteral("Key"), QStringLiteral("Key"));
    List = AddField<TMemoField>(QStringLiteral("List"), QStringLiteral("List"));
    OpenSql(SelectOptions);
}

QString TOptions::GetList(int index)
{
    if (index < 0 || index >= m_ds->RecordCount())
        return {};
    // Record numbers count from 1: list 2 is record 3.
    m_ds->SetRecNo(index + 1);
    return List->AsString();
}

TPickListSet::TPickListSet(TDatabase* database) : TRecordSet(database)
{
    Key = AddField<TIntegerField>(QStringLiteral("Key"), QStringLiteral("Key"));
    List = AddField<TMemoField>(QStringLiteral("List"), QStringLiteral("List"));
}

void TPickListSet::ensureOpen()
{
    // The constructor opens nothing, so every public method passes through here first.
    if (!m_ds->Active())
        OpenSql(SelectOptions);
}

bool TPickListSet::moveTo(int index)
{
    ensureOpen();
    // The set is brought back to browse mode before the cursor moves to another row.
    m_ds->CheckBrowseMode();
    if (index < 0 || index >= m_ds->RecordCount())
        return false;
    m_ds->SetRecNo(index + 1);
    return true;
}

QString TPickListSet::GetList(int index)
{
    return moveTo(index) ? List->AsString() : QString();
}

void TPickListSet::SetList(int index, const QString& text)
{
    if (!moveTo(index))
        return;
    m_ds->Edit();
    List->SetValue(text);
    m_ds->Post();
}

int TPickListSet::Count()
{
    ensureOpen();
    return m_ds->RecordCount();
}

void TPickListSet::SetCount(int n)
{
    ensureOpen();
    // Never removes rows; a count already reached does nothing.
    if (m_ds->RecordCount() >= n)
        return;
    const QVariant max = Database().SelectValue(QStringLiteral("select max([Key]) from options"));
    // An empty table gives a null max and keys from 0; with keys 0 to 3 and n 6, keys 4 and 5 are
    // inserted.
    int key = (max.isValid() && !max.isNull()) ? max.toInt() + 1 : 0;
    while (m_ds->RecordCount() < n) {
        // Each new row is inserted into the table at once, then appended at the end of the loaded
        // set.
        Database().Execute(QStringLiteral("insert into options([Key], List) values (:Key, :List)"),
                           {MakeParam(QStringLiteral("Key"), key), MakeParam(QStringLiteral("List"), QVariant())});
        m_ds->Last();
        m_ds->Append();
        Key->SetValue(key);
        m_ds->Post();
        ++key;
    }
}

void TPickListSet::SaveAll()
{
    ensureOpen();
    m_ds->CheckBrowseMode();
    TDatabase& db = Database();
    InWriteTransaction(db, [&] {
        for (int k = 0; k < m_ds->RecordCount(); ++k) {
            const int row = m_ds->RowAt(k);
            const TDBParameters key{MakeParam(QStringLiteral("Key"), Key->ValueAt(row))};
            // The table's current text is the baseline: unchanged rows are skipped and write no
            // log entry.
            const QString old = db.SelectValue(QStringLiteral("select List from options where [Key]=:Key"), key).toString();
            const QString now = List->ValueAt(row).toString();
            if (old == now)
                continue;
            db.Execute(QStringLiteral("update options set List=:List where [Key]=:Key"),
                       {MakeParam(QStringLiteral("List"), List->ValueAt(row)), key.first()});
            // The entry names the list by its Key, both as object id and in its caption.
            TOpLogEntry entry(OpAction::Change, OpKind::Setting, Key->ValueAt(row).toString(),
                              QStringLiteral("选项列表 %1").arg(Key->ValueAt(row).toInt()));
            entry.Change(QStringLiteral("列表"), old, now);
            RecordOp(db, entry);
        }
        // Noted once per save, even when no row changed.
        NoteChange(db, QStringLiteral("options"));
    });
}

void TPickListSet::Reset()
{
    // Cancel comes first, so an open edit is dropped rather than posted before Close.
    m_ds->Cancel();
    m_ds->Close();
}

TPickListSet& PickLists()
{
    static TPickListSet instance;
    return instance;
}
