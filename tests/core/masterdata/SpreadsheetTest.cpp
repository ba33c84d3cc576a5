/*
 * Tests how TSpreadsheet reads xlsx, xls and csv files into TSheetData: sheet names, a title row,
 * and data rows of typed QVariant cells turned into text by CellText. Sample xlsx files are
 * written with libxlsxwriter, or part by part with libzip when a test needs exact shared-string
 * and sheet markup. The xls comes from a file in the test data. Damaged, encrypted, binary or
 * missing files, and sheets past TSheetLimits, must throw ESpreadsheetError with a message naming
 * the cause.
 */
#include "masterdata/import/Spreadsheet.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

// libxlsxwriter takes names as UTF-8 char pointers, hence this helper.
QByteArray u8(const QString& s) { return s.toUtf8(); }

// An ASSERT here only returns from this helper; the calling test carries on.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A workbook of two sheets with Chinese text, numbers, a date, booleans, an empty row, an
// empty cell, a merged area and a text with a line break. `inlineStrings` writes the strings
// into the cells instead of the shared table.
void writeSampleXlsx(const QString& path, bool inlineStrings)
{
    // encodeName gives the path in the file system's encoding for the C library.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    // libxlsxwriter's constant-memory mode is the one that writes strings inline.
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    ASSERT_NE(book, nullptr);
    lxw_worksheet* s1 = workbook_add_worksheet(book, u8("货品").constData());
    lxw_worksheet* s2 = workbook_add_worksheet(book, "Sheet2");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    const char* titles[] = {"品名", "规格", "入库价", "日期", "有效", "条码", "备注"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(s1, 0, lxw_col_t(c), titles[c], nullptr);
    worksheet_write_string(s1, 1, 0, "螺丝", nullptr);
    worksheet_write_string(s1, 1, 1, "M3×10", nullptr);
    worksheet_write_number(s1, 1, 2, 0.15, money);
    lxw_datetime d{2008, 2, 1, 0, 0, 0};
    worksheet_write_datetime(s1, 1, 3, &d, date);
    worksheet_write_boolean(s1, 1, 4, 1, nullptr);
    // This is a thirteen-digit whole number with no format, which the reader must give back
    // without an exponent.
    worksheet_write_number(s1, 1, 5, 6901234567890.0, nullptr);
    worksheet_write_string(s1, 1, 6, "第一行\n第二行", nullptr);
    // row 3 stays empty
    worksheet_write_string(s1, 3, 0, "垫片", nullptr);
    worksheet_write_number(s1, 3, 2, 1234.5, nullptr);
    worksheet_write_boolean(s1, 3, 4, 0, nullptr);
    // 备注 merged over the last two rows (rows are written in order: constant memory writes
    // each row out once the next one starts)
    worksheet_merge_range(s1, 3, 6, 4, 6, "同一批", nullptr);
    worksheet_write_string(s1, 4, 0, "螺母", nullptr);
    worksheet_write_string(s2, 0, 0, "名称", nullptr);
    worksheet_write_string(s2, 1, 0, "仓库一", nullptr);
    // Closing is what writes the file, and a failure stops this helper.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// Turns a row into the text CellText gives for each cell.
QStringList texts(const QVariantList& row)
{
    QStringList out;
    for (const QVariant& v : row)
        out << CellText(v);
    return out;
}

} // namespace

TEST(SpreadsheetTest, XlsxCellsByTypeWithSharedAndInlineStrings)
{
    for (bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings ? "inline strings" : "shared strings");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("货品.xlsx"));
        writeSampleXlsx(path, inlineStrings);
        auto book = TSpreadsheet::Open(path);
        EXPECT_EQ(book->SheetNames(), (QStringList{QStringLiteral("货品"), QStringLiteral("Sheet2")}));

        const TSheetData s = book->ReadSheet(0);
        EXPECT_EQ(s.Name, QStringLiteral("货品"));
        EXPECT_EQ(s.Titles, (QStringList{"品名", "规格", "入库价", "日期", "有效", "条码", "备注"}));
        // Row 2 (zero-based) was never written, so three data rows remain.
        ASSERT_EQ(s.Rows.size(), 3);   // the empty row is left out
        const QVariantList& r = s.Rows[0];
        EXPECT_EQ(r[0].toString(), QStringLiteral("螺丝"));
        EXPECT_EQ(r[1].toString(), QStringLiteral("M3×10"));
        EXPECT_EQ(r[2].typeId(), QMetaType::Double);
        EXPECT_DOUBLE_EQ(r[2].toDouble(), 0.15);
        EXPECT_EQ(r[3].typeId(), QMetaType::QDate);
        EXPECT_EQ(r[3].toDate(), QDate(2008, 2, 1));
        EXPECT_EQ(r[4].typeId(), QMetaType::Bool);
        EXPECT_TRUE(r[4].toBool());
        // CellText writes the large whole double without decimals or exponent.
        EXPECT_EQ(CellText(r[5]), QStringLiteral("6901234567890"));
        EXPECT_EQ(r[6].toString(), QStringLiteral("第一行\n第二行"));
        // Empty cells read as empty text, the false boolean as FALSE, and the merged value repeats
        // in each row it covers.
        EXPECT_EQ(texts(s.Rows[1]), (QStringList{"垫片", "", "1234.5", "", "FALSE", "", "同一批"}));
        EXPECT_EQ(texts(s.Rows[2]), (QStringList{"螺母", "", "", "", "", "", "同一批"}));

        const TSheetData s2 = book->ReadSheet(1);
        EXPECT_EQ(s2.Titles, QStringList{QStringLiteral("名称")});
        ASSERT_EQ(s2.Rows.size(), 1);
        EXPECT_EQ(s2.Rows[0][0].toString(), QStringLiteral("仓库一"));
    }
}

