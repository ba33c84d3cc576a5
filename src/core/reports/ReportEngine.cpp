/*
 * Lays out and paints report templates: TRepData holds the named data sets, string variables,
 * column lists and extra picture pages, and TReportRenderer turns a template plus that data into
 * pages. run groups the bands into sections (a header with its data band, detail bands under their
 * master), spreads auto columns over the page width, then walks each data set's records, starting
 * a new page whenever a band does not fit. The same run is used without a painter to count pages,
 * cached in m_pageCount, and with a painter to draw a range of them; on a sheet of labels each
 * laid-out page is one label placed in a cell. Text objects are expanded by evaluating bracketed
 * expressions against built-ins, variables, fields and sums. PDF and PNG export drive Print and
 * PageImage.
 */
#include "reports/ReportEngine.h"

#include "grid/ColumnTitles.h"

#include "data/DataSet.h"
#include "data/Format.h"
#include "data/PrivateFiles.h"
#include "base/TextUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

// ---------------------------------------------------------------- data

void TRepData::AddDataSet(const QString& name, TDataSet* dataSet)
{
    // Data set names match without regard to case; an existing name is rebound in place and keeps
    // its position.
    for (auto& d : m_dataSets)
        if (d.first.compare(name, Qt::CaseInsensitive) == 0) {
            d.second = dataSet;
            return;
        }
    m_dataSets.append({name, dataSet});
}

TDataSet* TRepData::DataSetByName(const QString& name) const
{
    for (const auto& d : m_dataSets)
        if (d.first.compare(name, Qt::CaseInsensitive) == 0)
            return d.second;
    return nullptr;
}

QStringList TRepData::DataSetNames() const
{
    QStringList names;
    for (const auto& d : m_dataSets)
        names << d.first;
    return names;
}

void TRepData::SetVariable(const QString& name, const QString& value)
{
    // Variables with empty names are ignored; names, unlike data set names, match
    // case-sensitively.
    if (name.isEmpty())
        return;
    // An empty value is stored as a space, so the variable still counts as set and expands to a
    // space rather than being left unresolved.
    const QString v = value.isEmpty() ? QStringLiteral(" ") : value;
    for (auto& p : m_variables)
        if (p.first == name) {
            p.second = v;
            return;
        }
    m_variables.append({name, v});
}

bool TRepData::HasVariable(const QString& name) const
{
    for (const auto& p : m_variables)
        if (p.first == name)
            return true;
    return false;
}

QString TRepData::Variable(const QString& name) const
{
    for (const auto& p : m_variables)
        if (p.first == name)
            return p.second;
    return {};
}

void TRepData::SetColumns(const QString& dataSetName, const std::vector<TRepColumn>& columns)
{
    // Keys are lowered to match the lookup in ColumnsOf; setting a data set again replaces its
    // list.
    m_columns.insert(dataSetName.toLower(), columns);
}

void TRepData::AddPageImage(const QImage& image)
{
    // Null images are skipped, so each stored image is a page that can be drawn.
    if (!image.isNull())
        m_pageImages.append(image);
}

std::vector<TRepColumn> TRepData::ColumnsOf(const QString& dataSetName) const
{
    // Columns set explicitly win over the data set's fields.
    const auto it = m_columns.constFind(dataSetName.toLower());
    if (it != m_columns.constEnd())
        return *it;
    std::vector<TRepColumn> columns;
    // Otherwise every visible field becomes a column at least 30 wide: a display width of 12 gives
    // 30. An unknown data set gives no columns.
    if (TDataSet* ds = DataSetByName(dataSetName))
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* f = ds->Fields(i);
            if (f->Visible)
                columns.push_back({f->FieldName, f->DisplayLabel(), qMax(30, f->EffectiveDisplayWidth())});
        }
    return columns;
}

// The names evaluate answers before it looks at variables.
QStringList BuiltInExpressions()
{
    return {QStringLiteral("Page"), QStringLiteral("TotalPages"), QStringLiteral("Date"), QStringLiteral("Line"),
            QStringLiteral("Title")};
}

namespace {

QFont fontOf(const TRepObject& ob)
{
    QFont f;
    // Without a family of its own, text falls back to CJK fonts so Chinese titles render.
    if (ob.FontFamily.isEmpty())
        f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), f.family()});
    else
        f.setFamilies({ob.FontFamily, QStringLiteral("WenQuanYi Micro Hei")});
    f.setPointSizeF(ob.FontSize);
    f.setBold(ob.Bold);
    f.setItalic(ob.Italic);
    return f;
}

