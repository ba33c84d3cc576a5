#pragma once

#include "base/Errors.h"
#include "reports/Barcode.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

// A report layout: a page and its bands, each band holding text, line, rectangle, picture and
// bar code objects. Stored as JSON (UTF-8) in report.Fr3File and in ".fr3" files. Lengths are
// millimetres, font sizes points.

// Raised for a text or file that is not a layout of ours, or one too damaged to read.
class ETemplateError : public EZnError {
public:
    using EZnError::EZnError;
};

enum class TRepObjectKind { Text, Line, Rect, Picture, Barcode };

// Which sides of an object carry a frame line.
enum TRepFrame : int { frNone = 0, frLeft = 1, frTop = 2, frRight = 4, frBottom = 8, frAll = 15 };

struct TRepObject {
    TRepObjectKind Kind = TRepObjectKind::Text;
    QRectF Rect;                 // inside the band: x, y from the band's top left
    // Text objects: plain text with expressions in brackets, "合计: [SUM(d1.Fund)]"; bar code
    // objects: what to encode, the same way ("[d0.ScanCode]").
    QString Text;
    QString FontFamily;          // empty: the default family
    double FontSize = 10;
    bool Bold = false;
    bool Italic = false;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    bool WordWrap = false;
    QString Format;              // numbers "#,0.00", dates "yyyy-MM-dd"; empty: the field's own
    int Frame = frNone;          // TRepFrame sides
    double FrameWidth = 0.2;     // mm; also the pen of lines and rectangles
    QColor Fill;                 // invalid: no fill
    QByteArray Picture;          // PNG or JPEG bytes of a picture object
    TBarcodeKind Symbology = TBarcodeKind::Code128;   // bar code objects
    bool ShowText = true;        // bar code objects: the text under the bars

    bool operator==(const TRepObject&) const = default;
};

enum class TRepBandKind {
    ReportTitle,   // once, at the top of the first page
    PageHeader,    // at the top of every page
    Header,        // column titles of the data band that follows; repeated on every page it runs over
    MasterData,    // once per row of its data set
    DetailData,    // once per row of its data set, after each master row
    PageFooter,    // at the bottom of every page
    Summary,       // once, after all data
};

struct TRepBand {
    TRepBandKind Kind = TRepBandKind::MasterData;
    double Height = 10;
    QString DataSet;             // data bands: "d0", "d1", …
    // Data bands: lay the visible fields of the data set out as table columns (titles row
    // included, repeated on every page), ignoring the objects.
    bool AutoColumns = false;
    std::vector<TRepObject> Objects;

    bool IsData() const { return Kind == TRepBandKind::MasterData || Kind == TRepBandKind::DetailData; }
    bool operator==(const TRepBand&) const = default;
};

// Labels several to a sheet: the page of the layout is one label, and the labels are printed
// `Columns` × `Rows` on a sheet of `Paper`, row by row, from the sheet's top left margin.
struct TRepSheet {
    bool On = false;
    QSizeF Paper{210, 297};
    int Columns = 3;
    int Rows = 8;
    double GapX = 0, GapY = 0;       // between labels
    double MarginLeft = 0, MarginTop = 0;

    int PerSheet() const { return On ? Columns * Rows : 1; }
    // Top left of label `index` (0-based, on its sheet), mm from the sheet's top left.
    QPointF Cell(int index, const QSizeF& label) const;
    bool operator==(const TRepSheet&) const = default;
};

class TRepTemplate {
public:
    static constexpr int CurrentVersion = 1;

    QString Title;
    QSizeF PaperSize{210, 297};   // portrait width and height
    bool Landscape = false;
    double MarginLeft = 15, MarginTop = 12, MarginRight = 15, MarginBottom = 12;
    std::vector<TRepBand> Bands;
    TRepSheet Sheet;

    // The page as printed (orientation applied) and the area inside the margins.
    QSizeF PageSize() const;
    QRectF ContentRect() const;
    // The paper the printer is given: the sheet of labels, or the page itself.
    QSizeF PrintedPageSize() const { return Sheet.On ? Sheet.Paper : PageSize(); }
    // Why the labels do not fit on their sheet; empty when they do (or there is no sheet).
    QString SheetProblem() const;

    bool IsEmpty() const { return Bands.empty(); }
    // Bands of a kind in order; null when there is none.
    const TRepBand* FirstBand(TRepBandKind kind) const;

    QByteArray ToJson() const;
    // Throws ETemplateError when the bytes are not a layout of ours or a newer one.
    static TRepTemplate FromJson(const QByteArray& bytes);
    // A layout file: written whole or not at all; read refusing anything that is not a layout of
    // ours (ETemplateError). Throws EZnError when the file cannot be written or opened.
    void SaveToFile(const QString& fileName) const;
    static TRepTemplate FromFile(const QString& fileName);

    bool operator==(const TRepTemplate&) const = default;
};

// Names of the band kinds as the file and the designer show them.
QString BandKindName(TRepBandKind kind);
QString BandKindCaption(TRepBandKind kind);
