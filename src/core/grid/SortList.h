#pragma once

#include <QList>
#include <QString>

class TDataSet;

// What the sort dialog edits: the sortable fields of a data set in the order shown, each with a
// direction ("ASC", "DESC" or none).
class TSortList {
public:
    struct Entry {
        QString Name;
        QString Label;
        QString Direction;   // "ASC", "DESC" or empty
    };

    // Every data field that is no blob, memo or picture; hidden ones too when `allFields`.
    void Fill(TDataSet* dataSet, bool allFields);
    // Takes over a sort text: its fields come first, in sort order, with their directions. A field
    // without a direction is ascending; a field not listed is left out and the rest kept.
    void SetSortString(const QString& sortText);
    // "Name ASC,Code DESC": the fields with a direction, in list order.
    QString SortString() const;
    // The same with labels and "升序"/"降序".
    QString SortLabels() const;
    // none -> ASC -> DESC -> none.
    void Cycle(int index);
    // Moves entry `from` to `to` (both in range).
    void Move(int from, int to);
    static QString DirectionText(const QString& direction);

    const QList<Entry>& Entries() const { return m_entries; }
    int Count() const { return int(m_entries.size()); }

private:
    QList<Entry> m_entries;
};
