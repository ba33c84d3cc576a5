/*
 * Reads an INI file into sections of lines and keeps every line, so text it does not understand
 * survives a rewrite. Lookups go through lower-case indexes: m_sectionIndex maps a name to its
 * first section, and each section's Keys maps a key to its first line. Writes change a line in
 * place or insert a new one and then rebuild the key index. UpdateFile writes the whole file back
 * through QSaveFile.
 */
#include "IniFile.h"

#include "Errors.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

TIniFile::TIniFile(QString fileName) : m_fileName(std::move(fileName))
{
    // This headerless first section holds the lines before any [name] line. Its empty name means
    // lookups never reach it.
    m_sections.append(Section{});
    QFile file(m_fileName);
    // A file that cannot be opened, such as a missing one, leaves just this empty section.
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (file.size() > MaxFileSize) {
        m_loadError = QStringLiteral("配置文件 %1 太大(超过1MB), 没有读取.").arg(m_fileName);
        return;
    }
    // Reads at most one byte past the limit, which bounds memory even if the file grew after the
    // size check.
    QString text = QString::fromUtf8(file.read(MaxFileSize + 1));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& raw : text.split(lineBreak)) {
        const QString trimmed = raw.trimmed();
        // A header is any trimmed line in brackets; "[]" makes an unnamed section that is written
        // back but never looked up.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            addSection(trimmed.mid(1, trimmed.size() - 2).trimmed(), true);
            continue;
        }
        // The key ends at the first =, so a value may itself contain =. eq > 0 rejects a line that
        // starts with =, and lines starting with ; or # stay plain text even when they hold an =.
        const int eq = raw.indexOf(u'=');
        if (eq > 0 && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#'))
            m_sections.last().Lines.append(Line{raw, raw.left(eq).trimmed(), raw.mid(eq + 1).trimmed()});
        else
            m_sections.last().Lines.append(Line{raw, {}, {}});
    }
    // The split leaves one empty line after the final line break; writing adds it back.
    auto& last = m_sections.last().Lines;
    if (!last.isEmpty() && last.last().Key.isEmpty() && last.last().Text.isEmpty())
        last.removeLast();
    for (Section& s : m_sections)
        s.indexKeys();
}

void TIniFile::Section::indexKeys()
{
    Keys.clear();
    for (qsizetype i = 0; i < Lines.size(); ++i)
        if (!Lines[i].Key.isEmpty() && !Keys.contains(Lines[i].Key.toLower()))
            Keys.insert(Lines[i].Key.toLower(), i);   // the first line of a key wins
}

TIniFile::Section& TIniFile::addSection(const QString& name, bool hasHeader)
{
    m_sections.append(Section{name, hasHeader, {}, {}});
    // an empty name is kept for writing back but never looked up
    if (!name.isEmpty() && !m_sectionIndex.contains(name.toLower()))
        m_sectionIndex.insert(name.toLower(), m_sections.size() - 1);
    return m_sections.last();
}

const TIniFile::Section* TIniFile::findSection(const QString& name) const
{
    // An empty name never matches, so the headerless first section cannot be found.
    if (name.isEmpty())
        return nullptr;
    const auto it = m_sectionIndex.constFind(name.toLower());
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[*it];
}

const TIniFile::Line* TIniFile::findLine(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s || key.isEmpty())
        return nullptr;
    const auto it = s->Keys.constFind(key.toLower());
    return it == s->Keys.cend() ? nullptr : &s->Lines[*it];
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return findLine(section, key) != nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const Line* l = findLine(section, key);
    return l ? l->Value : def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    bool ok = false;
    // A missing key reads as an empty string, whose toInt fails, so def is returned.
    const int value = ReadString(section, key).toInt(&ok);
    return ok ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    const QString text = ReadString(section, key).toLower();
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    // Anything else goes through ReadInteger with def as 1 or 0: "2" reads true, "0" reads false,
    // and unreadable text gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // A line break inside a value would start a line of its own and could add keys.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');

    Section* s = findSection(section);
    // An unknown section is appended at the end of the file, with a header.
    if (!s)
        s = &addSection(section, true);
    if (const auto it = s->Keys.constFind(key.toLower()); it != s->Keys.cend()) {
        Line& l = s->Lines[*it];
        l.Value = v;
        // The key keeps its existing spelling. Only its first line changes; later duplicate lines
        // stay as they were.
        l.Text.clear();
        return;
    }
    // New keys go after the section's last key, before trailing blank lines.
    qsizetype at = s->Lines.size();
    // For example, with lines a=1, blank, blank, at stops at 1 and the new key lands right after
    // a=1. A comment line stops the walk, because its Text is not blank.
    while (at > 0 && s->Lines.at(at - 1).Key.isEmpty() && s->Lines.at(at - 1).Text.trimmed().isEmpty())
        --at;
    s->Lines.insert(at, Line{{}, key, v});
    // Reindexing is needed because the insert shifts the positions of all later lines.
    s->indexKeys();
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    // Stored as 1 or 0, which ReadBool reads back through ReadInteger.
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::UpdateFile() const
{
    QString text;
    for (const Section& s : m_sections) {
        // The headerless first section writes only its lines.
        if (s.HasHeader)
            text += u'[' + s.Name + QStringLiteral("]\n");
        for (const Line& l : s.Lines)
            text += (l.Key.isEmpty() ? l.Text : l.Key + u'=' + l.Value) + u'\n';
    }

    if (!m_loadError.isEmpty()) {
        // what was too large to read is not thrown away unseen
        const QString backup = m_fileName + QStringLiteral(".bak");
        // Any older backup is removed first, since QFile::rename does not overwrite an existing
        // file.
        QFile::remove(backup);
        if (QFile::exists(m_fileName) && !QFile::rename(m_fileName, backup))
            throw EZnError(QStringLiteral("无法写入配置文件 %1").arg(m_fileName));
        // Cleared through the mutable member, so a second UpdateFile does not move the newly
        // written file aside.
        m_loadError.clear();
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(m_fileName);
    const auto fail = [&] {
        throw EZnError(QStringLiteral("无法写入配置文件 %1:\r\n%2").arg(m_fileName, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    // Before any content is written: an older file's wider permissions are not carried over.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail();
    if (file.write(text.toUtf8()) < 0 || !file.commit())
        fail();
}
