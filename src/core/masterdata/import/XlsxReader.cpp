// .xlsx: a zip of XML parts. The workbook part lists the sheets, its relationships name their
// parts; cells refer to the shared strings by index and to the cell styles, whose number
// format tells a date from a number.
#include "SpreadsheetReaders.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <zip.h>

namespace {

// The limit for one part after decompression: a sheet or a shared string table that unpacks past 1
// GiB is refused as too large.
constexpr qint64 kMaxPartBytes = qint64(1) << 30;        // what one part may unpack to
// Applies to the parts that readSmallPart reads whole; going past it is reported as damage, not as
// a named limit.
constexpr qint64 kMaxSmallPartBytes = 64 * 1024 * 1024;  // workbook, relationships, styles
// 16384 columns and 1048576 rows are the largest positions a reference may name; parseRef and the
// row check refuse anything beyond them.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRowNumber = 1048576;

// With `what`, the detail follows a colon in the message; without it, the plain damaged message is
// used.
[[noreturn]] void damaged(const QString& what = QString())
{
    throw ESpreadsheetError(what.isEmpty() ? QStringLiteral("文件已损坏或不是有效的Excel文件(.xlsx), 无法读取.")
                                           : QStringLiteral("文件已损坏或不是有效的Excel文件(.xlsx), 无法读取: %1").arg(what));
}

// A part of the zip read as a sequential device, refused past kMaxPartBytes (a zip bomb) and at a
// tag or text run longer than `maxRun` bytes, which the XML reader would otherwise hold whole.
class TZipEntryDevice : public QIODevice {
public:
    // Takes ownership of the zip file handle and closes it on destruction. The device opens itself
    // read-only so that QXmlStreamReader can read from it at once.
    TZipEntryDevice(zip_file_t* file, qint64 maxRun) : m_file(file), m_maxRun(maxRun) { open(QIODevice::ReadOnly); }
    ~TZipEntryDevice() override
    {
        if (m_file)
            zip_fclose(m_file);
    }
    bool isSequential() const override { return true; }
    bool Failed() const { return m_failed; }
    // The limit that stopped the reading, for the operator; empty when it was damage.
    const QString& TooLarge() const { return m_tooLarge; }
    // Throws when reading stopped at a limit.
    void RequireWithinLimits() const
    {
        if (!m_tooLarge.isEmpty())
            ThrowTooLarge(m_tooLarge);
    }

protected:
    // Both counts carry across calls: m_total over the whole part, m_run over the bytes since the
    // last angle bracket, so a run split between two reads still counts as one. With a 1 MiB
    // limit, a text run of 1 MiB plus one byte stops at that extra byte.
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!m_file || m_failed)
            return -1;
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
        // A zip read error is damage: m_tooLarge stays empty, so RequireWithinLimits does not
        // throw and the caller reports damage.
        if (n < 0) {
            m_failed = true;
            return -1;
        }
        m_total += n;
        if (m_total > kMaxPartBytes)
            return stop(QStringLiteral("解压后超过 %1 MB").arg(kMaxPartBytes >> 20));
        for (zip_int64_t i = 0; i < n; ++i) {
            if (data[i] == '<' || data[i] == '>')
                m_run = 0;
            else if (++m_run > m_maxRun)
                return stop(QStringLiteral("一个单元格或标记超过 %1 字节").arg(m_maxRun));
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Once failed, every later read returns -1, and the XML reader stops with an input error.
    qint64 stop(const QString& why)
    {
        m_failed = true;
        m_tooLarge = why;
        return -1;
    }

    zip_file_t* m_file;
    qint64 m_maxRun;
    qint64 m_total = 0;
    qint64 m_run = 0;
    bool m_failed = false;
    QString m_tooLarge;
};

// Resolves a relationship target against the folder of the part that names it. Base xl with
// worksheets/sheet1.xml gives xl/worksheets/sheet1.xml; /xl/styles.xml ignores the base and gives
// xl/styles.xml; base xl/worksheets with ../media/a.png gives xl/media/a.png. Backslashes count as
// slashes, and a .. at the root is dropped.
QString normalizePath(const QString& base, const QString& target)
{
    QString t = target;
    t.replace(u'\\', u'/');
    QStringList parts;
    if (!t.startsWith(u'/'))
        parts = base.split(u'/', Qt::SkipEmptyParts);
    for (const QString& p : t.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else {
            parts << p;
        }
    }
    return parts.join(u'/');
}

// "_x000D_" in OOXML text stands for the character U+000D.
QString decodeEscapes(const QString& s)
{
    // Most text has no escape and is returned without running the expression.
    if (!s.contains(QLatin1String("_x")))
        return s;
    // Only exactly four hex digits between _x and _ are replaced; anything else, such as _x12_,
    // stays as written.
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

// Whether a number format shows a date or a time: any of d, m, y, h, s outside quoted text,
// escapes and [colour] sections.
bool isDateFormat(const QString& code)
{
    // One pass. Quoted text, the character after a backslash, underscore or asterisk, and
    // everything inside brackets are skipped. yyyy-mm-dd gives true, 0.00 false, [Red]0 false, and
    // [h]:mm true through the m outside the brackets.
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Skips the character that the escape, padding or fill mark applies to.
            ++i;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0) {
            const QChar l = c.toLower();
            // Three CJK date characters count as well, so a format written with them is a date.
            if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u's' || c == u'年' || c == u'月' || c == u'日')
                return true;
        }
    }
    return false;
}