void drawFrame(QPainter& p, const QRectF& r, int frame, double width, double dpm)
{
    // Frame is a set of side flags; each flagged side is drawn as its own line.
    if (frame == frNone)
        return;
    // The width is in mm and converted to device units, never thinner than 0.5: 0.1 mm at 600 dpi
    // (about 23.6 per mm) gives about 2.4.
    QPen pen(Qt::black, qMax(0.5, width * dpm));
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    if (frame & frLeft) p.drawLine(r.topLeft(), r.bottomLeft());
    if (frame & frTop) p.drawLine(r.topLeft(), r.topRight());
    if (frame & frRight) p.drawLine(r.topRight(), r.bottomRight());
    if (frame & frBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace

void PaintReportObject(QPainter& p, const TRepObject& ob, const QRectF& r, double dpm, const QString& text)
{
    switch (ob.Kind) {
    case TRepObjectKind::Text:
        if (ob.Fill.isValid())
            p.fillRect(r, ob.Fill);
        if (!text.isEmpty()) {
            p.setFont(fontOf(ob));
            p.setPen(Qt::black);
            // Framed text is inset 0.8 mm on each side so it does not touch the frame lines.
            const double pad = (ob.Frame != frNone ? 0.8 : 0.0) * dpm;
            const QRectF inner = r.adjusted(pad, 0, -pad, 0);
            const int flags = int(ob.Align);
            if (ob.WordWrap) {
                p.drawText(inner, flags | Qt::TextWordWrap, text);
            } else {
                // one line, cut with an ellipsis rather than spilling into the next cell
                const QFontMetricsF fm(p.font(), p.device());
                // Elided to the inner width after padding.
                p.drawText(inner, flags | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideRight, inner.width()));
            }
        }
        drawFrame(p, r, ob.Frame, ob.FrameWidth, dpm);
        break;
    case TRepObjectKind::Line:
        p.setPen(QPen(Qt::black, qMax(0.5, ob.FrameWidth * dpm)));
        // Drawn corner to corner, so a horizontal line is a rect of zero height.
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    case TRepObjectKind::Rect:
        if (ob.Fill.isValid())
            p.fillRect(r, ob.Fill);
        // A rectangle with no frame set still gets all four sides.
        drawFrame(p, r, ob.Frame == frNone ? frAll : ob.Frame, ob.FrameWidth, dpm);
        break;
    case TRepObjectKind::Picture: {
        QImage img;
        // Bytes that do not decode draw nothing but the frame.
        if (img.loadFromData(ob.Picture)) {
            // Scaled to fit with its aspect kept and centered: a 200×100 image in a 50×50 rect is
            // drawn 50×25, 12.5 from the top.
            const QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s), img);
        }
        drawFrame(p, r, ob.Frame, ob.FrameWidth, dpm);
        break;
    }
    case TRepObjectKind::Barcode:
        if (ob.Fill.isValid())
            p.fillRect(r, ob.Fill);
        // Surrounding spaces are trimmed from the barcode's value.
        PaintBarcode(p, r, dpm, ob.Symbology, text.trimmed(), ob.ShowText, fontOf(ob));
        drawFrame(p, r, ob.Frame, ob.FrameWidth, dpm);
        break;
    }
}

// ---------------------------------------------------------------- layout

// A data band with the header printed above its first row (and again on every page it runs
// over) and the data bands printed after each of its rows.
struct TReportRenderer::Section {
    // Header is optional; Band is the data band whose records drive the section; Children are
    // detail sections run after each of its rows.
    const TRepBand* Header = nullptr;
    const TRepBand* Band = nullptr;
    std::vector<Section> Children;
    // auto columns: x and width in mm inside the content area
    struct Col {
        const TField* Field;
        QString Title;
        // X and W are in mm, measured from the left of the content area.
        double X, W;
    };
    std::vector<Col> Cols;
};

