/*
 * Tests the report engine without a database. Layouts must round-trip through their JSON file
 * form, and bad files must raise ETemplateError with a Chinese message. TRepData is checked for
 * its variables, and TReportRenderer::TextOf for its bracket expressions. Rendering is checked as
 * page counts, PDF and PNG. ReportPages binds a ware set as d0 with company and operator variables
 * in SetUp; each test then fills the set with fillWares, renders a default layout and reads the
 * result back through pdftotext, pdfinfo or QImage pixels.
 */
#include "PdfText.h"
#include "QtPrinters.h"
#include "WareList.h"

#include "data/DataSet.h"
#include "base/TextUtils.h"
#include "reports/ReportEngine.h"
#include "reports/Rep.h"

#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A 50 × 6 text object at the origin; only Text and Format matter to TextOf.
TRepObject textObject(const QString& text, const QString& format = QString())
{
    TRepObject o;
    o.Text = text;
    o.Format = format;
    o.Rect = QRectF(0, 0, 50, 6);
    return o;
}

TEST(ReportTemplate, EveryDefaultLayoutSurvivesItsFileForm)
{
    // The groups whose default layouts must be non-empty and come back from ToJson and FromJson
    // both equal and byte-identical.
    for (int group : {4, 5, 13, 15, 108, 101}) {
        SCOPED_TRACE(group);
        const TRepTemplate t = DefaultTemplate(group);
        EXPECT_FALSE(t.IsEmpty());
        const TRepTemplate back = TRepTemplate::FromJson(t.ToJson());
        EXPECT_EQ(back, t);
        EXPECT_EQ(back.ToJson(), t.ToJson());
    }
    // a picture keeps its bytes, a rectangle its fill
    TRepTemplate t;
    TRepBand b;
    b.Kind = TRepBandKind::Summary;
    TRepObject pic;
    pic.Kind = TRepObjectKind::Picture;
    // Bytes that are not a whole image must come back byte for byte, along with the rectangle's
    // fill colour and combined frame flags.
    pic.Picture = QByteArray("\x89PNG\r\n\x1a\n-not-really", 19);
    pic.Rect = QRectF(1, 2, 30, 20);
    TRepObject rect;
    rect.Kind = TRepObjectKind::Rect;
    rect.Fill = QColor(200, 10, 10);
    rect.Frame = frTop | frBottom;
    b.Objects = {pic, rect};
    t.Bands.push_back(b);
    EXPECT_EQ(TRepTemplate::FromJson(t.ToJson()), t);
}

TEST(ReportTemplate, TextsThatAreNotOurLayoutsAreRefusedInChinese)
{
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "这不是本系统的报表样式文件."},
        {"plain text", "hello world", "这不是本系统的报表样式文件."},
        {"another program's XML", "<?xml version=\"1.0\"?><Report/>", "这不是本系统的报表样式文件."},
        {"other JSON", "{\"bands\":[]}", "这不是本系统的报表样式文件."},
        {"a JSON array", "[1,2,3]", "这不是本系统的报表样式文件."},
        {"cut short", "{\"format\":\"znck-report\",\"version\":1,\"bands\":[{\"type\":", "这不是本系统的报表样式文件."},
        {"newer version", "{\"format\":\"znck-report\",\"version\":9}", "这个报表样式由更新版本的程序保存(版本 9),请先升级程序."},
        {"unknown band", "{\"format\":\"znck-report\",\"version\":1,\"bands\":[{\"type\":\"Chart\"}]}",
         "报表样式已损坏: 未知的栏目类型 \"Chart\""},
        {"height as text", "{\"format\":\"znck-report\",\"version\":1,\"bands\":[{\"type\":\"Summary\",\"height\":\"x\"}]}",
         "报表样式已损坏: \"height\" 不是数字"},
        {"margins eat the page",
         "{\"format\":\"znck-report\",\"version\":1,\"page\":{\"width\":100,\"height\":100,\"margins\":[60,0,60,0]}}",
         "报表样式已损坏: 页边距"},
    };
    // FromJson returning at all fails the case; otherwise the message must match the UTF-8 text
    // exactly. Anything not a layout gets the generic message, a version above 1 gets the upgrade
    // message, and a well-formed layout with a bad part names that part.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            TRepTemplate::FromJson(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const ETemplateError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(ReportData, VariablesAreNeverEmptyAndTakeTheLastValue)
{
    TRepData data;
    // The empty value is stored as one blank, the empty name is dropped, and the second tel
    // replaces the first, leaving two variables.
    data.SetVariable("u_Company", "");
    data.SetVariable("", "ignored");
    data.SetVariable("u_Tel", "123");
    data.SetVariable("u_Tel", "456");
    EXPECT_EQ(data.Variable("u_Company"), " ");
    EXPECT_EQ(data.Variable("u_Tel"), "456");
    ASSERT_EQ(data.Variables().size(), 2);
    EXPECT_FALSE(data.HasVariable(""));
}

