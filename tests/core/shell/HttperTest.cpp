/*
 * Tests THttper, which collects form fields and posts them to a URL, against TLocalHttpServer on
 * the loopback address. Each test builds a client, adds fields, posts once and reads the TResult's
 * Success and Reply. The server records the raw request so the encoding can be checked, and its
 * reply body, status or silence decides the outcome.
 */
#include "shell/Httper.h"

#include "LocalHttpServer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

TEST(HttperTest, PostsTheFieldsFormEncoded)
{
    TLocalHttpServer server;
    THttper http;
    // The value mixes CRLF, LF, &, =, +, % and a space, each of which would break a form body if
    // sent raw.
    const QString data = QStringLiteral("运行期异常：\r\nA&B=C+D 100%\n第二行");
    http.AddField(QStringLiteral("Data"), data);
    http.AddField(QStringLiteral("Kind"), QStringLiteral("bug"));

    const THttper::TResult r = http.Post(server.Url());

    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.Reply, QStringLiteral("ok"));
    ASSERT_EQ(server.Requests.size(), 1);
    const auto& req = server.Requests[0];
    EXPECT_EQ(req.Method, "POST");
    EXPECT_EQ(req.Path, "/report");
    EXPECT_TRUE(req.Headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
    // Every special character arrives intact, none is left raw in the body.
    EXPECT_FALSE(req.Body.contains(' '));
    EXPECT_FALSE(req.Body.contains('\n'));
    // FormFields decodes the body again, so equality with data proves the round trip; fields come
    // back in the order they were added.
    const auto fields = req.FormFields();
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0].first, QStringLiteral("Data"));
    EXPECT_EQ(fields[0].second, data);
    EXPECT_EQ(fields[1], qMakePair(QStringLiteral("Kind"), QStringLiteral("bug")));
}

// Only a reply of exactly "ok" counts; anything else is handed back for the operator to read.
TEST(HttperTest, OnlyALowerCaseOkIsSuccess)
{
    struct Case {
        QByteArray Body;
        bool Success;
    };
    const Case cases[] = {
        {"ok", true},
        {"OK", false},
        {"Ok", false},
        {"ok\r\n", false},
        {" ok", false},
        {"", false},
        {"服务器维护中,请稍后再试", false},
    };
    TLocalHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body.toStdString());
        // One server serves every case; ReplyWith only changes how the following requests are
        // answered.
        server.ReplyWith(c.Body);
        THttper http;
        http.AddField(QStringLiteral("Data"), QStringLiteral("x"));
        const THttper::TResult r = http.Post(server.Url());
        EXPECT_EQ(r.Success, c.Success);
        // Reply carries the body as received even when Success is false, so a server's message can
        // be shown.
        EXPECT_EQ(r.Reply, QString::fromUtf8(c.Body));
    }
}

TEST(HttperTest, AnHttpErrorStatusIsAFailureWithoutReply)
{
    TLocalHttpServer server;
    // Status 500 with the body "ok": the status alone decides, and the body is not handed back.
    server.ReplyWith("ok", 500);
    THttper http;
    const THttper::TResult r = http.Post(server.Url());
    EXPECT_FALSE(r.Success);
    EXPECT_TRUE(r.Reply.isEmpty());
}

TEST(HttperTest, ASilentServerTimesOut)
{
    TLocalHttpServer server;
    server.NeverReply();
    THttper http;
    // A 300 ms timeout; the 5000 ms bound below shows Post gave up after its own timeout rather
    // than waiting on.
    http.SetTimeout(300);
    http.AddField(QStringLiteral("Data"), QStringLiteral("x"));
    QElapsedTimer clock;
    clock.start();
    const THttper::TResult r = http.Post(server.Url());
    EXPECT_FALSE(r.Success);
    EXPECT_TRUE(r.Reply.isEmpty());
    EXPECT_EQ(server.Requests.size(), 1);   // it did arrive; only the answer is missing
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(HttperTest, UnreachableAddressesFailWithoutReply)
{
    const QUrl urls[] = {
        QUrl(QStringLiteral("http://127.0.0.1:%1/report").arg(ClosedLocalPort())),
        QUrl(QStringLiteral("report")),   // no scheme, no host
        QUrl(),
    };
    for (const QUrl& url : urls) {
        SCOPED_TRACE(url.toString().toStdString());
        THttper http;
        http.SetTimeout(5000);
        const THttper::TResult r = http.Post(url);
        EXPECT_FALSE(r.Success);
        EXPECT_TRUE(r.Reply.isEmpty());
    }
}

} // namespace
