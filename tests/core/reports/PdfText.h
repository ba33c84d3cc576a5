#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The text of a PDF file as pdftotext reads it (poppler-utils); pages `first` to `last`, every
// page when both are 0. Layout mode keeps the words of one printed line on one text line.
inline QString PdfText(const QString& fileName, int first = 0, int last = 0)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    args << fileName << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Number of pages, from pdfinfo.
inline int PdfPages(const QString& fileName)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {fileName});
    if (!p.waitForFinished(30000))
        return -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Runs of blanks as one blank, so tests read "第 2 页 共 5 页" however the columns fell.
inline QString Squeezed(const QString& text)
{
    QString out = text;
    out.replace(QChar(0x3000), u' ');
    while (out.contains(QLatin1String("  ")))
        out.replace(QLatin1String("  "), QLatin1String(" "));
    return out;
}

// Without any blanks: pdftotext drops the narrow blanks between Chinese and digits.
inline QString NoBlanks(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}
