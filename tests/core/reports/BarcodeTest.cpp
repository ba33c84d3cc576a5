// Bar codes in reports: EAN check digits, what cannot be encoded, the layout file form, and
// labels printed one to a page and several to a sheet, read back from the PDF by a scanner
// program (zbarimg, on pages rendered by pdftoppm).

#include "../documents/BillFixture.h"
#include "PdfText.h"

#include "data/DataSet.h"
#include "masterdata/WareLabelSet.h"
#include "reports/Barcode.h"
#include "reports/Rep.h"
#include "reports/ReportEngine.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The codes zbarimg reads on page `page` of a PDF rendered at 300 dpi, sorted.
QStringList ScannedCodes(const QString& pdf, int page)
{
    // The temporary directory holds the rendered image and is removed on return, after zbarimg has
    // read it.
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    QProcess render;
    // Setting -f and -l to the same page renders only that page. -singlefile makes pdftoppm write
    // base.png with no page-number suffix, which is the name zbarimg is given.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-gray"),
                                              QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                              QStringLiteral("-singlefile"), pdf, base});
    // Failure returns a one-element message list instead of throwing, so the comparing EXPECT
    // prints the message.
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return {QStringLiteral("pdftoppm failed")};
    QProcess scan;
    scan.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), base + QStringLiteral(".png")});
    // Only a timeout counts as failure here. The exit code is not checked, so a page with no
    // readable code gives an empty list.
    if (!scan.waitForFinished(60000))
        return {QStringLiteral("zbarimg failed")};
    // --raw prints each decoded value on its own line. Empty lines are dropped and values trimmed,
    // and sorting makes the result independent of where each code lies on the page.
    QStringList codes = QString::fromUtf8(scan.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& c : codes)
        c = c.trimmed();
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Every bar code object built here uses font size 7. Other fields keep TRepObject's defaults.
TRepObject barcodeObject(TBarcodeKind kind, const QString& value, const QRectF& rect)
{
    TRepObject o;
    o.Kind = TRepObjectKind::Barcode;
    o.Symbology = kind;
    o.Text = value;
    o.Rect = rect;
    o.FontSize = 7;
    return o;
}