TEST(ReportExpressions, FieldsSumsVariablesDatesAndCapitals)
{
    TDataSet wares;
    fillWares(wares, 3);   // amounts 100.25, 200.50, 300.75
    wares.First();
    TRepData data;
    data.AddDataSet("d0", &wares);
    data.SetVariable("u_Company", "泽诺贸易");
    TRepTemplate layout;
    // An empty layout with a fixed date: only the data, the variables and the date feed TextOf.
    TReportRenderer r(layout, data, QDate(2008, 2, 1));

    const struct {
        const char* text;
        const char* format;
        QString expected;
    } cases[] = {
        {"[d0.Code]", "", "W0001"},                       // outside a band: the current row
        {"编号:[d0.code] [d0.Name]", "", "编号:W0001 货品1"},  // field names in any case
        {"[d0.Fund]", "", "100.25"},
        {"[d0.Fund]", "0.0", "100.3"},                    // the object's format before the field's
        {"[SUM(d0.Fund)]", "", "601.50"},                 // the field's own format
        {"[SUM(d0.Qty)]", "", "9"},
        {"[COUNT(d0)]", "", "3"},
        {"合计:[AmountInCapitals(SUM(d0.Fund))]", "", "合计:" + AmountInCapitals(601.5)},
        {"[u_Company]", "", "泽诺贸易"},
        {"[Date]", "", "2008-02-01"},
        {"[Date]", "yyyy年M月d日", "2008年2月1日"},
        {"[d9.Code][d0.Nothing][what]", "", "[d9.Code][d0.Nothing][what]"},   // mistakes stay visible
        {"[unclosed", "", "[unclosed"},
        {"no expressions", "", "no expressions"},
    };
    // Each case is rendered on a fresh text object carrying the case's format. The SUM case adds
    // 100.25 + 200.50 + 300.75 = 601.50, and the "0.0" format rounds 100.25 to 100.3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(r.TextOf(textObject(QString::fromUtf8(c.text), QString::fromUtf8(c.format))), c.expected);
    }
}

class ReportPages : public testing::Test {
protected:
    QTemporaryDir dir;
    // Declared before data, so it outlives data, which keeps a pointer to it as d0.
    TDataSet wares;
    TRepData data;

    void SetUp() override
    {
        data.AddDataSet("d0", &wares);
        data.SetVariable("u_Company", "泽诺贸易有限公司");
        data.SetVariable("u_Operator", "sa");
    }
};