struct TReportRenderer::Run {
    TReportRenderer& R;
    QPainter* Painter;
    int First, Last;       // pages drawn (none without a painter); labels on a sheet of labels
    double Dpm;
    QPagedPaintDevice* Device;
    QRectF Content;
    double Bottom = 0;     // where the page footer starts
    double Y = 0;
    bool PlacedOnPage = false;
    bool Done = false;
    // Sections whose records are being walked, innermost last; a new page repeats the header of
    // the last one.
    std::vector<const Section*> Active;
    const TRepBand* Title = nullptr;
    const TRepBand* PageHeader = nullptr;
    const TRepBand* PageFooter = nullptr;
    // Label placement is applied on top of this, so the caller's transform is kept.
    QTransform Base;       // the painter's transform when the run began

    const TRepSheet& sheet() const { return R.m_layout.Sheet; }
    // In the counting pass there is no painter, so pages are laid out but nothing is drawn.
    bool drawing() const { return Painter && R.m_page >= First && R.m_page <= Last; }

    QRectF toDevice(const QRectF& mm) const
    {
        // Converts mm to device units by scaling every coordinate by Dpm.
        return QRectF(mm.x() * Dpm, mm.y() * Dpm, mm.width() * Dpm, mm.height() * Dpm);
    }

    void drawObject(const TRepObject& ob, double x0, double y0)
    {
        const bool hasText = ob.Kind == TRepObjectKind::Text || ob.Kind == TRepObjectKind::Barcode;
        // Only text and barcodes get expanded text; other kinds are drawn from their own data.
        PaintReportObject(*Painter, ob, toDevice(ob.Rect.translated(x0, y0)), Dpm, hasText ? R.TextOf(ob) : QString());
    }

    void drawBand(const TRepBand& band, double y)
    {
        if (!drawing())
            return;
        for (const TRepObject& ob : band.Objects)
            drawObject(ob, Content.left(), y);
    }

