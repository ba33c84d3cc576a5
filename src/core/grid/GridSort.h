#pragma once

#include <QList>
#include <QString>

class TField;

enum class TSortMarker { None, Ascending, Descending };

// The sort markers of a grid's titles, in the order they were set. A title click cycles its
// column none → ascending → descending → none; the sort text is built from every marked column.
class TSortMarkers {
public:
    struct Mark {
        const TField* Field;
        bool Descending;
    };

    // Cycles the marker of `field` and returns its new state.
    TSortMarker Click(const TField* field);
    TSortMarker MarkerOf(const TField* field) const;
    // 1-based place of the field among the marked ones (0 when unmarked).
    int PriorityOf(const TField* field) const;
    const QList<Mark>& Marks() const { return m_marks; }
    void Clear() { m_marks.clear(); }
    // Drops the marks whose field is not in `fields` (after the columns were rebuilt).
    void Keep(const QList<const TField*>& fields);

    // "A, B DESC " style text for the data set: each marked field's name (a lookup field gives
    // its key fields) followed by ", " or " DESC , ", without the last two characters.
    QString SortText() const;

private:
    QList<Mark> m_marks;
};
