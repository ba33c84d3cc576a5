#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

// Points ZNCK_HOME at a fresh folder for the life of the object.
class TTempHome {
public:
    TTempHome() : m_previous(qgetenv("ZNCK_HOME")) { qputenv("ZNCK_HOME", m_dir.path().toUtf8()); }
    ~TTempHome() { qputenv("ZNCK_HOME", m_previous); }
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};