    void drawAutoRow(const Section& s, double y, bool titles)
    {
        if (!drawing())
            return;
        TRepObject cell;
        cell.Frame = frAll;
        cell.FontSize = 9;
        cell.Bold = titles;
        if (titles)
            cell.Fill = QColor(235, 235, 235);
        if (titles && twoLevelTitles(s)) {
            drawTwoLevelTitles(s, y, cell);
            return;
        }
        // The current row of this data set; the title row uses -1 and draws column titles instead.
        const int row = titles ? -1 : R.m_rows.value(s.Band->DataSet.toLower(), -1);
        for (const Section::Col& c : s.Cols) {
            QString text;
            if (titles) {
                text = c.Title;
                cell.Align = Qt::AlignCenter;
            } else {
                // A column whose field was not found prints an empty cell.
                text = c.Field && row >= 0 ? c.Field->DisplayTextAt(row) : QString();
                // Numbers right-aligned, everything else left, all centered vertically.
                cell.Align = (c.Field && c.Field->IsNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            }
            PaintReportObject(*Painter, cell, toDevice(QRectF(Content.left() + c.X, y, c.W, s.Band->Height)), Dpm, text);
        }
    }

    static QStringList titlesOf(const Section& s)
    {
        QStringList titles;
        for (const Section::Col& c : s.Cols)
            titles << c.Title;
        return titles;
    }

    static bool twoLevelTitles(const Section& s) { return s.Band->AutoColumns && HasTwoLevelTitles(titlesOf(s)); }

    // The title row of a table: twice a line high when titles have two levels.
    static double titleRowHeight(const Section& s) { return s.Band->Height * (twoLevelTitles(s) ? 2 : 1); }

    // "group|title" columns: the group once over its run of columns, each title under it; a
    // title of one level fills both lines.
    void drawTwoLevelTitles(const Section& s, double y, TRepObject cell)
    {
        const QStringList titles = titlesOf(s);
        const double h = s.Band->Height;
        cell.Align = Qt::AlignCenter;
        for (const TTitleGroup& g : ColumnTitleGroups(titles)) {
            // A group covers Count columns starting at First.
            const Section::Col& first = s.Cols[size_t(g.First)];
            const Section::Col& last = s.Cols[size_t(g.First + g.Count - 1)];
            const double left = Content.left() + first.X;
            // A title without a group fills both lines of its column.
            if (g.Group.isEmpty()) {
                PaintReportObject(*Painter, cell, toDevice(QRectF(left, y, first.W, 2 * h)), Dpm, titles[g.First]);
                continue;
            }
            // The group cell runs from its first column's left edge to its last column's right
            // edge: columns at 10 (width 20) and 30 (width 15) give 35 mm.
            PaintReportObject(*Painter, cell, toDevice(QRectF(left, y, last.X + last.W - first.X, h)), Dpm, g.Group);
            for (int i = g.First; i < g.First + g.Count; ++i) {
                const Section::Col& c = s.Cols[size_t(i)];
                PaintReportObject(*Painter, cell, toDevice(QRectF(Content.left() + c.X, y + h, c.W, h)), Dpm,
                                  SplitColumnTitle(titles[i]).Title);
            }
        }
    }
    // On a sheet of labels each page is one label, placed in its cell and kept inside it.
    void placeLabel()
    {
        if (!sheet().On || !drawing())
            return;
        const QSizeF label = R.m_layout.PageSize();
        // Pages are 1-based, so with 8 labels a sheet page 10 goes in cell 1, the second of its
        // sheet.
        const QPointF at = sheet().Cell((R.m_page - 1) % sheet().PerSheet(), label);
        // The cell offset is applied first and the original transform after it, so the offset is
        // in the device units of the page.
        Painter->setTransform(QTransform::fromTranslate(at.x() * Dpm, at.y() * Dpm) * Base);
        // The clip keeps anything drawn past the label's size out of the neighbouring cells.
        Painter->setClipRect(QRectF(0, 0, label.width() * Dpm, label.height() * Dpm));
    }

    // A sheet ends at its last cell or at the last label: with 8 a sheet and 10 labels, at pages 8
    // and 10.
    bool endsSheet(int page) const { return page % sheet().PerSheet() == 0 || page == R.m_pageCount; }

    void endPage()
    {
        if (PageFooter)
            drawBand(*PageFooter, Content.bottom() - PageFooter->Height);
        // Progress is reported once per finished sheet, only when printing to a device; a false
        // answer stops the run and marks the renderer stopped.
        if (Device && drawing() && R.OnProgress && endsSheet(R.m_page)
            && !R.OnProgress((R.m_page - 1) / sheet().PerSheet() + 1, R.PageCount())) {
            Done = true;
            R.m_stopped = true;
        }
        // Once the last page asked for is done the run stops laying out.
        if (Painter && R.m_page >= Last)
            Done = true;   // the pages asked for are drawn
    }

    void beginPage()
    {
        // Page 0 means nothing has been begun yet, so there is no page to close.
        if (R.m_page > 0) {
            endPage();
            if (Done)
                return;
            // the device starts on its first page; every further page drawn needs a new one
            if (Device && R.m_page >= First && R.m_page % sheet().PerSheet() == 0)
                Device->newPage();
        }
        ++R.m_page;
        placeLabel();
        Y = Content.top();
        // The report title goes on the first page only.
        if (R.m_page == 1 && Title)
            placeFixed(*Title);
        if (PageHeader)
            placeFixed(*PageHeader);
        if (!Active.empty())
            placeHeader(*Active.back());
        // Reset so the first band on a fresh page never triggers another break.
        PlacedOnPage = false;
    }

    void placeFixed(const TRepBand& band)
    {
        drawBand(band, Y);
        Y += band.Height;
    }

    double headerHeight(const Section& s) const
    {
        // Height of the band above a section's rows: its header band plus, for auto columns, the
        // title row.
        return (s.Header ? s.Header->Height : 0) + (s.Band->AutoColumns ? titleRowHeight(s) : 0);
    }

    void placeHeader(const Section& s)
    {
        if (s.Header)
            placeFixed(*s.Header);
        if (s.Band->AutoColumns) {
            drawAutoRow(s, Y, true);
            Y += titleRowHeight(s);
        }
    }

    // Starts a new page first when the band does not fit and something is already on this one
    // (a band taller than a page is cut rather than looping for ever).
    void makeRoom(double height)
    {
        // The small tolerance stops rounding errors from breaking a page when a band exactly fits.
        if (Y + height > Bottom + 1e-6 && PlacedOnPage)
            beginPage();
    }

    void runSection(const Section& s)
    {
        // A missing or inactive data set skips the section and its details.
        TDataSet* ds = R.m_data.DataSetByName(s.Band->DataSet);
        if (!ds || !ds->Active())
            return;
        const QString key = s.Band->DataSet.toLower();
        const double hh = headerHeight(s);
        if (hh > 0) {
            // The header is kept on the same page as at least one row.
            makeRoom(hh + s.Band->Height);
            if (Done)
                return;
            placeHeader(s);
            PlacedOnPage = true;
        }
        // Pushed after the header is placed, so a break caused by the header repeats only the
        // outer header, while breaks among the rows repeat this one.
        Active.push_back(&s);
        const int n = ds->RecordCount();
        for (int i = 0; i < n && !Done; ++i) {
            // m_rows maps the lowered data set name to the row being printed; drawAutoRow and
            // rowOf read it.
            R.m_rows.insert(key, ds->RowAt(i));
            // Line counts records of this data set from 1.
            R.m_line = i + 1;
            makeRoom(s.Band->Height);
            if (Done)
                break;
            if (s.Band->AutoColumns)
                drawAutoRow(s, Y, false);
            else
                drawBand(*s.Band, Y);
            Y += s.Band->Height;
            PlacedOnPage = true;
            for (const Section& child : s.Children) {
                runSection(child);
                if (Done)
                    break;
            }
        }
        // Popped so later sections no longer repeat this header.
        Active.pop_back();
    }
};

TReportRenderer::TReportRenderer(const TRepTemplate& layout, const TRepData& data, QDate today)
    : m_layout(layout), m_data(data), m_today(today)
{
}

int TReportRenderer::PageCount()
{
    // Counted once with no painter and 1 dot per mm; the result is the number of laid-out pages,
    // which on a sheet of labels are labels.
    if (m_pageCount < 0)
        m_pageCount = run(nullptr, 0, 0, 1, nullptr);
    // Sheets plus picture pages: 10 labels at 8 a sheet and 2 images give 2 + 2 = 4.
    return laidOutPages() + int(m_data.PageImages().size());
}

int TReportRenderer::laidOutPages() const
{
    const int per = m_layout.Sheet.PerSheet();
    // Rounds up: 10 labels at 8 a sheet is 2 sheets; without sheets PerSheet is taken as 1 here.
    return (m_pageCount + per - 1) / per;
}

int TReportRenderer::LabelCount()
{
    // Makes sure the counting pass has run before reading m_pageCount.
    PageCount();
    return m_pageCount;
}

void TReportRenderer::DrawPage(QPainter& painter, int page, double dotsPerMm)
{
    const int count = PageCount();
    const int laidOut = laidOutPages();
    const int per = m_layout.Sheet.PerSheet();
    // Page p draws labels (p-1)·per+1 to p·per, cut at the count: with 8 a sheet and 10 labels,
    // page 2 draws 9 and 10. Pages beyond the laid-out ones are picture pages.
    if (page >= 1 && page <= laidOut)
        run(&painter, (page - 1) * per + 1, qMin(page * per, m_pageCount), dotsPerMm, nullptr);
    else if (page > laidOut && page <= count)
        drawImagePage(painter, page - laidOut - 1, dotsPerMm);
}

void TReportRenderer::drawImagePage(QPainter& painter, int index, double dotsPerMm) const
{
    // index is 0-based within the stored images.
    const QImage& image = m_data.PageImages().at(index);
    const QRectF content = m_layout.ContentRect();
    QSizeF fit = QSizeF(image.size()).scaled(content.size(), Qt::KeepAspectRatio);
    // The image is centered across the content width and set at its top.
    const QRectF mm(content.left() + (content.width() - fit.width()) / 2, content.top(), fit.width(), fit.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm), image);
    painter.restore();
}

