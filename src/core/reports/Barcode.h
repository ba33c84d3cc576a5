#pragma once

#include <QRectF>
#include <QString>
#include <vector>

class QPainter;
class QFont;

// The bar code kinds a report can print.
enum class TBarcodeKind { Ean13, Ean8, Code128, QR };

// Name in layout files ("ean13", …) and caption in the designer ("EAN-13", …).
QString BarcodeKindName(TBarcodeKind kind);
QString BarcodeKindCaption(TBarcodeKind kind);
// The kind of a file name; false when the name is none of ours.
bool BarcodeKindOf(const QString& name, TBarcodeKind* kind);
constexpr TBarcodeKind BarcodeKinds[] = {TBarcodeKind::Ean13, TBarcodeKind::Ean8, TBarcodeKind::Code128, TBarcodeKind::QR};

// The check digit of an EAN code's leading digits (12 for EAN-13, 7 for EAN-8).
int EanCheckDigit(const QString& digits);
// Why `value` cannot be printed as a bar code of the kind; empty when it can. EAN codes must be
// all digits, of their full length, with the right check digit: a wrong code is never printed
// as a bar code a scanner would read as another ware.
QString BarcodeProblem(TBarcodeKind kind, const QString& value);

// A bar code drawn as vectors: dark rectangles in the symbol's own units, the whole symbol
// (quiet zones included) `Size` big. `Error` tells why there is no symbol.
struct TBarcodeSymbol {
    QSizeF Size;
    std::vector<QRectF> Bars;
    QString Error;
    bool Ok() const { return Error.isEmpty(); }
};
TBarcodeSymbol EncodeBarcode(TBarcodeKind kind, const QString& value);

// Draws the bar code of `value` into `rect` (device units; `dotsPerMm` per millimetre), the
// human-readable text under linear codes when `showText`. An empty value draws nothing; a value
// that cannot be encoded draws a crossed box with "条码错误" and the value instead.
void PaintBarcode(QPainter& painter, const QRectF& rect, double dotsPerMm, TBarcodeKind kind, const QString& value,
                  bool showText, const QFont& font);
// A value of the kind for showing the object where no data is at hand (the designer).
QString SampleBarcodeValue(TBarcodeKind kind);
