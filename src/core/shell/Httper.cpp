/*
 * Sends form fields with a blocking HTTP POST. The body is built from the fields in their order. A
 * local event loop runs until the reply ends, and a single-shot timer bounds the whole exchange.
 */
#include "Httper.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

QByteArray THttper::EncodedFields() const
{
    QByteArray body;
    for (const auto& [name, value] : m_fields) {
        if (!body.isEmpty())
            body += '&';
        // Each name and value is percent-encoded from UTF-8. ("a b", "x&y") gives "a%20b=x%26y".
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

THttper::TResult THttper::Post(const QUrl& url) const
{
    TResult result;
    // An invalid or relative URL fails at once, without any network traffic.
    if (!url.isValid() || url.isRelative())
        return result;

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));

    QNetworkReply* reply = manager.post(request, EncodedFields());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A transfer time-out only counts idle time; this one bounds the whole exchange.
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        // Aborting makes the reply emit finished, which quits the loop; the flag marks its result
        // as discarded.
        reply->abort();
    });
    timer.start(m_timeoutMs);
    // A reply that has already finished will not signal again, so the loop is entered only for an
    // unfinished one.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    if (!timedOut && reply->error() == QNetworkReply::NoError) {
        result.Reply = QString::fromUtf8(reply->readAll());
        result.Success = IsSuccessReply(result.Reply);
    }
    // The reply is deleted while the manager that made it still exists.
    delete reply;
    return result;
}
