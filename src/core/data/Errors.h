#pragma once

#include <QString>
#include <exception>

// Every database and validation failure of the program derives from EZnError.
class EZnError : public std::exception {
public:
    explicit EZnError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A refused right or an action abandoned after its own message: the action guard swallows it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "abort"; }
};

[[noreturn]] inline void Abort() { throw EAbort(); }
