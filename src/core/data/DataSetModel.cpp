/*
 * Adapts a TDataSet to Qt's table model. Columns are a snapshot of the set's visible fields in
 * m_columns, and the row count is cached in m_rows. The model registers as the set's observer, and
 * each notification becomes the matching Qt reset, insert, remove or dataChanged call. An edit
 * from a view moves the set's cursor, calls Edit, then SetText. Cursor moves are re-emitted as
 * CurrentRowChanged with a 0-based row, while the set's RecNo is 1-based.
 */
#include "DataSetModel.h"

#include "base/Errors.h"
#include "Prompt.h"

TDataSetModel::TDataSetModel(TDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent), m_ds(dataSet)
{
    if (m_ds)
        m_ds->AddObserver(this);
    rebuildColumns();
    // The cached count changes only here and between the begin/end pairs below, so views never see
    // a count out of step with their notifications.
    m_rows = m_ds ? m_ds->RecordCount() : 0;
}

void TDataSetModel::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == m_ds)
        return;
    // The reset must begin before the old set is unhooked, so views drop indexes into it first.
    beginResetModel();
    if (m_ds)
        m_ds->RemoveObserver(this);
    m_ds = dataSet;
    if (m_ds)
        m_ds->AddObserver(this);
    rebuildColumns();
    m_rows = m_ds ? m_ds->RecordCount() : 0;
    endResetModel();
    // RecNo is 1-based and 0 means no current record; for example, RecNo 3 emits row 2.
    if (m_ds && m_ds->RecNo() > 0)
        emit CurrentRowChanged(m_ds->RecNo() - 1);
}

TDataSetModel::~TDataSetModel()
{
    if (m_ds)
        m_ds->RemoveObserver(this);
}

void TDataSetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_ds)
        return;
    for (int i = 0; i < m_ds->FieldCount(); ++i)
        if (m_ds->Fields(i)->Visible)
            m_columns.push_back(m_ds->Fields(i));
}

TField* TDataSetModel::FieldAt(int column) const
{
    // An out-of-range column yields null, which data, flags and headerData all treat as an empty
    // cell.
    return column >= 0 && column < int(m_columns.size()) ? m_columns[size_t(column)] : nullptr;
}

int TDataSetModel::ColumnOf(const TField* field) const
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c] == field)
            return int(c);
    return -1;
}

int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }
int TDataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    // Checking both the cached count and the live count keeps a row past either one from reaching
    // the field accessors.
    if (!m_ds || !index.isValid() || index.row() >= m_rows || index.row() >= m_ds->RecordCount())
        return {};
    TField* f = FieldAt(index.column());
    if (!f)
        return {};
    // Field accessors take the set's own row index, which RowAt maps from the view row.
    const int row = m_ds->RowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // This counts each display formatting, for FormattedCells.
        ++m_formatted;
        return f->DisplayTextAt(row);
    case Qt::EditRole:
        return f->TextOf(f->ValueAt(row), false);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(f->EffectiveAlignment());
    case Qt::UserRole:
        return f->ValueAt(row);
    default:
        return {};
    }
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_ds || !index.isValid() || role != Qt::EditRole)
        return false;
    TField* f = FieldAt(index.column());
    if (!f || f->ReadOnly)
        return false;
    // an edit from a view is an operator action: its errors are shown, never thrown into Qt
    try {
        // The cursor moves first so that Edit and SetText act on the edited record.
        SetCurrentRow(index.row());
        m_ds->Edit();
        f->SetText(value.toString());
        return true;
    } catch (const EAbort&) {
    } catch (const EZnError& e) {
        ShowInfo(e.Message());
    }
    return false;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    TField* f = FieldAt(index.column());
    // Only Data-kind fields can be edited, and only when neither the field nor the set is
    // read-only.
    if (f && m_ds && !f->ReadOnly && !m_ds->ReadOnly && f->FieldKind() == TFieldKind::Data)
        fl |= Qt::ItemIsEditable;
    return fl;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        TField* f = FieldAt(section);
        if (!f)
            return {};
        if (role == Qt::DisplayRole)
            return f->DisplayLabel();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    // The vertical header shows 1-based row numbers.
    if (role == Qt::DisplayRole)
        return section + 1;
    return {};
}

void TDataSetModel::SetCurrentRow(int row)
{
    if (!m_ds || !m_ds->Active() || row < 0 || row >= m_ds->RecordCount())
        return;
    // View row 0 is RecNo 1; SetRecNo is skipped when the cursor is already there.
    if (m_ds->RecNo() != row + 1)
        m_ds->SetRecNo(row + 1);
}

void TDataSetModel::DataSetReset()
{
    beginResetModel();
    rebuildColumns();
    m_rows = m_ds ? m_ds->RecordCount() : 0;
    endResetModel();
}

void TDataSetModel::RowInserted(int row)
{
    beginInsertRows({}, row, row);
    // The count is updated inside the insert pair so views see the new row only once it exists.
    m_rows = m_ds->RecordCount();
    endInsertRows();
}

void TDataSetModel::RowRemoved(int row)
{
    beginRemoveRows({}, row, row);
    m_rows = m_ds->RecordCount();
    endRemoveRows();
}

void TDataSetModel::RowChanged(int row)
{
    // Rows outside the cached count are ignored, and with no columns there is no cell range to
    // refresh.
    if (row >= 0 && row < m_rows && !m_columns.empty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void TDataSetModel::CursorMoved(int row) { emit CurrentRowChanged(row); }

void TDataSetModel::DataSetDestroyed()
{
    beginResetModel();
    // The pointer is cleared so that the destructor and later calls no longer touch the destroyed
    // set.
    m_ds = nullptr;
    m_columns.clear();
    m_rows = 0;
    endResetModel();
}
