/*
 * Builds a data grid from a table view over a TDataSetModel, a horizontal header that can draw
 * two-level titles and sort markers, and a footer that paints sums under the columns. The view
 * forwards keys, mouse presses and current-cell changes to TznDBGrid, which moves the data set's
 * cursor. The model's CurrentRowChanged comes back through cursorMoved, where m_syncing stops the
 * echo. Public column numbers are display positions, and logicalOf and columnOfSection translate
 * them to and from model sections. A model reset rebuilds the columns and keeps the operator's
 * layout unless m_defaultLayout says the default one is still in use.
 */
#include "grid/znDBGrid.h"

#include "grid/DataExporterFrm.h"
#include "grid/GridTotals.h"
#include "grid/SortFrm.h"
#include "grid/xVisibleFrm.h"

#include "data/DataSet.h"
#include "data/DataSetModel.h"
#include "base/Errors.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "grid/ColumnTitles.h"
#include "grid/GridLayout.h"
#include "reports/ReporterFrm.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "base/ActionGuard.h"
#include "base/znPopupMenu.h"

#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {
// the grid's property holding the totals its owner gave
constexpr char kFooterTotals[] = "znFooterTotals";
} // namespace

// ---------------------------------------------------------------- header

TznGridHeader::TznGridHeader(TznDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}

namespace {

// Empty text when the header has no model yet.
QString rawTitle(const QHeaderView* header, int logicalIndex)
{
    return header->model() ? header->model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

// The longer text of the field's largest and smallest values over the first rows of a long set:
// raw values are cheap to compare, and only those two are formatted.
QString widestFigure(const TDataSet* ds, const TField* field)
{
    if (!ds || !ds->Active())
        return {};
    // Caps the scan on large sets; a wider value further down is not seen.
    constexpr int kMostRows = 20000;
    QVariant high, low;
    for (int i = 0, n = std::min(ds->RecordCount(), kMostRows); i < n; ++i) {
        const QVariant v = field->ValueAt(ds->RowAt(i));
        if (!v.isValid() || v.isNull())
            continue;
        // Values are compared as doubles, and the original QVariant is kept so that TextOf formats
        // it as the field would.
        if (!high.isValid() || v.toDouble() > high.toDouble())
            high = v;
        if (!low.isValid() || v.toDouble() < low.toDouble())
            low = v;
    }
    const QString a = high.isValid() ? field->TextOf(high, true) : QString();
    const QString b = low.isValid() ? field->TextOf(low, true) : QString();
    // Only the two extremes are formatted. With a high of 1234.5 and a low of -99999, the low's
    // text is longer and is returned.
    return a.size() >= b.size() ? a : b;
}

} // namespace

// A '|' in any shown title makes the whole header two-level; titles of hidden columns do not
// count.
bool TznGridHeader::TwoLevels() const
{
    for (int l = 0; l < count(); ++l)
        if (!isSectionHidden(l) && rawTitle(this, l).contains(u'|'))
            return true;
    return false;
}

QRect TznGridHeader::GroupRect(int logicalIndex) const
{
    const QString group = SplitColumnTitle(rawTitle(this, logicalIndex)).Group;
    // An ungrouped or hidden section gets an empty rect, which paintSection treats as a plain
    // full-height section.
    if (group.isEmpty() || isSectionHidden(logicalIndex))
        return {};
    // the run of shown neighbours (display order) under the same group
    auto sameGroup = [&](int visual) {
        const int l = this->logicalIndex(visual);
        return !isSectionHidden(l) && SplitColumnTitle(rawTitle(this, l)).Group == group;
    };
    auto shown = [&](int visual) { return !isSectionHidden(this->logicalIndex(visual)); };
    // Starting from this section's display position, the run grows left and right over shown
    // neighbours with the same group and skips hidden ones. With the groups A, A, hidden, A, the
    // run spans all three shown sections.
    int first = visualIndex(logicalIndex), last = first;
    for (int v = first - 1; v >= 0; --v) {
        if (!shown(v))
            continue;
        if (!sameGroup(v))
            break;
        first = v;
    }
    for (int v = last + 1; v < count(); ++v) {
        if (!shown(v))
            continue;
        if (!sameGroup(v))
            break;
        last = v;
    }
    // The rect spans from the first section's left edge to the last one's right edge, in viewport
    // coordinates, over the upper half of the header.
    const int left = sectionViewportPosition(this->logicalIndex(first));
    const int right = sectionViewportPosition(this->logicalIndex(last)) + sectionSize(this->logicalIndex(last));
    return QRect(left, 0, right - left, height() / 2);
}

void TznGridHeader::mousePressEvent(QMouseEvent* event)
{
    // m_pressed lets the grid tell the operator's drags and resizes from those made in code. It is
    // set before the base handler can emit sectionResized or sectionMoved.
    m_pressed = true;
    QHeaderView::mousePressEvent(event);
}

void TznGridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    // Cleared only after the base handler, so the final resize or move of a drag still counts as
    // the operator's.
    m_pressed = false;
}

QSize TznGridHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Every section is doubled, not only grouped ones, so all sections keep one height.
    if (TwoLevels())
        size.setHeight(size.height() * 2);
    return size;
}

void TznGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!TwoLevels()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const QRect group = GroupRect(logicalIndex);
    if (group.isEmpty()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The section's own title fills the lower part. The group cell is drawn over the group's whole
    // rect for each section in the run, clipped to that rect.
    QHeaderView::paintSection(painter, rect.adjusted(0, group.height(), 0, 0), logicalIndex);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = group;
    opt.section = logicalIndex;
    opt.text = SplitColumnTitle(rawTitle(this, logicalIndex)).Group;
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::Middle;
    opt.sortIndicator = QStyleOptionHeader::None;
    // The painter's clip is saved and restored so the group cell drawn here does not change the
    // clipping of the sections painted after it.
    const QRegion clip = painter->clipRegion();
    const bool clipped = painter->hasClipping();
    painter->setClipRect(group);
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->setClipRegion(clip);
    painter->setClipping(clipped);
}

void TznGridHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // the lower line of a two-level title shows the column's own part
    option->text = SplitColumnTitle(option->text).Title;
    // The arrow comes from the grid's sort markers, not from the header's own sort indicator.
    switch (m_grid->SortMarkerOfSection(logicalIndex)) {
    case TSortMarker::Ascending: option->sortIndicator = QStyleOptionHeader::SortUp; break;
    case TSortMarker::Descending: option->sortIndicator = QStyleOptionHeader::SortDown; break;
    case TSortMarker::None: option->sortIndicator = QStyleOptionHeader::None; break;
    }
}

// ---------------------------------------------------------------- view

TznGridView::TznGridView(TznDBGrid* grid) : QTableView(grid), m_grid(grid) {}

// Every key goes to the grid's KeyDown, which hands the keys it does not handle itself back
// through BaseKeyPress.
void TznGridView::keyPressEvent(QKeyEvent* event) { m_grid->KeyDown(event); }

void TznGridView::mousePressEvent(QMouseEvent* event)
{
    // MouseDown returns true when the grid has handled the press; the view's own selection
    // handling is then skipped.
    if (!m_grid->MouseDown(event))
        QTableView::mousePressEvent(event);
}

void TznGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // the view first takes over an open editor's text, then the grid moves the data set
    QTableView::currentChanged(current, previous);
    m_grid->CurrentCellChanged(current, previous);
}

bool TznGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A cell whose column is not writable never opens an editor, whatever the trigger.
    if (index.isValid() && !m_grid->CanEditCell(index))
        return false;
    return QTableView::edit(index, trigger, event);
}

// The editor widget at the current index, or null when none is open there.
QWidget* TznGridView::CurrentEditor() const { return indexWidget(currentIndex()); }

void TznGridView::CommitEditor()
{
    // Only an open editor is committed and closed; in any other state nothing happens.
    if (state() != EditingState)
        return;
    if (QWidget* editor = CurrentEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// ---------------------------------------------------------------- footer

TznGridFooter::TznGridFooter(TznDBGrid* grid) : QWidget(grid), m_grid(grid)
{
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// One text line plus 6 pixels, the same height that UseGridRows gives the rows.
QSize TznGridFooter::sizeHint() const { return {100, fontMetrics().height() + 6}; }

void TznGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor line = palette().color(QPalette::Mid);
    p.setPen(line);
    p.drawLine(0, 0, width() - 1, 0);
    // cells end where the title row's viewport ends, as the columns above do
    QHeaderView* header = m_grid->View()->horizontalHeader();
    // left is the header viewport's x position inside the footer. The clip then matches the area
    // the columns are drawn in, so sections scrolled out of view do not paint over the footer's
    // ends.
    const int left = header->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - mapTo(m_grid, QPoint(0, 0)).x();
    p.setClipRect(QRect(left, 0, header->viewport()->width(), height()));
    for (int c = 0; c < m_grid->ColumnCount(); ++c) {
        const QRect r = m_grid->FooterCellRect(c);
        // Hidden or unknown columns give an empty rect and are skipped.
        if (r.isEmpty())
            continue;
        p.setPen(line);
        p.drawLine(r.right(), 1, r.right(), r.bottom());
        const QString text = m_grid->FooterText(c);
        if (!text.isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            // Sums are right-aligned, with a 2-pixel margin on the left and a 3-pixel margin on
            // the right.
            p.drawText(r.adjusted(2, 1, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }
}

// ---------------------------------------------------------------- grid

TznDBGrid::TznDBGrid(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    m_view = new TznGridView(this);
    m_header = new TznGridHeader(this);
    m_view->setHorizontalHeader(m_header);
    // a title click sorts; it must not select the column as a table view would
    disconnect(m_header, SIGNAL(sectionPressed(int)), m_view, nullptr);
    disconnect(m_header, SIGNAL(sectionEntered(int)), m_view, nullptr);
    m_header->setSectionsClickable(true);
    m_header->setSectionsMovable(true);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(false);
    // Lets columns be sized down to a single pixel.
    m_header->setMinimumSectionSize(1);
    m_header->setDefaultAlignment(Qt::AlignCenter);

    UseGridRows(m_view);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setWordWrap(false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);

    // The model starts without a data set; SetDataSet gives it one.
    m_model = new TDataSetModel(nullptr, this);
    m_view->setModel(m_model);

    m_footer = new TznGridFooter(this);
    m_footer->hide();
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_view);
    box->addWidget(m_footer);
    // Focus given to the grid goes to the view.
    setFocusProxy(m_view);

    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &TznDBGrid::modelAboutToReset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TznDBGrid::modelWasReset);
    connect(m_model, &TDataSetModel::CurrentRowChanged, this, &TznDBGrid::cursorMoved);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TznDBGrid::dataChangedSomewhere);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TznDBGrid::dataChangedSomewhere);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TznDBGrid::dataChangedSomewhere);
    connect(m_header, &QHeaderView::sectionClicked, this, &TznDBGrid::sectionClicked);
    // a column the operator moves or sizes ends the default layout: new data no longer resizes it
    auto operatorArranged = [this] {
        // Only changes made while the header is pressed count; resizes done by code keep the
        // default layout.
        if (m_header->Pressed())
            m_defaultLayout = false;
    };
    connect(m_header, &QHeaderView::sectionResized, this, operatorArranged);
    connect(m_header, &QHeaderView::sectionMoved, this, operatorArranged);
    auto repaintFooter = [this] { m_footer->update(); };
    connect(m_header, &QHeaderView::sectionResized, m_footer, repaintFooter);
    connect(m_header, &QHeaderView::sectionMoved, m_footer, repaintFooter);
    connect(m_header, &QHeaderView::geometriesChanged, m_footer, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaintFooter);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_view->viewport()->mapToGlobal(pos)); });

    buildActions();
}