// The built-in number format ids that this reader treats as dates or times; a style that uses one
// needs no numFmt entry in the styles part.
bool isBuiltinDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// "AB12" -> column 27 (0-based 27), row 11; false when it is no cell reference.
bool parseRef(QStringView ref, int* row, int* col)
{
    // Letters count in base 26 without a zero: AB12 gives 1×26+2 = 28, so col 27 and row 11. XFD
    // gives 16384, the last one allowed, and XFE gives 16385 and is refused. Only ASCII letters
    // count; a reference without letters or without a row number fails.
    qsizetype i = 0;
    int c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRowNumber)
        return false;
    *row = r - 1;
    *col = c - 1;
    return true;
}

class TXlsxBook : public TSpreadsheet {
public:
    // The workbook part is read at once. If that throws, the destructor will not run, so the zip
    // is discarded here before the rethrow.
    TXlsxBook(zip_t* zip, QByteArray data, const TSheetLimits& limits)
        : TSpreadsheet(limits), m_zip(zip), m_data(std::move(data))
    {
        try {
            readWorkbook();
        } catch (...) {
            zip_discard(m_zip);
            throw;
        }
    }
    // zip_discard closes the archive without writing anything back, which matches the read-only
    // open.
    ~TXlsxBook() override
    {
        if (m_zip)
            zip_discard(m_zip);
    }

