/*
 * Exports one data set, whose second column holds values that break naive files, as text, CSV, a
 * web page and a workbook, then reads each file back to check every value kept its place. It also
 * checks that text is GBK unless UTF-8 is asked for, that the cursor is left where it was, that an
 * unwritable path throws, and the helpers for file suffixes and value escaping. The fixture builds
 * the data set and a temporary folder in SetUp; Read and ParseCsv turn the written files back into
 * text and rows.
 */
#include "XlsxReader.h"

#include "data/DataSet.h"
#include "grid/DataExport.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Values that break naive files: the separators, a quote, line breaks, Chinese and markup.
const QStringList Awkward{"a,b", "说\"好\"", "一行\r\n二行", "中文", "x\ty", "<b>&"};

class DataExport : public testing::Test {
protected:
    // One record per Awkward value, its Code being the value's index, so record k must come back
    // with Awkward[k].
    void SetUp() override
    {
        ds.AddField<TStringField>("Code", "编号");
        ds.AddField<TStringField>("Text", "内容,说明");
        ds.CreateDataSet();
        for (int k = 0; k < Awkward.size(); ++k)
            ds.AppendRecord({QString::number(k), Awkward[k]});
        // The cursor is moved off the first record so the export test can check that exporting
        // leaves it here.
        ds.SetRecNo(3);
    }
    // The second caption holds a comma itself, so the header line needs CSV quoting too.
    QList<TExportColumn> Columns() const { return {{"编号", "Code"}, {"内容,说明", "Text"}}; }
    // An unopened file gives an empty string, so a missing export fails as a content mismatch; GBK
    // is the default because that is the exporters' default encoding.
    QString Read(const QString& name, bool gbk = true) const
    {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray bytes = f.readAll();
        if (!gbk)
            return QString::fromUtf8(bytes);
        QStringDecoder decode("GBK");
        return decode(bytes);
    }
    // Splits CSV text as spreadsheets read it: quoted values may hold separators, quotes and breaks.
    static QList<QStringList> ParseCsv(const QString& text)
    {
        QList<QStringList> rows;
        QStringList row;
        QString value;
        bool quoted = false;
        // Inside quotes a doubled quote is one literal quote and a single quote closes; outside, a
        // comma ends a value and CR LF ends a row.
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                    value += u'"';
                    ++i;
                } else if (c == u'"') {
                    quoted = false;
                } else {
                    value += c;
                }
            } else if (c == u'"') {
                quoted = true;
            } else if (c == u',') {
                row << value;
                value.clear();
            } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                row << value;
                rows << row;
                row.clear();
                value.clear();
                ++i;
            } else {
                value += c;
            }
        }
        // A last row not ended by CR LF is dropped here, so the row count the test expects holds
        // only if the exporter ends its last line with CR LF.
        return rows;
    }

    QTemporaryDir dir;
    TDataSet ds;
};

} // namespace

