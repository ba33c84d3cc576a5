/*
 * Reads and rewrites the per-operator desktop text. Stored text is split into non-blank lines, and
 * each line's caption is the text before its first "=". The parse and build functions convert
 * between that text and icon positions. The remove and apply functions change lines by caption and
 * keep every other line as it was. All rebuilt text ends each line with "\r\n". Load and Save move
 * the whole text through the Menus column of one operator row.
 */
#include "Desktop.h"

#include "data/Database.h"
#include "data/QuerySet.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Stored texts may come from any program version: "\r\n", "\n" and a lone "\r" end a line.
QStringList SplitLines(const QString& text)
{
    // "\r\n" is tried before "\r" and "\n", so a Windows line end counts as one break. Even if it
    // split twice, the empty piece would be dropped by the blank test below.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lines;
    // Whitespace-only lines are dropped, but kept lines are not trimmed. Example: "a=1,2\r\n\r\n
    // \nb" gives ["a=1,2", "b"].
    for (const QString& line : text.split(lineBreak))
        if (!line.trimmed().isEmpty())
            lines << line;
    return lines;
}

QString LineCaption(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString JoinLines(const QStringList& lines)
{
    // An empty list gives an empty string rather than a lone "\r\n". ["a", "b"] gives
    // "a\r\nb\r\n", with a line end after the last line too.
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

std::optional<QPoint> ParseIconPosition(const QString& value)
{
    const QString v = value.trimmed();
    // Only the exact trimmed text "0,0" means "placed by the desktop". " 10 , 20 " parses to
    // (10,20). "1,2,3" fails, because "2,3" does not read as an integer.
    if (v == QLatin1String("0,0"))
        return std::nullopt;
    const qsizetype comma = v.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    bool okLeft = false, okTop = false;
    const int left = v.left(comma).trimmed().toInt(&okLeft);
    const int top = v.mid(comma + 1).trimmed().toInt(&okTop);
    if (!okLeft || !okTop)
        return std::nullopt;
    return QPoint(left, top);
}

QPoint ClampIconPosition(const QPoint& pos, const QSize& desktop, const QSize& icon)
{
    // std::max keeps the clamp range valid when the icon is larger than the desktop; the icon is
    // then pinned at 0. Example: desktop 800x600, icon 64x72, pos (900,-5): right 736, bottom 528,
    // result (736,0).
    const int right = std::max(0, desktop.width() - icon.width());
    const int bottom = std::max(0, desktop.height() - icon.height());
    return QPoint(std::clamp(pos.x(), 0, right), std::clamp(pos.y(), 0, bottom));
}

QString IconPositionText(const QPoint& pos) { return QStringLiteral("%1,%2").arg(pos.x()).arg(pos.y()); }

QList<TDesktopItem> ParseDesktopText(const QString& text)
{
    QList<TDesktopItem> items;
    for (const QString& line : SplitLines(text)) {
        const qsizetype eq = line.indexOf(u'=');
        TDesktopItem item;
        item.Caption = eq < 0 ? line : line.left(eq);
        // A line without "=" keeps Pos empty, the same as a "0,0" icon.
        if (eq >= 0)
            item.Pos = ParseIconPosition(line.mid(eq + 1));
        items << item;
    }
    return items;
}

QString BuildDesktopText(const QList<QPair<QString, QPoint>>& icons)
{
    QStringList lines;
    for (const auto& [caption, pos] : icons)
        lines << caption + u'=' + IconPositionText(pos);
    return JoinLines(lines);
}

QStringList DesktopCaptions(const QString& text)
{
    QStringList captions;
    for (const QString& line : SplitLines(text))
        captions << LineCaption(line);
    return captions;
}

bool DesktopHasCaption(const QString& text, const QString& caption) { return DesktopCaptions(text).contains(caption); }

QString RemoveDesktopLines(const QString& text, const QStringList& captions)
{
    QStringList kept;
    for (const QString& line : SplitLines(text))
        if (!captions.contains(LineCaption(line)))
            kept << line;
    return JoinLines(kept);
}

QString ApplyDesktopChecks(const QString& text, const QList<QPair<QString, bool>>& checks)
{
    QStringList lines = SplitLines(text);
    for (const auto& [caption, checked] : checks) {
        // Presence is tested against the lines as already changed by earlier checks. Example: text
        // "A=5,5" with checks [(A,false),(B,true)] gives "B=0,0\r\n".
        const bool present = std::any_of(lines.cbegin(), lines.cend(),
                                         [&](const QString& l) { return LineCaption(l) == caption; });
        if (checked && !present)
            lines << caption + QStringLiteral("=0,0");
        else if (!checked && present)
            lines.removeIf([&](const QString& l) { return LineCaption(l) == caption; });
    }
    return JoinLines(lines);
}

QString LoadDesktopText(const QString& loginId)
{
    TRecordSet& set = SharedRecordSet();
    set.OpenSql(QStringLiteral("select Menus from [operator] where LoginId=:LoginId"),
                {MakeParam(QStringLiteral("LoginId"), loginId)});
    TDataSet* ds = set.DataSet();
    // A missing operator gives no row; a null Menus value becomes an empty string through
    // QVariant::toString.
    if (ds->IsEmpty())
        return {};
    return ds->Fields(0)->Value().toString();
}

void SaveDesktopText(const QString& loginId, const QString& text)
{
    SharedRecordSet().Database().Execute(QStringLiteral("update [operator] set Menus=:Menus where LoginId=:LoginId"),
                                         {MakeParam(QStringLiteral("Menus"), text),
                                          MakeParam(QStringLiteral("LoginId"), loginId)});
}