// The general list of a grid over 160 rows makes five A4 pages: page 1 holds the title and 36
// rows, the next three 38 each, the last 10 and the summary.
TEST_F(ReportPages, ListRunsOverPagesRepeatingHeaderAndColumnTitles)
{
    // 36 rows on page 1, 38 on each of pages 2 to 4, and 10 on page 5: 36 + 114 + 10 = 160.
    fillWares(wares, 160);
    TRepTemplate layout = DefaultTemplate(101);
    layout.Title = "货品列表";
    TReportRenderer r(layout, data, QDate(2008, 2, 1));
    // Asserted, as the checks below read pages 1 to 5 by number.
    ASSERT_EQ(r.PageCount(), 5);

    const QString pdf = dir.filePath("list.pdf");
    ExportReportPdf(r, pdf);
    ASSERT_EQ(PdfPages(pdf), 5);

    // Only page 1, through the first and last page options of pdftotext.
    const QString first = Squeezed(PdfText(pdf, 1, 1));
    EXPECT_TRUE(first.contains("泽诺贸易有限公司")) << first.toStdString();
    EXPECT_TRUE(first.contains("W0001 货品1"));
    EXPECT_TRUE(first.contains("W0036"));
    EXPECT_FALSE(first.contains("W0037"));
    EXPECT_TRUE(NoBlanks(first).contains("第1页共5页"));

    for (int page = 2; page <= 5; ++page) {
        SCOPED_TRACE(page);
        const QString text = Squeezed(PdfText(pdf, page, page));
        // the page header and the column titles come back on every page; the report title not
        EXPECT_TRUE(text.contains("货品列表 打印日期: 2008-02-01")) << text.toStdString();
        EXPECT_TRUE(text.contains("编号 名称 数量 金额"));
        EXPECT_FALSE(text.contains("泽诺贸易有限公司"));
        EXPECT_FALSE(text.contains("Id"));   // hidden fields are no columns
        EXPECT_TRUE(NoBlanks(text).contains(QStringLiteral("第%1页共5页").arg(page)));
    }
    const QString second = Squeezed(PdfText(pdf, 2, 2));
    // Row 37 prints its quantity with one decimal and its amount with two decimals and a thousands
    // separator.
    EXPECT_TRUE(second.contains("W0037 货品37 55.5 3,709.25"));
    EXPECT_TRUE(second.contains("W0074"));
    EXPECT_FALSE(second.contains("W0075"));
    const QString last = Squeezed(PdfText(pdf, 5, 5));
    EXPECT_TRUE(last.contains("W0160"));
    // The summary on the last page counts every record.
    EXPECT_TRUE(NoBlanks(last).contains("共160条记录"));
}

TEST_F(ReportPages, GridColumnsGiveTitlesOrderAndTheEmptyListStillPrintsTitles)
{
    fillWares(wares, 0);
    // The grid columns decide which fields print, under which titles, in which order: Name as 品名
    // before Code as 货号. Qty is not listed, so no quantity column prints.
    data.SetColumns("d0", {{"Name", "品名", 200}, {"Code", "货号", 80}});
    TReportRenderer r(DefaultTemplate(101), data);
    EXPECT_EQ(r.PageCount(), 1);
    const QString pdf = dir.filePath("empty.pdf");
    ExportReportPdf(r, pdf);
    const QString text = Squeezed(PdfText(pdf));
    EXPECT_TRUE(text.contains("品名 货号")) << text.toStdString();
    EXPECT_FALSE(text.contains("数量"));
    // An empty set still prints the column titles and a count of 0.
    EXPECT_TRUE(NoBlanks(text).contains("共0条记录")) << text.toStdString();
}

TEST_F(ReportPages, TwoLevelTitlesPrintTheGroupOnceOverItsColumns)
{
    fillWares(wares, 2);
    // A title with a bar splits into a group over its column. The two adjacent columns share 城东仓,
    // which prints once, and the bar itself never prints.
    data.SetColumns("d0", {{"Code", "货号", 80}, {"Name", "城东仓|品名", 150}, {"Code", "城东仓|编码", 100}});
    TReportRenderer r(DefaultTemplate(101), data);
    const QString pdf = dir.filePath("grouped.pdf");
    ExportReportPdf(r, pdf);
    const QString text = Squeezed(PdfText(pdf));
    EXPECT_FALSE(text.contains("|")) << text.toStdString();
    EXPECT_EQ(text.count("城东仓"), 1) << text.toStdString();
    EXPECT_TRUE(text.contains("品名")) << text.toStdString();
    EXPECT_TRUE(text.contains("编码")) << text.toStdString();
}

