/*
 * Reads and writes report layouts as indented JSON and checks them while reading. ToJson writes a
 * root holding a format tag and version, a page object (paper, orientation, margins, optional
 * label sheet) and a list of bands with their objects; FromJson reverses this. The
 * anonymous-namespace helpers turn kinds, alignment and frame flags into short strings and back. A
 * missing field takes a default, while a field of the wrong type or a value out of range throws
 * ETemplateError through damaged(). SaveToFile and FromFile wrap the two with file handling that
 * throws EZnError when the file cannot be opened or written.
 */
#include "reports/ReportTemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// FromJson requires this exact value in the root "format" field and refuses any other document as
// not a layout.
const QString FormatName = QStringLiteral("znck-report");

// One row per band kind: the JSON name used in both directions and a caption for display.
struct TKindName {
    TRepBandKind Kind;
    const char* Name;
    const char* Caption;
};
// BandKindName and BandKindCaption look kinds up here, and FromJson looks names up here, so a kind
// missing from this table would be saved with an empty type and then fail to load.
const TKindName BandKinds[] = {
    {TRepBandKind::ReportTitle, "ReportTitle", "报表标题"},
    {TRepBandKind::PageHeader, "PageHeader", "页眉"},
    {TRepBandKind::Header, "Header", "列标题"},
    {TRepBandKind::MasterData, "MasterData", "主数据"},
    {TRepBandKind::DetailData, "DetailData", "明细数据"},
    {TRepBandKind::PageFooter, "PageFooter", "页脚"},
    {TRepBandKind::Summary, "Summary", "报表合计"},
};

// Indexed by the integer value of TRepObjectKind in both directions (ObjectKinds[int(Kind)] when
// writing, TRepObjectKind(i) when reading), so its order must follow that enum's order.
const char* ObjectKinds[] = {"text", "line", "rect", "picture", "barcode"};

// Never returns, so callers use it like a throw; every reason gets the same fixed prefix in the
// message.
[[noreturn]] void damaged(const QString& why)
{
    throw ETemplateError(QStringLiteral("报表样式已损坏: %1").arg(why));
}

QString alignText(Qt::Alignment a)
{
    // Horizontal tests run centre, then right, otherwise left, and vertical tests run top, then
    // bottom, otherwise middle; e.g. AlignRight|AlignBottom gives "right bottom", and an alignment
    // with no vertical bit gives "... middle".
    QString h = a & Qt::AlignHCenter ? QStringLiteral("center") : a & Qt::AlignRight ? QStringLiteral("right") : QStringLiteral("left");
    QString v = a & Qt::AlignTop ? QStringLiteral("top") : a & Qt::AlignBottom ? QStringLiteral("bottom") : QStringLiteral("middle");
    return h + u' ' + v;
}

Qt::Alignment alignOf(const QString& text)
{
    Qt::Alignment a;
    // Substring tests, so word order does not matter; an empty or unknown string gives
    // AlignLeft|AlignVCenter, and "middle" needs no test because it is the vertical default.
    a |= text.contains(QLatin1String("center")) ? Qt::AlignHCenter : text.contains(QLatin1String("right")) ? Qt::AlignRight : Qt::AlignLeft;
    a |= text.contains(QLatin1String("top")) ? Qt::AlignTop : text.contains(QLatin1String("bottom")) ? Qt::AlignBottom : Qt::AlignVCenter;
    return a;
}

QString frameText(int f)
{
    // One letter per side, always in L T R B order; e.g. left plus bottom gives "LB", and frNone
    // gives an empty string, which ToJson then omits.
    QString s;
    if (f & frLeft) s += u'L';
    if (f & frTop) s += u'T';
    if (f & frRight) s += u'R';
    if (f & frBottom) s += u'B';
    return s;
}

int frameOf(const QString& s)
{
    // Letters may come in any order and other characters are ignored; an absent key reads as an
    // empty string, giving frNone.
    int f = frNone;
    if (s.contains(u'L')) f |= frLeft;
    if (s.contains(u'T')) f |= frTop;
    if (s.contains(u'R')) f |= frRight;
    if (s.contains(u'B')) f |= frBottom;
    return f;
}