TEST_F(DataExport, EveryFormatKeepsEachValueWholeAndInItsColumn)
{
    // Runs once with the records and once after emptying the data set, so each format must also
    // write a header with no rows.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "rows");
        if (empty) {
            ds.EmptyDataSet();
        }
        const int records = ds.RecordCount();

        // text: TAB after every value, breaks and TABs inside turned into spaces
        ExportDataFile(dir.filePath("a.txt"), TExportFormat::Text, Columns(), &ds);
        const QStringList lines = Read(dir.filePath("a.txt")).split("\r\n");
        ASSERT_EQ(lines.size(), records + 2);   // header, records, and the empty rest after the last CR LF
        EXPECT_EQ(lines[0], "编号\t内容,说明\t");
        for (int k = 0; k < records; ++k) {
            const QStringList cells = lines[k + 1].split(u'\t');
            // Three cells, because a TAB follows every value and leaves an empty piece after the
            // last one.
            ASSERT_EQ(cells.size(), 3) << k;
            EXPECT_EQ(cells[1], QString(Awkward[k]).replace("\r\n", " ").replace(u'\t', u' '));
        }

        // CSV: quoted where needed, so a spreadsheet reads the original values back
        ExportDataFile(dir.filePath("a.csv"), TExportFormat::Csv, Columns(), &ds);
        const QList<QStringList> rows = ParseCsv(Read(dir.filePath("a.csv")));
        ASSERT_EQ(rows.size(), records + 1);
        // The empty third value shows each CSV line also ends with a separator after its last
        // value.
        EXPECT_EQ(rows[0], (QStringList{"编号", "内容,说明", ""}));
        for (int k = 0; k < records; ++k)
            EXPECT_EQ(rows[k + 1], (QStringList{QString::number(k), Awkward[k], ""}));

        // web page: its charset named, every text escaped
        ExportDataFile(dir.filePath("a.html"), TExportFormat::Html, Columns(), &ds);
        const QString page = Read(dir.filePath("a.html"));
        EXPECT_TRUE(page.contains("<meta charset=\"gbk\">"));
        // One table row for the header plus one per record.
        EXPECT_EQ(page.count("<tr>"), records + 1);
        if (!empty) {
            // Each cell's text is followed by a non-breaking space after escaping.
            EXPECT_TRUE(page.contains("<td nowrap>中文&nbsp;</td>"));
            EXPECT_TRUE(page.contains("<td nowrap>&lt;b&gt;&amp;&nbsp;</td>"));
        }

        // spreadsheet: a real workbook
        ExportDataFile(dir.filePath("a.xlsx"), TExportFormat::Excel, Columns(), &ds);
        const TXlsxSheet sheet = ReadXlsx(dir.filePath("a.xlsx"));
        ASSERT_TRUE(sheet.Opened);
        ASSERT_EQ(sheet.Rows.size(), records + 1);
        EXPECT_EQ(sheet.Rows[0], (QStringList{"编号", "内容,说明"}));
        // a CR is stored as the format's escape "_x000D_", which spreadsheet programs read back as CR
        for (int k = 0; k < records; ++k)
            EXPECT_EQ(sheet.At(k + 1, 1).replace("_x000D_", "\r"), Awkward[k]);
    }
}

TEST_F(DataExport, TextIsGbkUnlessUtf8IsAskedForAndTheCursorStays)
{
    ExportDataFile(dir.filePath("g.txt"), TExportFormat::Text, Columns(), &ds);
    ExportDataFile(dir.filePath("u.txt"), TExportFormat::Text, Columns(), &ds, TTextEncoding::Utf8);
    QFile g(dir.filePath("g.txt"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray gbk = g.readAll();
    EXPECT_TRUE(gbk.startsWith(QByteArray("\xb1\xe0\xba\xc5\t")));   // 编号 in GBK
    EXPECT_TRUE(Read(dir.filePath("u.txt"), false).startsWith("编号\t"));
    // Both exports started at record 3 and must leave the cursor there.
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_THROW(ExportDataFile(dir.filePath("no/such/dir/x.txt"), TExportFormat::Text, Columns(), &ds), EInOutError);
}

TEST(DataExportNames, TheFormatSetsTheExtension)
{
    const struct {
        QString In;
        TExportFormat Format;
        QString Out;
    } cases[] = {
        {"report.txt", TExportFormat::Csv, "report.csv"},
        {"/tmp/a.b/report.csv", TExportFormat::Excel, "/tmp/a.b/report.xlsx"},
        {"report", TExportFormat::Html, "report.html"},
        {"/tmp/a.b/report", TExportFormat::Text, "/tmp/a.b/report.txt"},
    };
    // The format's extension replaces an existing one or is added when there is none; a dot in a
    // folder name is not taken for an extension.
    for (const auto& c : cases)
        EXPECT_EQ(WithExportSuffix(c.In, c.Format), c.Out) << c.In.toStdString();
    // CsvValue quotes only a value that needs it, doubling the quotes inside; TextFileValue turns
    // TAB and line breaks into spaces.
    EXPECT_EQ(CsvValue("plain"), "plain");
    EXPECT_EQ(CsvValue("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(TextFileValue("a\tb\nc"), "a b c");
}