TEST_F(ReportPages, PicturesOfEveryPageAndAnEmptyLayoutIsOneBlankPage)
{
    fillWares(wares, 80);
    TReportRenderer r(DefaultTemplate(101), data);
    // At 50 dots an inch, one file per page, the second named with a _2 suffix before the
    // extension.
    const QStringList files = ExportReportPng(r, dir.filePath("list.png"), 50);
    ASSERT_EQ(files.size(), r.PageCount());
    EXPECT_EQ(files.value(1), dir.filePath("list_2.png"));
    QImage page(files.value(0));
    ASSERT_FALSE(page.isNull());
    // A4 at 50 dpi: 210 / 25.4 × 50 ≈ 413 by 297 / 25.4 × 50 ≈ 585 pixels.
    EXPECT_NEAR(page.width(), 210 / 25.4 * 50, 1);
    EXPECT_NEAR(page.height(), 297 / 25.4 * 50, 1);
    // something dark was drawn: the title and the table
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500);

    TRepTemplate empty;
    TReportRenderer blank(empty, data);
    EXPECT_EQ(blank.PageCount(), 1);
    // A layout without bands is still one page, white at 20 dpi.
    EXPECT_EQ(blank.PageImage(1, 20).pixel(10, 10), qRgb(255, 255, 255));
}

// A picture handed with the data is one more page after the list: counted in the page total,
// fitted inside the margins at the top with its proportions, and printable on its own.
TEST_F(ReportPages, PagePicturesFollowTheListInsideTheMargins)
{
    fillWares(wares, 80);
    // The page count of the list alone, taken before any picture is added.
    const int listPages = TReportRenderer(DefaultTemplate(101), data).PageCount();
    QImage chart(400, 200, QImage::Format_RGB32);
    chart.fill(QColor(20, 40, 160));
    data.AddPageImage(chart);
    // A null image is not kept, leaving one picture.
    data.AddPageImage(QImage());   // nothing to print: ignored
    ASSERT_EQ(data.PageImages().size(), 1);

    TReportRenderer r(DefaultTemplate(101), data);
    ASSERT_EQ(r.PageCount(), listPages + 1);
    const QString pdf = dir.filePath("chart.pdf");
    ExportReportPdf(r, pdf);
    EXPECT_EQ(PdfPages(pdf), listPages + 1);
    EXPECT_TRUE(NoBlanks(Squeezed(PdfText(pdf, 1, 1))).contains(QStringLiteral("第1页共%1页").arg(listPages + 1)));
    EXPECT_TRUE(PdfText(pdf, listPages + 1, listPages + 1).trimmed().isEmpty());   // a picture, no list text

    // A4 at 1 dot a millimetre: 180 mm wide between the margins, so the picture is 180 x 90
    // from (15, 12)
    const QImage page = r.PageImage(listPages + 1, 25.4);
    const QRgb blue = qRgb(20, 40, 160);
    EXPECT_EQ(page.pixel(105, 50), blue);
    EXPECT_EQ(page.pixel(17, 14), blue);
    EXPECT_EQ(page.pixel(193, 100), blue);
    EXPECT_EQ(page.pixel(105, 110), qRgb(255, 255, 255));   // below the picture
    EXPECT_EQ(page.pixel(8, 50), qRgb(255, 255, 255));      // the left margin
    EXPECT_EQ(page.pixel(105, 6), qRgb(255, 255, 255));     // the top margin

    // printing only the picture page gives that one page
    const QString only = dir.filePath("only.pdf");
    {
        // The writer is destroyed at the end of the block, finishing the file before pdfinfo reads
        // it.
        QPdfWriter writer(only);
        r.Print(writer, listPages + 1, listPages + 1);
    }
    EXPECT_EQ(PdfPages(only), 1);
}

TEST_F(ReportPages, AnUnwritablePdfIsAChineseError)
{
    fillWares(wares, 1);
    TReportRenderer r(DefaultTemplate(101), data);
    try {
        // The folder does not exist, so the export must raise EZnError instead of writing.
        ExportReportPdf(r, dir.filePath("no/such/folder/x.pdf"));
        ADD_FAILURE() << "written";
    } catch (const EZnError& e) {
        EXPECT_TRUE(e.Message().startsWith("无法写入文件")) << e.what();
    }
}

} // namespace