int TReportRenderer::run(QPainter* painter, int first, int last, double dotsPerMm, QPagedPaintDevice* device)
{
    // Every run starts from a fresh Run, so state from an earlier pass cannot leak into this one.
    Run r{*this, painter, first, last, dotsPerMm, device, m_layout.ContentRect(), 0, 0, false, false, {}, nullptr, nullptr, nullptr};
    // Page, line and current rows restart on each run; the cached sums are kept.
    m_page = 0;
    m_line = 0;
    m_rows.clear();
    if (painter) {
        // Saved here and restored at the end, so the label transform and clip set during the run
        // are undone.
        painter->save();
        r.Base = painter->transform();
    }

    // the bands in sections: a header goes with the data band after it, detail bands with the
    // master band before them
    std::vector<Section> sections;
    std::vector<const TRepBand*> summaries;
    const TRepBand* pendingHeader = nullptr;
    Section* master = nullptr;
    for (const TRepBand& b : m_layout.Bands) {
        switch (b.Kind) {
        // Only the first title, page header and page footer are used.
        case TRepBandKind::ReportTitle: if (!r.Title) r.Title = &b; break;
        case TRepBandKind::PageHeader: if (!r.PageHeader) r.PageHeader = &b; break;
        case TRepBandKind::PageFooter: if (!r.PageFooter) r.PageFooter = &b; break;
        // A header waits for the next data band; a second header before one replaces the first.
        case TRepBandKind::Header: pendingHeader = &b; break;
        case TRepBandKind::Summary:
            summaries.push_back(&b);
            // A summary ends the master, so a data band after it starts a new top-level section.
            master = nullptr;
            break;
        case TRepBandKind::MasterData:
            sections.push_back({pendingHeader, &b, {}, {}});
            master = &sections.back();
            pendingHeader = nullptr;
            break;
        case TRepBandKind::DetailData:
            // A detail band with no master before it runs as a top-level section.
            if (master)
                master->Children.push_back({pendingHeader, &b, {}, {}});
            else
                sections.push_back({pendingHeader, &b, {}, {}});
            pendingHeader = nullptr;
            break;
        }
    }
    // auto columns: the data set's columns spread over the width of the page
    std::function<void(Section&)> lay = [&](Section& s) {
        if (s.Band->AutoColumns) {
            TDataSet* ds = m_data.DataSetByName(s.Band->DataSet);
            const std::vector<TRepColumn> cols = m_data.ColumnsOf(s.Band->DataSet);
            double total = 0;
            for (const TRepColumn& c : cols)
                total += qMax(1, c.Width);
            double x = 0;
            for (const TRepColumn& c : cols) {
                const double w = r.Content.width() * qMax(1, c.Width) / total;
                // A column whose data set or field is missing keeps a null field and prints empty
                // cells.
                s.Cols.push_back({ds ? ds->FindField(c.FieldName) : nullptr, c.Title, x, w});
                x += w;
            }
        }
        for (Section& c : s.Children)
            lay(c);
    };
    for (Section& s : sections)
        lay(s);

    // The footer's height is kept free at the bottom of every page.
    r.Bottom = r.Content.bottom() - (r.PageFooter ? r.PageFooter->Height : 0);
    r.beginPage();
    for (const Section& s : sections) {
        if (r.Done)
            break;
        r.runSection(s);
    }
    // Summaries print after all data, each breaking to a new page when it does not fit.
    for (const TRepBand* b : summaries) {
        if (r.Done)
            break;
        r.makeRoom(b->Height);
        if (r.Done)
            break;
        r.placeFixed(*b);
        r.PlacedOnPage = true;
    }
    // The last page gets its footer unless the run already stopped.
    if (!r.Done)
        r.endPage();
    if (painter)
        painter->restore();
    // The count of pages, or labels, laid out up to where the run stopped.
    return m_page;
}

