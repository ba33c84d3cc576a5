#include "shell/DesktopView.h"

#include "shell/Desktop.h"

#include <QDropEvent>

namespace {
constexpr int PlaceRole = Qt::UserRole + 1;   // QPoint; none while the view places the icon
}

TDesktopView::TDesktopView(QWidget* parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Free);
    setResizeMode(QListView::Fixed);   // a new layout would make every icon flow again
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(32, 32));
    setGridSize(QSize(100, 76));
    setSpacing(6);
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setUniformItemSizes(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

QListWidgetItem* TDesktopView::AddIcon(const QIcon& icon, const QString& caption)
{
    auto* item = new QListWidgetItem(icon, caption, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    item->setToolTip(caption);
    return item;
}

QPoint TDesktopView::IconPos(const QListWidgetItem* item) const
{
    return rectForIndex(indexFromItem(item)).topLeft();
}

void TDesktopView::SetIconPos(QListWidgetItem* item, const QPoint& pos)
{
    item->setData(PlaceRole, pos);
    setPositionForIndex(pos, indexFromItem(item));
}

void TDesktopView::PlaceIcons()
{
    doItemsLayout();
    // a view not laid out yet has no real size to keep the icons on
    const bool sized = viewport()->width() > gridSize().width() && viewport()->height() > gridSize().height();
    for (int i = 0; i < count(); ++i) {
        const QVariant place = item(i)->data(PlaceRole);
        if (place.isValid())
            setPositionForIndex(sized ? ClampIconPosition(place.toPoint(), viewport()->size(), gridSize()) : place.toPoint(),
                                indexFromItem(item(i)));
    }
    viewport()->update();
}

void TDesktopView::PinAll()
{
    executeDelayedItemsLayout();
    for (int i = 0; i < count(); ++i)
        item(i)->setData(PlaceRole, IconPos(item(i)));
}

void TDesktopView::showEvent(QShowEvent* event)
{
    QListWidget::showEvent(event);
    // icons loaded while the window was hidden flowed in the width of a hidden view
    if (!m_placedOnShow) {
        m_placedOnShow = true;
        PlaceIcons();
    }
}

// Only icons dragged within the desktop itself are accepted: nothing can be dropped onto it
// from elsewhere.
void TDesktopView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QListWidget::dragEnterEvent(event);
}

void TDesktopView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QListWidget::dragMoveEvent(event);
}

void TDesktopView::dropEvent(QDropEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // the view moves every selected icon by the pointer's travel
    QListWidget::dropEvent(event);
    PinAll();
}