    // Styles and shared strings are loaded on the first call only, since every sheet's cells refer
    // to them; later calls reuse them.
    TSheetData ReadSheet(int index) override
    {
        if (index < 0 || index >= m_paths.size())
            throw ESpreadsheetError(QStringLiteral("没有这个工作表."));
        if (!m_stylesRead) {
            readStyles();
            readSharedStrings();
            m_stylesRead = true;
        }
        return readSheet(m_paths[index], m_names[index]);
    }

private:
    // Part names match regardless of case. A missing part gives null, while a part that exists but
    // cannot be opened is reported as password protection or damage.
    std::unique_ptr<TZipEntryDevice> openPart(const QString& name) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return nullptr;
        zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!f) {
            if (zip_error_code_zip(zip_get_error(m_zip)) == ZIP_ER_ENCRNOTSUPP ||
                zip_error_code_zip(zip_get_error(m_zip)) == ZIP_ER_NOPASSWD)
                throw ESpreadsheetError(QStringLiteral("文件有密码保护, 请先在电子表格程序中取消密码再导入."));
            damaged();
        }
        // Every part read through here gets the MaxMarkupBytes limit on a single run.
        return std::make_unique<TZipEntryDevice>(f, m_limits.MaxMarkupBytes);
    }

    // For the parts held whole: relationships, workbook and styles. A missing part reads as empty.
    QByteArray readSmallPart(const QString& name) const
    {
        auto dev = openPart(name);
        if (!dev)
            return {};
        QByteArray out;
        char buf[65536];
        for (;;) {
            const qint64 n = dev->read(buf, sizeof buf);
            // A failed read throws the size limit first when one was hit, otherwise damage.
            if (n < 0 || dev->Failed()) {
                dev->RequireWithinLimits();
                damaged();
            }
            if (n == 0)
                break;
            out.append(buf, n);
            if (out.size() > kMaxSmallPartBytes)
                damaged();
        }
        return out;
    }

    // Id -> (type, target) of a relationships part.
    QHash<QString, QPair<QString, QString>> readRels(const QString& relsPath, const QString& baseDir) const
    {
        // Each target is resolved against baseDir; a missing relationships part gives an empty
        // hash.
        QHash<QString, QPair<QString, QString>> rels;
        QXmlStreamReader x(readSmallPart(relsPath));
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship")) {
                const auto a = x.attributes();
                rels.insert(a.value(QLatin1String("Id")).toString(),
                            {a.value(QLatin1String("Type")).toString(),
                             normalizePath(baseDir, a.value(QLatin1String("Target")).toString())});
            }
        }
        return rels;
    }

    void readWorkbook()
    {
        // the package relationships name the workbook part
        QString workbook = QStringLiteral("xl/workbook.xml");
        // The last officeDocument relationship wins; without one, xl/workbook.xml is assumed.
        for (const auto& r : readRels(QStringLiteral("_rels/.rels"), QString()))
            if (r.first.endsWith(QLatin1String("/officeDocument")))
                workbook = r.second;
        // A part's relationships live in a _rels folder beside it: xl/workbook.xml gives dir xl
        // and xl/_rels/workbook.xml.rels, and a workbook at the root gives
        // _rels/workbook.xml.rels.
        const qsizetype slash = workbook.lastIndexOf(u'/');
        const QString dir = slash < 0 ? QString() : workbook.left(slash);
        const QString relsPath = (dir.isEmpty() ? QString() : dir + u'/') + QStringLiteral("_rels/") +
                                 workbook.mid(slash + 1) + QStringLiteral(".rels");
        const auto rels = readRels(relsPath, dir);
        // Either path stays empty when there is no such relationship, and readStyles or
        // readSharedStrings then does nothing.
        for (const auto& r : rels) {
            if (r.first.endsWith(QLatin1String("/sharedStrings")))
                m_sharedPath = r.second;
            else if (r.first.endsWith(QLatin1String("/styles")))
                m_stylesPath = r.second;
        }

        const QByteArray xml = readSmallPart(workbook);
        // An empty or missing workbook part is damage.
        if (xml.isEmpty())
            damaged();
        QXmlStreamReader x(xml);
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (x.name() == QLatin1String("workbookPr")) {
                const QStringView v = x.attributes().value(QLatin1String("date1904"));
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet")) {
                QString id;
                // The relationship id is found by its local name, whatever namespace prefix the
                // file uses for it.
                for (const auto& a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                const auto rel = rels.constFind(id);
                // chart sheets hold no cells
                if (rel == rels.cend() || !rel->first.endsWith(QLatin1String("/worksheet")))
                    continue;
                // m_names and m_paths grow together, so one index means the same sheet in both.
                m_names << x.attributes().value(QLatin1String("name")).toString();
                m_paths << rel->second;
            }
        }
        if (x.hasError())
            damaged(x.errorString());
        // A workbook that holds only chart sheets also ends here.
        if (m_names.isEmpty())
            throw ESpreadsheetError(QStringLiteral("文件中没有工作表."));
    }

    // One pass: numFmt entries are collected into dateFormats as they come, and each xf inside
    // cellXfs, counted from 0, becomes a date style when its numFmtId is a collected date format
    // or a built-in one. A cell's s attribute is that xf number.
    void readStyles()
    {
        if (m_stylesPath.isEmpty())
            return;
        QXmlStreamReader x(readSmallPart(m_stylesPath));
        QSet<int> dateFormats;
        bool inCellXfs = false;
        // Only xf elements inside cellXfs are counted, so xf entries elsewhere in the part do not
        // shift the numbering.
        int xf = 0;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement) {
                if (x.name() == QLatin1String("numFmt")) {
                    const auto a = x.attributes();
                    if (isDateFormat(a.value(QLatin1String("formatCode")).toString()))
                        dateFormats.insert(a.value(QLatin1String("numFmtId")).toInt());
                } else if (x.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    if (dateFormats.contains(id) || isBuiltinDateFormat(id))
                        m_dateStyles.insert(xf);
                    ++xf;
                }
            } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        if (x.hasError())
            damaged(x.errorString());
    }

    // The text of <si> or <is>: every <t>, leaving out the phonetic runs; refused past `budget`
    // characters (`what` names the limit).
    QString readRichText(QXmlStreamReader& x, QStringView end, qint64 budget, const QString& what) const
    {
        QString text;
        // Counts the open rPh elements, so text nested in a phonetic run is left out.
        int phonetic = 0;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement) {
                if (x.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (x.name() == QLatin1String("t") && phonetic == 0) {
                    // budget is what remains of the caller's total. If 10 characters remain, an
                    // 11-character text throws as soon as it is read.
                    text += x.readElementText(QXmlStreamReader::IncludeChildElements);
                    if (text.size() > budget)
                        ThrowTooLarge(what.arg(m_limits.MaxTextChars));
                }
            } else if (t == QXmlStreamReader::EndElement) {
                if (x.name() == QLatin1String("rPh"))
                    --phonetic;
                else if (x.name() == end)
                    break;
            }
        }
        // Escapes are decoded once the whole text has been joined.
        return decodeEscapes(text);
    }

    void readSharedStrings()
    {
        if (m_sharedPath.isEmpty())
            return;
        auto dev = openPart(m_sharedPath);
        if (!dev)
            return;
        // Read as a stream and counted as it comes: the table is held whole (cells refer to it
        // by number), so its size is what the limits bound.
        QXmlStreamReader x(dev.get());
        const QString sharedTooLarge = QStringLiteral("共享字符串的文字超过 %1 个字符");
        qint64 chars = 0;
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si")) {
                // The count is checked before each new entry, so at most MaxSharedStrings entries
                // are kept.
                if (m_shared.size() >= m_limits.MaxSharedStrings)
                    ThrowTooLarge(QStringLiteral("共享字符串超过 %1 个").arg(m_limits.MaxSharedStrings));
                // Each entry gets only what the running total leaves, so a single long entry
                // cannot pass the limit either.
                m_shared << readRichText(x, u"si", m_limits.MaxTextChars - chars, sharedTooLarge);
                chars += m_shared.last().size();
                if (chars > m_limits.MaxTextChars)
                    ThrowTooLarge(sharedTooLarge.arg(m_limits.MaxTextChars));
            }
        }
        // A limit hit in the device is reported as too large before anything else, because the XML
        // reader sees only an input error.
        dev->RequireWithinLimits();
        if (x.hasError() || dev->Failed())
            damaged(x.errorString());
    }

    // Text that is not a number is returned as it stands. A number in a date style and in range
    // becomes a date, a time or a date-time; any other number stays a double.
    QVariant numberValue(const QString& text, bool isDate) const
    {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (!ok)
            return text;
        // In the 1900 system, 1 gives the day after the epoch; 0.25 gives the time 06:00, since
        // 0.25 × 86400000 = 21600000 ms; 1.5 gives a date-time at 12:00. Negative, infinite or too
        // large serials stay numbers.
        if (isDate && std::isfinite(d) && d >= 0 && d < 2958466) {
            // serial days since the workbook's epoch (1900 system: day 1 is 1900-01-01, the
            // fictitious 1900-02-29 included, hence 1899-12-30 as day 0)
            const QDate epoch = m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
            const double days = std::floor(d);
            const QDate date = epoch.addDays(qint64(days));
            // The fraction of the day is rounded to whole milliseconds.
            const qint64 ms = std::llround((d - days) * 86400000.0);
            if (ms == 0)
                return date;
            // Day 0 in the 1900 system becomes a time of day alone. The min keeps a fraction that
            // rounds up to a full day within a QTime's range.
            if (days == 0 && !m_date1904)
                return QTime::fromMSecsSinceStartOfDay(int(std::min<qint64>(ms, 86399999)));
            return QDateTime(date, QTime(0, 0)).addMSecs(ms);
        }
        return d;
    }

    // Streams the sheet part and hands each row over at its end tag. m_sheetChars starts again at
    // zero, so the text limit applies to each sheet separately.
    TSheetData readSheet(const QString& path, const QString& name)
    {
        auto dev = openPart(path);
        if (!dev)
            damaged(QStringLiteral("缺少工作表“%1”").arg(name));
        QXmlStreamReader x(dev.get());
        TSheetBuilder builder(m_limits);
        m_sheetChars = 0;
        QList<QPair<int, QVariant>> cells;
        int row = -1, col = -1;
        bool inData = false;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement) {
                const QStringView n = x.name();
                if (n == QLatin1String("sheetData")) {
                    inData = true;
                } else if (inData && n == QLatin1String("row")) {
                    // A row without r follows the previous one: after r=3, which is row 2, it
                    // becomes row 3. An r=2 after r=3 gives next 1, which is not above 2, and is
                    // damage.
                    const QStringView r = x.attributes().value(QLatin1String("r"));
                    bool ok = false;
                    const int number = r.toInt(&ok);
                    const int next = ok ? number - 1 : row + 1;
                    // rows come in rising order; one that does not is damage
                    if (next <= row || next >= kMaxRowNumber)
                        damaged(QStringLiteral("行号错误"));
                    row = next;
                    // col starts at -1, so the first cell without a reference lands in column 0.
                    col = -1;
                    cells.clear();
                } else if (inData && n == QLatin1String("c")) {
                    // A cell outside any row is damage.
                    if (row < 0)
                        damaged();
                    readCell(x, row, &col, &cells);
                } else if (n == QLatin1String("mergeCell")) {
                    const QStringList ref = x.attributes().value(QLatin1String("ref")).toString().split(u':');
                    int r1, c1, r2, c2;
                    if (ref.size() == 2 && parseRef(ref[0], &r1, &c1) && parseRef(ref[1], &r2, &c2))
                        builder.AddMerge(r1, c1, r2, c2);
                }
            } else if (t == QXmlStreamReader::EndElement) {
                if (inData && x.name() == QLatin1String("row")) {
                    // Each row reaches the builder at its end tag, with its cells in source order.
                    builder.AddRow(row, cells);
                    cells.clear();
                } else if (x.name() == QLatin1String("sheetData")) {
                    inData = false;
                }
            }
        }
        dev->RequireWithinLimits();
        if (x.hasError() || dev->Failed())
            damaged(x.errorString());
        return builder.Take(name);
    }

    // Reads one c element up to its end tag and appends its value with its column, if it has one.
    void readCell(QXmlStreamReader& x, int row, int* col, QList<QPair<int, QVariant>>* cells)
    {
        const auto a = x.attributes();
        const QStringView ref = a.value(QLatin1String("r"));
        // Without r, the cell follows the previous one in its row; with r, it must name the
        // current row.
        int r = row, c = *col + 1;
        if (!ref.isEmpty() && (!parseRef(ref, &r, &c) || r != row))
            damaged(QStringLiteral("单元格位置错误"));
        // parseRef already refuses columns past 16384 (index 16383); this also covers the implicit
        // next column, which could reach 16384.
        if (c >= kMaxColumns)
            damaged(QStringLiteral("单元格位置错误"));
        *col = c;
        const QString type = a.value(QLatin1String("t")).toString();
        // A missing or unreadable s gives style 0.
        const int style = a.value(QLatin1String("s")).toInt();
        QString v;
        QString inlineText;
        bool hasV = false, hasInline = false;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement) {
                if (x.name() == QLatin1String("v")) {
                    v = x.readElementText(QXmlStreamReader::IncludeChildElements);
                    hasV = true;
                } else if (x.name() == QLatin1String("is")) {
                    inlineText = readRichText(x, u"is", m_limits.MaxTextChars - m_sheetChars, sheetTooLarge());
                    hasInline = true;
                } else {
                    // Children other than v and is, such as a formula, are skipped whole.
                    x.skipCurrentElement();
                }
            } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("c")) {
                break;
            }
        }
        QVariant value;
        // With t=s the value is an index into the shared strings; an index outside the table is
        // damage.
        if (type == QLatin1String("s")) {
            if (hasV) {
                bool ok = false;
                const int i = v.trimmed().toInt(&ok);
                if (!ok || i < 0 || i >= m_shared.size())
                    damaged(QStringLiteral("共享字符串编号错误"));
                value = m_shared[i];
            }
        } else if (type == QLatin1String("inlineStr")) {
            if (hasInline)
                value = inlineText;
            else if (hasV)
                value = decodeEscapes(v);
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            if (hasV)
                value = decodeEscapes(v);
        } else if (type == QLatin1String("b")) {
            if (hasV)
                value = v.trimmed() == QLatin1String("1") || v.trimmed() == QLatin1String("true");
        } else if (type == QLatin1String("d")) {
            if (hasV) {
                const QDateTime dt = QDateTime::fromString(v.trimmed(), Qt::ISODate);
                if (dt.isValid())
                    value = dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
                else
                    value = v;
            }
        } else if (hasV) {
            // A cell without a type is a number, or a date when its style is a date style.
            value = numberValue(v, m_dateStyles.contains(style));
        }
        // Only text counts toward the sheet's text limit; numbers, dates and booleans do not.
        if (value.typeId() == QMetaType::QString) {
            // the text the sheet will hold, counted as it is read
            m_sheetChars += value.toString().size();
            if (m_sheetChars > m_limits.MaxTextChars)
                ThrowTooLarge(sheetTooLarge().arg(m_limits.MaxTextChars));
        }
        // A cell without a usable value adds nothing and stays empty.
        if (value.isValid())
            *cells << qMakePair(c, value);
    }

    // The %1 is filled with MaxTextChars when the limit is thrown.
    static QString sheetTooLarge() { return QStringLiteral("工作表的文字超过 %1 个字符"); }

    zip_t* m_zip;
    QByteArray m_data;   // the bytes a zip in memory reads from
    QStringList m_paths;
    QString m_sharedPath, m_stylesPath;
    // Shared strings in table order, so a cell's index picks its text directly.
    QStringList m_shared;
    // Indexes of the cellXfs entries whose number format shows a date or a time.
    QSet<int> m_dateStyles;
    // Characters of text in the sheet being read, counted across all text values.
    qint64 m_sheetChars = 0;
    bool m_date1904 = false;
    // Set after the first ReadSheet has loaded styles and shared strings.
    bool m_stylesRead = false;
};

