/*
 * Keeps the titles' sort marks in a list whose order is the sort priority, and turns that list
 * into a sort text. Fields are matched by pointer, not by name.
 */
#include "grid/GridSort.h"

#include "data/Field.h"

TSortMarker TSortMarkers::Click(const TField* field)
{
    for (qsizetype i = 0; i < m_marks.size(); ++i) {
        if (m_marks[i].Field != field)
            continue;
        if (!m_marks[i].Descending) {
            m_marks[i].Descending = true;
            return TSortMarker::Descending;
        }
        // The third click removes the mark, and every later mark's priority rises by one.
        m_marks.removeAt(i);
        return TSortMarker::None;
    }
    // A new mark is ascending and comes last in priority.
    m_marks.append({field, false});
    return TSortMarker::Ascending;
}

TSortMarker TSortMarkers::MarkerOf(const TField* field) const
{
    for (const Mark& m : m_marks)
        if (m.Field == field)
            return m.Descending ? TSortMarker::Descending : TSortMarker::Ascending;
    return TSortMarker::None;
}

int TSortMarkers::PriorityOf(const TField* field) const
{
    for (qsizetype i = 0; i < m_marks.size(); ++i)
        if (m_marks[i].Field == field)
            return int(i) + 1;
    return 0;
}

void TSortMarkers::Keep(const QList<const TField*>& fields)
{
    m_marks.removeIf([&](const Mark& m) { return !fields.contains(m.Field); });
}

QString TSortMarkers::SortText() const
{
    QString text;
    for (const Mark& m : m_marks) {
        const QString suffix = m.Descending ? QStringLiteral(" DESC , ") : QStringLiteral(", ");
        if (m.Field->FieldKind() == TFieldKind::Lookup) {
            // a lookup field sorts by the key fields that find its value
            for (const QString& key : m.Field->KeyFields.split(u';', Qt::SkipEmptyParts))
                text += key.trimmed() + suffix;
        } else {
            text += m.Field->FieldName + suffix;
        }
    }
    // Drops the last ", ": with A ascending and B descending, "A, B DESC , " becomes "A, B DESC ".
    // With no marks the text stays empty.
    text.chop(2);
    return text;
}
