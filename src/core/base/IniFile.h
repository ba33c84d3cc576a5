#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// A small INI file: "[section]" lines and "key=value" lines, UTF-8, section and key names
// matched without regard to case. Lines it does not understand (comments, other sections, an
// empty "[]" header) are kept as they were when the file is written back.
class TIniFile {
public:
    // Larger files are not read: a settings file is a few hundred bytes.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    // Reads `fileName` if it exists; a missing file reads as empty, and so does one larger than
    // MaxFileSize, with LoadError set.
    explicit TIniFile(QString fileName);

    QString FileName() const { return m_fileName; }
    // Why the file was not read; empty when it was (or is missing).
    QString LoadError() const { return m_loadError; }

    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    bool ValueExists(const QString& section, const QString& key) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Writes the whole file at once (no half-written file on a crash), readable and writable by
    // its owner only: it may hold a database password. A file that was too large to read is
    // kept beside it as "<name>.bak". Throws EZnError when it cannot.
    void UpdateFile() const;

private:
    struct Line {
        QString Text;     // the line as read, for lines that are not key=value
        QString Key;      // empty for section headers, comments and blank lines
        QString Value;
    };
    struct Section {
        QString Name;
        bool HasHeader = false;   // false only for the lines before the first header
        QList<Line> Lines;
        QHash<QString, qsizetype> Keys;   // lower-case key -> its first line
        void indexKeys();
    };

    Section& addSection(const QString& name, bool hasHeader);
    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name)
    {
        return const_cast<Section*>(std::as_const(*this).findSection(name));
    }
    const Line* findLine(const QString& section, const QString& key) const;

    QString m_fileName;
    mutable QString m_loadError;   // cleared once the unread file is kept aside
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex;   // lower-case name -> its first section
};