TEST(SpreadsheetTest, XlsBiff8Fixture)
{
    // written by data/make_xls.py: no BIFF writer is installed here
    auto book = TSpreadsheet::Open(QStringLiteral(ZNCK_TEST_DATA "/sample.xls"));
    EXPECT_EQ(book->SheetNames(), (QStringList{QStringLiteral("货品"), QStringLiteral("Sheet2")}));
    const TSheetData s = book->ReadSheet(0);
    EXPECT_EQ(s.Titles, (QStringList{"品名", "规格", "入库价", "日期", "有效"}));
    ASSERT_EQ(s.Rows.size(), 2);
    EXPECT_EQ(s.Rows[0][0].toString(), QStringLiteral("螺丝"));
    EXPECT_EQ(s.Rows[0][1].toString(), QStringLiteral("M3×10"));
    EXPECT_DOUBLE_EQ(s.Rows[0][2].toDouble(), 0.15);
    EXPECT_EQ(s.Rows[0][3].toDate(), QDate(2008, 2, 1));
    EXPECT_EQ(CellText(s.Rows[0][4]), QStringLiteral("1"));   // BIFF booleans come as numbers
    EXPECT_EQ(texts(s.Rows[1]), (QStringList{"垫片", "", "1234.5", "", "0"}));
    const TSheetData s2 = book->ReadSheet(1);
    ASSERT_EQ(s2.Rows.size(), 1);
    EXPECT_EQ(s2.Rows[0][0].toString(), QStringLiteral("仓库一"));
}