TEST(Barcode, EanCheckDigitsAreVerified)
{
    // An empty problem means the value is printable. For these values EncodeBarcode must give
    // bars, and for every other value it must give none.
    const struct {
        TBarcodeKind kind;
        const char* value;
        const char* problem;   // empty: printable
    } cases[] = {
        {TBarcodeKind::Ean13, "4006381333931", ""},
        {TBarcodeKind::Ean13, "6901234567892", ""},
        {TBarcodeKind::Ean13, "4006381333932", "EAN-13 条码的校验位错误: 应为 1."},
        {TBarcodeKind::Ean13, "400638133393", "EAN-13 条码应为 13 位数字(含校验位), 这里是 12 位."},
        {TBarcodeKind::Ean13, "40063813339310", "EAN-13 条码应为 13 位数字(含校验位), 这里是 14 位."},
        {TBarcodeKind::Ean13, "40063813339A1", "EAN-13 条码只能由数字组成."},
        {TBarcodeKind::Ean13, "4006381 33931", "EAN-13 条码只能由数字组成."},
        {TBarcodeKind::Ean8, "96385074", ""},
        {TBarcodeKind::Ean8, "73513537", ""},
        {TBarcodeKind::Ean8, "96385075", "EAN-8 条码的校验位错误: 应为 4."},
        {TBarcodeKind::Ean8, "9638507", "EAN-8 条码应为 8 位数字(含校验位), 这里是 7 位."},
        {TBarcodeKind::Ean8, "９６３８５０７４", "EAN-8 条码只能由数字组成."},   // full-width digits
        {TBarcodeKind::Code128, "W0001-a/b", ""},
        {TBarcodeKind::Code128, "货品W1", "Code 128 条码只能包含英文字母、数字和常用符号."},
        {TBarcodeKind::QR, "货品 W0001 仓库A", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(BarcodeProblem(c.kind, QString::fromUtf8(c.value)), QString::fromUtf8(c.problem));
        const TBarcodeSymbol symbol = EncodeBarcode(c.kind, QString::fromUtf8(c.value));
        // Ok() must hold exactly when BarcodeProblem gives no message, so the checker and the
        // encoder agree case by case.
        EXPECT_EQ(symbol.Ok(), QString::fromUtf8(c.problem).isEmpty());
        EXPECT_EQ(symbol.Bars.empty(), !symbol.Ok());
    }
    // The standard EAN rule: for 400638133393 the digits weigh 1, 3, 1, 3 from the left and sum to
    // 89, and 10 - 89 mod 10 gives 1. For the 7-digit 9638507 the weights start at 3, the sum is
    // 86, and the check digit is 4.
    EXPECT_EQ(EanCheckDigit(QStringLiteral("400638133393")), 1);
    EXPECT_EQ(EanCheckDigit(QStringLiteral("9638507")), 4);
}

TEST(Barcode, ObjectsAndSheetsSurviveTheFileFormAndBadOnesAreRefused)
{
    // The first default label template is extended with an EAN-8 object whose text is hidden and
    // with non-default sheet values, so the JSON round trip also covers these fields.
    TRepTemplate t = DefaultTemplate(ReportGroup::WareLabel);
    ASSERT_FALSE(t.IsEmpty());
    t.Bands[0].Objects.push_back(barcodeObject(TBarcodeKind::Ean8, QStringLiteral("[d0.Barcode]"), QRectF(1, 2, 20, 8)));
    t.Bands[0].Objects.back().ShowText = false;
    t.Sheet.On = true;
    t.Sheet.Columns = 4;
    t.Sheet.Rows = 9;
    t.Sheet.GapX = 2;
    t.Sheet.MarginLeft = 10;
    // FromJson(ToJson()) must give back an equal template, both for this one and for every shipped
    // template of the two groups.
    EXPECT_EQ(TRepTemplate::FromJson(t.ToJson()), t);
    for (const TRepTemplate& shipped : DefaultTemplates(ReportGroup::WareLabel))
        EXPECT_EQ(TRepTemplate::FromJson(shipped.ToJson()), shipped);
    for (const TRepTemplate& shipped : DefaultTemplates(ReportGroup::CountSheet))
        EXPECT_EQ(TRepTemplate::FromJson(shipped.ToJson()), shipped);

    // The symbology is serialized as "ean8". Swapping it for a name the reader does not know must
    // make FromJson throw.
    QByteArray unknown = t.ToJson();
    unknown.replace("\"ean8\"", "\"pdf417\"");
    EXPECT_THROW(TRepTemplate::FromJson(unknown), ETemplateError);
    // 5 labels of 40 mm with 2 mm gaps from a 10 mm margin need 218 mm: not on A4
    t.Sheet.Columns = 5;
    // SheetProblem reports the overflow, and FromJson refuses the same template, so a layout file
    // cannot bring in a sheet that does not fit.
    EXPECT_FALSE(t.SheetProblem().isEmpty());
    EXPECT_THROW(TRepTemplate::FromJson(t.ToJson()), ETemplateError);
}

TEST(Barcode, AWrongCodePrintsAMarkAndNoBarCode)
{
    // A bare 100 by 60 mm landscape template with 5 mm margins and one summary band, rendered with
    // empty data.
    TRepTemplate t;
    t.PaperSize = QSizeF(100, 60);
    t.Landscape = true;
    t.MarginLeft = t.MarginRight = t.MarginTop = t.MarginBottom = 5;
    TRepBand b;
    b.Kind = TRepBandKind::Summary;
    b.Height = 40;
    b.Objects.push_back(barcodeObject(TBarcodeKind::Ean13, QStringLiteral("4006381333932"), QRectF(5, 2, 60, 20)));
    b.Objects.push_back(barcodeObject(TBarcodeKind::Ean13, QStringLiteral("4006381333931"), QRectF(5, 24, 60, 14)));
    t.Bands.push_back(b);
    TRepData data;
    TReportRenderer renderer(t, data);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ean.pdf"));
    ExportReportPdf(renderer, pdf);
    // only the right code is a bar code; the wrong one is marked in words
    EXPECT_EQ(ScannedCodes(pdf, 1), QStringList{QStringLiteral("4006381333931")});
    // On failure the extracted PDF text is printed, to show what was drawn instead.
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("条码错误"))) << PdfText(pdf).toStdString();
}

