#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// Posts form fields to a web address and hands back the reply. One object per send; the call
// blocks (with its own event loop) until the exchange ends or the time-out passes.
class THttper {
public:
    struct TResult {
        bool Success = false;   // the reply is exactly "ok"
        QString Reply;          // the reply body as text; empty after a transport error
    };

    THttper() = default;

    // Form fields in the order they were added; a name may repeat.
    void AddField(const QString& name, const QString& value) { m_fields.append({name, value}); }
    void ClearFields() { m_fields.clear(); }
    const QList<QPair<QString, QString>>& Fields() const { return m_fields; }

    // The whole exchange (connecting, sending, waiting for the reply) must end within this.
    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int Timeout() const { return m_timeoutMs; }

    // The fields as an application/x-www-form-urlencoded body (UTF-8, percent-encoded).
    QByteArray EncodedFields() const;

    // Sends the fields to `url`. Transport errors, HTTP error statuses and the time-out all give
    // a failure with an empty reply.
    TResult Post(const QUrl& url) const;

    // The service answers "ok", in lower case and nothing else, when it took the text; anything
    // else it says is an explanation for the operator.
    static bool IsSuccessReply(const QString& reply) { return reply == QLatin1String("ok"); }

private:
    QList<QPair<QString, QString>> m_fields;
    int m_timeoutMs = 30000;
};