TznDBGrid::~TznDBGrid()
{
    // the model stops watching the data set before the view goes
    m_model->SetDataSet(nullptr);
}

void TznDBGrid::buildActions()
{
    auto make = [this](const QString& caption, void (TznDBGrid::*click)()) {
        auto* a = new QAction(caption, this);
        // Each menu action's handler runs inside RunAction, and the member to call is captured
        // with the action.
        connect(a, &QAction::triggered, this, [this, click] { RunAction([&] { (this->*click)(); }); });
        return a;
    };
    m_actExport = make(QStringLiteral("导出"), &TznDBGrid::ExportClick);
    m_actExcel = make(QStringLiteral("导出到Excel文档"), &TznDBGrid::SaveToExcelClick);
    m_actHtml = make(QStringLiteral("导出到Html网页文件"), &TznDBGrid::SaveToHtmlClick);
    m_actColVisible = make(QStringLiteral("列选择"), &TznDBGrid::PickColumnsClick);
    m_actSaveLayout = make(QStringLiteral("保存表格样式"), &TznDBGrid::SaveLayoutClick);
    m_actSort = make(QStringLiteral("排序"), &TznDBGrid::SortClick);
    m_menu = new TznPopupMenu(this);
    m_menu->setToolTipsVisible(true);
    m_menu->AddActionItem(m_actSort);
    m_menu->AddSeparatorItem();
    m_menu->AddActionItem(m_actColVisible);
    m_menu->AddActionItem(m_actSaveLayout);
    m_menu->AddSeparatorItem();
    m_menu->AddActionItem(m_actExcel);
    m_menu->AddActionItem(m_actHtml);
    m_menu->AddActionItem(m_actExport);
}

// ---- data

void TznDBGrid::SetDataSet(TDataSet* dataSet)
{
    // Setting the same set again keeps the markers, read-only marks, sums and layout.
    if (dataSet == m_model->DataSet())
        return;
    // Everything keyed by the old set's field pointers is dropped before the model switches.
    m_markers.Clear();
    m_readOnly.clear();
    m_footerSums.clear();
    // The owner's totals belong to the old set and are cleared too.
    setProperty(kFooterTotals, QVariant());
    m_columnFields.clear();   // a new set always starts from its default columns
    m_model->SetDataSet(dataSet);
    // Layout text kept from the reset does not carry over to the next set.
    m_layoutBeforeReset.clear();
}

TDataSet* TznDBGrid::DataSet() const { return m_model->DataSet(); }

void TznDBGrid::UseGridRows(QTableView* view)
{
    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of one text line plus 6 pixels, which the footer's height matches.
    rows->setDefaultSectionSize(view->fontMetrics().height() + 6);
}

void TznDBGrid::ReloadInPlace(const std::function<void()>& reload, const QStringList& keyFields)
{
    TDataSet* ds = DataSet();
    QScrollBar* v = m_view->verticalScrollBar();
    QScrollBar* h = m_view->horizontalScrollBar();
    // The scroll positions, the record number and the key values are taken before the reload.
    const int top = v->value(), left = h->value();
    int recNo = 0;
    QStringList names;
    QVariantList key;
    if (ds && ds->Active() && !ds->IsEmpty()) {
        recNo = ds->RecNo();
        for (const QString& name : keyFields)
            if (TField* f = ds->FindField(name)) {
                names << name;
                key << f->Value();
            }
    }
    reload();
    // recNo 0 means the set was closed or empty before the reload; then nothing is restored.
    if (!ds || !ds->Active() || ds->IsEmpty() || recNo == 0)
        return;
    // Only key fields that the set has are used, joined with ';' for Locate. When there are none,
    // or Locate fails, the old record number is used, clamped to the count: record 50 of a set now
    // holding 40 becomes 40.
    if (names.isEmpty() || !ds->Locate(names.join(u';'), key))
        ds->SetRecNo(std::min(recNo, ds->RecordCount()));
    // The QPointer stops the deferred call from touching a view that has been destroyed in the
    // meantime.
    const auto scroll = [view = QPointer<QTableView>(m_view), top, left] {
        if (!view)
            return;
        view->verticalScrollBar()->setValue(top);
        view->horizontalScrollBar()->setValue(left);
    };
    scroll();
    // the view lays its rows out again a moment later, which may move the bars once more
    QTimer::singleShot(0, m_view, scroll);
}

// Null when the view's model is not a TDataSetModel.
TDataSetModel* TznDBGrid::DataSource() const { return qobject_cast<TDataSetModel*>(m_view->model()); }

void TznDBGrid::SetLayoutId(int id)
{
    // The id is stored for SaveLayoutClick and ReportGroup before the layout is applied.
    m_layoutId = id;
    LoadLayout(id);
}

QList<TField*> TznDBGrid::modelFields() const
{
    QList<TField*> fields;
    for (int l = 0; l < m_model->columnCount(); ++l)
        fields << m_model->FieldAt(l);
    return fields;
}

void TznDBGrid::modelAboutToReset()
{
    // Only a layout the operator arranged is kept across the reset. A default layout, or a grid
    // with no columns yet, is rebuilt from the defaults.
    m_layoutBeforeReset = m_columnFields.isEmpty() || m_defaultLayout ? QString() : LayoutText();
    m_columnBeforeReset = m_view->currentIndex().column();
}

