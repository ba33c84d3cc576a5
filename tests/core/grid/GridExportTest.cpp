/*
 * Checks the grid's two export formats against one fixture of three wares: the .xlsx writer, read
 * back through ReadXlsx, and the HTML writer, read back as raw bytes. Each test writes into the
 * fixture's temporary folder, so its files vanish with the fixture. The spreadsheet tests cover
 * the title rows, cells stored only as text, merged two-level titles, and a data set cursor that
 * must be left where it was. The web-page tests cover escaping, GBK as the default encoding with
 * UTF-8 on request, and numeric references for characters GBK cannot hold. Both writers must throw
 * on a path that cannot be written and must create files only their owner can read.
 */
#include "XlsxReader.h"

#include "data/DataSet.h"
#include "base/Errors.h"
#include "grid/GridExport.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Wares whose codes have leading zeros and whose names carry markup characters.
class GridExport : public testing::Test {
protected:
    void SetUp() override
    {
        // The second argument is the title shown in the header row; Columns() pairs these titles
        // with the field names.
        ds.AddField<TStringField>("Code", "编号");
        ds.AddField<TStringField>("Name", "名称");
        auto* price = ds.AddField<TFloatField>("Price", "单价");
        // Numbers are exported as their display text, so this format turns 1234.5 into "1,234.50"
        // and 3 into "3.00".
        price->DisplayFormat = "#,0.00";
        ds.CreateDataSet();
        ds.AppendRecord({"00123", "螺丝 <M6> & \"垫片\"", 1234.5});
        // A null price and an empty name check how blank values are written.
        ds.AppendRecord({"0042", "", QVariant()});
        ds.AppendRecord({"7", "角钢", 3});
        // The cursor is put on the second record so that the tests can show an export puts it back
        // there.
        ds.SetRecNo(2);
    }
    QList<TExportColumn> Columns() const { return {{"编号", "Code"}, {"名称", "Name"}, {"单价", "Price"}}; }
    QByteArray Read(const QString& name) const
    {
        QFile f(name);
        // A file that cannot be opened gives an empty array, so the contains() checks fail instead
        // of crashing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    TDataSet ds;
};

TEST_F(GridExport, SpreadsheetHoldsEveryCellAsTextWithLeadingZeros)
{
    const QString file = dir.filePath("wares.xlsx");
    WriteXlsxFile(file, Columns(), &ds);
    const TXlsxSheet sheet = ReadXlsx(file);
    ASSERT_TRUE(sheet.Opened);
    // One title row plus one row for each of the three records.
    ASSERT_EQ(sheet.Rows.size(), 4);
    EXPECT_EQ(sheet.Rows[0], QStringList({"编号", "名称", "单价"}));
    EXPECT_EQ(sheet.Rows[1], QStringList({"00123", "螺丝 <M6> & \"垫片\"", "1,234.50"}));
    EXPECT_EQ(sheet.At(2, 0), "0042");
    EXPECT_EQ(sheet.At(3, 2), "3.00");
    // every cell written is a shared string in a style whose number format is text ("@" is 49)
    for (int i = 0; i < sheet.CellStyles.size(); ++i) {
        if (sheet.CellTypes[i].isEmpty())
            continue;   // the blank name of the second ware
        EXPECT_EQ(sheet.CellTypes[i], "s");
        // StyleNumFormats is indexed by the cell's style index, which is why the style is looked
        // up through it.
        EXPECT_EQ(sheet.StyleNumFormats.value(sheet.CellStyles[i]), 49);
    }
    // reading the rows in place leaves the cursor where it was
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(GridExport, ClosedOrMissingDataGivesOnlyTheTitles)
{
    const QString file = dir.filePath("empty.xlsx");
    ds.Close();
    // A closed data set still gets its title row but writes no record rows.
    WriteXlsxFile(file, Columns(), &ds);
    EXPECT_EQ(ReadXlsx(file).Rows, QList<QStringList>({{"编号", "名称", "单价"}}));
    // With no data set at all the result is the same: the titles alone.
    WriteXlsxFile(file, {{"编号", "Code"}}, nullptr);
    EXPECT_EQ(ReadXlsx(file).Rows, QList<QStringList>({{"编号"}}));
}

TEST_F(GridExport, SpreadsheetThatCannotBeWrittenThrows)
{
    // The missing parent folders make the write fail; the spreadsheet writer reports this as
    // EZnError, while the web-page writer below uses EInOutError.
    EXPECT_THROW(WriteXlsxFile(dir.filePath("no/such/folder/x.xlsx"), Columns(), &ds), EZnError);
}

TEST_F(GridExport, HtmlEscapesTheFourMarkupCharacters)
{
    // Only <, >, & and the double quote are replaced; the apostrophe passes through unchanged.
    EXPECT_EQ(HtmlEscape("a<b>&\"c\"'"), "a&lt;b&gt;&amp;&quot;c&quot;'");
}

TEST_F(GridExport, WebPageLinesAreEscapedAndInGbk)
{
    const QString file = dir.filePath("wares.html");
    WriteHtmlFile(file, Columns(), &ds);
    const QByteArray bytes = Read(file);
    // GBK: 编号 is B1 E0 BA C5, never the UTF-8 bytes
    EXPECT_TRUE(bytes.contains("<td nowrap>\xB1\xE0\xBA\xC5&nbsp;</td>\r\n"));
    EXPECT_FALSE(bytes.contains(QStringLiteral("编号").toUtf8()));
    QStringDecoder gbk("GBK");
    const QString text = gbk.decode(bytes);
    // Splitting on CR LF leaves an empty last element after the final CR LF, which the check at
    // the end expects.
    const QStringList lines = text.split("\r\n");
    const QStringList head{"<html>", "<head>", "<meta charset=\"gbk\">", "<title></title>", "</head>",
                           "<body>", "<table>", "<tr>", "<td nowrap>编号&nbsp;</td>",
                           "<td nowrap>名称&nbsp;</td>", "<td nowrap>单价&nbsp;</td>", "</tr>"};
    EXPECT_EQ(lines.mid(0, head.size()), head);
    EXPECT_TRUE(lines.contains("<td nowrap>螺丝 &lt;M6&gt; &amp; &quot;垫片&quot;&nbsp;</td>"));
    EXPECT_TRUE(lines.contains("<td nowrap>00123&nbsp;</td>"));
    EXPECT_TRUE(lines.contains("<td nowrap>&nbsp;</td>"));   // the empty name
    // One title row plus one row per record.
    EXPECT_EQ(lines.count("<tr>"), 4);
    EXPECT_EQ(lines.mid(lines.size() - 4), QStringList({"</table>", "</body>", "</html>", ""}));
}

TEST_F(GridExport, WebPageInUtf8OnRequest)
{
    const QString file = dir.filePath("wares.html");
    WriteHtmlFile(file, Columns(), &ds, TTextEncoding::Utf8);
    const QByteArray bytes = Read(file);
    EXPECT_TRUE(bytes.contains("<meta charset=\"utf-8\">\r\n"));
    EXPECT_TRUE(bytes.contains(QStringLiteral("<td nowrap>角钢&nbsp;</td>\r\n").toUtf8()));
}

TEST_F(GridExport, CharactersGbkLacksBecomeReferences)
{
    // The third record gets a name that mixes GBK text, an emoji GBK lacks and a plain question
    // mark; only the emoji may turn into a numeric reference, and the literal question mark must
    // stay as it is.
    ds.SetRecNo(3);
    ds.Edit();
    ds.FieldByName("Name")->SetAsString(QStringLiteral("角钢 😀 ?"));
    ds.Post();
    const QString file = dir.filePath("wares.html");
    WriteHtmlFile(file, Columns(), &ds);
    EXPECT_TRUE(Read(file).contains("<td nowrap>\xBD\xC7\xB8\xD6 &#128512; ?&nbsp;</td>"));
}

TEST_F(GridExport, WebPageThatCannotBeWrittenIsAnInOutError)
{
    EXPECT_THROW(WriteHtmlFile(dir.filePath("no/such/folder/x.html"), Columns(), &ds), EInOutError);
}

} // namespace

TEST_F(GridExport, TwoLevelTitlesBecomeTwoRowsWithMergedCells)
{
    const QString file = dir.filePath("stock.xlsx");
    // a title of one level, then two columns under 城东仓, then one under 全部
    WriteXlsxFile(file, {{"编号", "Code"}, {"城东仓|数量", "Price"}, {"城东仓|名称", "Name"}, {"全部|数量", "Price"}}, &ds);
    const TXlsxSheet sheet = ReadXlsx(file);
    ASSERT_TRUE(sheet.Opened);
    // Two title rows plus three record rows.
    ASSERT_EQ(sheet.Rows.size(), 5);
    // A group's text sits only in its first column, and the merged neighbour stays empty.
    EXPECT_EQ(sheet.Rows[0], QStringList({"编号", "城东仓", "", "全部"}));
    EXPECT_EQ(sheet.Rows[1], QStringList({"", "数量", "名称", "数量"}));
    EXPECT_EQ(sheet.At(2, 0), "00123");
    // the group over its two columns and the one-level title over both rows are merged
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &err);
    ASSERT_TRUE(z);
    // Merges are not kept in TXlsxSheet, so the sheet XML is read straight from the zip.
    const QByteArray xml = XlsxEntry(z, "xl/worksheets/sheet1.xml");
    zip_close(z);
    EXPECT_TRUE(xml.contains("<mergeCell ref=\"A1:A2\"/>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<mergeCell ref=\"B1:C1\"/>"));
    // A group that covers a single column gets no merge.
    EXPECT_FALSE(xml.contains("<mergeCell ref=\"D1"));
}
namespace {

// The exported records are the company's: readable by their owner alone, whatever the umask.
TEST_F(GridExport, ExportedFilesAreTheOwnersAlone)
{
    // A mask of 022 would leave new files readable by group and world, so a mode of 0600 shows
    // that the writers set the mode themselves.
    const mode_t old = ::umask(022);
    const QString xlsx = dir.filePath("list.xlsx"), html = dir.filePath("list.html");
    WriteXlsxFile(xlsx, Columns(), &ds);
    WriteHtmlFile(html, Columns(), &ds);
    ::umask(old);
    for (const QString& f : {xlsx, html}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.toStdString();
    }
}

} // namespace