TEST(SpreadsheetTest, CsvEncodingsAndSeparators)
{
    // The second row has a quoted field holding the separator, doubled quotes and a line break,
    // the blank line must be skipped, and the last row ends in two empty fields.
    const QString body = QStringLiteral(
        "品名S规格S备注\r\n"
        "螺丝SM3×10S\"含S分隔符, \"\"引号\"\"\n与换行\"\n"
        "\n"
        "垫片SS\n");
    struct Case {
        const char* name;
        QChar sep;
        const char* encoding;   // nullptr: UTF-8
        bool bom;
    };
    const Case cases[] = {
        {"utf8 bom comma", u',', nullptr, true},
        {"utf8 semicolon", u';', nullptr, false},
        {"gbk tab", u'\t', "GBK", false},
        {"gbk comma", u',', "GBK", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = body;
        // Each S becomes the case's separator before encoding.
        text.replace(u'S', c.sep);
        QByteArray data;
        if (c.encoding) {
            QStringEncoder enc(c.encoding);
            data = enc(text);
        } else {
            data = text.toUtf8();
        }
        if (c.bom)
            data.prepend("\xEF\xBB\xBF");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("货品.csv"));
        writeFile(path, data);
        auto book = TSpreadsheet::Open(path);
        // A csv file gives one sheet, named after the file's base name.
        EXPECT_EQ(book->SheetNames(), QStringList{QStringLiteral("货品")});
        const TSheetData s = book->ReadSheet(0);
        EXPECT_EQ(s.Titles, (QStringList{"品名", "规格", "备注"}));
        ASSERT_EQ(s.Rows.size(), 2);
        EXPECT_EQ(texts(s.Rows[0]), (QStringList{"螺丝", "M3×10", QString("含%1分隔符, \"引号\"\n与换行").arg(c.sep)}));
        EXPECT_EQ(texts(s.Rows[1]), (QStringList{"垫片", "", ""}));
    }
}

TEST(SpreadsheetTest, BadFilesAreRefusedWithAMessage)
{
    QTemporaryDir dir;
    // torn.xlsx starts with zipHead but has only filler after it.
    QByteArray zipHead("PK\x03\x04", 4);
    // an encrypted workbook: a compound file with the stream EncryptedPackage
    QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The signature is padded to offset 512, then comes the stream name in two-byte characters,
    // then another 512 zero bytes.
    encrypted += QByteArray(504, '\0') + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32) +
                 QByteArray(512, '\0');
    QFile xls(QStringLiteral(ZNCK_TEST_DATA "/sample.xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    const QByteArray xlsBytes = xls.readAll();
    struct Case {
        const char* name;
        QByteArray data;
        const char* expected;   // part of the message
    };
    // Each file is refused, either by Open or by a later ReadSheet, with a message holding the
    // expected part.
    const Case cases[] = {
        {"picture.xlsx", QByteArray("\x89PNG\r\n\x1a\nxxxx", 12), "不是可以导入的电子表格"},
        {"torn.xlsx", zipHead + QByteArray(40, 'x'), "已损坏"},
        {"secret.xlsx", encrypted, "密码保护"},
        {"half.xls", xlsBytes.left(1200), "已损坏"},
        {"binary.csv", QByteArray("a,b\n\0\0\1", 7), "不是文本文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeFile(path, c.data);
        // A file that opens and reads every sheet without throwing fails its case.
        try {
            auto book = TSpreadsheet::Open(path);
            for (int i = 0; i < book->SheetNames().size(); ++i)
                book->ReadSheet(i);
            ADD_FAILURE() << "read without complaint";
        } catch (const ESpreadsheetError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.expected))) << e.what();
        }
    }
    try {
        // A path that does not exist is refused by Open itself.
        TSpreadsheet::Open(dir.filePath(QStringLiteral("missing.xlsx")));
        ADD_FAILURE();
    } catch (const ESpreadsheetError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("不存在")));
    }
}

TEST(SpreadsheetTest, SheetsPastTheRowLimitAreRefusedAndEmptySheetsReadEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    writeSampleXlsx(path, false);
    TSheetLimits limits;
    limits.MaxRows = 2;   // the sample has three data rows
    auto book = TSpreadsheet::Open(path, limits);
    try {
        // Open succeeded, so the row limit is applied when a sheet is read, not when the file is
        // opened.
        book->ReadSheet(0);
        ADD_FAILURE();
    } catch (const ESpreadsheetError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("超过2行"))) << e.what();
    }
    EXPECT_EQ(book->ReadSheet(1).Rows.size(), 1);   // within the limit

    const QString empty = dir.filePath(QStringLiteral("empty.csv"));
    // A file of blank lines gives no titles and no rows, and no error.
    writeFile(empty, "\r\n\r\n");
    const TSheetData s = TSpreadsheet::Open(empty)->ReadSheet(0);
    EXPECT_TRUE(s.Titles.isEmpty());
    EXPECT_TRUE(s.Rows.isEmpty());
}

