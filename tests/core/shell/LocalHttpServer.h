/*
 * The constructor listens on a free loopback port and passes each new connection to serve. serve
 * gathers that socket's bytes until the headers and the Content-Length body are in, parses them
 * into a Request, appends it to Requests, then writes the set reply and disconnects. ReplyWith and
 * NeverReply set the answer state that every later request reads, and Url builds the address from
 * the port. All of this runs in Qt signal handlers, so requests are handled only while an event
 * loop runs in the same thread.
 */
#pragma once

// A one-file HTTP server on 127.0.0.1 for the tests of the report sending: it records each
// request and answers with a fixed status and body, or not at all.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

class TLocalHttpServer {
public:
    // One parsed request; when a header name repeats, Headers keeps the last value.
    struct Request {
        QByteArray Method;
        QByteArray Path;
        QHash<QByteArray, QByteArray> Headers;   // names in lower case
        QByteArray Body;

        // The body as form fields, decoded ("+" is a blank, %XX a UTF-8 byte).
        QList<QPair<QString, QString>> FormFields() const
        {
            QList<QPair<QString, QString>> fields;
            for (const QByteArray& pair : Body.split('&')) {
                if (pair.isEmpty())
                    continue;
                // A pair without "=" gives its whole text as the name and a null value, since
                // left(-1) returns the whole array.
                const int eq = pair.indexOf('=');
                auto decode = [](QByteArray s) {
                    // "+" becomes a blank before percent decoding, so an encoded %2B still ends up
                    // as a literal plus.
                    s.replace('+', ' ');
                    return QUrl::fromPercentEncoding(s);
                };
                fields.append({decode(pair.left(eq)), eq < 0 ? QString() : decode(pair.mid(eq + 1))});
            }
            return fields;
        }
        // Returns the first field with that name, or an empty string if there is none.
        QString Field(const QString& name) const
        {
            for (const auto& [n, v] : FormFields())
                if (n == name)
                    return v;
            return {};
        }
    };

    TLocalHttpServer()
    {
        // Port 0 lets the system choose a free port, which Url reads back through serverPort.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal can stand for several connections, so all pending ones are taken.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl Url(const QString& path = QStringLiteral("/report")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // How the next requests are answered.
    void ReplyWith(const QByteArray& body, int status = 200)
    {
        m_body = body;
        m_status = status;
        m_silent = false;
    }
    void NeverReply() { m_silent = true; }

    QList<Request> Requests;

private:
    void serve(QTcpSocket* socket)
    {
        // The buffer belongs to one connection and is shared with its lambda, so bytes from
        // several reads add up.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Nothing is parsed until the blank line that ends the headers has arrived.
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request r;
            // Lines are split on LF alone; trimmed() and the header trims drop each line's CR.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.Method = first.value(0);
            r.Path = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                // Lines without a colon, or with one at the start, are skipped.
                if (colon > 0)
                    r.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const int length = r.Headers.value("content-length", "0").toInt();
            // The body is not complete yet: headers ending at index 100 with Content-Length 10
            // need at least 100+4+10=114 bytes buffered.
            if (buffer->size() < end + 4 + length)
                return;
            r.Body = buffer->mid(end + 4, length);
            // Clearing readies the buffer for another request on the same connection.
            buffer->clear();
            Requests.append(r);
            // A silent server still records the request but never answers, so the client must time
            // out.
            if (m_silent)
                return;
            // "OK" is used only for status 200; Content-Length and Connection: close tell the
            // client where the body ends.
            QByteArray response = "HTTP/1.1 " + QByteArray::number(m_status)
                + (m_status == 200 ? " OK" : " Error")
                + "\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body;
            socket->write(response);
            // Once the peer is gone, disconnected deletes the socket through deleteLater.
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
    // Until ReplyWith is called, every request gets status 200 with the body "ok".
    QByteArray m_body = "ok";
    int m_status = 200;
    bool m_silent = false;
};

// A port on 127.0.0.1 where nothing listens.
inline quint16 ClosedLocalPort()
{
    // Listening on port 0 gets a free port from the system; closing the probe right away leaves
    // nothing listening there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
