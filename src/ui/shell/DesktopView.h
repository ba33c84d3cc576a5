#pragma once

#include <QListWidget>

// The personal desktop: large icons the operator places freely. Each icon remembers where it
// was put (or that the view places it), so a new layout of the view, which Qt does after rows
// are removed, puts the icons back instead of letting them flow again.
class TDesktopView : public QListWidget {
    Q_OBJECT
public:
    explicit TDesktopView(QWidget* parent = nullptr);

    QListWidgetItem* AddIcon(const QIcon& icon, const QString& caption);
    // Current top-left of the icon in the desktop's coordinates.
    QPoint IconPos(const QListWidgetItem* item) const;
    // Moves the icon and remembers the place.
    void SetIconPos(QListWidgetItem* item, const QPoint& pos);
    // Lays the view out now: icons without a place flow, the others go to their places.
    void PlaceIcons();
    // Remembers every icon's current place, so the next layout keeps them all where they are.
    void PinAll();
    QList<QListWidgetItem*> SelectedIcons() const { return selectedItems(); }

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_placedOnShow = false;
};
