#pragma once

#include "base/ADlgFrm.h"
#include "grid/SortList.h"

class QLabel;
class QPushButton;
class QTableWidget;
class TDataSet;

// The sort dialog: the sortable fields with their directions; a double click cycles a row's
// direction, 上移/下移 (or dragging) change the priority.
class TSortFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    explicit TSortFrm(QWidget* parent = nullptr);

    void Fill(TDataSet* dataSet, bool allFields);
    void SetSortString(const QString& sortText);
    QString SortString() const { return m_list.SortString(); }
    QString SortLabels() const { return m_list.SortLabels(); }
    const QList<TSortList::Entry>& Entries() const { return m_list.Entries(); }

    // The row operations of the buttons and the double click, on the selected row.
    void CycleRow(int row);
    void MoveUp();
    void MoveDown();

    QTableWidget* Grid1;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLabel* lblNote;

private:
    void showList(int selected);
    void updateButtons();
    TSortList m_list;
};
