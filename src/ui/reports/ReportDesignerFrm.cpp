/*
 * Edits a report layout: a canvas draws the bands and their objects from millimetres at a pixel
 * scale, a field tree offers expressions to drag or double-click into bands, a stacked property
 * editor shows the page, the selected band or the selected object, and a side pane previews the
 * printed pages. Every change goes through the TTemplateEditor m_editor, whose OnChanged callback
 * runs layoutChanged; that resizes and repaints the canvas, reloads the property widgets and
 * restarts a 250 ms timer that rebuilds the preview renderer. The canvas turns mouse and key input
 * into editor calls and wraps each drag in BeginStep/EndStep, so undo treats the drag as one step.
 * Property widgets write back through applyPage, applyBand and applyObject, which do nothing while
 * m_filling is set during showProperties. Saving copies the layout into the TRep's report and
 * calls SaveTemplate.
 */
#include "reports/ReportDesignerFrm.h"

#include "data/DataSet.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "grid/GridExport.h"
#include "reports/PreviewFrm.h"
#include "reports/Rep.h"
#include "reports/ReportEngine.h"
#include "base/ActionGuard.h"
#include "base/FileDialogs.h"
#include "base/ScreenFit.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Filter used by both the open and save-as dialogs; it lists both spellings of the suffix so
// either case matches.
const QString FileFilter = QStringLiteral("Fr3文件 (*.Fr3 *.fr3);;所有文件 (*)");
// Side of the square selection handles drawn in paintEvent, and also the grab tolerance handleAt
// uses around the selected object's frame.
constexpr int HandleSize = 6;      // px

// Caption for an object kind, shown in the object editor and in the insert hint on the status
// line; a kind not in the switch gives an empty string.
QString kindName(TRepObjectKind kind)
{
    switch (kind) {
    case TRepObjectKind::Text: return QStringLiteral("文本");
    case TRepObjectKind::Line: return QStringLiteral("线条");
    case TRepObjectKind::Rect: return QStringLiteral("矩形");
    case TRepObjectKind::Picture: return QStringLiteral("图片");
    case TRepObjectKind::Barcode: return QStringLiteral("条码");
    }
    return {};
}

// Millimetre spin box: the step is one grid unit (TemplateSnap), so the arrow buttons move values
// along the grid. With keyboard tracking off, valueChanged fires on Enter or focus loss rather
// than on each keystroke; each emission becomes a full apply and an editor change.
QDoubleSpinBox* mmBox(QWidget* parent, double max, double min = 0)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(min, max);
    box->setDecimals(1);
    box->setSingleStep(TemplateSnap);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

// ---------------------------------------------------------------- TFieldTree

TFieldTree::TFieldTree(QWidget* parent) : QTreeWidget(parent)
{
    // The tree is only a drag source; nothing can be dropped onto it.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

QMimeData* TFieldTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // Only the first dragged item counts. Group headings carry no expression in Qt::UserRole, so
    // they give an empty string, and returning null means Qt starts no drag for them.
    const QString expression = items.isEmpty() ? QString() : items.first()->data(0, Qt::UserRole).toString();
    if (expression.isEmpty())
        return nullptr;
    // Plain text is enough for the canvas, whose drag handlers look only at hasText.
    auto* data = new QMimeData;
    data->setText(expression);
    return data;
}

// ---------------------------------------------------------------- TDesignCanvas