void TznDBGrid::modelWasReset()
{
    const QList<TField*> fields = modelFields();
    // Field pointers are compared in section order, so the same fields in another order also cause
    // a rebuild.
    if (fields != m_columnFields) {
        // fields were added, removed or shown: rebuild, keeping the layout the operator had
        m_columnFields = fields;
        const int column = m_columnBeforeReset;
        ApplyLayout(m_layoutBeforeReset);
        // The remembered column survives only while it is in range; -1 makes cursorMoved pick the
        // first shown column.
        m_columnBeforeReset = column < m_model->columnCount() ? column : -1;
    } else if (m_defaultLayout) {
        fitToContent();
    }
    // Markers, read-only marks and footer sums of fields no longer in the model are dropped.
    QList<const TField*> present(fields.begin(), fields.end());
    m_markers.Keep(present);
    m_readOnly.removeIf([&](const TField* f) { return !present.contains(f); });
    m_footerSums.removeIf([&](const TField* f) { return !present.contains(f); });
    dataChangedSomewhere();
}

void TznDBGrid::cursorMoved(int row)
{
    // A row outside the model, negative or too large, is ignored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    // Keeps the current column. Without one, it takes the column from before the last reset, and
    // otherwise the first shown column in display order.
    int section = current.isValid() ? current.column() : m_columnBeforeReset;
    if (section < 0 || m_header->isSectionHidden(section)) {
        section = -1;
        for (int c = 0; c < ColumnCount() && section < 0; ++c)
            if (ColumnVisible(c))
                section = logicalOf(c);
    }
    if (section < 0)
        return;
    // m_syncing makes CurrentCellChanged ignore this move, because the data set is already on that
    // row.
    m_syncing = true;
    m_view->setCurrentIndex(m_model->index(row, section));
    m_syncing = false;
}

void TznDBGrid::CurrentCellChanged(const QModelIndex& current, const QModelIndex&)
{
    if (m_syncing || !current.isValid())
        return;
    TDataSet* ds = DataSet();
    // RecNo counts from 1 and view rows from 0: row 4 matches record 5.
    if (!ds || !ds->Active() || current.row() == ds->RecNo() - 1)
        return;
    // The move goes through RunAction, so a failure inside it does not leave this handler.
    RunAction([&] { m_model->SetCurrentRow(current.row()); });
    if (ds->RecNo() - 1 != current.row()) {
        // the set refused to move (a record that cannot be posted): the view goes back to it
        QMetaObject::invokeMethod(
            this, [this] { if (DataSet() && DataSet()->Active()) cursorMoved(DataSet()->RecNo() - 1); },
            Qt::QueuedConnection);
    }
}

void TznDBGrid::dataChangedSomewhere()
{
    // Sums are only marked stale here; FooterText recomputes them when the footer next paints.
    m_sumsDirty = true;
    if (m_footer->isVisible())
        m_footer->update();
}

// ---- columns

int TznDBGrid::ColumnCount() const { return m_header->count(); }

int TznDBGrid::logicalOf(int column) const
{
    // An out-of-range display position gives -1, which callers treat as no column.
    return column >= 0 && column < ColumnCount() ? m_header->logicalIndex(column) : -1;
}

int TznDBGrid::columnOfSection(int logicalIndex) const { return m_header->visualIndex(logicalIndex); }

TField* TznDBGrid::fieldOfSection(int logicalIndex) const { return m_model->FieldAt(logicalIndex); }

TField* TznDBGrid::ColumnField(int column) const { return fieldOfSection(logicalOf(column)); }

QString TznDBGrid::ColumnTitle(int column) const
{
    return m_model->headerData(logicalOf(column), Qt::Horizontal, Qt::DisplayRole).toString();
}

bool TznDBGrid::ColumnVisible(int column) const
{
    const int l = logicalOf(column);
    return l >= 0 && !m_header->isSectionHidden(l);
}

void TznDBGrid::SetColumnVisible(int column, bool visible)
{
    const int l = logicalOf(column);
    if (l < 0 || visible == !m_header->isSectionHidden(l))
        return;
    if (visible) {
        // A column shown again gets the width it had before hiding, or the default width if it was
        // never hidden.
        const int width = m_hiddenWidths.contains(l) ? m_hiddenWidths.take(l) : defaultWidth(l);
        m_header->showSection(l);
        m_header->resizeSection(l, width);
    } else {
        // sectionSize reports 0 for a hidden section, so the width is stored before hiding;
        // ColumnWidth returns it while the column is hidden.
        m_hiddenWidths[l] = m_header->sectionSize(l);
        m_header->hideSection(l);
    }
}

int TznDBGrid::ColumnWidth(int column) const
{
    const int l = logicalOf(column);
    if (l < 0)
        return 0;
    if (m_header->isSectionHidden(l))
        return m_hiddenWidths.value(l, defaultWidth(l));
    return m_header->sectionSize(l);
}

void TznDBGrid::SetColumnWidth(int column, int width)
{
    const int l = logicalOf(column);
    if (l < 0)
        return;
    m_defaultLayout = false;   // a width chosen for the column: new data no longer resizes it
    if (m_header->isSectionHidden(l))
        m_hiddenWidths[l] = width;
    else
        m_header->resizeSection(l, width);
}

void TznDBGrid::MoveColumn(int from, int to)
{
    // Out-of-range or equal positions do nothing and leave m_defaultLayout unchanged.
    if (from >= 0 && from < ColumnCount() && to >= 0 && to < ColumnCount() && from != to) {
        m_defaultLayout = false;   // an arrangement of its own; ApplyLayout says again whether it is the default
        m_header->moveSection(from, to);
    }
}