namespace {

// A one-sheet workbook written part by part, so a test can make its shared strings and its sheet
// whatever it needs.
void writeRawXlsx(const QString& path, const QByteArray& sharedStrings, const QByteArray& sheet)
{
    // Holds the fewest parts the reader needs: content types, a relation to the workbook, one
    // sheet named S, and relations to that sheet and the shared strings.
    const QList<QPair<const char*, QByteArray>> parts = {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
        {"_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                        "2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
         "officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", sharedStrings},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, data] : parts) {
        // A source with freep 0 neither copies nor frees the data, and libzip reads it at
        // zip_close, while the QByteArrays in parts are still alive.
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

QByteArray repeated(const QByteArray& unit, int count)
{
    QByteArray out;
    // Reserving the full size up front avoids regrowing during the appends.
    out.reserve(unit.size() * count);
    for (int i = 0; i < count; ++i)
        out += unit;
    return out;
}

// Small files that expand past small limits are refused while they are read, each naming the
// limit it met; the same files within the limits read.
TEST(SpreadsheetTest, FilesExpandingPastTheLimitsAreRefusedAsTooLarge)
{
    // The first row's cell names shared string 0, which becomes the only title.
    const QByteArray sheetHead = "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row>";
    const QByteArray sheetTail = "</sheetData></worksheet>";
    const QByteArray oneString = "<sst><si><t>品名</t></si></sst>";
    TSheetLimits limits;
    limits.MaxSharedStrings = 1000;
    limits.MaxTextChars = 20000;
    limits.MaxMarkupBytes = 4096;
    const struct {
        const char* Name;
        QByteArray Shared, Sheet;
        // The first case stays just inside each limit: 999 shared strings and 150 cells of 100
        // characters, 15000 in all.
        const char* Refusal;   // nullptr: read
    } cases[] = {
        {"within the limits", "<sst>" + repeated("<si><t>a</t></si>", 999) + "</sst>",
         sheetHead + repeated("<row><c t=\"inlineStr\"><is><t>" + QByteArray(100, 'y') + "</t></is></c></row>", 150) + sheetTail,
         nullptr},
        {"shared strings", "<sst>" + repeated("<si><t/></si>", 5000) + "</sst>", sheetHead + sheetTail, "共享字符串超过 1000 个"},
        {"shared text", "<sst><si>" + repeated("<t>" + QByteArray(1000, 'x') + "</t>", 30) + "</si></sst>",
         sheetHead + sheetTail, "共享字符串的文字超过 20000 个字符"},
        {"sheet text", oneString,
         sheetHead + repeated("<row><c t=\"inlineStr\"><is><t>" + QByteArray(1000, 'y') + "</t></is></c></row>", 30) + sheetTail,
         "工作表的文字超过 20000 个字符"},
        {"one long cell", oneString, sheetHead + "<row><c><v>" + QByteArray(10000, '9') + "</v></c></row>" + sheetTail,
         "一个单元格或标记超过 4096 字节"},
        {"one long tag", oneString, sheetHead + "<row><c r=\"A2\" x=\"" + QByteArray(10000, 'z') + "\"/></row>" + sheetTail,
         "一个单元格或标记超过 4096 字节"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.filePath(QString::fromUtf8(c.Name) + ".xlsx");
        writeRawXlsx(path, c.Shared, c.Sheet);
        // Each file is under 20000 bytes on disk, so any refusal comes from what it expands to.
        ASSERT_LT(QFileInfo(path).size(), 20000);
        try {
            const TSheetData s = TSpreadsheet::Open(path, limits)->ReadSheet(0);
            EXPECT_EQ(c.Refusal, nullptr) << "read without complaint";
            // Only the first case gets here, and its string 0 is "a".
            EXPECT_EQ(s.Titles, QStringList{"a"});
        } catch (const ESpreadsheetError& e) {
            ASSERT_NE(c.Refusal, nullptr) << e.what();
            // Every refusal shares the same prefix, followed by the limit it met.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("文件太大: "))) << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Refusal))) << e.what();
        }
    }
}

} // namespace
