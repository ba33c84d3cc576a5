#pragma once

#include "DataSet.h"

#include <QAbstractTableModel>
#include <vector>

// A table model over a TDataSet for views: visible fields are the columns, visible rows the
// rows. Text is formatted only when a view asks for a cell, so scrolling formats what shows.
// Edits go through Edit / SetText / Post; the view's current row follows the set's cursor.
class TDataSetModel : public QAbstractTableModel, private IDataSetObserver {
    Q_OBJECT
public:
    // `dataSet` may be null: a grid keeps one model and gives it the set a window binds later.
    explicit TDataSetModel(TDataSet* dataSet, QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSet* DataSet() const { return m_ds; }
    // Binds another set (or none); views see a model reset.
    void SetDataSet(TDataSet* dataSet);
    TField* FieldAt(int column) const;
    int ColumnOf(const TField* field) const;
    // Cells formatted since the model was made (views format only what they show).
    qint64 FormattedCells() const { return m_formatted; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Moves the set's cursor to a view row (what a view calls when its current row changes).
    void SetCurrentRow(int row);

signals:
    void CurrentRowChanged(int row);
    void StateChangedSignal();
    void UpdateRecordRequested();

private:
    void DataSetReset() override;
    void RowInserted(int row) override;
    void RowRemoved(int row) override;
    void RowChanged(int row) override;
    void CursorMoved(int row) override;
    void StateChanged() override { emit StateChangedSignal(); }
    void UpdateRecord() override { emit UpdateRecordRequested(); }
    void DataSetDestroyed() override;
    void rebuildColumns();

    TDataSet* m_ds;
    std::vector<TField*> m_columns;
    mutable qint64 m_formatted = 0;
    int m_rows = 0;
};