int TznDBGrid::FindColumn(const QString& fieldName) const
{
    // Matching ignores case. When two columns share a name, the last one in display order is
    // returned.
    int found = -1;
    for (int c = 0; c < ColumnCount(); ++c)
        if (TField* f = ColumnField(c); f && f->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            found = c;
    return found;
}

bool TznDBGrid::SetColumnReadOnly(const QString& fieldName, bool readOnly)
{
    const int c = FindColumn(fieldName);
    if (c < 0)
        return false;
    if (readOnly)
        m_readOnly.insert(ColumnField(c));
    else
        m_readOnly.remove(ColumnField(c));
    // Repainted because cell colours, as in the bill grid, depend on writability.
    m_view->viewport()->update();
    return true;
}

bool TznDBGrid::ColumnReadOnly(int column) const { return m_readOnly.contains(ColumnField(column)); }

bool TznDBGrid::sectionWritable(int logicalIndex) const
{
    const TField* f = fieldOfSection(logicalIndex);
    const TDataSet* ds = DataSet();
    // Writable only when the set is not read-only, the field is not read-only, the field's kind is
    // Data and the grid has no read-only mark on it.
    return f && ds && !ds->ReadOnly && !f->ReadOnly && f->FieldKind() == TFieldKind::Data && !m_readOnly.contains(f);
}

bool TznDBGrid::ColumnWritable(int column) const { return sectionWritable(logicalOf(column)); }

// The index's column is a model section, so no display-position translation is needed.
bool TznDBGrid::CanEditCell(const QModelIndex& index) const { return sectionWritable(index.column()); }

int TznDBGrid::CurrentColumn() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? columnOfSection(current.column()) : -1;
}

void TznDBGrid::SetCurrentColumn(int column)
{
    const QModelIndex current = m_view->currentIndex();
    int row = current.isValid() ? current.row() : -1;
    // Without a current cell, the data set's record gives the row.
    if (row < 0 && DataSet() && DataSet()->Active())
        row = DataSet()->RecNo() - 1;
    MoveToCell(row, column);
}

void TznDBGrid::MoveToCell(int row, int column)
{
    const int l = logicalOf(column);
    // A row outside the model or an unknown column is ignored.
    if (row < 0 || row >= m_model->rowCount() || l < 0)
        return;
    m_view->setCurrentIndex(m_model->index(row, l));
}

