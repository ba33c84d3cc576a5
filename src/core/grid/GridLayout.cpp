#include "grid/GridLayout.h"

#include "data/Database.h"

#include <QStringList>
#include <algorithm>

QString LayoutTextOf(const std::vector<TLayoutColumn>& columns)
{
    QStringList lines;
    for (const TLayoutColumn& c : columns)
        lines << c.FieldName + u'=' + (c.Visible ? QStringLiteral("True") : QStringLiteral("False"))
                     + QString::number(c.Width);
    return lines.join(QStringLiteral("\r\n"));
}

namespace {

struct TLayoutLine {
    QString Name;
    QString Value;
};

// Lines as a name=value list: CR, LF or CR LF end a line; a line without "=" has only a name.
std::vector<TLayoutLine> splitLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QStringList raw = t.split(u'\n');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();   // a trailing line break ends the last line, it adds none
    std::vector<TLayoutLine> lines;
    for (const QString& l : raw) {
        const qsizetype eq = l.indexOf(u'=');
        lines.push_back(eq < 0 ? TLayoutLine{l, {}} : TLayoutLine{l.left(eq), l.mid(eq + 1)});
    }
    return lines;
}

// The value of the first line named `name` (names compare without regard to case).
QString valueOf(const std::vector<TLayoutLine>& lines, const QString& name)
{
    for (const TLayoutLine& l : lines)
        if (l.Name.compare(name, Qt::CaseInsensitive) == 0)
            return l.Value;
    return {};
}

int columnOf(const std::vector<TLayoutColumn>& columns, const QString& name)
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

bool ApplyLayoutText(std::vector<TLayoutColumn>& columns, const QString& text)
{
    if (text.isEmpty())
        return true;
    const std::vector<TLayoutLine> lines = splitLines(text);

    for (TLayoutColumn& c : columns) {
        const QString value = valueOf(lines, c.FieldName);
        if (value.isEmpty())
            continue;
        QString digits = value;
        digits.remove(QStringLiteral("True"), Qt::CaseInsensitive);
        digits.remove(QStringLiteral("False"), Qt::CaseInsensitive);
        bool ok = false;
        const int width = digits.trimmed().toInt(&ok);
        if (!ok)
            return false;
        c.Visible = value.contains(QStringLiteral("True"), Qt::CaseInsensitive);
        c.Width = std::clamp(width, MinLayoutColumnWidth, MaxLayoutColumnWidth);
    }

    // Moving from the last line to the first leaves the named columns in the lines' order.
    for (int line = int(lines.size()) - 1; line >= 0; --line) {
        const int from = columnOf(columns, lines[size_t(line)].Name);
        if (from < 0)
            continue;
        // A position past the end (a layout saved with more columns) puts the column last.
        const int to = std::min(line, int(columns.size()) - 1);
        TLayoutColumn moved = columns[size_t(from)];
        columns.erase(columns.begin() + from);
        columns.insert(columns.begin() + to, std::move(moved));
    }
    return true;
}

QString LoadLayoutText(int layoutId)
{
    const QVariant v = Db().SelectValue(QStringLiteral("select F06 from syscols where F02=:KeyId"),
                                        {MakeParam(QStringLiteral("KeyId"), layoutId)});
    return v.isNull() ? QString() : v.toString();
}

bool SaveLayoutText(int layoutId, const QString& text)
{
    TDatabase& db = Db();
    const bool exists = !db.SelectValue(QStringLiteral("select 1 from syscols where F02=:Id"),
                                        {MakeParam(QStringLiteral("Id"), layoutId)})
                             .isNull();
    int written;
    if (exists)
        written = db.ExecSql(QStringLiteral("update syscols set F06=:Value where F02=:KeyId"),
                             {MakeParam(QStringLiteral("Value"), text), MakeParam(QStringLiteral("KeyId"), layoutId)});
    else
        written = db.ExecSql(QStringLiteral("insert into syscols (F02,F06) values (:Id, :S)"),
                             {MakeParam(QStringLiteral("Id"), layoutId), MakeParam(QStringLiteral("S"), text)});
    return written == 1;
}