void TReportRenderer::Print(QPagedPaintDevice& device, int firstPage, int lastPage)
{
    const QSizeF paper = PageSize();
    // The page size is given shorter side first with the orientation taken from the paper: 297×210
    // becomes 210×297 landscape. Margins are zero since the template places everything itself.
    const QPageSize size(QSizeF(qMin(paper.width(), paper.height()), qMax(paper.width(), paper.height())),
                         QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(size, paper.width() > paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    const int count = PageCount();
    const int laidOut = laidOutPages();
    const int per = m_layout.Sheet.PerSheet();
    // Pages are clamped to what exists; lastPage of 0 or less means to the end.
    const int first = qBound(1, firstPage, count);
    const int last = lastPage <= 0 ? count : qBound(first, lastPage, count);
    QPainter painter;
    if (!painter.begin(&device))
        throw EZnError(QStringLiteral("无法开始输出报表."));
    const double dpm = device.logicalDpiX() / 25.4;
    // Cleared here because the run sets it when progress says stop.
    m_stopped = false;
    // The laid-out part is one run over the matching labels, its last page cut at the laid-out
    // count.
    if (first <= laidOut)
        run(&painter, (first - 1) * per + 1, qMin(qMin(last, laidOut) * per, m_pageCount), dpm, &device);
    // the picture pages after the laid-out ones
    for (int page = qMax(first, laidOut + 1); page <= last && !m_stopped; ++page) {
        if (page > first)
            device.newPage();
        drawImagePage(painter, page - laidOut - 1, dpm);
        // The run reports its own progress; these pages report theirs here.
        if (OnProgress && !OnProgress(page, count))
            break;
    }
    painter.end();
}

QImage TReportRenderer::PageImage(int page, double dpi)
{
    const double dpm = dpi / 25.4;
    const QSizeF mm = PageSize();
    // Pixel size from mm and resolution, never below 1: 210 mm at 96 dpi is about 794 px.
    QImage img(qMax(1, qRound(mm.width() * dpm)), qMax(1, qRound(mm.height() * dpm)), QImage::Format_RGB32);
    // Stored in dots per meter, so the image keeps its resolution when saved.
    img.setDotsPerMeterX(qRound(dpm * 1000));
    img.setDotsPerMeterY(qRound(dpm * 1000));
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawPage(painter, page, dpm);
    return img;
}

// ---------------------------------------------------------------- expressions

QString TReportRenderer::TextOf(const TRepObject& object)
{
    const QString& text = object.Text;
    // Text with no bracket is returned unchanged, without parsing.
    if (!text.contains(u'['))
        return text;
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'[', i);
        if (open < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        const qsizetype close = text.indexOf(u']', open + 1);
        // A bracket never closed is copied out as it stands with the rest of the text.
        if (close < 0) {
            out += text.mid(open);
            break;
        }
        const QString expression = text.mid(open + 1, close - open - 1);
        const TValue v = evaluate(expression);
        // an expression the program cannot read stays visible, so the designer sees the mistake
        out += v.Ok ? textOfValue(v, object.Format) : text.mid(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

int TReportRenderer::rowOf(const QString& dataSetName, TDataSet* ds) const
{
    // The row being printed comes first, then the data set's current row, then its first row; an
    // empty data set gives -1.
    const int row = m_rows.value(dataSetName.toLower(), -1);
    if (row >= 0)
        return row;
    if (ds->CurrentRow() >= 0)
        return ds->CurrentRow();
    return ds->RecordCount() > 0 ? ds->RowAt(0) : -1;
}

double TReportRenderer::sumOf(const QString& dataSetName, const QString& fieldName, const TField** field)
{
    // Sums are cached under "set.field" in lower case for the renderer's lifetime.
    const QString key = dataSetName.toLower() + u'.' + fieldName.toLower();
    const auto it = m_sums.constFind(key);
    if (it != m_sums.constEnd()) {
        *field = it->second;
        return it->first;
    }
    double sum = 0;
    *field = nullptr;
    // A missing data set or field caches a sum of 0 with no field, which evaluate treats as a
    // failure.
    if (TDataSet* ds = m_data.DataSetByName(dataSetName); ds && ds->Active())
        if (TField* f = ds->FindField(fieldName)) {
            *field = f;
            for (int i = 0; i < ds->RecordCount(); ++i)
                sum += f->ValueAt(ds->RowAt(i)).toDouble();
        }
    m_sums.insert(key, {sum, *field});
    return sum;
}

TReportRenderer::TValue TReportRenderer::evaluate(const QString& expression)
{
    const QString e = expression.trimmed();
    // Only an expression that is wholly NAME(...) is treated as a call.
    static const QRegularExpression call(QStringLiteral("^(\\w+)\\s*\\((.*)\\)$"));
    const QRegularExpressionMatch m = call.match(e);
    if (m.hasMatch()) {
        const QString name = m.captured(1);
        const QString arg = m.captured(2).trimmed();
        if (name.compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0) {
            const qsizetype dot = arg.indexOf(u'.');
            // SUM needs "set.field"; no dot or a leading dot fails.
            if (dot <= 0)
                return {};
            const TField* f = nullptr;
            const double sum = sumOf(arg.left(dot), arg.mid(dot + 1), &f);
            if (!f)
                return {};
            return {sum, f, true};
        }
        if (name.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0) {
            TDataSet* ds = m_data.DataSetByName(arg);
            // COUNT of an unknown data set fails; a known but inactive one counts 0.
            return {ds && ds->Active() ? ds->RecordCount() : 0, nullptr, ds != nullptr};
        }
        if (name.compare(QLatin1String("AmountInCapitals"), Qt::CaseInsensitive) == 0) {
            // The argument is itself an expression, so AmountInCapitals(SUM(d0.Amount)) works.
            const TValue inner = evaluate(arg);
            if (!inner.Ok)
                return {};
            return {AmountInCapitals(inner.Value.toDouble()), nullptr, true};
        }
        return {};
    }
    if (e.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0)
        return {m_page, nullptr, true};
    if (e.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0)
        return {m_pageCount > 0 ? laidOutPages() + int(m_data.PageImages().size()) : m_page, nullptr, true};
    if (e.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        return {m_today, nullptr, true};
    if (e.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0)
        return {m_line, nullptr, true};
    if (e.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0)
        return {m_layout.Title, nullptr, true};
    // Built-ins are checked first, so a variable named Page is never reached.
    if (m_data.HasVariable(e))
        return {m_data.Variable(e), nullptr, true};
    const qsizetype dot = e.indexOf(u'.');
    // "set.field" reads the field at the row chosen by rowOf.
    if (dot > 0) {
        const QString set = e.left(dot);
        TDataSet* ds = m_data.DataSetByName(set);
        if (!ds || !ds->Active())
            return {};
        TField* f = ds->FindField(e.mid(dot + 1));
        if (!f)
            return {};
        const int row = rowOf(set, ds);
        return {row >= 0 ? f->ValueAt(row) : QVariant(), f, true};
    }
    bool isNumber = false;
    // Anything left that parses as a number stands for itself.
    const double n = e.toDouble(&isNumber);
    if (isNumber)
        return {n, nullptr, true};
    return {};
}

QString TReportRenderer::textOfValue(const TValue& v, const QString& format) const
{
    const QVariant& value = v.Value;
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    // A value counts as numeric by its type or by being read from a numeric field.
    const bool numeric = type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong
                         || type == QMetaType::Float || (v.Field && v.Field->IsNumeric());
    if (!format.isEmpty()) {
        if (numeric)
            return FormatFloat(format, value.toDouble());
        if (type == QMetaType::QDate)
            return value.toDate().toString(format);
        if (type == QMetaType::QDateTime)
            return value.toDateTime().toString(format);
        // Dated fields whose value is not a date type are turned into a date before formatting.
        if (v.Field && v.Field->IsDated()) {
            const QDate d = DateOfValue(value);
            if (d.isValid())
                return v.Field->DataType() == TFieldType::Date ? d.toString(format) : value.toDateTime().toString(format);
        }
    }
    // Without a format that applies, the field formats its own value.
    if (v.Field)
        return v.Field->TextOf(value, true);
    if (type == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (type == QMetaType::Double)
        return FormatFloat(QString(), value.toDouble());
    return value.toString();
}

// ---------------------------------------------------------------- files

void ExportReportPdf(TReportRenderer& renderer, const QString& fileName)
{
    QSaveFile file(fileName);
    // QSaveFile writes aside and replaces the target only on commit; the file is kept to its
    // owner.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EZnError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(fileName, file.errorString()));
    {
        // The writer lives in its own scope, so it is destroyed before the file is committed.
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("泽诺仓库管理系统"));
        renderer.Print(writer);
    }
    if (!file.commit())
        throw EZnError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(fileName, file.errorString()));
}

QStringList ExportReportPng(TReportRenderer& renderer, const QString& fileName, double dpi)
{
    QStringList files;
    const QFileInfo info(fileName);
    const int count = renderer.PageCount();
    for (int page = 1; page <= count; ++page) {
        // Page 1 keeps the given name; later pages go beside it as name_N.png: "out.png" gives
        // "out_2.png".
        const QString name = page == 1 ? fileName
                                       : info.dir().filePath(QStringLiteral("%1_%2.png").arg(info.completeBaseName()).arg(page));
        if (!renderer.PageImage(page, dpi).save(name, "PNG"))
            throw EZnError(QStringLiteral("无法写入文件 %1.").arg(name));
        MakeFilePrivate(name);
        files << name;
        // A false answer from the progress callback stops after the page just saved.
        if (renderer.OnProgress && !renderer.OnProgress(page, count))
            break;
    }
    return files;
}