namespace {

// Texts that read as a name or a description get the wide columns; codes, units and the like
// stay narrow.
bool wideText(const TField& f)
{
    // Names are matched as substrings, ignoring case, so 'CustName' or 'ADDRESS' count as wide.
    static const char* const wide[] = {"Name", "PartNo", "Note", "Addr", "Memo", "Spec", "Remark", "Path"};
    for (const char* w : wide)
        if (f.FieldName.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return f.DataType() == TFieldType::Memo;
}

constexpr int CellPadding = 10;

} // namespace

int TznDBGrid::widestDefault() const
{
    int view = m_view->viewport()->width();
    // When the view is hidden or narrower than 300 pixels, the screen's available width is used,
    // or 1366 without a screen. The result is a third of that width and at least 80: a 1920-pixel
    // screen gives 640.
    if (!m_view->isVisible() || view < 300)
        view = screen() ? screen()->availableGeometry().width() : 1366;
    return std::max(80, view / 3);
}

int TznDBGrid::defaultWidth(int logicalIndex) const
{
    const TField* f = fieldOfSection(logicalIndex);
    // A section without a field gets 64 pixels.
    if (!f)
        return 64;
    // before any rows are there: room for what such a field typically holds, never narrower
    // than its title nor wider than a third of the view
    const QFontMetrics fm = m_view->fontMetrics();
    const int digit = fm.horizontalAdvance(u'0');
    const int hanzi = fm.horizontalAdvance(u'中');
    int content = 0;
    switch (f->DataType()) {
    case TFieldType::Integer:
    // Numbers get at most 8 digit widths, so a display width of 12 still gives 8 digits.
    case TFieldType::Float: content = std::min(f->EffectiveDisplayWidth(), 8) * digit; break;
    // Dates and date-times are measured by a sample text of their displayed form.
    case TFieldType::Date: content = fm.horizontalAdvance(QStringLiteral("2026-12-31")); break;
    case TFieldType::DateTime: content = fm.horizontalAdvance(QStringLiteral("2026-12-31 23:59")); break;
    case TFieldType::Boolean: content = 2 * hanzi; break;
    default:
        // Other texts get their display width in digits, capped at 8 widths of a CJK character for
        // wide names and at 8 digits otherwise.
        content = std::min(f->EffectiveDisplayWidth() * digit, wideText(*f) ? 8 * hanzi : 8 * digit);
        break;
    }
    const int title = m_header->fontMetrics().horizontalAdvance(SplitColumnTitle(f->DisplayLabel()).Title);
    // Example: content 96 and title 40 give 96 plus 10 padding, that is 106, unless widestDefault
    // is smaller.
    return std::min(std::max(content, title) + CellPadding, widestDefault());
}

void TznDBGrid::fitToContent()
{
    // the rows a screen shows: reading more would format texts nobody looks at
    const int rows = std::min(m_model->rowCount(), std::max(20, m_view->viewport()->height() / std::max(1, m_view->verticalHeader()->defaultSectionSize())));
    // With no rows, the widths set by defaultColumns stay as they are.
    if (rows == 0)
        return;
    const QFontMetrics fm = m_view->fontMetrics();
    const QFontMetrics titles = m_header->fontMetrics();
    const int widest = widestDefault();
    for (int l = 0; l < ColumnCount(); ++l) {
        if (m_header->isSectionHidden(l))
            continue;
        const TField* f = fieldOfSection(l);
        int width = titles.horizontalAdvance(SplitColumnTitle(m_model->headerData(l, Qt::Horizontal).toString()).Title);
        for (int r = 0; r < rows; ++r)
            width = std::max(width, fm.horizontalAdvance(m_model->index(r, l).data().toString()));
        if (f && f->IsNumeric() && f->FieldKind() != TFieldKind::Lookup) {
            // a larger figure further down, or the column's sum, must not be cut to "50…"
            const int c = columnOfSection(l);
            width = std::max(width, m_footer->fontMetrics().horizontalAdvance(FooterText(c)));
            width = std::max(width, fm.horizontalAdvance(widestFigure(DataSet(), f)));
        }
        // a text that is no name stays narrower than a name may be; a date or a time is never cut
        const int cap = f && !f->IsNumeric() && !f->IsDated() && !wideText(*f) ? widest / 2 : widest;
        // With a widest of 640, a code-like text column is capped at 320, and a name, number or
        // date column at 640, padding included.
        m_header->resizeSection(l, std::min(width + CellPadding, cap));
    }
}

// ---- layouts

void TznDBGrid::defaultColumns()
{
    // field order again: the section of field l goes to display position l
    for (int l = 0; l < ColumnCount(); ++l)
        if (const int v = m_header->visualIndex(l); v != l)
            m_header->moveSection(v, l);
    // then the fields the grid shows first
    int front = 0;
    // Each leading field that is found moves to the next front position, in list order; names not
    // found are skipped. MoveColumn clears m_defaultLayout here, and ApplyLayout sets it again
    // afterwards.
    for (const QString& name : DefaultLeadingFields)
        if (const int c = FindColumn(name); c >= 0)
            MoveColumn(c, front++);
    // All columns are shown again at default widths, and the widths remembered for hidden columns
    // are dropped.
    m_hiddenWidths.clear();
    for (int l = 0; l < ColumnCount(); ++l) {
        m_header->showSection(l);
        m_header->resizeSection(l, defaultWidth(l));
    }
}

void TznDBGrid::LoadLayout(int layoutId) { ApplyLayout(LoadLayoutText(layoutId)); }

void TznDBGrid::ApplyLayout(const QString& text)
{
    // Every layout starts from the default arrangement, so columns the text does not name keep
    // their default place and width; the sort markers are cleared as well.
    defaultColumns();
    m_markers.Clear();
    // Updated here so the next modelWasReset compares against these fields.
    m_columnFields = modelFields();
    m_defaultLayout = text.isEmpty();
    if (text.isEmpty()) {
        fitToContent();
        return;
    }
    std::vector<TLayoutColumn> columns;
    for (int c = 0; c < ColumnCount(); ++c)
        columns.push_back({ColumnField(c)->FieldName, true, ColumnWidth(c)});
    ApplyLayoutText(columns, text);   // a faulty line ends it silently; the rest is kept
    for (int target = 0; target < int(columns.size()); ++target) {
        // Each entry's column is found by name and moved to the entry's position; -1 for a name
        // not found is ignored by MoveColumn.
        const int from = FindColumn(columns[size_t(target)].FieldName);
        MoveColumn(from, target);
        SetColumnVisible(target, columns[size_t(target)].Visible);
        // SetColumnWidth clears m_defaultLayout, so a layout applied from text is never treated as
        // the default.
        SetColumnWidth(target, columns[size_t(target)].Width);
    }
}

QString TznDBGrid::LayoutText() const
{
    std::vector<TLayoutColumn> columns;
    for (int c = 0; c < ColumnCount(); ++c)
        if (const TField* f = ColumnField(c))
            columns.push_back({f->FieldName, ColumnVisible(c), ColumnWidth(c)});
    // Columns without a field are left out of the saved text.
    return LayoutTextOf(columns);
}

bool TznDBGrid::SaveLayout(int layoutId) { return SaveLayoutText(layoutId, LayoutText()); }

// ---- footer

void TznDBGrid::SetFooterVisible(bool visible) { m_footer->setVisible(visible); }

// isHidden rather than isVisible, so a footer that was set visible reads as visible even while the
// grid itself is not shown.
bool TznDBGrid::FooterVisible() const { return !m_footer->isHidden(); }

void TznDBGrid::SetFooterSum(const QString& fieldName)
{
    const int c = FindColumn(fieldName);
    if (c < 0)
        return;
    // A field is added only once; asking again only shows the footer and refreshes the sums.
    if (!m_footerSums.contains(ColumnField(c)))
        m_footerSums << ColumnField(c);
    SetFooterVisible(true);
    dataChangedSomewhere();
}

void SetFooterTotals(TznDBGrid& grid, const QHash<QString, double>& totals)
{
    QVariantHash values;
    // The hash is copied into a QVariantHash so it can be stored as a property; an empty hash
    // removes the property.
    for (auto it = totals.begin(); it != totals.end(); ++it)
        values.insert(it.key(), it.value());
    // kept on the grid object, so that the grid's class stays as every window knows it
    grid.setProperty(kFooterTotals, values.isEmpty() ? QVariant() : QVariant(values));
    grid.Footer()->update();
}

double TznDBGrid::sumOf(TField* field) const
{
    const TDataSet* ds = DataSet();
    // A closed or absent set sums to 0.
    if (!ds || !ds->Active())
        return 0;
    double sum = 0;
    // Every record of the set is summed and null values are skipped; unlike widestFigure, there is
    // no row cap.
    for (int i = 0; i < ds->RecordCount(); ++i) {
        const QVariant v = field->ValueAt(ds->RowAt(i));
        if (v.isValid() && !v.isNull())
            sum += v.toDouble();
    }
    return sum;
}

QString TznDBGrid::FooterText(int column) const
{
    TField* f = ColumnField(column);
    if (!f || !m_footerSums.contains(f))
        return {};
    // All sums are recomputed together the first time any footer text is asked for after a change;
    // m_sums and m_sumsDirty change inside this const method.
    if (m_sumsDirty) {
        m_sums.clear();
        for (const TField* s : m_footerSums)
            m_sums[s] = sumOf(const_cast<TField*>(s));
        m_sumsDirty = false;
    }
    // the owner's total where it gave one
    const QVariantHash totals = property(kFooterTotals).toHash();
    const auto given = totals.constFind(f->FieldName);
    // The owner's total for the field name wins over the grid's own sum. A column without a footer
    // sum shows nothing, even when a total was given for it.
    const double sum = given != totals.constEnd() ? given->toDouble() : m_sums.value(f);
    if (std::isnan(sum))
        return {};   // a total not known yet
    if (f->DataType() == TFieldType::Integer)
        return f->TextOf(QVariant(qint64(std::llround(sum))), true);
    return f->TextOf(QVariant(sum), true);
}

QRect TznDBGrid::FooterCellRect(int column) const
{
    const int l = logicalOf(column);
    if (l < 0 || m_header->isSectionHidden(l))
        return {};
    // The section's viewport position is mapped into grid coordinates and then into footer
    // coordinates, so horizontal scrolling shifts the footer cells together with the columns.
    const QPoint inGrid = m_header->viewport()->mapTo(this, QPoint(m_header->sectionViewportPosition(l), 0));
    const QPoint inFooter = m_footer->mapFrom(this, inGrid);
    return QRect(inFooter.x(), 0, m_header->sectionSize(l), m_footer->height());
}

bool TznDBGrid::CheckDataReady()
{
    // Checked in order: model, data set, then whether the set is open; the first failure shows its
    // message.
    if (!DataSource()) {
        ShowInfo(QStringLiteral("系统错误: 没有为DBGrid指定DataSource对象,请与作者联系!"));
        return false;
    }
    if (!DataSource()->DataSet()) {
        ShowInfo(QStringLiteral("系统错误: 没有为DBGrid.DataSource指定DataSet对象,请与作者联系!"));
        return false;
    }
    if (!DataSource()->DataSet()->Active()) {
        ShowInfo(QStringLiteral("系统提示: 请先打开数据再操作!"));
        return false;
    }
    return true;
}

// ---- sorting

TSortMarker TznDBGrid::SortMarker(int column) const { return m_markers.MarkerOf(ColumnField(column)); }

TSortMarker TznDBGrid::SortMarkerOfSection(int logicalIndex) const
{
    return m_markers.MarkerOf(fieldOfSection(logicalIndex));
}

void TznDBGrid::TitleClick(int column)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const TField* f = ColumnField(column);
    // calculated columns have no title button
    if (!f || f->FieldKind() == TFieldKind::Calculated)
        return;
    // Click advances this field's marker, and the combined SortText of all markers becomes the
    // set's new sort.
    m_markers.Click(f);
    m_header->viewport()->update();
    ds->SetSort(m_markers.SortText());
}