TDesignCanvas::TDesignCanvas(TReportDesignerFrm* designer) : QWidget(designer), m_designer(designer)
{
    setObjectName(QStringLiteral("Canvas"));
    // Mouse tracking delivers moves without a pressed button, which mouseMoveEvent needs to update
    // the cursor over handles and band edges.
    setMouseTracking(true);
    // Strong focus lets arrows, Delete and clipboard keys reach keyPressEvent; mousePressEvent
    // also takes focus explicitly.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

void TDesignCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering accepts any text. dragMoveEvent then limits the accepted area to positions over a
    // band.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TDesignCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    // Ignoring the move outside every band shows the "no drop" cursor there, and dropEvent repeats
    // the same band test.
    if (event->mimeData()->hasText() && BandAt(event->position()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDesignCanvas::dropEvent(QDropEvent* event)
{
    // The band is looked up again here, because the drop point can differ from the last accepted
    // move position.
    const int band = BandAt(event->position());
    const QString text = event->mimeData()->text();
    if (band < 0 || text.isEmpty())
        return;
    // The drop point becomes millimetres relative to the band's top-left corner; the editor builds
    // the object from that position and the expression text.
    m_designer->Editor().DropExpression(band, ToMm(event->position(), band), text);
    event->acceptProposedAction();
}

void TDesignCanvas::SetScale(double scale)
{
    // m_scale is pixels per millimetre of the layout; every rectangle on the canvas is derived
    // from it.
    m_scale = scale;
    updateGeometry();
    // The scroll area holds the canvas at its own size, so the canvas must resize itself to its
    // new hint; updateGeometry alone would not change the scrollable area.
    resize(sizeHint());
    update();
}

QSize TDesignCanvas::sizeHint() const
{
    // Height: top and bottom margins plus, for each band, a caption strip of fixed pixel height
    // and the band height, both scaled except the caption. Width: the page width scaled. Border is
    // added on both sides, plus 40 spare pixels below. For example, 210 mm of paper at a scale of
    // 3 gives 630 px plus 2 × Border.
    const TRepTemplate& t = m_designer->Layout();
    double h = (t.MarginTop + t.MarginBottom) * m_scale;
    for (const TRepBand& b : t.Bands)
        h += CaptionHeight + b.Height * m_scale;
    return QSize(qCeil(t.PageSize().width() * m_scale) + 2 * Border, qCeil(h) + 2 * Border + 40);
}

QRectF TDesignCanvas::BandRect(int band) const
{
    const TRepTemplate& t = m_designer->Layout();
    // Bands stack downward from the top margin, and each one sits below its own caption strip. The
    // rectangle returned is the band body only, without the caption.
    double y = Border + t.MarginTop * m_scale;
    for (int i = 0; i < int(t.Bands.size()); ++i) {
        y += CaptionHeight;
        if (i == band)
            return QRectF(Border + t.MarginLeft * m_scale, y, t.ContentRect().width() * m_scale, t.Bands[i].Height * m_scale);
        y += t.Bands[i].Height * m_scale;
    }
    // An index outside the band list gives an empty rectangle.
    return {};
}

QRectF TDesignCanvas::ObjectRect(int band, int object) const
{
    const QRectF area = BandRect(band);
    const QRectF& r = m_designer->Layout().Bands[band].Objects[object].Rect;
    // An object's Rect is stored in millimetres relative to its band's top-left corner; here it is
    // scaled and offset into canvas pixels.
    return QRectF(area.left() + r.x() * m_scale, area.top() + r.y() * m_scale, r.width() * m_scale, r.height() * m_scale);
}

QPointF TDesignCanvas::ToMm(const QPointF& pixel, int band) const
{
    const QRectF area = BandRect(band);
    // This is the inverse of ObjectRect's mapping. A pixel outside the band gives negative
    // coordinates or coordinates past the band's size, so callers clamp or snap as they need.
    return (pixel - area.topLeft()) / m_scale;
}

// With withCaption, each band's range is stretched upward over its caption strip, so a click on a
// caption finds that band. Without it, the range covers the body only, but one extra pixel at the
// bottom keeps the band's bottom line, where the height handle sits, inside the band. Returns -1
// when no band is hit.
int TDesignCanvas::BandAt(const QPointF& pixel, bool withCaption) const
{
    for (int i = 0; i < int(m_designer->Layout().Bands.size()); ++i) {
        QRectF r = BandRect(i);
        if (withCaption)
            r.setTop(r.top() - CaptionHeight);
        if (pixel.y() >= r.top() && pixel.y() < r.bottom() + (withCaption ? 0 : 1))
            return i;
    }
    return -1;
}

Qt::Edges TDesignCanvas::handleAt(const QPointF& pixel) const
{
    // Handles exist only for a selected object, not for a selected band or the page.
    const TDesignSelection s = m_designer->Selection();
    if (s.Band < 0 || s.Object < 0)
        return {};
    const QRectF r = ObjectRect(s.Band, s.Object);
    const double tol = HandleSize;
    Qt::Edges edges;
    // The pointer must first be within the tolerance box around the frame; farther out there is no
    // handle.
    const bool inX = pixel.x() > r.left() - tol && pixel.x() < r.right() + tol;
    const bool inY = pixel.y() > r.top() - tol && pixel.y() < r.bottom() + tol;
    if (!inX || !inY)
        return {};
    // The window is tol/2 + 1 = 4 px either side of an edge, slightly wider than the 6 px handle
    // square drawn there. On an object narrower than that window, the left edge wins over the
    // right, and the top edge wins over the bottom.
    if (qAbs(pixel.x() - r.left()) <= tol / 2 + 1) edges |= Qt::LeftEdge;
    else if (qAbs(pixel.x() - r.right()) <= tol / 2 + 1) edges |= Qt::RightEdge;
    if (qAbs(pixel.y() - r.top()) <= tol / 2 + 1) edges |= Qt::TopEdge;
    else if (qAbs(pixel.y() - r.bottom()) <= tol / 2 + 1) edges |= Qt::BottomEdge;
    // a handle sits at a corner or the middle of a side, not anywhere along the frame
    const bool midX = qAbs(pixel.x() - r.center().x()) <= tol / 2 + 1;
    const bool midY = qAbs(pixel.y() - r.center().y()) <= tol / 2 + 1;
    // A corner needs one horizontal and one vertical edge at once. A single edge only counts near
    // the middle of that side, where paintEvent draws its handle.
    const bool corner = (edges & (Qt::LeftEdge | Qt::RightEdge)) && (edges & (Qt::TopEdge | Qt::BottomEdge));
    if (corner)
        return edges;
    if ((edges & (Qt::LeftEdge | Qt::RightEdge)) && midY)
        return edges;
    if ((edges & (Qt::TopEdge | Qt::BottomEdge)) && midX)
        return edges;
    return {};
}

void TDesignCanvas::updateCursor(const QPointF& pixel)
{
    // Insert mode overrides every other cursor, because any press in it starts a new object.
    if (m_designer->Inserting()) {
        setCursor(Qt::CrossCursor);
        return;
    }
    const Qt::Edges e = handleAt(pixel);
    // Diagonal cursors match the corner pairs that share a diagonal; single edges get horizontal
    // or vertical cursors.
    if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (e & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (e & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else {
        // Captions are excluded here, so the split cursor appears only near a band's own bottom
        // edge.
        const int band = BandAt(pixel, false);
        // The 3 px distance matches the one mousePressEvent uses to start a band-height drag, so
        // the cursor shows exactly where that drag can begin.
        if (band >= 0 && qAbs(pixel.y() - BandRect(band).bottom()) <= 3)
            setCursor(Qt::SplitVCursor);
        else
            setCursor(Qt::ArrowCursor);
    }
}

void TDesignCanvas::paintObject(QPainter& p, const TRepObject& ob, const QRectF& r, const QString& text) const
{
    // fonts are sized by the screen's resolution: draw at that scale, then stretch to the
    // canvas, so text takes the room on the canvas that it takes on paper
    const double screenDpm = logicalDpiX() / 25.4;
    // k converts screen pixels to canvas pixels. For example, at 96 dpi screenDpm is about 3.78
    // px/mm; at a canvas scale of 5 px/mm, k is about 1.32, and the rectangle is divided by k so
    // that it lands back on r after scaling.
    const double k = m_scale / screenDpm;
    p.save();
    p.scale(k, k);
    // PaintReportObject receives the screen's dots per millimetre, so it lays the object out as it
    // would on a real-size screen.
    PaintReportObject(p, ob, QRectF(r.topLeft() / k, r.size() / k), screenDpm, text);
    // Restoring removes the scale before the next object or caption is drawn.
    p.restore();
}

void TDesignCanvas::paintEvent(QPaintEvent*)
{
    const TRepTemplate& t = m_designer->Layout();
    QPainter p(this);
    // Grey fills the whole widget. The white page is the size hint minus the border on each side
    // and the 40 spare pixels.
    p.fillRect(rect(), QColor(150, 150, 150));
    const QSize page = sizeHint() - QSize(2 * Border, 2 * Border + 40);
    p.fillRect(QRect(Border, Border, page.width(), page.height()), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const TDesignSelection sel = m_designer->Selection();
    QFont captionFont = font();
    captionFont.setPixelSize(11);
    for (int b = 0; b < int(t.Bands.size()); ++b) {
        const TRepBand& band = t.Bands[b];
        const QRectF area = BandRect(b);
        const QRectF caption(area.left(), area.top() - CaptionHeight, area.width(), CaptionHeight);
        // The caption is drawn darker when the band itself is selected rather than one of its
        // objects.
        p.fillRect(caption, sel.Band == b && sel.Object < 0 ? QColor(150, 190, 240) : QColor(215, 228, 245));
        p.setPen(QColor(40, 40, 80));
        p.setFont(captionFont);
        QString label = BandKindCaption(band.Kind);
        if (band.IsData())
            label += QStringLiteral(": %1").arg(band.DataSet.isEmpty() ? QStringLiteral("(未指定数据集)") : band.DataSet);
        if (band.AutoColumns)
            label += QStringLiteral("  (按表格列自动排列)");
        p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
        p.setPen(QPen(QColor(180, 180, 200), 1, Qt::DotLine));
        p.drawRect(area);

        if (band.AutoColumns && band.IsData()) {
            // the table columns the band will lay out, so the designer sees what will print
            const std::vector<TRepColumn> cols = m_designer->Data().ColumnsOf(band.DataSet);
            double total = 0;
            for (const TRepColumn& c : cols)
                total += qMax(1, c.Width);
            double x = area.left();
            // A default object styled as a grey, fully framed, centred cell; it serves only for
            // drawing the column headers.
            TRepObject cell;
            cell.Frame = frAll;
            cell.FontSize = 9;
            cell.Align = Qt::AlignCenter;
            cell.Fill = QColor(235, 235, 235);
            for (const TRepColumn& c : cols) {
                const double w = area.width() * qMax(1, c.Width) / total;
                paintObject(p, cell, QRectF(x, area.top(), w, area.height()), c.Title);
                x += w;
            }
        }
        p.save();
        // The clip keeps objects that reach past their band from painting over neighbouring bands;
        // 1 px of slack keeps frame lines drawn on the edge visible.
        p.setClipRect(area.adjusted(-1, -1, 1, 1));
        for (int o = 0; o < int(band.Objects.size()); ++o) {
            const TRepObject& ob = band.Objects[o];
            const QRectF r = ObjectRect(b, o);
            // A barcode whose text contains an expression, or is empty, gets a sample value for
            // its symbology, so bars are still drawn in the designer.
            const bool sample = ob.Kind == TRepObjectKind::Barcode && (ob.Text.contains(u'[') || ob.Text.isEmpty());
            paintObject(p, ob, r, sample ? SampleBarcodeValue(ob.Symbology) : ob.Text);
            // Text without a frame gets a faint dotted outline on the canvas only, so it can still
            // be found and selected.
            if (ob.Kind == TRepObjectKind::Text && ob.Frame == frNone) {
                p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
        }
        p.restore();
    }
    // m_insertRect is in millimetres relative to the insert band, so it is scaled and offset the
    // same way object rectangles are.
    if (m_drag == TDrag::Insert && m_insertBand >= 0) {
        const QRectF area = BandRect(m_insertBand);
        p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(area.topLeft() + m_insertRect.topLeft() * m_scale, m_insertRect.size() * m_scale));
    }
    // The selection's indices are checked against the current layout before ObjectRect indexes
    // into it.
    if (sel.Band >= 0 && sel.Object >= 0 && sel.Band < int(t.Bands.size())
        && sel.Object < int(t.Bands[sel.Band].Objects.size())) {
        const QRectF r = ObjectRect(sel.Band, sel.Object);
        p.setPen(QPen(QColor(0, 90, 220), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setPen(QColor(0, 90, 220));
        p.setBrush(Qt::white);
        // A 3 × 3 grid of points on the frame, minus the centre, gives the eight handles that
        // handleAt recognises.
        for (double x : {r.left(), r.center().x(), r.right()})
            for (double y : {r.top(), r.center().y(), r.bottom()})
                if (x != r.center().x() || y != r.center().y())
                    p.drawRect(QRectF(x - HandleSize / 2.0, y - HandleSize / 2.0, HandleSize, HandleSize));
    }
}

void TDesignCanvas::mousePressEvent(QMouseEvent* event)
{
    // Taking focus on any press, whatever the button, sends the following keys to this canvas.
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    // The press position is the origin of every drag delta. Clearing m_changed lets the move
    // handler tell a click from a drag.
    m_pressPixel = pos;
    m_changed = false;
    const TRepTemplate& t = m_designer->Layout();

    // In insert mode, a press inside a band starts a rubber band at a grid-snapped point, clamped
    // so it never starts above or left of the band.
    if (m_designer->Inserting()) {
        const int band = BandAt(pos);
        if (band < 0)
            return;
        m_drag = TDrag::Insert;
        m_insertBand = band;
        QPointF at = ToMm(pos, band);
        at = QPointF(SnapToGrid(qMax(0.0, at.x())), SnapToGrid(qMax(0.0, at.y())));
        m_insertRect = QRectF(at, QSizeF(0, 0));
        return;
    }
    // Handles are tested before objects, so grabbing a handle of the selected object resizes it
    // even where another object lies on top.
    if (const Qt::Edges edges = handleAt(pos)) {
        m_drag = TDrag::Resize;
        m_edges = edges;
        // Resize keeps the starting rectangle in millimetres, because ResizeObject works in the
        // object's own band.
        m_startRect = m_designer->SelectedObject()->Rect;
        return;
    }
    // Objects are searched last band first, last object first, so the one painted on top wins. The
    // 3 px slack lets zero-height lines be hit.
    for (int b = int(t.Bands.size()) - 1; b >= 0; --b)
        for (int o = int(t.Bands[b].Objects.size()) - 1; o >= 0; --o)
            if (ObjectRect(b, o).adjusted(-3, -3, 3, 3).contains(pos)) {
                m_designer->Select({b, o});
                m_drag = TDrag::Move;
                m_startRect = ObjectRect(b, o);   // pixels: the object may change bands
                return;
            }
    // A press within 3 px of a band's bottom, inside its width, selects the band and starts a
    // height drag. The original height in millimetres is kept in m_startRect's height.
    for (int b = 0; b < int(t.Bands.size()); ++b) {
        const QRectF area = BandRect(b);
        if (qAbs(pos.y() - area.bottom()) <= 3 && pos.x() >= area.left() && pos.x() <= area.right()) {
            m_designer->Select({b, -1});
            m_drag = TDrag::BandHeight;
            m_startRect = QRectF(0, 0, 0, t.Bands[b].Height);
            return;
        }
    }
    // Otherwise the band under the press is selected, or, with -1 from BandAt, nothing, which
    // brings up the page editor.
    m_designer->Select({BandAt(pos), -1});
}

void TDesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    // Without a drag, moving only updates the cursor.
    if (m_drag == TDrag::None) {
        updateCursor(pos);
        return;
    }
    const QPointF delta = pos - m_pressPixel;
    // The 3 px threshold applies only until the drag has started; after that, even small moves are
    // applied.
    if (!m_changed && delta.manhattanLength() < 3)
        return;   // a click, not a drag
    const TRepTemplate& t = m_designer->Layout();
    // While inserting, the far corner is clamped to the band's width and height in millimetres and
    // snapped to the grid. Nothing reaches the editor until the button is released.
    if (m_drag == TDrag::Insert) {
        const QRectF band = BandRect(m_insertBand);
        QPointF end = ToMm(pos, m_insertBand);
        end = QPointF(SnapToGrid(qBound(0.0, end.x(), t.ContentRect().width())),
                      SnapToGrid(qBound(0.0, end.y(), band.height() / m_scale)));
        m_insertRect = QRectF(m_insertRect.topLeft(), end);
        m_changed = true;
        update();
        return;
    }
    TTemplateEditor& editor = m_designer->Editor();
    if (!m_changed) {
        // BeginStep opens the undo step on the first real move only, so a plain click leaves no
        // step behind.
        editor.BeginStep();   // the whole drag is one step
        m_changed = true;
    }
    const TDesignSelection s = m_designer->Selection();
    if (m_drag == TDrag::BandHeight) {
        // The new height is the original plus the pointer's vertical travel in millimetres. For
        // example, 20 mm dragged down 30 px at a scale of 3 gives 30 mm.
        editor.SetBandHeight(s.Band, m_startRect.height() + delta.y() / m_scale);
    } else if (m_drag == TDrag::Move) {
        // the band under the pointer takes the object
        const int under = BandAt(pos, false);
        // Over a caption or outside all bands, BandAt without captions returns -1, and the object
        // stays in its current band.
        const int band = under >= 0 ? under : s.Band;
        // The object's starting pixel position plus the travel is mapped into the target band's
        // millimetres; the editor moves the object there and, if needed, into that band.
        editor.PlaceObject(s, band, ToMm(m_startRect.topLeft() + delta, band));
    } else if (m_drag == TDrag::Resize) {
        // The editor gets the original millimetre rectangle, the grabbed edges and the travel in
        // millimetres, and moves only those edges.
        editor.ResizeObject(s, m_startRect, m_edges, delta / m_scale);
    }
}

void TDesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The drag state is cleared before the editor calls below, whose change notifications repaint
    // the canvas.
    const TDrag drag = std::exchange(m_drag, TDrag::None);
    // This closes the step opened in mouseMoveEvent. An insert never opens a step, and a click
    // without movement never opened one.
    if (drag != TDrag::Insert && m_changed)
        m_designer->Editor().EndStep();
    if (drag == TDrag::Insert && m_insertBand >= 0) {
        const TRepObjectKind kind = m_designer->InsertKind();
        const int band = std::exchange(m_insertBand, -1);
        // DrawObject gets both corners of the rubber band, even for a plain click, and returns a
        // negative value when it creates no object. A new picture immediately asks for its file.
        if (m_designer->Editor().DrawObject(band, kind, m_insertRect.topLeft(), m_insertRect.bottomRight()) >= 0
            && kind == TRepObjectKind::Picture)
            m_designer->AskPicture();
        // Insert mode always ends after one object, and the tool bar goes back to Pick.
        m_designer->SetInsertKind(-1);
    }
    // The repaint removes the rubber band.
    update();
}

void TDesignCanvas::keyPressEvent(QKeyEvent* event)
{
    TTemplateEditor& editor = m_designer->Editor();
    // Esc leaves insert mode; outside insert mode it falls through to the other checks and in the
    // end to QWidget.
    if (event->key() == Qt::Key_Escape && m_designer->Inserting()) {
        m_designer->SetInsertKind(-1);
        return;
    }
    // Delete goes through the designer, which asks for confirmation before removing a band that
    // still holds objects.
    if (event->key() == Qt::Key_Delete) {
        m_designer->DeleteSelection();
        return;
    }
    // Copy, cut and paste follow the platform's key sequences and are checked before the arrow
    // keys.
    if (event->matches(QKeySequence::Copy)) {
        editor.CopySelection();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        editor.CutSelection();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        editor.Paste();
        return;
    }
    // One arrow press moves by one grid unit, the same step as the millimetre spin boxes.
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left: step = QPointF(-TemplateSnap, 0); break;
    case Qt::Key_Right: step = QPointF(TemplateSnap, 0); break;
    case Qt::Key_Up: step = QPointF(0, -TemplateSnap); break;
    case Qt::Key_Down: step = QPointF(0, TemplateSnap); break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Without a selected object, the arrows go to QWidget, which ignores them, so the surrounding
    // scroll area can scroll.
    if (!m_designer->SelectedObject()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Shift with an arrow changes the size
    editor.NudgeSelection(step, event->modifiers() & Qt::ShiftModifier);
}

// ---------------------------------------------------------------- TReportDesignerFrm

TReportDesignerFrm::TReportDesignerFrm(TRep& rep, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint), TFrmCommon(this),
      m_rep(rep), m_editor(rep.Report(), &rep.Data())
{
    // Object names identify the widgets and actions; each one created here gets one.
    setObjectName(QStringLiteral("ReportDesignerFrm"));
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(rep.Report().Title));

    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a tool bar action. An action with a shortcut shows that shortcut, in the platform's
    // notation, in its tooltip.
    auto add = [&](const QString& text, const char* name, const QKeySequence& key = {}) {
        QAction* a = tools->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        }
        return a;
    };
    ActSave = add(QStringLiteral("保存"), "ActSave", QKeySequence::Save);
    ActSaveAs = add(QStringLiteral("另存为"), "ActSaveAs");
    ActOpen = add(QStringLiteral("打开"), "ActOpen", QKeySequence::Open);
    ActDefault = add(QStringLiteral("默认样式"), "ActDefault");
    tools->addSeparator();
    ActPick = add(QStringLiteral("选择"), "ActPick");
    ActText = add(QStringLiteral("文本"), "ActText");
    ActLine = add(QStringLiteral("线条"), "ActLine");
    ActRect = add(QStringLiteral("矩形"), "ActRect");
    ActPicture = add(QStringLiteral("图片"), "ActPicture");
    ActBarcode = add(QStringLiteral("条码"), "ActBarcode");
    // The group is exclusive, so exactly one of Pick and the five object tools stays checked.
    auto* modes = new QActionGroup(this);
    for (QAction* a : {ActPick, ActText, ActLine, ActRect, ActPicture, ActBarcode}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    ActPick->setChecked(true);
    tools->addSeparator();
    ActAddBand = add(QStringLiteral("添加栏目"), "ActAddBand");
    auto* bandMenu = new QMenu(this);
    for (TRepBandKind kind : BandKindOrder)
        bandMenu->addAction(BandKindCaption(kind), this, [this, kind] { AddBand(kind); });
    ActAddBand->setMenu(bandMenu);
    // An instant popup opens the menu on the first click, since the action has no other use.
    if (auto* button = qobject_cast<QToolButton*>(tools->widgetForAction(ActAddBand)))
        button->setPopupMode(QToolButton::InstantPopup);
    ActBandUp = add(QStringLiteral("栏目上移"), "ActBandUp");
    ActBandDown = add(QStringLiteral("栏目下移"), "ActBandDown");
    ActDelete = add(QStringLiteral("删除"), "ActDelete");
    ActUndo = add(QStringLiteral("撤销"), "ActUndo", QKeySequence::Undo);
    ActRedo = add(QStringLiteral("重做"), "ActRedo", QKeySequence::Redo);
    tools->addSeparator();
    ActPreview = add(QStringLiteral("预览"), "ActPreview", QKeySequence(Qt::Key_F5));
    // Preview is a toggle; its toggled signal drives SetPreviewVisible.
    ActPreview->setCheckable(true);
    ActClose = add(QStringLiteral("关闭"), "ActClose");

    // left: data and variables over the property editor
    FieldTree = new TFieldTree(this);
    FieldTree->setObjectName(QStringLiteral("FieldTree"));
    FieldTree->setHeaderLabel(QStringLiteral("数据字段与变量 (双击或拖到栏目中)"));
    Properties = new QStackedWidget(this);
    Properties->setObjectName(QStringLiteral("Properties"));
    // The order fixes the stack indices that showProperties switches between: 0 page, 1 band, 2
    // object.
    Properties->addWidget(buildPageEditor());
    Properties->addWidget(buildBandEditor());
    Properties->addWidget(buildObjectEditor());
    auto* propScroll = new QScrollArea(this);
    // A resizable widget lets the editors stretch to the scroll area's width and scroll only
    // vertically.
    propScroll->setWidgetResizable(true);
    propScroll->setWidget(Properties);
    auto* left = new QSplitter(Qt::Vertical, this);
    left->addWidget(FieldTree);
    left->addWidget(propScroll);
    // The property editor takes two shares of extra height for the field tree's one.
    left->setStretchFactor(1, 2);

    Canvas = new TDesignCanvas(this);
    CanvasScroller = new QScrollArea(this);
    CanvasScroller->setObjectName(QStringLiteral("CanvasScroller"));
    CanvasScroller->setBackgroundRole(QPalette::Dark);
    CanvasScroller->setWidget(Canvas);

    PreviewPane = new QWidget(this);
    PreviewPane->setObjectName(QStringLiteral("PreviewPane"));
    PreviewPageBox = new QSpinBox(PreviewPane);
    PreviewPageBox->setObjectName(QStringLiteral("PreviewPageBox"));
    // The range stays 1–1 until RefreshPreview knows the page count.
    PreviewPageBox->setRange(1, 1);
    PreviewPageBox->setPrefix(QStringLiteral("第 "));
    PreviewPageBox->setSuffix(QStringLiteral(" 页"));
    PreviewPage = new TPreviewPage(PreviewPane);
    // A starting zoom only; fitPreview replaces it once the pane has a width.
    PreviewPage->SetZoom(0.5);
    m_previewScroll = new QScrollArea(PreviewPane);
    auto* previewScroll = m_previewScroll;
    previewScroll->setBackgroundRole(QPalette::Dark);
    previewScroll->setWidget(PreviewPage);
    // the preview page always fits the width of its pane (a steady scroll bar keeps the width
    // from changing with the zoom)
    previewScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter (eventFilter) refits the preview whenever its viewport changes size.
    previewScroll->viewport()->installEventFilter(this);
    auto* previewLayout = new QVBoxLayout(PreviewPane);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto* previewTitle = new QHBoxLayout;
    previewTitle->addWidget(new QLabel(QStringLiteral("预览"), PreviewPane));
    previewTitle->addStretch();
    previewTitle->addWidget(PreviewPageBox);
    previewLayout->addLayout(previewTitle);
    previewLayout->addWidget(previewScroll, 1);
    // The pane starts hidden and is shown when ActPreview is checked at the end of the
    // constructor.
    PreviewPane->hide();

    auto* main = new QSplitter(Qt::Horizontal, this);
    main->addWidget(left);
    main->addWidget(CanvasScroller);
    main->addWidget(PreviewPane);
    main->setStretchFactor(1, 3);
    main->setStretchFactor(2, 2);
    // Starting widths; after that, the stretch factors share extra width 3 : 2 between canvas and
    // preview.
    main->setSizes({290, 620, 370});

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(main, 1);
    layout->addWidget(StatusLabel);

    // The single-shot timer collects a burst of edits into one rebuild: each call to layoutChanged
    // restarts it, so the preview is rebuilt 250 ms after the last change.
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(250);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { RunAction([this] { RefreshPreview(); }); });

    // Handlers that load, save or rebuild run inside RunAction.
    connect(ActSave, &QAction::triggered, this, [this] { RunAction([this] { SaveClick(); }); });
    connect(ActSaveAs, &QAction::triggered, this, [this] { RunAction([this] { SaveAsClick(); }); });
    connect(ActOpen, &QAction::triggered, this, [this] { RunAction([this] { OpenClick(); }); });
    connect(ActDefault, &QAction::triggered, this, [this] { RunAction([this] { DefaultClick(); }); });
    // The insert tools pass the object kind as an int; -1 means Pick.
    connect(ActPick, &QAction::triggered, this, [this] { SetInsertKind(-1); });
    connect(ActText, &QAction::triggered, this, [this] { SetInsertKind(int(TRepObjectKind::Text)); });
    connect(ActLine, &QAction::triggered, this, [this] { SetInsertKind(int(TRepObjectKind::Line)); });
    connect(ActRect, &QAction::triggered, this, [this] { SetInsertKind(int(TRepObjectKind::Rect)); });
    connect(ActPicture, &QAction::triggered, this, [this] { SetInsertKind(int(TRepObjectKind::Picture)); });
    connect(ActBarcode, &QAction::triggered, this, [this] { SetInsertKind(int(TRepObjectKind::Barcode)); });
    connect(ActDelete, &QAction::triggered, this, [this] { DeleteSelection(); });
    // updateActions enables the band moves only for a selected band that can move in that
    // direction.
    connect(ActBandUp, &QAction::triggered, this, [this] { m_editor.MoveBand(Selection().Band, -1); });
    connect(ActBandDown, &QAction::triggered, this, [this] { m_editor.MoveBand(Selection().Band, 1); });
    connect(ActUndo, &QAction::triggered, this, [this] { m_editor.Undo(); });
    connect(ActRedo, &QAction::triggered, this, [this] { m_editor.Redo(); });
    connect(ActPreview, &QAction::toggled, this, [this](bool on) { SetPreviewVisible(on); });
    // Close goes through reject, which asks about unsaved changes.
    connect(ActClose, &QAction::triggered, this, &QDialog::reject);
    // a double-click or Enter on a field puts it into the layout
    connect(FieldTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QString expression = item->data(0, Qt::UserRole).toString();
        // Headings have no expression and are ignored when activated.
        if (!expression.isEmpty())
            RunAction([&] { InsertExpression(expression); });
    });
    // The page box only changes which page the preview shows; the renderer stays.
    connect(PreviewPageBox, &QSpinBox::valueChanged, this, [this](int page) { RunAction([&] { PreviewPage->SetPage(page); }); });

    // Set before any edit, so every change the editor makes reaches layoutChanged.
    m_editor.OnChanged = [this] { layoutChanged(); };
    fillFieldTree();
    // The canvas, properties and actions are filled by hand here, since no change has fired
    // OnChanged yet.
    Canvas->resize(Canvas->sizeHint());
    showProperties();
    updateActions();
    resize(1280, 800);
    // on a screen smaller than that (the clerk's 1366 × 768) the designer takes all of it
    if (FitOnScreen(this, size()) != size())
        setWindowState(windowState() | Qt::WindowMaximized);
    // the preview is on from the start: every change shows on the page as it will print
    ActPreview->setChecked(true);
}

TReportDesignerFrm::~TReportDesignerFrm() = default;

// Used by the canvas to look up the columns of auto-column bands.
const TRepData& TReportDesignerFrm::Data() const
{
    return m_rep.Data();
}

// ---- property editors

QWidget* TReportDesignerFrm::buildPageEditor()
{
    auto* w = new QGroupBox(QStringLiteral("页面"), this);
    auto* form = new QFormLayout(w);
    // Paper sizes range from 20 to 2000 mm.
    PaperWidth = mmBox(w, 2000, 20);
    PaperWidth->setObjectName(QStringLiteral("PaperWidth"));
    PaperHeight = mmBox(w, 2000, 20);
    PaperHeight->setObjectName(QStringLiteral("PaperHeight"));
    Landscape = new QCheckBox(QStringLiteral("横向打印"), w);
    Landscape->setObjectName(QStringLiteral("Landscape"));
    auto* paper = new QComboBox(w);
    paper->setObjectName(QStringLiteral("PaperSize"));
    // The first entry is only a prompt and carries no size, so picking it changes nothing.
    paper->addItem(QStringLiteral("选择纸张…"));
    const struct {
        const char* name;
        double w, h;
    } papers[] = {{"A4 (210×297)", 210, 297}, {"A5 (148×210)", 148, 210}, {"B5 (176×250)", 176, 250},
                  {"A3 (297×420)", 297, 420}, {"三等分纸 (241×93)", 241, 93}, {"二等分纸 (241×140)", 241, 140}};
    // Each paper's size in millimetres is stored as item data.
    for (const auto& p : papers)
        paper->addItem(QString::fromUtf8(p.name), QSizeF(p.w, p.h));
    form->addRow(QStringLiteral("纸张"), paper);
    form->addRow(QStringLiteral("宽度"), PaperWidth);
    form->addRow(QStringLiteral("高度"), PaperHeight);
    form->addRow(QString(), Landscape);
    const char* names[] = {"左边距", "上边距", "右边距", "下边距"};
    for (int i = 0; i < 4; ++i) {
        // Margins range from 0 to 200 mm, in the order left, top, right, bottom, matching the
        // margin array in showProperties and applyPage.
        Margins[i] = mmBox(w, 200);
        Margins[i]->setObjectName(QStringLiteral("Margin%1").arg(i));
        form->addRow(QString::fromUtf8(names[i]), Margins[i]);
    }
    // a label layout printed several to a sheet
    SheetOn = new QCheckBox(QStringLiteral("一张纸上排多个标签 (页面即一个标签)"), w);
    SheetOn->setObjectName(QStringLiteral("SheetOn"));
    SheetWidth = mmBox(w, 2000, 20);
    SheetWidth->setObjectName(QStringLiteral("SheetWidth"));
    SheetHeight = mmBox(w, 2000, 20);
    SheetHeight->setObjectName(QStringLiteral("SheetHeight"));
    // Counts for labels per row and rows per sheet, starting at 1; keyboard tracking is off for
    // the same reason as in mmBox.
    auto count = [w](const char* name, int max) {
        auto* box = new QSpinBox(w);
        box->setObjectName(QLatin1String(name));
        box->setRange(1, max);
        box->setKeyboardTracking(false);
        return box;
    };
    SheetColumns = count("SheetColumns", 50);
    SheetRows = count("SheetRows", 100);
    SheetGapX = mmBox(w, 200);
    SheetGapX->setObjectName(QStringLiteral("SheetGapX"));
    SheetGapY = mmBox(w, 200);
    SheetGapY->setObjectName(QStringLiteral("SheetGapY"));
    SheetLeft = mmBox(w, 500);
    SheetLeft->setObjectName(QStringLiteral("SheetLeft"));
    SheetTop = mmBox(w, 500);
    SheetTop->setObjectName(QStringLiteral("SheetTop"));
    form->addRow(QString(), SheetOn);
    form->addRow(QStringLiteral("标签纸宽"), SheetWidth);
    form->addRow(QStringLiteral("标签纸高"), SheetHeight);
    form->addRow(QStringLiteral("每行标签数"), SheetColumns);
    form->addRow(QStringLiteral("每张行数"), SheetRows);
    form->addRow(QStringLiteral("左右间距"), SheetGapX);
    form->addRow(QStringLiteral("上下间距"), SheetGapY);
    form->addRow(QStringLiteral("纸左边距"), SheetLeft);
    form->addRow(QStringLiteral("纸上边距"), SheetTop);
    // Every sheet setting rebuilds and applies the whole page setup.
    for (QDoubleSpinBox* box : {SheetWidth, SheetHeight, SheetGapX, SheetGapY, SheetLeft, SheetTop})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { RunAction([this] { applyPage(); }); });
    for (QSpinBox* box : {SheetColumns, SheetRows})
        connect(box, &QSpinBox::valueChanged, this, [this] { RunAction([this] { applyPage(); }); });
    connect(SheetOn, &QCheckBox::toggled, this, [this] { RunAction([this] { applyPage(); }); });
    connect(paper, &QComboBox::activated, this, [this, paper](int index) {
        const QSizeF s = paper->itemData(index).toSizeF();
        if (s.isEmpty())
            return;
        // m_filling suppresses the applyPage calls that the two setValue calls would trigger, so
        // width and height are applied together, once.
        m_filling = true;
        PaperWidth->setValue(s.width());
        PaperHeight->setValue(s.height());
        m_filling = false;
        applyPage();
        // Resetting to the prompt lets the same paper be chosen again later.
        paper->setCurrentIndex(0);
    });
    for (QDoubleSpinBox* box : {PaperWidth, PaperHeight, Margins[0], Margins[1], Margins[2], Margins[3]})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { RunAction([this] { applyPage(); }); });
    // The orientation check box, like the size and margin boxes, goes through the same whole-page
    // apply.
    connect(Landscape, &QCheckBox::toggled, this, [this] { RunAction([this] { applyPage(); }); });
    return w;
}

QWidget* TReportDesignerFrm::buildBandEditor()
{
    auto* w = new QGroupBox(QStringLiteral("栏目"), this);
    auto* form = new QFormLayout(w);
    BandKind = new QComboBox(w);
    BandKind->setObjectName(QStringLiteral("BandKind"));
    // The item data is the band kind. showProperties selects an entry by BandKindRank, so the
    // entries must stay in BandKindOrder.
    for (TRepBandKind kind : BandKindOrder)
        BandKind->addItem(BandKindCaption(kind), int(kind));
    // The upper limit of 2000 mm is later lowered by showProperties to the page's content height.
    BandHeight = mmBox(w, 2000, 1);
    BandHeight->setObjectName(QStringLiteral("BandHeight"));
    BandDataSet = new QComboBox(w);
    BandDataSet->setObjectName(QStringLiteral("BandDataSet"));
    BandDataSet->setEditable(true);
    // With no datasets, two default names are offered; the box is editable, so any name can be
    // typed in.
    QStringList sets = m_rep.Data().DataSetNames();
    if (sets.isEmpty())
        sets = {QStringLiteral("d0"), QStringLiteral("d1")};
    BandDataSet->addItems(sets);
    BandAutoColumns = new QCheckBox(QStringLiteral("按表格的列自动排列"), w);
    BandAutoColumns->setObjectName(QStringLiteral("BandAutoColumns"));
    form->addRow(QStringLiteral("类型"), BandKind);
    form->addRow(QStringLiteral("高度"), BandHeight);
    form->addRow(QStringLiteral("数据集"), BandDataSet);
    form->addRow(QString(), BandAutoColumns);
    // activated fires only on the user's own pick, not when showProperties sets the index.
    connect(BandKind, &QComboBox::activated, this, [this] { RunAction([this] { applyBand(); }); });
    connect(BandHeight, &QDoubleSpinBox::valueChanged, this, [this] { RunAction([this] { applyBand(); }); });
    // currentTextChanged also fires while a dataset name is typed, and each change is applied.
    connect(BandDataSet, &QComboBox::currentTextChanged, this, [this] { RunAction([this] { applyBand(); }); });
    connect(BandAutoColumns, &QCheckBox::toggled, this, [this] { RunAction([this] { applyBand(); }); });
    return w;
}

QWidget* TReportDesignerFrm::buildObjectEditor()
{
    auto* w = new QGroupBox(QStringLiteral("对象"), this);
    auto* form = new QFormLayout(w);
    ObjectKind = new QLabel(w);
    ObjectKind->setObjectName(QStringLiteral("ObjectKind"));
    // Position and size range from 0 to 2000 mm, relative to the band.
    ObjX = mmBox(w, 2000);
    ObjY = mmBox(w, 2000);
    ObjW = mmBox(w, 2000);
    ObjH = mmBox(w, 2000);
    ObjX->setObjectName(QStringLiteral("ObjX"));
    ObjY->setObjectName(QStringLiteral("ObjY"));
    ObjW->setObjectName(QStringLiteral("ObjW"));
    ObjH->setObjectName(QStringLiteral("ObjH"));
    ObjText = new QLineEdit(w);
    ObjText->setObjectName(QStringLiteral("ObjText"));
    ObjExpression = new QPushButton(QStringLiteral("插入表达式 ▼"), w);
    ObjExpression->setObjectName(QStringLiteral("ObjExpression"));
    ObjExpression->setAutoDefault(false);
    ObjFont = new QFontComboBox(w);
    ObjFont->setObjectName(QStringLiteral("ObjFont"));
    // Font size is in points.
    ObjFontSize = new QDoubleSpinBox(w);
    ObjFontSize->setObjectName(QStringLiteral("ObjFontSize"));
    ObjFontSize->setRange(4, 200);
    ObjFontSize->setDecimals(1);
    ObjFontSize->setSuffix(QStringLiteral(" 磅"));
    ObjFontSize->setKeyboardTracking(false);
    ObjBold = new QCheckBox(QStringLiteral("粗体"), w);
    ObjItalic = new QCheckBox(QStringLiteral("斜体"), w);
    ObjBold->setObjectName(QStringLiteral("ObjBold"));
    ObjItalic->setObjectName(QStringLiteral("ObjItalic"));
    ObjHAlign = new QComboBox(w);
    ObjHAlign->setObjectName(QStringLiteral("ObjHAlign"));
    // The item data are Qt alignment flags; applyObject ORs the horizontal flag with the vertical
    // one.
    ObjHAlign->addItem(QStringLiteral("居左"), int(Qt::AlignLeft));
    ObjHAlign->addItem(QStringLiteral("居中"), int(Qt::AlignHCenter));
    ObjHAlign->addItem(QStringLiteral("居右"), int(Qt::AlignRight));
    ObjVAlign = new QComboBox(w);
    ObjVAlign->setObjectName(QStringLiteral("ObjVAlign"));
    ObjVAlign->addItem(QStringLiteral("靠上"), int(Qt::AlignTop));
    ObjVAlign->addItem(QStringLiteral("居中"), int(Qt::AlignVCenter));
    ObjVAlign->addItem(QStringLiteral("靠下"), int(Qt::AlignBottom));
    ObjWrap = new QCheckBox(QStringLiteral("自动换行"), w);
    ObjWrap->setObjectName(QStringLiteral("ObjWrap"));
    ObjFormat = new QComboBox(w);
    ObjFormat->setObjectName(QStringLiteral("ObjFormat"));
    ObjFormat->setEditable(true);
    // The empty first entry keeps the field's own format, as the tooltip says.
    ObjFormat->addItems({QString(), QStringLiteral("#,0.00"), QStringLiteral("0.00"), QStringLiteral("0.##"),
                         QStringLiteral("#,0"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy年M月d日")});
    ObjFormat->setToolTip(QStringLiteral("数字如 #,0.00, 日期如 yyyy-MM-dd; 空着按字段自己的格式"));
    auto* frames = new QWidget(w);
    auto* frameRow = new QHBoxLayout(frames);
    frameRow->setContentsMargins(0, 0, 0, 0);
    // Frame check boxes go in the order left, top, right, bottom, matching the sides arrays in
    // showProperties and applyObject.
    const char* sides[] = {"左", "上", "右", "下"};
    for (int i = 0; i < 4; ++i) {
        ObjFrame[i] = new QCheckBox(QString::fromUtf8(sides[i]), frames);
        ObjFrame[i]->setObjectName(QStringLiteral("ObjFrame%1").arg(i));
        frameRow->addWidget(ObjFrame[i]);
    }
    ObjPen = new QDoubleSpinBox(w);
    ObjPen->setObjectName(QStringLiteral("ObjPen"));
    // Line width ranges from 0.05 to 5 mm.
    ObjPen->setRange(0.05, 5);
    ObjPen->setDecimals(2);
    ObjPen->setSingleStep(0.1);
    ObjPen->setSuffix(QStringLiteral(" mm"));
    ObjPen->setKeyboardTracking(false);
    auto* fillRow = new QWidget(w);
    auto* fillLayout = new QHBoxLayout(fillRow);
    fillLayout->setContentsMargins(0, 0, 0, 0);
    ObjFill = new QCheckBox(QStringLiteral("填充"), fillRow);
    ObjFill->setObjectName(QStringLiteral("ObjFill"));
    ObjFillColor = new QPushButton(QStringLiteral("颜色…"), fillRow);
    ObjFillColor->setObjectName(QStringLiteral("ObjFillColor"));
    ObjFillColor->setAutoDefault(false);
    fillLayout->addWidget(ObjFill);
    fillLayout->addWidget(ObjFillColor);
    ObjPicture = new QPushButton(QStringLiteral("选择图片…"), w);
    ObjPicture->setObjectName(QStringLiteral("ObjPicture"));
    ObjPicture->setAutoDefault(false);
    ObjSymbology = new QComboBox(w);
    ObjSymbology->setObjectName(QStringLiteral("ObjSymbology"));
    // The item data are the barcode kinds, so showProperties and applyObject select and read them
    // by data.
    for (TBarcodeKind kind : BarcodeKinds)
        ObjSymbology->addItem(BarcodeKindCaption(kind), int(kind));
    ObjShowText = new QCheckBox(QStringLiteral("条码下显示文字"), w);
    ObjShowText->setObjectName(QStringLiteral("ObjShowText"));

    form->addRow(QStringLiteral("类型"), ObjectKind);
    form->addRow(QStringLiteral("左"), ObjX);
    form->addRow(QStringLiteral("上"), ObjY);
    form->addRow(QStringLiteral("宽"), ObjW);
    form->addRow(QStringLiteral("高"), ObjH);
    form->addRow(QStringLiteral("文本"), ObjText);
    form->addRow(QString(), ObjExpression);
    form->addRow(QStringLiteral("条码类型"), ObjSymbology);
    form->addRow(QString(), ObjShowText);
    form->addRow(QStringLiteral("字体"), ObjFont);
    form->addRow(QStringLiteral("字号"), ObjFontSize);
    auto* style = new QWidget(w);
    auto* styleRow = new QHBoxLayout(style);
    styleRow->setContentsMargins(0, 0, 0, 0);
    styleRow->addWidget(ObjBold);
    styleRow->addWidget(ObjItalic);
    styleRow->addWidget(ObjWrap);
    form->addRow(QString(), style);
    form->addRow(QStringLiteral("水平对齐"), ObjHAlign);
    form->addRow(QStringLiteral("垂直对齐"), ObjVAlign);
    form->addRow(QStringLiteral("显示格式"), ObjFormat);
    form->addRow(QStringLiteral("边框"), frames);
    form->addRow(QStringLiteral("线宽"), ObjPen);
    form->addRow(QStringLiteral("底色"), fillRow);
    form->addRow(QStringLiteral("图片"), ObjPicture);

    // Any object field rebuilds the whole object through applyObject.
    for (QDoubleSpinBox* box : {ObjX, ObjY, ObjW, ObjH, ObjFontSize, ObjPen})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { RunAction([this] { applyObject(); }); });
    for (QCheckBox* box : {ObjBold, ObjItalic, ObjWrap, ObjFill, ObjFrame[0], ObjFrame[1], ObjFrame[2], ObjFrame[3], ObjShowText})
        connect(box, &QCheckBox::toggled, this, [this] { RunAction([this] { applyObject(); }); });
    // textEdited fires only on user input, so setText in showProperties does not write back.
    connect(ObjText, &QLineEdit::textEdited, this, [this] { RunAction([this] { applyObject(); }); });
    connect(ObjFont, &QFontComboBox::currentFontChanged, this, [this] { RunAction([this] { applyObject(); }); });
    connect(ObjHAlign, &QComboBox::activated, this, [this] { RunAction([this] { applyObject(); }); });
    connect(ObjSymbology, &QComboBox::activated, this, [this] { RunAction([this] { applyObject(); }); });
    connect(ObjVAlign, &QComboBox::activated, this, [this] { RunAction([this] { applyObject(); }); });
    connect(ObjFormat, &QComboBox::currentTextChanged, this, [this] { RunAction([this] { applyObject(); }); });
    // The expression button opens a menu built from the field tree.
    connect(ObjExpression, &QPushButton::clicked, this, [this] { expressionMenu(); });
    connect(ObjFillColor, &QPushButton::clicked, this, [this] { chooseFill(); });
    connect(ObjPicture, &QPushButton::clicked, this, [this] { RunAction([this] { choosePicture(); }); });
    return w;
}

void TReportDesignerFrm::fillFieldTree()
{
    FieldTree->clear();
    // Each leaf keeps its expression in Qt::UserRole, the role read by mimeData, itemActivated,
    // Expressions and expressionMenu.
    auto item = [](QTreeWidgetItem* parent, const QString& text, const QString& expression) {
        auto* i = new QTreeWidgetItem(parent, {text});
        i->setData(0, Qt::UserRole, expression);
        i->setToolTip(0, expression);
        return i;
    };
    for (const QString& name : m_rep.Data().DataSetNames()) {
        // The dataset heading and its totals group are added before the dataset is looked up; if
        // the lookup fails, the field loop is skipped.
        auto* top = new QTreeWidgetItem(FieldTree, {QStringLiteral("数据集 %1").arg(name)});
        auto* sums = new QTreeWidgetItem(top, {QStringLiteral("合计")});
        TDataSet* ds = m_rep.Data().DataSetByName(name);
        if (!ds)
            continue;
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* f = ds->Fields(i);
            // A field's display label is shown with its name in brackets when the two differ.
            const QString label = f->DisplayLabel() == f->FieldName ? f->FieldName
                                                                     : QStringLiteral("%1 (%2)").arg(f->DisplayLabel(), f->FieldName);
            // Field expressions take the form [dataset.field]; for example, field Qty of dataset
            // d0 gives [d0.Qty].
            item(top, label, QStringLiteral("[%1.%2]").arg(name, f->FieldName));
            // Numeric fields also get a SUM total. Fields whose name contains "Fund", in any case,
            // also get the sum written out in capital amount form.
            if (f->IsNumeric()) {
                item(sums, QStringLiteral("合计 %1").arg(label), QStringLiteral("[SUM(%1.%2)]").arg(name, f->FieldName));
                if (f->FieldName.contains(QLatin1String("Fund"), Qt::CaseInsensitive))
                    item(sums, QStringLiteral("大写金额 %1").arg(label),
                         QStringLiteral("[AmountInCapitals(SUM(%1.%2))]").arg(name, f->FieldName));
            }
        }
        // Every dataset gets a record count, whatever its fields.
        item(sums, QStringLiteral("记录数"), QStringLiteral("[COUNT(%1)]").arg(name));
        top->setExpanded(true);
    }
    auto* vars = new QTreeWidgetItem(FieldTree, {QStringLiteral("变量")});
    // Known variable names get a caption; any other variable is listed under its bare name.
    const QHash<QString, QString> captions{{QStringLiteral("u_Company"), QStringLiteral("公司名称")},
                                           {QStringLiteral("u_Tel"), QStringLiteral("电话")},
                                           {QStringLiteral("u_Fax"), QStringLiteral("传真")},
                                           {QStringLiteral("u_Address"), QStringLiteral("地址")},
                                           {QStringLiteral("u_Zip"), QStringLiteral("邮编")},
                                           {QStringLiteral("u_Operator"), QStringLiteral("操作员")}};
    // Each variable is listed by its name (the pair's first member), and its expression is that
    // name in brackets.
    for (const auto& v : m_rep.Data().Variables())
        item(vars, captions.contains(v.first) ? QStringLiteral("%1 (%2)").arg(captions[v.first], v.first) : v.first,
             QStringLiteral("[%1]").arg(v.first));
    vars->setExpanded(true);
    auto* system = new QTreeWidgetItem(FieldTree, {QStringLiteral("系统")});
    // System values that need no data: page numbers, the date, the line number and the title.
    item(system, QStringLiteral("页码"), QStringLiteral("[Page]"));
    item(system, QStringLiteral("总页数"), QStringLiteral("[TotalPages]"));
    item(system, QStringLiteral("第 n 页 共 m 页"), QStringLiteral("第 [Page] 页 共 [TotalPages] 页"));
    item(system, QStringLiteral("今天的日期"), QStringLiteral("[Date]"));
    item(system, QStringLiteral("行号"), QStringLiteral("[Line]"));
    item(system, QStringLiteral("报表标题"), QStringLiteral("[Title]"));
    system->setExpanded(true);
}

// Walks the tree depth first, in display order, and collects every non-empty expression; headings
// add nothing themselves.
QStringList TReportDesignerFrm::Expressions() const
{
    QStringList out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* i) {
        const QString e = i->data(0, Qt::UserRole).toString();
        if (!e.isEmpty())
            out << e;
        for (int k = 0; k < i->childCount(); ++k)
            walk(i->child(k));
    };
    for (int k = 0; k < FieldTree->topLevelItemCount(); ++k)
        walk(FieldTree->topLevelItem(k));
    return out;
}

// Mirrors the field tree as nested menus: items with children become submenus, the others become
// actions that insert their expression.
void TReportDesignerFrm::expressionMenu()
{
    QMenu menu(this);
    std::function<void(QMenu*, QTreeWidgetItem*)> fill = [&](QMenu* m, QTreeWidgetItem* i) {
        for (int k = 0; k < i->childCount(); ++k) {
            QTreeWidgetItem* c = i->child(k);
            if (c->childCount() > 0) {
                fill(m->addMenu(c->text(0)), c);
            } else {
                const QString e = c->data(0, Qt::UserRole).toString();
                // The expression is captured by value, because the action runs long after this
                // fill lambda returns.
                m->addAction(c->text(0), this, [this, e] { RunAction([&] { InsertExpression(e); }); });
            }
        }
    };
    for (int k = 0; k < FieldTree->topLevelItemCount(); ++k) {
        QTreeWidgetItem* top = FieldTree->topLevelItem(k);
        fill(menu.addMenu(top->text(0)), top);
    }
    // The menu opens just below the button; exec blocks until a choice is made or the menu is
    // dismissed.
    menu.exec(ObjExpression->mapToGlobal(QPoint(0, ObjExpression->height())));
}

// ---- selection and editing

void TReportDesignerFrm::Select(TDesignSelection selection)
{
    // Selection lives in the editor; the designer then refreshes what depends on it, since
    // selecting changes no layout and fires no OnChanged.
    m_editor.Select(selection);
    showProperties();
    updateActions();
    Canvas->update();
}

void TReportDesignerFrm::layoutChanged()
{
    // Runs after every editor change, through OnChanged.
    setModified(true);
    Canvas->updateGeometry();
    // The canvas size follows the layout, because bands and paper may have grown or shrunk.
    Canvas->resize(Canvas->sizeHint());
    Canvas->update();
    showProperties();
    updateActions();
    // The preview is rebuilt only while its pane is shown, and then only once the timer expires.
    if (PreviewVisible())
        m_previewTimer->start();
}

int TReportDesignerFrm::AddBand(TRepBandKind kind)
{
    // Returns what the editor's AddBand returns.
    return m_editor.AddBand(kind);
}

void TReportDesignerFrm::AskPicture()
{
    // Called by the canvas right after a picture object is drawn, so the new picture asks for its
    // file at once.
    RunAction([this] { choosePicture(); });
}

void TReportDesignerFrm::DeleteSelection()
{
    // Confirmation is needed only when a band is selected on its own and still holds objects;
    // objects and empty bands are deleted directly.
    const TRepBand* band = SelectedBand();
    if (band && !SelectedObject() && !band->Objects.empty()
        && !AskYesNo(QStringLiteral("删除栏目“%1”和它上面的 %2 个对象吗?").arg(BandKindCaption(band->Kind)).arg(band->Objects.size())))
        return;
    m_editor.DeleteSelection();
}

void TReportDesignerFrm::InsertExpression(const QString& expression)
{
    // For a selected text or barcode object, the expression is spliced into the text at the
    // cursor, replacing any selected text. For example, "Total: " with the cursor at 7 and
    // "[SUM(d0.Fund)]" gives "Total: [SUM(d0.Fund)]", with the cursor moved to 21.
    if (const TRepObject* ob = SelectedObject(); ob && (ob->Kind == TRepObjectKind::Text || ob->Kind == TRepObjectKind::Barcode)) {
        QString text = ObjText->text();
        int at = ObjText->hasSelectedText() ? ObjText->selectionStart() : ObjText->cursorPosition();
        if (ObjText->hasSelectedText())
            text.remove(at, ObjText->selectedText().size());
        // The insertion point is bounded, in case the selection start lies past the shortened
        // text.
        at = qBound(0, at, int(text.size()));
        text.insert(at, expression);
        TRepObject changed = *ob;
        changed.Text = text;
        m_editor.SetObject(Selection(), changed, TTemplateEditor::TJoin::Step);
        // The cursor is placed after the editor's change, because showProperties, run by
        // OnChanged, may have set the text again.
        ObjText->setCursorPosition(at + int(expression.size()));
        return;
    }
    // Without such an object, the editor places the expression in the layout by its own rules.
    m_editor.AddExpression(expression);
}

void TReportDesignerFrm::SetInsertKind(int kind)
{
    m_insertKind = kind;
    QAction* const modes[] = {ActText, ActLine, ActRect, ActPicture, ActBarcode};
    // The array follows the same order of kinds as the constructor's insert-tool connections. Any
    // index outside it, including -1, checks Pick.
    QAction* a = kind < 0 || kind >= int(std::size(modes)) ? ActPick : modes[kind];
    // Checking one action of the exclusive group unchecks the others. setChecked emits no
    // triggered signal, so this does not call SetInsertKind again.
    a->setChecked(true);
    StatusLabel->setText(kind < 0 ? QString()
                                  : QStringLiteral("在栏目中拖出%1的位置和大小; Esc 取消.").arg(kindName(TRepObjectKind(kind))));
    // The canvas gets the cursor at once, without waiting for the mouse to move.
    Canvas->setCursor(kind < 0 ? Qt::ArrowCursor : Qt::CrossCursor);
}

void TReportDesignerFrm::showProperties()
{
    // While m_filling is set, every apply function returns at once, so loading the widgets below
    // does not write back into the layout.
    m_filling = true;
    const TRepTemplate& layout = Layout();
    if (const TRepObject* ob = SelectedObject()) {
        Properties->setCurrentIndex(2);
        ObjectKind->setText(kindName(ob->Kind));
        ObjX->setValue(ob->Rect.x());
        ObjY->setValue(ob->Rect.y());
        ObjW->setValue(ob->Rect.width());
        ObjH->setValue(ob->Rect.height());
        // The text is set only when it differs, so typing into the box keeps its cursor and
        // selection.
        if (ObjText->text() != ob->Text)
            ObjText->setText(ob->Text);
        // An object with no font family shows the program's own font; applyObject maps that font
        // back to no family.
        const QFont f(ob->FontFamily.isEmpty() ? font().family() : ob->FontFamily);
        ObjFont->setCurrentFont(f);
        ObjFontSize->setValue(ob->FontSize);
        ObjBold->setChecked(ob->Bold);
        ObjItalic->setChecked(ob->Italic);
        ObjWrap->setChecked(ob->WordWrap);
        // Horizontal centring is tested first, because Qt::AlignCenter includes AlignHCenter. For
        // example, AlignCenter gives index 1 in both boxes, and an alignment with no vertical flag
        // shows as centred vertically.
        ObjHAlign->setCurrentIndex(ob->Align & Qt::AlignHCenter ? 1 : ob->Align & Qt::AlignRight ? 2 : 0);
        ObjVAlign->setCurrentIndex(ob->Align & Qt::AlignTop ? 0 : ob->Align & Qt::AlignBottom ? 2 : 1);
        if (ObjFormat->currentText() != ob->Format)
            ObjFormat->setEditText(ob->Format);
        const int sides[] = {frLeft, frTop, frRight, frBottom};
        for (int i = 0; i < 4; ++i)
            ObjFrame[i]->setChecked(ob->Frame & sides[i]);
        ObjPen->setValue(ob->FrameWidth);
        ObjFill->setChecked(ob->Fill.isValid());
        const bool text = ob->Kind == TRepObjectKind::Text;
        const bool barcode = ob->Kind == TRepObjectKind::Barcode;
        // Font and layout settings apply only to text. Text, expressions and size also apply to
        // barcodes. Frames and fill apply to every kind but lines.
        for (QWidget* w : std::initializer_list<QWidget*>{ObjFont, ObjBold, ObjItalic, ObjWrap, ObjHAlign, ObjVAlign, ObjFormat})
            w->setEnabled(text);
        for (QWidget* w : std::initializer_list<QWidget*>{ObjText, ObjExpression, ObjFontSize})
            w->setEnabled(text || barcode);
        // An unknown symbology falls back to the first entry instead of leaving the box blank.
        ObjSymbology->setCurrentIndex(qMax(0, ObjSymbology->findData(int(ob->Symbology))));
        ObjShowText->setChecked(ob->ShowText);
        ObjSymbology->setEnabled(barcode);
        ObjShowText->setEnabled(barcode);
        for (QCheckBox* c : ObjFrame)
            c->setEnabled(ob->Kind != TRepObjectKind::Line);
        ObjFill->setEnabled(ob->Kind != TRepObjectKind::Line);
        ObjFillColor->setEnabled(ob->Kind != TRepObjectKind::Line);
        ObjPicture->setEnabled(ob->Kind == TRepObjectKind::Picture);
    } else if (const TRepBand* band = SelectedBand()) {
        Properties->setCurrentIndex(1);
        // The band kind is selected by its rank, which matches the order BandKindOrder filled the
        // combo in.
        BandKind->setCurrentIndex(BandKindRank(band->Kind));
        // A band can be at most as tall as the page's content area.
        BandHeight->setMaximum(layout.ContentRect().height());
        BandHeight->setValue(band->Height);
        if (BandDataSet->currentText() != band->DataSet)
            BandDataSet->setEditText(band->DataSet);
        BandAutoColumns->setChecked(band->AutoColumns);
        BandDataSet->setEnabled(band->IsData());
        BandAutoColumns->setEnabled(band->IsData());
    } else {
        Properties->setCurrentIndex(0);
        PaperWidth->setValue(layout.PaperSize.width());
        PaperHeight->setValue(layout.PaperSize.height());
        Landscape->setChecked(layout.Landscape);
        const double m[] = {layout.MarginLeft, layout.MarginTop, layout.MarginRight, layout.MarginBottom};
        for (int i = 0; i < 4; ++i)
            Margins[i]->setValue(m[i]);
        const TRepSheet& sheet = layout.Sheet;
        SheetOn->setChecked(sheet.On);
        SheetWidth->setValue(sheet.Paper.width());
        SheetHeight->setValue(sheet.Paper.height());
        SheetColumns->setValue(sheet.Columns);
        SheetRows->setValue(sheet.Rows);
        SheetGapX->setValue(sheet.GapX);
        SheetGapY->setValue(sheet.GapY);
        SheetLeft->setValue(sheet.MarginLeft);
        SheetTop->setValue(sheet.MarginTop);
        // The sheet fields are enabled only while sheet printing is on.
        for (QWidget* box : std::initializer_list<QWidget*>{SheetWidth, SheetHeight, SheetColumns, SheetRows, SheetGapX,
                                                            SheetGapY, SheetLeft, SheetTop})
            box->setEnabled(sheet.On);
    }
    m_filling = false;
}

void TReportDesignerFrm::applyPage()
{
    if (m_filling)
        return;
    // The whole page setup is rebuilt from the widgets, whichever widget changed.
    TRepPageSetup page;
    page.PaperSize = QSizeF(PaperWidth->value(), PaperHeight->value());
    page.Landscape = Landscape->isChecked();
    page.MarginLeft = Margins[0]->value();
    page.MarginTop = Margins[1]->value();
    page.MarginRight = Margins[2]->value();
    page.MarginBottom = Margins[3]->value();
    page.Sheet.On = SheetOn->isChecked();
    page.Sheet.Paper = QSizeF(SheetWidth->value(), SheetHeight->value());
    page.Sheet.Columns = SheetColumns->value();
    page.Sheet.Rows = SheetRows->value();
    page.Sheet.GapX = SheetGapX->value();
    page.Sheet.GapY = SheetGapY->value();
    page.Sheet.MarginLeft = SheetLeft->value();
    page.Sheet.MarginTop = SheetTop->value();
    // If the editor refuses the setup, the widgets are reloaded from the layout and the error is
    // passed on to the caller.
    try {
        m_editor.SetPage(page);
    } catch (const EZnError&) {
        showProperties();   // back to what the layout holds
        throw;
    }
}

void TReportDesignerFrm::applyBand()
{
    // The band editor applies only while a band is selected.
    if (m_filling || !SelectedBand())
        return;
    // Only the band's kind, height, dataset and auto-column flag come from the widgets.
    TRepBand band;
    band.Kind = TRepBandKind(BandKind->currentData().toInt());
    band.Height = BandHeight->value();
    band.DataSet = BandDataSet->currentText();
    band.AutoColumns = BandAutoColumns->isChecked();
    m_editor.SetBand(Selection().Band, band);
}

void TReportDesignerFrm::applyObject()
{
    if (m_filling || !SelectedObject())
        return;
    // Starting from a copy keeps fields that the widgets do not show, such as the picture.
    TRepObject ob = *SelectedObject();
    ob.Rect = QRectF(ObjX->value(), ObjY->value(), ObjW->value(), ObjH->value());
    // Text and barcode fields are read only for their own kinds, matching the widgets
    // showProperties enables.
    if (ob.Kind == TRepObjectKind::Text) {
        ob.Text = ObjText->text();
        const QString family = ObjFont->currentFont().family();
        // the program's own font stays "default", so the layout prints alike on every machine
        ob.FontFamily = family == font().family() ? QString() : family;
        ob.FontSize = ObjFontSize->value();
        ob.Bold = ObjBold->isChecked();
        ob.Italic = ObjItalic->isChecked();
        ob.WordWrap = ObjWrap->isChecked();
        ob.Align = Qt::Alignment(ObjHAlign->currentData().toInt() | ObjVAlign->currentData().toInt());
        ob.Format = ObjFormat->currentText().trimmed();
    } else if (ob.Kind == TRepObjectKind::Barcode) {
        ob.Text = ObjText->text();
        ob.FontSize = ObjFontSize->value();
        ob.Symbology = TBarcodeKind(ObjSymbology->currentData().toInt());
        ob.ShowText = ObjShowText->isChecked();
    }
    const int sides[] = {frLeft, frTop, frRight, frBottom};
    ob.Frame = frNone;
    for (int i = 0; i < 4; ++i)
        if (ObjFrame[i]->isChecked())
            ob.Frame |= sides[i];
    ob.FrameWidth = ObjPen->value();
    // Turning fill off stores an invalid colour. Turning it on keeps an existing colour, or
    // otherwise starts with light grey.
    if (!ObjFill->isChecked())
        ob.Fill = QColor();
    else if (!ob.Fill.isValid())
        ob.Fill = QColor(235, 235, 235);
    m_editor.SetObject(Selection(), ob);
}

void TReportDesignerFrm::chooseFill()
{
    const TRepObject* ob = SelectedObject();
    if (!ob)
        return;
    // getColor returns an invalid colour on cancel, which leaves the object as it was.
    const QColor color = QColorDialog::getColor(ob->Fill.isValid() ? ob->Fill : QColor(235, 235, 235), this,
                                                QStringLiteral("底色"));
    if (!color.isValid())
        return;
    // The object is read again after the modal dialog.
    TRepObject changed = *SelectedObject();
    changed.Fill = color;
    m_editor.SetObject(Selection(), changed, TTemplateEditor::TJoin::Step);
}

void TReportDesignerFrm::choosePicture()
{
    const TRepObject* ob = SelectedObject();
    // Applies only to a picture object.
    if (!ob || ob->Kind != TRepObjectKind::Picture)
        return;
    const QString name = AskOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                         QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp);;所有文件 (*)"));
    if (name.isEmpty())
        return;
    // A file that reads as no image raises EZnError with the file name.
    QImageReader reader(name);
    const QImage image = reader.read();
    if (image.isNull())
        throw EZnError(QStringLiteral("无法读取图片 %1: 不是可用的图片文件.").arg(QFileInfo(name).fileName()));
    // stored as PNG, scaled down so a logo does not make the layout megabytes big
    const QImage small = image.width() > 1200 || image.height() > 1200
                             ? image.scaled(1200, 1200, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : image;
    // Large pictures are shrunk to fit 1200 × 1200 with their aspect ratio kept, then stored as
    // PNG bytes; for example, 3000 × 1500 becomes 1200 × 600.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    TRepObject changed = *SelectedObject();
    changed.Picture = bytes;
    m_editor.SetObject(Selection(), changed, TTemplateEditor::TJoin::Step);
}

// ---- file and database

void TReportDesignerFrm::SaveClick()
{
    // The report keeps its stored title; the rest of the layout replaces it before the template is
    // saved.
    TRepTemplate layout = Layout();
    layout.Title = m_rep.Report().Title;
    m_rep.Report() = layout;
    m_rep.SaveTemplate();
    setModified(false);
    StatusLabel->setText(QStringLiteral("已保存到“%1”.").arg(layout.Title));
}

bool TReportDesignerFrm::SaveAsClick()
{
    // Save As writes only a file, starting in the export folder under the report title; it leaves
    // the report and the modified mark as they are.
    QString name = AskSaveFileName(this, QStringLiteral("另存为"),
                                   QDir(ExportFolder()).filePath(m_rep.Report().Title + QStringLiteral(".fr3")), FileFilter);
    if (name.isEmpty())
        return false;
    // A name given without a suffix gets .fr3.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".fr3");
    Layout().SaveToFile(name);
    StatusLabel->setText(QStringLiteral("已保存到文件 %1.").arg(name));
    return true;
}

bool TReportDesignerFrm::OpenClick()
{
    const QString name = AskOpenFileName(this, QStringLiteral("打开"), ExportFolder(), FileFilter);
    if (name.isEmpty()) {
        StatusLabel->setText(QStringLiteral("没有打开文件."));
        return false;
    }
    // The loaded template keeps the current title, so a later Save stores it under this report.
    TRepTemplate loaded = TRepTemplate::FromFile(name);   // refused files change nothing
    loaded.Title = Layout().Title;
    m_editor.Replace(std::move(loaded), QStringLiteral("打开"));
    StatusLabel->setText(QStringLiteral("已打开 %1; “保存”将把它存为“%2”.").arg(QFileInfo(name).fileName(), m_rep.Report().Title));
    return true;
}

void TReportDesignerFrm::DefaultClick()
{
    // Replacing the design needs the user's yes.
    if (!AskYesNo(QStringLiteral("用系统默认的样式替换现在的设计吗?")))
        return;
    // The default layout depends on the report's group; updateActions disables this action when
    // the group id is 0.
    TRepTemplate layout = DefaultTemplate(m_rep.GroupId(), Layout().Title);
    layout.Title = Layout().Title;
    m_editor.Replace(std::move(layout), QStringLiteral("默认样式"));
}

// ---- preview

void TReportDesignerFrm::SetPreviewVisible(bool visible)
{
    // Also called directly. Syncing the action then emits toggled, which calls this again with the
    // same value, and the check stops it there.
    PreviewPane->setVisible(visible);
    if (ActPreview->isChecked() != visible)
        ActPreview->setChecked(visible);
    // Showing the pane rebuilds the preview at once instead of waiting for the timer.
    if (visible)
        RunAction([this] { RefreshPreview(); });
}

bool TReportDesignerFrm::PreviewVisible() const
{
    // isHidden rather than isVisible, so the answer is true while the dialog itself is not yet
    // shown, as in the constructor.
    return !PreviewPane->isHidden();
}

bool TReportDesignerFrm::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on after refitting; it is not consumed.
    if (watched == m_previewScroll->viewport() && event->type() == QEvent::Resize)
        fitPreview();
    return QDialog::eventFilter(watched, event);
}

void TReportDesignerFrm::fitPreview()
{
    // The zoom is the free width divided by the printed page's width in screen pixels. For
    // example, a 400 px viewport leaves 400 − 2 × Border px, and 210 mm at 96 dpi is about 794 px.
    const double perMm = PreviewPage->logicalDpiX() / 25.4;
    const double room = m_previewScroll->viewport()->width() - 2 * TPreviewPage::Border;
    // Below 21 px of room, as when the pane is squeezed shut, the zoom is left unchanged.
    if (room > 20)
        PreviewPage->SetZoom(room / (Layout().PrintedPageSize().width() * perMm));
}

void TReportDesignerFrm::RefreshPreview()
{
    // A direct call cancels a pending timed rebuild.
    m_previewTimer->stop();
    // The page drops its renderer before the old one is destroyed by the assignment below.
    PreviewPage->SetRenderer(nullptr);
    m_previewRenderer = std::make_unique<TReportRenderer>(Layout(), m_rep.Data());
    // At least one page is offered even when the renderer reports none.
    const int count = qMax(1, m_previewRenderer->PageCount());
    {
        // Changing the maximum can clamp the value; the blocker keeps that clamp from emitting
        // valueChanged and setting the page early.
        const QSignalBlocker block(PreviewPageBox);
        PreviewPageBox->setMaximum(count);
        PreviewPageBox->setSuffix(QStringLiteral(" 页 (共 %1 页)").arg(count));
    }
    // The page shown is kept where possible, limited to the new count.
    PreviewPage->SetPage(qMin(PreviewPageBox->value(), count));
    PreviewPage->SetRenderer(m_previewRenderer.get());
    fitPreview();   // the paper may have turned or changed size
}

// ---- state

void TReportDesignerFrm::setModified(bool modified)
{
    m_modified = modified;
    // A trailing asterisk in the title marks unsaved changes.
    setWindowTitle(QStringLiteral("报表设计 - %1%2").arg(m_rep.Report().Title, modified ? QStringLiteral(" *") : QString()));
}

void TReportDesignerFrm::updateActions()
{
    const TDesignSelection s = Selection();
    // Delete needs at least a band. The band moves need a band selected on its own, with room to
    // move in that direction.
    ActDelete->setEnabled(s.Band >= 0);
    ActBandUp->setEnabled(s.Band > 0 && s.Object < 0);
    ActBandDown->setEnabled(s.Band >= 0 && s.Object < 0 && s.Band < int(Layout().Bands.size()) - 1);
    ActUndo->setEnabled(m_editor.CanUndo());
    ActRedo->setEnabled(m_editor.CanRedo());
    ActUndo->setToolTip(m_editor.CanUndo() ? QStringLiteral("撤销: %1 (%2)").arg(m_editor.UndoCaption(), ActUndo->shortcut().toString(QKeySequence::NativeText))
                                           : QStringLiteral("撤销"));
    ActRedo->setToolTip(m_editor.CanRedo() ? QStringLiteral("重做: %1 (%2)").arg(m_editor.RedoCaption(), ActRedo->shortcut().toString(QKeySequence::NativeText))
                                           : QStringLiteral("重做"));
    // Default style is available only for reports that belong to a group.
    ActDefault->setEnabled(m_rep.GroupId() != 0);
}

bool TReportDesignerFrm::maybeSave()
{
    // Saving is offered only when something changed. Either answer lets the dialog close; only a
    // save that throws stops it.
    if (m_modified && AskYesNo(QStringLiteral("报表样式已修改, 是否保存?")))
        SaveClick();
    return true;
}

void TReportDesignerFrm::keyPressEvent(QKeyEvent* event)
{
    // Enter moves to the next field of the property editor instead of pressing a button
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && Properties->isAncestorOf(focusWidget())) {
        // Moving focus also commits the spin box the user left, since keyboard tracking is off.
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TReportDesignerFrm::reject()
{
    // a save that fails keeps the designer open with the work in it
    bool close = false;
    // close is set only when maybeSave returns; if the save throws, the assignment never runs and
    // the dialog stays open.
    RunAction([&] { close = maybeSave(); });
    if (close)
        QDialog::reject();
}