// Encryption codes from libzip are reported as password protection, and every other code as
// damage.
[[noreturn]] void throwZipError(int code)
{
    if (code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_NOPASSWD)
        throw ESpreadsheetError(QStringLiteral("文件有密码保护, 请先在电子表格程序中取消密码再导入."));
    damaged();
}

} // namespace

std::unique_ptr<TSpreadsheet> OpenXlsxFile(const QString& path, const TSheetLimits& limits)
{
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        throwZipError(err);
    // A file on disk needs no bytes kept, so m_data stays empty.
    return std::make_unique<TXlsxBook>(zip, QByteArray(), limits);
}

std::unique_ptr<TSpreadsheet> TSpreadsheet::OpenXlsx(const QByteArray& data, const TSheetLimits& limits)
{
    zip_error_t error;
    zip_error_init(&error);
    // The zip source reads from this buffer without owning it. detach gives the copy its own
    // bytes, and moving the copy into the book keeps them alive as long as the zip.
    QByteArray copy = data;
    copy.detach();
    zip_source_t* src = zip_source_buffer_create(copy.constData(), zip_uint64_t(copy.size()), 0, &error);
    if (!src) {
        zip_error_fini(&error);
        damaged();
    }
    zip_t* zip = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!zip) {
        const int code = zip_error_code_zip(&error);
        // On failure the source still belongs to the caller and must be freed here; on success the
        // zip owns it.
        zip_source_free(src);
        zip_error_fini(&error);
        throwZipError(code);
    }
    zip_error_fini(&error);
    return std::make_unique<TXlsxBook>(zip, std::move(copy), limits);
}