void TznDBGrid::sectionClicked(int logicalIndex)
{
    // The header gives a model section; TitleClick takes a display position.
    RunAction([&] { TitleClick(columnOfSection(logicalIndex)); });
}

// ---- keys and mouse

void TznDBGrid::KeyDown(QKeyEvent* event)
{
    TDataSet* ds = DataSet();
    const int current = CurrentColumn();
    switch (event->key()) {
    case Qt::Key_Left:
        // the search stops at the second column: the first is never reached this way
        for (int c = current - 1; c >= 1; --c)
            if (ColumnVisible(c)) {
                SetCurrentColumn(c);
                break;
            }
        break;
    case Qt::Key_Right:
        // Right moves to the next shown column; on the last shown column nothing happens.
        for (int c = current + 1; c < ColumnCount(); ++c)
            if (ColumnVisible(c)) {
                SetCurrentColumn(c);
                break;
            }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ds && ds->Active()) {
            // An open editor is committed first, so the typed text goes into the record being
            // left.
            m_view->CommitEditor();
            RunAction([&] {
                if (event->key() == Qt::Key_Up)
                    ds->Prior();
                else
                    ds->Next();
            });
        }
        break;
    default:
        // paging, Home and End, typing into a cell: the view's own handling
        m_view->BaseKeyPress(event);
        break;
    }
    // OnKeyDown runs after the grid's own handling, for every key.
    if (OnKeyDown)
        RunAction([&] { OnKeyDown(event); });
}

// By default the view handles every press; TznBillGrid overrides this for Shift-click ranges.
bool TznDBGrid::MouseDown(QMouseEvent*) { return false; }

void TznDBGrid::PopupButtonClick(QWidget* control)
{
    // The menu opens just below the given control's lower left corner.
    m_menu->popup(control->mapToGlobal(QPoint(0, control->height())));
}

// ---- actions

void TznDBGrid::SortClick()
{
    if (!CheckDataReady())
        return;
    TDataSet* ds = DataSet();
    TSortFrm dlg(window());
    // The dialog lists every field, and the set's current sort then sets the directions shown.
    dlg.Fill(ds, true);
    dlg.SetSortString(ds->Sort());
    if (dlg.exec() != QDialog::Accepted)
        return;
    ds->SetSort(dlg.SortString());
    // the title markers show the sort the dialog made
    m_markers.Clear();
    // Click is applied once for an ascending entry and twice for DESC; entries with no direction
    // get no marker.
    for (const TSortList::Entry& e : dlg.Entries())
        if (TField* f = ds->FindField(e.Name); f && !e.Direction.isEmpty()) {
            m_markers.Click(f);
            if (e.Direction == QLatin1String("DESC"))
                m_markers.Click(f);
        }
    m_header->viewport()->update();
}

