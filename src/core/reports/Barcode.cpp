/*
 * Checks, encodes and paints the bar codes that reports print. A value is first checked by
 * BarcodeProblem, then EncodeBarcode has zint build a vector symbol and keeps only its dark
 * rectangles, in the symbol's own units. PaintBarcode scales those rectangles into a device
 * rectangle and adds the value as text under linear codes. When a value cannot be encoded it
 * paints a crossed error box instead. The Kinds table links each kind to its layout-file name, its
 * caption and its zint symbology.
 */
#include "reports/Barcode.h"

#include <QFontMetricsF>
#include <QPainter>
#include <memory>
#include <zint.h>

namespace {

struct TKindInfo {
    TBarcodeKind Kind;
    const char* Name;
    const char* Caption;
    int Symbology;   // zint's
};
// EAN codes go in with their check digit, which zint then checks once more
const TKindInfo Kinds[] = {
    {TBarcodeKind::Ean13, "ean13", "EAN-13", BARCODE_EANX_CHK},
    {TBarcodeKind::Ean8, "ean8", "EAN-8", BARCODE_EANX_CHK},
    {TBarcodeKind::Code128, "code128", "Code 128", BARCODE_CODE128},
    {TBarcodeKind::QR, "qr", "QR 二维码", BARCODE_QRCODE},
};

// An unknown kind, such as a cast integer outside the enum, falls back to the first entry, EAN-13,
// so callers always get a usable row.
const TKindInfo& infoOf(TBarcodeKind kind)
{
    for (const TKindInfo& k : Kinds)
        if (k.Kind == kind)
            return k;
    return Kinds[0];
}

// An empty string is not counted as all digits, so an empty EAN value gets the digits-only message
// rather than the length message.
bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

struct TZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// The pen is 0.3 mm wide, but never thinner than one device unit. The white box behind the text
// keeps the crossing lines from running through it. save/restore leaves the caller's pen, brush
// and font as they were.
void paintError(QPainter& p, const QRectF& r, double dpm, const QString& value, const QFont& font)
{
    p.save();
    const QColor mark(200, 0, 0);
    p.setPen(QPen(mark, qMax(1.0, 0.3 * dpm)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    QFont f = font;
    f.setBold(true);
    p.setFont(f);
    const QString text = QStringLiteral("条码错误\n%1").arg(value);
    const QRectF box = p.boundingRect(r, Qt::AlignCenter | Qt::TextWordWrap, text).intersected(r);
    p.fillRect(box, Qt::white);
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
}

} // namespace

QString BarcodeKindName(TBarcodeKind kind) { return QLatin1String(infoOf(kind).Name); }
QString BarcodeKindCaption(TBarcodeKind kind) { return QString::fromUtf8(infoOf(kind).Caption); }

// The match is exact and case-sensitive on the layout-file name. On failure `*kind` is left
// untouched, so the caller's default survives.
bool BarcodeKindOf(const QString& name, TBarcodeKind* kind)
{
    for (const TKindInfo& k : Kinds)
        if (name == QLatin1String(k.Name)) {
            *kind = k.Kind;
            return true;
        }
    return false;
}

// For example, the digits "12" give 2×3 + 1×1 = 7, so the check digit is 3. The outer % 10 turns a
// sum that is already a multiple of ten into 0 rather than 10.
int EanCheckDigit(const QString& digits)
{
    // weights 3 and 1 from the right, the check digit makes the sum a multiple of ten
    int sum = 0;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i)
        sum += digits[n - 1 - i].digitValue() * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

QString BarcodeProblem(TBarcodeKind kind, const QString& value)
{
    switch (kind) {
    case TBarcodeKind::Ean13:
    case TBarcodeKind::Ean8: {
        const int length = kind == TBarcodeKind::Ean13 ? 13 : 8;
        const QString name = BarcodeKindCaption(kind);
        // The checks run in this order so that each message is about the first fault: non-digits,
        // then length, then the check digit. The check digit is computed over all digits but the
        // last and compared with the last.
        if (!allDigits(value))
            return QStringLiteral("%1 条码只能由数字组成.").arg(name);
        if (value.size() != length)
            return QStringLiteral("%1 条码应为 %2 位数字(含校验位), 这里是 %3 位.").arg(name).arg(length).arg(value.size());
        const int check = EanCheckDigit(value.left(length - 1));
        if (value.back().digitValue() != check)
            return QStringLiteral("%1 条码的校验位错误: 应为 %2.").arg(name).arg(check);
        return {};
    }
    case TBarcodeKind::Code128:
        // Only printable ASCII from space to tilde is accepted. Other input is refused here with a
        // readable message rather than left to zint's encoder.
        for (QChar c : value)
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                return QStringLiteral("Code 128 条码只能包含英文字母、数字和常用符号.");
        if (value.size() > 80)
            return QStringLiteral("Code 128 条码最多 80 个字符.");
        return {};
    // QR takes any text at this stage; content too long for the symbol is caught by the zint calls
    // in EncodeBarcode.
    case TBarcodeKind::QR:
        return {};
    }
    return {};
}

TBarcodeSymbol EncodeBarcode(TBarcodeKind kind, const QString& value)
{
    TBarcodeSymbol out;
    out.Error = BarcodeProblem(kind, value);
    if (!out.Ok())
        return out;
    // The deleter frees the zint symbol on every return path below.
    std::unique_ptr<zint_symbol, TZintDeleter> s(ZBarcode_Create());
    if (!s) {
        out.Error = QStringLiteral("无法生成条码.");
        return out;
    }
    s->symbology = infoOf(kind).Symbology;
    s->show_hrt = 0;   // the text under the bars is drawn in the report's own font
    s->input_mode = UNICODE_MODE;
    s->output_options |= BARCODE_QUIET_ZONES;   // scanners need the blank margins
    if (kind == TBarcodeKind::QR)
        s->option_1 = 2;   // error correction level M
    const QByteArray data = value.toUtf8();
    const int encoded = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    // Return codes below ZINT_ERROR are warnings and are accepted. Building the vector form with
    // rotation 0 can fail on its own, so each step is checked.
    if (encoded >= ZINT_ERROR || ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || !s->vector) {
        out.Error = QStringLiteral("内容无法编成 %1 条码.").arg(BarcodeKindCaption(kind));
        return out;
    }
    // The size comes from the vector output and so includes the quiet zones asked for above; bar
    // coordinates are relative to the same origin.
    out.Size = QSizeF(s->vector->width, s->vector->height);
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        if (r->colour <= 0 || r->colour == 7)   // foreground or black; never the background
            out.Bars.emplace_back(r->x, r->y, r->width, r->height);
    // An encode that yields no dark rectangle or a zero size is reported as a failure, so Ok()
    // always means there is something to draw.
    if (out.Bars.empty() || out.Size.isEmpty())
        out.Error = QStringLiteral("内容无法编成 %1 条码.").arg(BarcodeKindCaption(kind));
    return out;
}

void PaintBarcode(QPainter& p, const QRectF& rect, double dpm, TBarcodeKind kind, const QString& value, bool showText,
                  const QFont& font)
{
    // A degenerate rectangle or an empty value draws nothing at all, not even the error box.
    if (value.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const TBarcodeSymbol sym = EncodeBarcode(kind, value);
    if (!sym.Ok()) {
        paintError(p, rect, dpm, value, font);
        return;
    }
    p.save();
    p.setFont(font);
    const bool linear = kind != TBarcodeKind::QR;
    // The text height is measured with the painter's device, so it is in the same device units as
    // `rect`. QR codes never get text.
    const double textH = showText && linear ? QFontMetricsF(font, p.device()).height() : 0;
    QRectF bars = rect;
    // The bars keep at least 40% of the height. For example, with a rect 100 high and text 70 high
    // the bars take 40, and the text is drawn in the 60 below them.
    bars.setHeight(qMax(rect.height() * 0.4, rect.height() - textH));
    double sx, sy;
    // Linear codes are stretched to fill the whole box, quiet zones included, with separate x and
    // y scales.
    if (linear) {
        sx = bars.width() / sym.Size.width();
        sy = bars.height() / sym.Size.height();
    } else {
        // a QR code stays square, centred in its box
        const double side = qMin(bars.width(), bars.height());
        // A single scale taken from the symbol width serves both axes because a QR symbol is
        // square. For example, a 60×40 box gives a 40×40 symbol placed 10 in from the left.
        sx = sy = side / sym.Size.width();
        bars = QRectF(bars.center().x() - side / 2, bars.center().y() - side / 2, side, side);
    }
    // Antialiasing is turned off so that scaled bar edges are filled solid rather than blended
    // with the background.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& b : sym.Bars)
        p.fillRect(QRectF(bars.left() + b.x() * sx, bars.top() + b.y() * sy, b.width() * sx, b.height() * sy), Qt::black);
    if (textH > 0) {
        p.setPen(Qt::black);
        p.drawText(QRectF(rect.left(), bars.bottom(), rect.width(), rect.bottom() - bars.bottom()),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, value);
    }
    p.restore();
}

// The EAN samples carry correct check digits, so they pass BarcodeProblem and the designer shows a
// real symbol rather than the error box.
QString SampleBarcodeValue(TBarcodeKind kind)
{
    switch (kind) {
    case TBarcodeKind::Ean13: return QStringLiteral("6901234567892");
    case TBarcodeKind::Ean8: return QStringLiteral("96385074");
    case TBarcodeKind::Code128: return QStringLiteral("W0001");
    case TBarcodeKind::QR: return QStringLiteral("https://example.com");
    }
    return {};
}
