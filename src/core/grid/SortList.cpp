/*
 * Holds the sort dialog's list of fields and converts between a sort text and the entries' order
 * and directions. Fill sets up the entries with no directions, and SetSortString moves the named
 * ones to the front. Cycle and Move edit the entries, and SortString and SortLabels read the
 * result back.
 */
#include "grid/SortList.h"

#include "data/DataSet.h"
#include "data/Field.h"

void TSortList::Fill(TDataSet* dataSet, bool allFields)
{
    m_entries.clear();
    if (!dataSet)
        return;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField* f = dataSet->Fields(i);
        // Fields of any kind other than data, such as lookups, are skipped, as are blob and memo
        // fields.
        if (f->FieldKind() != TFieldKind::Data)
            continue;
        if (dynamic_cast<TBlobField*>(f) || dynamic_cast<TMemoField*>(f))
            continue;
        if (!allFields && !f->Visible)
            continue;
        // Every entry starts without a direction.
        m_entries.append({f->FieldName, f->DisplayLabel(), QString()});
    }
}

void TSortList::SetSortString(const QString& sortText)
{
    int k = 0;
    for (const QString& part : sortText.split(u',', Qt::SkipEmptyParts)) {
        // Each part is a name with an optional direction, so "code desc" gives Code with DESC. Any
        // second word other than DESC, in any case, means ASC.
        const QStringList words = part.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString direction = words.value(1).toUpper() == QLatin1String("DESC") ? QStringLiteral("DESC")
                                                                                   : QStringLiteral("ASC");
        int found = -1;
        for (int i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].Name.compare(words[0], Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        if (found < 0 || found < k)   // not listed, or named twice: left out
            continue;
        // With entries Name, Code, Price and the text "Code DESC,Name", the list ends as Code
        // DESC, Name ASC, Price. Entries not named keep whatever direction they already had.
        m_entries[found].Direction = direction;
        Move(found, k);
        ++k;
    }
}

QString TSortList::SortString() const
{
    QStringList parts;
    for (const Entry& e : m_entries)
        if (!e.Direction.isEmpty())
            parts << e.Name + u' ' + e.Direction;
    // Entries are joined with a bare comma in list order, so moving an entry changes its priority.
    return parts.join(u',');
}

QString TSortList::SortLabels() const
{
    QStringList parts;
    for (const Entry& e : m_entries)
        if (!e.Direction.isEmpty())
            parts << e.Label + u' ' + DirectionText(e.Direction);
    return parts.join(u',');
}

QString TSortList::DirectionText(const QString& direction)
{
    if (direction == QLatin1String("ASC"))
        return QStringLiteral("升序");
    if (direction == QLatin1String("DESC"))
        return QStringLiteral("降序");
    // Any other text, including an empty one, gives no label.
    return QString();
}

void TSortList::Cycle(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    QString& d = m_entries[index].Direction;
    d = d.isEmpty() ? QStringLiteral("ASC") : d == QLatin1String("ASC") ? QStringLiteral("DESC") : QString();
}

void TSortList::Move(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_entries.size() || to >= m_entries.size())
        return;
    m_entries.move(from, to);
}