TEST(Barcode, ASheetOf3By8LabelsFillsPagesRowByRow)
{
    // Fifty labels, L001 to L050. They are zero-padded to three digits so that sorting in
    // ScannedCodes keeps them in numeric order.
    TDataSet labels;
    labels.AddField<TStringField>(QStringLiteral("ScanCode"), QStringLiteral("码"), true, 20);
    labels.CreateDataSet();
    for (int i = 1; i <= 50; ++i)
        labels.AppendRecord({QStringLiteral("L%1").arg(i, 3, 10, QChar(u'0'))});
    // The second WareLabel default is the A4 sheet. 24 labels per sheet (3 columns by 8 rows)
    // split 50 labels into pages of 24, 24 and 2.
    TRepTemplate t = DefaultTemplates(ReportGroup::WareLabel).at(1);
    ASSERT_TRUE(t.Sheet.On);
    ASSERT_EQ(t.Sheet.PerSheet(), 24);
    TRepData data;
    data.AddDataSet(QStringLiteral("d0"), &labels);
    TReportRenderer renderer(t, data);
    EXPECT_EQ(renderer.LabelCount(), 50);
    EXPECT_EQ(renderer.PageCount(), 3);   // 24 + 24 + 2
    EXPECT_EQ(renderer.PageSize(), QSizeF(210, 297));

    // label 3 is at the end of the first row, label 4 starts the second
    const QSizeF label = t.PageSize();
    // Cell takes a 0-based index. Columns are 70 mm apart and rows 37 mm apart from a 0.5 mm top
    // offset, so index 2 is the third column at x 140 and index 3 wraps to x 0, y 37.5.
    EXPECT_EQ(t.Sheet.Cell(2, label), QPointF(140, 0.5));
    EXPECT_EQ(t.Sheet.Cell(3, label), QPointF(0, 37.5));
    const QImage first = renderer.PageImage(1, 100);
    const QImage last = renderer.PageImage(3, 100);
    // Reports whether any pixel in a rectangle given in millimetres is darker than mid-grey. At
    // 100 dpi one millimetre is about 3.94 pixels.
    auto inked = [](const QImage& img, const QRectF& mm) {
        const double dpm = 100 / 25.4;
        for (int y = int(mm.top() * dpm); y < int(mm.bottom() * dpm); ++y)
            for (int x = int(mm.left() * dpm); x < int(mm.right() * dpm); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    // Row 8 starts at 7 * 37 + 0.5 = 259.5 mm, and its first cell holds label 22.
    EXPECT_TRUE(inked(first, QRectF(QPointF(0, 7 * 37 + 0.5), label)));   // the 22nd label
    // On the last page label 49 fills x 0 and label 50 fills x 70, so the third cell and the
    // second row must stay blank.
    EXPECT_TRUE(inked(last, QRectF(QPointF(70, 0.5), label)));           // the 50th label
    EXPECT_FALSE(inked(last, QRectF(QPointF(140, 0.5), label)));         // nothing after it
    EXPECT_FALSE(inked(last, QRectF(QPointF(0, 37.5), label)));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    ExportReportPdf(renderer, pdf);
    EXPECT_EQ(PdfPages(pdf), 3);
    QStringList firstSheet;
    for (int i = 1; i <= 24; ++i)
        firstSheet << QStringLiteral("L%1").arg(i, 3, 10, QChar(u'0'));
    // The first sheet must scan to exactly L001 to L024, and the third sheet to the last two
    // labels.
    EXPECT_EQ(ScannedCodes(pdf, 1), firstSheet);
    EXPECT_EQ(ScannedCodes(pdf, 3), (QStringList{QStringLiteral("L049"), QStringLiteral("L050")}));
}

// ---------------------------------------------------------------- labels of wares

class WareLabelTest : public BillDbTest {};

TEST_P(WareLabelTest, ALabelPdfScansToTheWaresCode)
{
    // ware 1 keeps its bar code; ware 2 has none, so its label carries its code
    Db().Execute(QStringLiteral("update ware set Barcode=null where Id=2"));
    const QString barcode1 = Db().SelectValue(QStringLiteral("select Barcode from ware where Id=1")).toString();
    const QString code2 = Db().SelectValue(QStringLiteral("select Code from ware where Id=2")).toString();
    ASSERT_FALSE(barcode1.isEmpty());

    TWareLabelSet labels;
    // Each pair is a ware id and a label count: two labels for ware 1, one for ware 2, and none
    // for the missing 99999, making three rows.
    labels.AddWares({{1, 2}, {2, 1}, {99999, 3}});   // a ware that is gone gives no label
    ASSERT_EQ(labels.Count(), 3);
    TDataSet& ds = *labels.DataSet();
    ds.First();
    // The scan code is the ware's bar code when it has one, and otherwise its code, as the first
    // and last rows show.
    EXPECT_EQ(labels.ScanCodeFld->AsString(), barcode1);
    ds.Last();
    EXPECT_EQ(labels.ScanCodeFld->AsString(), code2);

    auto rep = StartPrint({labels.DataSet()}, ReportGroup::WareLabel);
    TRepSet set;
    set.Open(ReportGroup::WareLabel);
    EXPECT_EQ(set.DataSet()->RecordCount(), 2);   // the single label and the A4 sheet
    ASSERT_TRUE(set.DataSet()->Locate(QStringLiteral("Title"), DefaultTemplateTitle(ReportGroup::WareLabel)));
    rep->LoadTemplate(set.IdField->AsInteger());
    auto renderer = rep->Renderer();
    // Three labels on the single-label template give three 40 by 30 mm pages. Page 1 is ware 1's
    // first label and page 3 is ware 2's only label.
    EXPECT_EQ(renderer->PageCount(), 3);
    EXPECT_EQ(renderer->PageSize(), QSizeF(40, 30));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    ExportReportPdf(*renderer, pdf);
    EXPECT_EQ(ScannedCodes(pdf, 1), QStringList{barcode1});
    EXPECT_EQ(ScannedCodes(pdf, 3), QStringList{code2});
    const QString name = Db().SelectValue(QStringLiteral("select Name from ware where Id=1")).toString();
    // The first label must also print the ware's name as text.
    EXPECT_TRUE(PdfText(pdf, 1, 1).contains(name)) << PdfText(pdf, 1, 1).toStdString();
}

TEST(WareLabels, ABillsLinesGiveALabelPerUnitOrPerLine)
{
    TDataSet lines;
    lines.AddField<TIntegerField>(QStringLiteral("WareId"), QStringLiteral("WareId"));
    lines.AddField<TFloatField>(QStringLiteral("Qty"), QStringLiteral("Qty"));
    lines.CreateDataSet();
    lines.AppendRecord({1, 3.0});
    lines.AppendRecord({2, 2.5});   // part of a unit is a label too
    lines.AppendRecord({3, 0.0});
    // Per unit, quantities round up, so 3 gives 3 and 2.5 gives 3, and a zero quantity gives no
    // entry. Per line, every line gives one label, the zero line included.
    EXPECT_EQ(LabelsOfLines(lines, true), (QList<QPair<int, int>>{{1, 3}, {2, 3}}));
    EXPECT_EQ(LabelsOfLines(lines, false), (QList<QPair<int, int>>{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(LabelTotal(LabelsOfLines(lines, true)), 6);
    // LabelsOfWares gives every listed ware the same count.
    EXPECT_EQ(LabelsOfWares({4, 7}, 2), (QList<QPair<int, int>>{{4, 2}, {7, 2}}));
}

ZNCK_ON_BOTH_ENGINES(WareLabelTest);

} // namespace