// Tells absence from wrong type: no "x" key returns the fallback, but "x": "5" (a string) throws
// instead of silently reading as 0.
double number(const QJsonObject& o, const char* key, double fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble())
        damaged(QStringLiteral("\"%1\" 不是数字").arg(QLatin1String(key)));
    return v.toDouble();
}

// Rect, type and pen are written for every kind; text and font keys only for text and barcode
// objects, and picture bytes only for picture objects.
QJsonObject objectToJson(const TRepObject& ob)
{
    QJsonObject o;
    o[QStringLiteral("type")] = QLatin1String(ObjectKinds[int(ob.Kind)]);
    o[QStringLiteral("x")] = ob.Rect.x();
    o[QStringLiteral("y")] = ob.Rect.y();
    o[QStringLiteral("w")] = ob.Rect.width();
    o[QStringLiteral("h")] = ob.Rect.height();
    if (ob.Kind == TRepObjectKind::Barcode) {
        o[QStringLiteral("text")] = ob.Text;
        o[QStringLiteral("symbology")] = BarcodeKindName(ob.Symbology);
        o[QStringLiteral("showText")] = ob.ShowText;
        // A barcode keeps the size of its printed text under the same "size" key that text objects
        // use for their font.
        o[QStringLiteral("size")] = ob.FontSize;
    }
    if (ob.Kind == TRepObjectKind::Text) {
        o[QStringLiteral("text")] = ob.Text;
        if (!ob.FontFamily.isEmpty())
            o[QStringLiteral("font")] = ob.FontFamily;
        o[QStringLiteral("size")] = ob.FontSize;
        if (ob.Bold) o[QStringLiteral("bold")] = true;
        if (ob.Italic) o[QStringLiteral("italic")] = true;
        o[QStringLiteral("align")] = alignText(ob.Align);
        if (ob.WordWrap) o[QStringLiteral("wrap")] = true;
        if (!ob.Format.isEmpty()) o[QStringLiteral("format")] = ob.Format;
    }
    if (ob.Frame != frNone) o[QStringLiteral("frame")] = frameText(ob.Frame);
    // Written even when there is no frame, so a chosen width survives a save and reload.
    o[QStringLiteral("pen")] = ob.FrameWidth;
    if (ob.Fill.isValid()) o[QStringLiteral("fill")] = ob.Fill.name();
    if (ob.Kind == TRepObjectKind::Picture && !ob.Picture.isEmpty())
        o[QStringLiteral("picture")] = QString::fromLatin1(ob.Picture.toBase64());
    return o;
}

// Every key is read whatever the kind, so keys a kind never writes fall back to their defaults;
// the font size is checked for every kind and must lie in (0, 500].
TRepObject objectFromJson(const QJsonObject& o)
{
    TRepObject ob;
    const QString type = o.value(QLatin1String("type")).toString();
    bool known = false;
    // A name that appears nowhere in the list leaves known false and throws below.
    for (int i = 0; i < int(std::size(ObjectKinds)); ++i)
        if (type == QLatin1String(ObjectKinds[i])) {
            ob.Kind = TRepObjectKind(i);
            known = true;
        }
    if (!known)
        damaged(QStringLiteral("未知的对象类型 \"%1\"").arg(type));
    ob.Rect = QRectF(number(o, "x", 0), number(o, "y", 0), number(o, "w", 0), number(o, "h", 0));
    ob.Text = o.value(QLatin1String("text")).toString();
    ob.FontFamily = o.value(QLatin1String("font")).toString();
    ob.FontSize = number(o, "size", 10);
    if (ob.FontSize <= 0 || ob.FontSize > 500)
        damaged(QStringLiteral("字号 %1").arg(ob.FontSize));
    ob.Bold = o.value(QLatin1String("bold")).toBool();
    ob.Italic = o.value(QLatin1String("italic")).toBool();
    ob.Align = alignOf(o.value(QLatin1String("align")).toString());
    ob.WordWrap = o.value(QLatin1String("wrap")).toBool();
    ob.Format = o.value(QLatin1String("format")).toString();
    ob.Frame = frameOf(o.value(QLatin1String("frame")).toString());
    ob.FrameWidth = number(o, "pen", 0.2);
    const QString fill = o.value(QLatin1String("fill")).toString();
    // An absent or empty fill leaves Fill at its default; a name QColor cannot parse yields an
    // invalid colour, which the next save omits.
    if (!fill.isEmpty())
        ob.Fill = QColor(fill);
    // An absent key reads as an empty string and so gives an empty picture.
    ob.Picture = QByteArray::fromBase64(o.value(QLatin1String("picture")).toString().toLatin1());
    if (ob.Kind == TRepObjectKind::Barcode) {
        const QString symbology = o.value(QLatin1String("symbology")).toString();
        if (!BarcodeKindOf(symbology, &ob.Symbology))
            damaged(QStringLiteral("未知的条码类型 \"%1\"").arg(symbology));
        // Defaults to true when the key is absent, unlike bold, italic and wrap, which default to
        // false.
        ob.ShowText = o.value(QLatin1String("showText")).toBool(true);
    }
    return ob;
}

} // namespace

