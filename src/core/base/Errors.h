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

// Another program held the database's lock for longer than the operator or the program would
// wait. Whatever the action had begun is rolled back: nothing of it was written.
class EDatabaseBusy : public EZnError {
public:
    EDatabaseBusy() : EZnError(DefaultText()) {}
    using EZnError::EZnError;
    static QString DefaultText()
    {
        return QStringLiteral("数据库正忙: 另一个程序正在写入数据. 本次操作已取消, 没有保存任何内容, 请稍后再试.");
    }
};

// A refused right or an action abandoned after its own message: the action guard swallows it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "abort"; }
};

[[noreturn]] inline void Abort() { throw EAbort(); }