void TznDBGrid::PickColumnsClick()
{
    CurrentOperator().CheckRight(rtChooseColumns, true);
    TehVisibleFrm dlg(this, window());
    // Accepting marks the layout as the operator's, so a later model reset keeps it.
    if (dlg.exec() == QDialog::Accepted)
        m_defaultLayout = false;
}

void TznDBGrid::SaveLayoutClick()
{
    CurrentOperator().CheckRight(rtSaveColumns, true);
    // Saved under the layout id when one is set, otherwise under the grid's Tag.
    SaveLayout(m_layoutId > 0 ? m_layoutId : Tag);
    ShowInfo(QStringLiteral("列样式保存成功."));
}

void TznDBGrid::SaveToExcelClick()
{
    CurrentOperator().CheckRight(rtExport, true);
    ExportToExcel();
}

void TznDBGrid::SaveToHtmlClick()
{
    CurrentOperator().CheckRight(rtExport, true);
    ExportToHtml();
}

void TznDBGrid::ExportClick()
{
    CurrentOperator().CheckRight(rtExport, true);
    if (!CheckDataReady())
        return;
    TDataExporterFrm dlg(DataSet(), window());
    // The export window uses the grid's opener for the written file.
    dlg.OpenUrl = OpenUrl;
    dlg.exec();
}

// ---- export

QList<TExportColumn> TznDBGrid::ExportColumns() const
{
    QList<TExportColumn> columns;
    for (int c = 0; c < ColumnCount(); ++c)
        if (ColumnVisible(c))
            columns.append({ColumnTitle(c), ColumnField(c)->FieldName});
    return columns;
}

int TznDBGrid::ReportGroup() const
{
    // A layout id of 0 means none is set, and the Tag is used instead.
    return m_layoutId ? m_layoutId : Tag;
}

std::vector<TRepColumn> TznDBGrid::ReportColumns() const
{
    std::vector<TRepColumn> columns;
    for (int c = 0; c < ColumnCount(); ++c)
        if (ColumnVisible(c) && ColumnField(c))
            columns.push_back({ColumnField(c)->FieldName, ColumnTitle(c), qMax(1, ColumnWidth(c))});
    return columns;
}

void TznDBGrid::PrintClick(const QList<TDataSet*>& more)
{
    if (!CheckDataReady())
        return;
    // The grid's own set comes first, followed by the extra sets.
    PrintReport(QList<TDataSet*>{DataSet()} + more, ReportGroup(), window(), ReportColumns());
}

namespace {
QString suggestedName(const QString& suffix)
{
    // A stamp to the second, in the form yyyyMMdd_HHmmss, gives exports made in different seconds
    // different names inside ExportFolder().
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return QDir(ExportFolder()).filePath(QStringLiteral("导出_%1.%2").arg(stamp, suffix));
}
} // namespace

QString TznDBGrid::askFileName(const QString& caption, const QString& filter, const QString& suffix, const QString& suggested)
{
    QString name;
    // When SaveFileDialog is set, it replaces the file dialog.
    if (SaveFileDialog) {
        name = SaveFileDialog(caption, filter, suffix, suggested);
    } else {
        QFileDialog dialog(this, caption, suggested, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
        if (dialog.exec() == QDialog::Accepted)
            name = dialog.selectedFiles().value(0);
    }
    // A name without a suffix gets one: 'report' becomes 'report.xlsx'.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += u'.' + suffix;
    return name;
}

bool TznDBGrid::openFile(const QString& fileName)
{
    const QUrl url = QUrl::fromLocalFile(fileName);
    const bool opened = OpenUrl ? OpenUrl(url) : QDesktopServices::openUrl(url);
    // The file stays written either way; only the message tells that nothing could open it.
    if (!opened)
        ShowInfo(QStringLiteral("文件已保存在 %1,但没有找到能打开它的程序.").arg(QDir::toNativeSeparators(fileName)));
    return opened;
}

void TznDBGrid::ExportToExcel(TExcelTarget target)
{
    QString name;
    if (target == TExcelTarget::AskFileName) {
        name = askFileName(QStringLiteral("导出到Excel文档"), QStringLiteral("Excel 工作簿 (*.xlsx)"),
                           QStringLiteral("xlsx"), suggestedName(QStringLiteral("xlsx")));
        if (name.isEmpty())
            return;
    } else {
        // a workbook of its own for the spreadsheet program, as if it had just been made there
        QTemporaryFile file(QDir(ExportFolder()).filePath(QStringLiteral("导出_XXXXXX.xlsx")));
        // The temporary file is kept after the object is destroyed, because the spreadsheet
        // program opens it later; the XXXXXX part becomes a unique name.
        file.setAutoRemove(false);
        if (!file.open())
            throw EZnError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(file.fileTemplate(), file.errorString()));
        name = file.fileName();
    }
    // The temporary file was closed at the end of its block, before the workbook is written to its
    // name.
    WriteXlsxFile(name, ExportColumns(), DataSet());
    openFile(name);
}

void TznDBGrid::ExportToHtml(TTextEncoding encoding)
{
    const QString name = askFileName(QStringLiteral("导出到Html网页文件"), QStringLiteral("网页文件 (*.htm *.html)"),
                                     QStringLiteral("html"), suggestedName(QStringLiteral("html")));
    if (name.isEmpty())
        return;
    WriteHtmlFile(name, ExportColumns(), DataSet(), encoding);
    // A web page opens only after the operator agrees, while a workbook opens without asking.
    if (AskOkCancel(QStringLiteral("\r\n导出成功,是否现在就打开?    ")))
        openFile(name);
}