// Returns an empty string for a kind not in BandKinds.
QString BandKindName(TRepBandKind kind)
{
    for (const TKindName& k : BandKinds)
        if (k.Kind == kind)
            return QLatin1String(k.Name);
    return {};
}

QString BandKindCaption(TRepBandKind kind)
{
    for (const TKindName& k : BandKinds)
        if (k.Kind == kind)
            return QString::fromUtf8(k.Caption);
    return {};
}

// The stored paper orientation is ignored: the shorter side is the width unless Landscape; e.g.
// 297×210 with Landscape false gives 210×297, with Landscape true 297×210.
QSizeF TRepTemplate::PageSize() const
{
    const double w = qMin(PaperSize.width(), PaperSize.height());
    const double h = qMax(PaperSize.width(), PaperSize.height());
    return Landscape ? QSizeF(h, w) : QSizeF(w, h);
}

// The page minus its four margins; margins wider than the page give a negative size, which
// FromJson rejects.
QRectF TRepTemplate::ContentRect() const
{
    const QSizeF page = PageSize();
    return QRectF(MarginLeft, MarginTop, page.width() - MarginLeft - MarginRight, page.height() - MarginTop - MarginBottom);
}

// Labels fill a sheet row by row; e.g. index 5 with 3 columns, a 50×30 label, gaps 2 and 4 and
// margins 10, 10 lands at column 2, row 1: x = 10 + 2·52 = 114, y = 10 + 1·34 = 44. Columns of 0
// or less puts the label at the margin corner.
QPointF TRepSheet::Cell(int index, const QSizeF& label) const
{
    const int column = Columns > 0 ? index % Columns : 0;
    const int row = Columns > 0 ? index / Columns : 0;
    return {MarginLeft + column * (label.width() + GapX), MarginTop + row * (label.height() + GapY)};
}

// An empty result means the sheet is off or fits; each label has the template's page size, and
// only the cell at index PerSheet() - 1 is measured against the paper, with 0.01 mm of slack so a
// layout that fits exactly is not refused over rounding.
QString TRepTemplate::SheetProblem() const
{
    if (!Sheet.On)
        return {};
    if (Sheet.Columns < 1 || Sheet.Rows < 1 || Sheet.Columns > 50 || Sheet.Rows > 100)
        return QStringLiteral("每张纸的标签列数和行数应为 1 到 50 列、1 到 100 行.");
    const QSizeF label = PageSize();
    const QRectF last(Sheet.Cell(Sheet.PerSheet() - 1, label), label);
    if (last.right() > Sheet.Paper.width() + 0.01 || last.bottom() > Sheet.Paper.height() + 0.01)
        return QStringLiteral("%1 列 × %2 行的标签排不下: 需要 %3 × %4 mm, 纸张只有 %5 × %6 mm.")
            .arg(Sheet.Columns)
            .arg(Sheet.Rows)
            .arg(last.right(), 0, 'f', 1)
            .arg(last.bottom(), 0, 'f', 1)
            .arg(Sheet.Paper.width(), 0, 'f', 1)
            .arg(Sheet.Paper.height(), 0, 'f', 1);
    return {};
}

