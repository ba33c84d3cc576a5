/*
 * ReadXlsx parses three zip entries in a fixed order. Shared strings come first, because a sheet
 * cell of type "s" holds an index into that list; the cell style list follows, then the first
 * sheet. A file that cannot be opened gives an empty sheet with Opened false, and a missing entry
 * reads as empty XML and adds nothing. CellTypes and CellStyles run in parallel, with one entry
 * per cell element.
 */
#pragma once

// Reads back what the grid's export writes: the cells of the first sheet of an .xlsx, taken
// from its zip with libzip and its XML with QXmlStreamReader.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <zip.h>

struct TXlsxSheet {
    // Rows grow only as far as the last cell that has a value, and At() returns an empty string
    // outside them.
    QList<QStringList> Rows;     // cell texts by row and column (missing cells empty)
    QStringList CellTypes;       // the "t" attribute of every cell, in file order
    // A cell with no "s" attribute reads as 0.
    QList<int> CellStyles;       // the "s" attribute of every cell
    // Only xf elements inside cellXfs are collected, so a cell's "s" value is a direct index into
    // this list.
    QList<int> StyleNumFormats;  // numFmtId of every cellXfs entry
    bool Opened = false;

    QString At(int row, int col) const { return Rows.value(row).value(col); }
};

inline QByteArray XlsxEntry(zip_t* z, const char* name)
{
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f)
        return {};
    QByteArray out;
    char buf[8192];
    zip_int64_t n;
    // zip_fread returns -1 on a read error, which ends the loop and returns what has been read so
    // far.
    while ((n = zip_fread(f, buf, sizeof buf)) > 0)
        out.append(buf, qsizetype(n));
    zip_fclose(f);
    return out;
}

// "BC12" → column 54 (0-based 54), row 11 (0-based)
inline void XlsxCellRef(const QString& ref, int& row, int& col)
{
    col = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        col = col * 26 + (ref[i].unicode() - 'A' + 1);
    --col;
    // The digits after the letters give the row, so "12" becomes 11.
    row = ref.mid(i).toInt() - 1;
}

inline TXlsxSheet ReadXlsx(const QString& fileName)
{
    TXlsxSheet sheet;
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &err);
    if (!z)
        return sheet;
    sheet.Opened = true;

    QStringList shared;
    QXmlStreamReader ss(XlsxEntry(z, "xl/sharedStrings.xml"));
    QString current;
    bool inSi = false;
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == QLatin1String("si")) {
            inSi = true;
            current.clear();
        } else if (ss.isStartElement() && ss.name() == QLatin1String("t") && inSi) {
            // A rich-text string is split into several t runs, and their texts are joined into one
            // entry.
            current += ss.readElementText();
        } else if (ss.isEndElement() && ss.name() == QLatin1String("si")) {
            // One entry is added per si, in order, so a list index equals the shared-string index.
            shared << current;
            inSi = false;
        }
    }

    QXmlStreamReader st(XlsxEntry(z, "xl/styles.xml"));
    bool inXfs = false;
    while (!st.atEnd()) {
        st.readNext();
        if (st.isStartElement() && st.name() == QLatin1String("cellXfs"))
            inXfs = true;
        else if (st.isEndElement() && st.name() == QLatin1String("cellXfs"))
            inXfs = false;
        else if (inXfs && st.isStartElement() && st.name() == QLatin1String("xf"))
            sheet.StyleNumFormats << st.attributes().value("numFmtId").toInt();
    }

    QXmlStreamReader ws(XlsxEntry(z, "xl/worksheets/sheet1.xml"));
    int row = 0, col = 0;
    QString type;
    while (!ws.atEnd()) {
        ws.readNext();
        if (ws.isStartElement() && ws.name() == QLatin1String("c")) {
            // Row and column come from the cell reference, not from the cell's position, so
            // skipped cells leave gaps.
            XlsxCellRef(ws.attributes().value("r").toString(), row, col);
            type = ws.attributes().value("t").toString();
            sheet.CellTypes << type;
            sheet.CellStyles << ws.attributes().value("s").toInt();
        } else if (ws.isStartElement() && (ws.name() == QLatin1String("v") || ws.name() == QLatin1String("t"))) {
            const QString v = ws.readElementText();
            while (sheet.Rows.size() <= row)
                sheet.Rows << QStringList();
            QStringList& r = sheet.Rows[row];
            while (r.size() <= col)
                r << QString();
            // An index past the end of the list gives an empty string.
            r[col] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
        }
    }
    zip_close(z);
    return sheet;
}
