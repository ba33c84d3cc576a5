#pragma once

#include <QList>
#include <QString>

#include <utility>

// A small INI file: "[section]" lines and "key=value" lines, UTF-8, section and key names
// matched without regard to case. Lines it does not understand (comments, other sections) are
// kept as they were when the file is written back.
class TIniFile {
public:
    // Reads `fileName` if it exists; a missing file reads as empty.
    explicit TIniFile(QString fileName);

    QString FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    bool ValueExists(const QString& section, const QString& key) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Writes the whole file at once (no half-written file on a crash), readable and writable by
    // its owner only: it may hold a database password. Throws EZnError when it cannot.
    void UpdateFile() const;

private:
    struct Line {
        QString Text;     // the line as read, for lines that are not key=value
        QString Key;      // empty for section headers, comments and blank lines
        QString Value;
    };
    struct Section {
        QString Name;     // empty for lines before the first header
        QList<Line> Lines;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name)
    {
        return const_cast<Section*>(std::as_const(*this).findSection(name));
    }
    const Line* findLine(const QString& section, const QString& key) const;

    QString m_fileName;
    QList<Section> m_sections;
};