// Returns the first band of the kind in band order, or null when there is none.
const TRepBand* TRepTemplate::FirstBand(TRepBandKind kind) const
{
    for (const TRepBand& b : Bands)
        if (b.Kind == kind)
            return &b;
    return nullptr;
}

// The sheet object is written only when sheets are on, because FromJson treats the mere presence
// of the "sheet" key as turning them on.
QByteArray TRepTemplate::ToJson() const
{
    QJsonObject root;
    root[QStringLiteral("format")] = FormatName;
    root[QStringLiteral("version")] = CurrentVersion;
    root[QStringLiteral("title")] = Title;
    QJsonObject page;
    page[QStringLiteral("width")] = PaperSize.width();
    page[QStringLiteral("height")] = PaperSize.height();
    page[QStringLiteral("orientation")] = Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
    page[QStringLiteral("margins")] = QJsonArray{MarginLeft, MarginTop, MarginRight, MarginBottom};
    if (Sheet.On) {
        QJsonObject sheet;
        sheet[QStringLiteral("width")] = Sheet.Paper.width();
        sheet[QStringLiteral("height")] = Sheet.Paper.height();
        sheet[QStringLiteral("columns")] = Sheet.Columns;
        sheet[QStringLiteral("rows")] = Sheet.Rows;
        sheet[QStringLiteral("gaps")] = QJsonArray{Sheet.GapX, Sheet.GapY};
        sheet[QStringLiteral("margins")] = QJsonArray{Sheet.MarginLeft, Sheet.MarginTop};
        page[QStringLiteral("sheet")] = sheet;
    }
    root[QStringLiteral("page")] = page;
    QJsonArray bands;
    for (const TRepBand& b : Bands) {
        QJsonObject bo;
        bo[QStringLiteral("type")] = BandKindName(b.Kind);
        bo[QStringLiteral("height")] = b.Height;
        if (!b.DataSet.isEmpty())
            bo[QStringLiteral("dataset")] = b.DataSet;
        if (b.AutoColumns)
            bo[QStringLiteral("autoColumns")] = true;
        QJsonArray objects;
        for (const TRepObject& ob : b.Objects)
            objects.append(objectToJson(ob));
        bo[QStringLiteral("objects")] = objects;
        bands.append(bo);
    }
    root[QStringLiteral("bands")] = bands;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

TRepTemplate TRepTemplate::FromJson(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()
        || doc.object().value(QLatin1String("format")).toString() != FormatName)
        throw ETemplateError(QStringLiteral("这不是本系统的报表样式文件."));
    const QJsonObject root = doc.object();
    // A missing or non-numeric version reads as 0 and is refused as damaged; a newer version is
    // refused with a request to upgrade instead of being read as best it can.
    const int version = root.value(QLatin1String("version")).toInt(0);
    if (version < 1)
        damaged(QStringLiteral("没有版本号"));
    if (version > CurrentVersion)
        throw ETemplateError(QStringLiteral("这个报表样式由更新版本的程序保存(版本 %1),请先升级程序.").arg(version));

    TRepTemplate t;
    t.Title = root.value(QLatin1String("title")).toString();
    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    // Each paper side defaults to A4's 210 or 297 mm and must lie between 20 and 2000 mm.
    t.PaperSize = QSizeF(number(page, "width", 210), number(page, "height", 297));
    if (t.PaperSize.width() < 20 || t.PaperSize.height() < 20 || t.PaperSize.width() > 2000 || t.PaperSize.height() > 2000)
        damaged(QStringLiteral("纸张大小"));
    t.Landscape = page.value(QLatin1String("orientation")).toString() == QLatin1String("landscape");
    const QJsonArray margins = page.value(QLatin1String("margins")).toArray();
    // Margins are taken only when exactly four are present; otherwise the values a default
    // TRepTemplate holds stay.
    if (margins.size() == 4) {
        t.MarginLeft = margins[0].toDouble();
        t.MarginTop = margins[1].toDouble();
        t.MarginRight = margins[2].toDouble();
        t.MarginBottom = margins[3].toDouble();
    }
    // Checked only after paper, orientation and margins are all read, since the content rect
    // depends on all three.
    if (t.ContentRect().width() <= 0 || t.ContentRect().height() <= 0)
        damaged(QStringLiteral("页边距"));
    if (page.contains(QLatin1String("sheet"))) {
        const QJsonObject sheet = page.value(QLatin1String("sheet")).toObject();
        t.Sheet.On = true;
        t.Sheet.Paper = QSizeF(number(sheet, "width", 210), number(sheet, "height", 297));
        t.Sheet.Columns = int(number(sheet, "columns", 1));
        t.Sheet.Rows = int(number(sheet, "rows", 1));
        const QJsonArray gaps = sheet.value(QLatin1String("gaps")).toArray();
        const QJsonArray margins = sheet.value(QLatin1String("margins")).toArray();
        t.Sheet.GapX = gaps.size() == 2 ? gaps[0].toDouble() : 0;
        t.Sheet.GapY = gaps.size() == 2 ? gaps[1].toDouble() : 0;
        t.Sheet.MarginLeft = margins.size() == 2 ? margins[0].toDouble() : 0;
        t.Sheet.MarginTop = margins.size() == 2 ? margins[1].toDouble() : 0;
        // SheetProblem runs last, once every sheet field is set, so it also checks that the labels
        // fit on the sheet paper.
        if (t.Sheet.Paper.width() < 20 || t.Sheet.Paper.height() < 20 || t.Sheet.Paper.width() > 2000
            || t.Sheet.Paper.height() > 2000 || t.Sheet.GapX < 0 || t.Sheet.GapY < 0 || t.Sheet.MarginLeft < 0
            || t.Sheet.MarginTop < 0 || !t.SheetProblem().isEmpty())
            damaged(QStringLiteral("标签纸"));
    }
    for (const QJsonValue& bv : root.value(QLatin1String("bands")).toArray()) {
        const QJsonObject bo = bv.toObject();
        TRepBand b;
        const QString type = bo.value(QLatin1String("type")).toString();
        bool known = false;
        for (const TKindName& k : BandKinds)
            if (type == QLatin1String(k.Name)) {
                b.Kind = k.Kind;
                known = true;
            }
        if (!known)
            damaged(QStringLiteral("未知的栏目类型 \"%1\"").arg(type));
        // A band defaults to 10 mm and may be no taller than the content area; e.g. A4 portrait
        // with 10 mm top and bottom margins allows at most 277 mm.
        b.Height = number(bo, "height", 10);
        if (b.Height < 0 || b.Height > t.ContentRect().height())
            damaged(QStringLiteral("栏目高度 %1").arg(b.Height));
        b.DataSet = bo.value(QLatin1String("dataset")).toString();
        b.AutoColumns = bo.value(QLatin1String("autoColumns")).toBool();
        for (const QJsonValue& ov : bo.value(QLatin1String("objects")).toArray())
            b.Objects.push_back(objectFromJson(ov.toObject()));
        t.Bands.push_back(std::move(b));
    }
    return t;
}

void TRepTemplate::SaveToFile(const QString& fileName) const
{
    QSaveFile file(fileName);
    const QByteArray bytes = ToJson();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EZnError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(fileName, file.errorString()));
}

TRepTemplate TRepTemplate::FromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZnError(QStringLiteral("无法打开文件 %1:\r\n%2").arg(fileName, file.errorString()));
    // a layout is a few kilobytes, pictures included; anything far larger is not one of ours
    if (file.size() > 32 * 1024 * 1024)
        throw ETemplateError(QStringLiteral("这不是本系统的报表样式文件."));
    return FromJson(file.readAll());
}
