// What the operator reads when a PostgreSQL connection fails, the right to create tables with
// the administrator's statement, and the SSL choice on its way to the client library.
#include "ScriptedPrompter.h"
#include "TestDb.h"

#include "data/Database.h"
#include "data/DbDialect.h"
#include "base/Errors.h"
#include "data/PgErrors.h"
#include "data/Schema.h"
#include "shell/Install.h"
#include "shell/SecretStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTcpServer>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

QString Server() { return qEnvironmentVariable("ZNCK_TEST_PG"); }

// The test server's connection with some of its values replaced.
QString With(QString cs, const QString& key, const QString& value)
{
    const QRegularExpression item(QStringLiteral("%1=[^;]*;?").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::CaseInsensitiveOption);
    cs.remove(item);
    if (!cs.endsWith(u';'))
        cs += u';';
    return cs + key + u'=' + value + u';';
}

QString OpenError(const QString& cs)
{
    TDatabase db;
    try {
        db.Open(cs);
    } catch (const EZnError& e) {
        return e.Message();
    }
    return {};
}

// A port on which nothing listens.
int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class PgConnectTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (Server().isEmpty())
            GTEST_SKIP() << "ZNCK_TEST_PG is not set";
    }
    // Runs as the cluster's administrator.
    void Admin(const QString& sql)
    {
        TDatabase admin;
        admin.Open(Server());
        admin.Execute(sql);
    }
    // The one login whose password the test cluster checks, with the password "right-one". Tests
    // running side by side set it at once, which the server may refuse as a concurrent update.
    QString PasswordCheckedRole()
    {
        const QString role = QStringLiteral("znck_pw_check");
        for (int attempt = 0;; ++attempt) {
            try {
                try {
                    Admin(QStringLiteral("create role %1 login").arg(role));
                } catch (const EZnError&) {
                    // made by an earlier run
                }
                Admin(QStringLiteral("alter role %1 password 'right-one'").arg(role));
                return role;
            } catch (const EZnError&) {
                if (attempt == 20)
                    throw;
                QThread::msleep(50);
            }
        }
    }
};

// Each usual failure gets its plain message, naming what to check, and never the password.
TEST_F(PgConnectTest, UsualFailuresGetPlainMessagesWithoutThePassword)
{
    const QString secret = QStringLiteral("Geheim-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    const QString base = With(Server(), "Password", secret);
    const struct {
        const char* what;
        QString cs;
        QStringList expected;
    } cases[] = {
        {"database missing", With(base, "Initial Catalog", "znck_nowhere"),
         {QStringLiteral("没有数据库 znck_nowhere"), QStringLiteral("createdb --owner=postgres znck_nowhere")}},
        {"login missing", With(base, "User ID", "znck_nobody"), {QStringLiteral("没有登陆名 znck_nobody"), QStringLiteral("createuser")}},
        {"server not reachable", With(base, "Port", QString::number(FreePort())),
         {QStringLiteral("无法连接到服务器 127.0.0.1"), QStringLiteral("端口")}},
        {"SSL asked of a server without it", With(base, "SSL Mode", "require"), {QStringLiteral("不支持 SSL")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = OpenError(c.cs);
        ASSERT_FALSE(message.isEmpty());
        for (const QString& part : c.expected)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
        EXPECT_FALSE(message.contains(secret)) << message.toStdString();
    }
}

// The test cluster checks the password of this one login (scripts/test); elsewhere every
// password is trusted and there is nothing to refuse.
TEST_F(PgConnectTest, WrongPasswordIsToldAsSuch)
{
    const QString role = PasswordCheckedRole();
    const QString cs = With(With(Server(), "User ID", role), "Password", "wrong-one");
    const QString message = OpenError(cs);
    if (message.isEmpty())
        GTEST_SKIP() << "the server trusts every password of " << role.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("密码不对"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("wrong-one")));
    EXPECT_TRUE(OpenError(With(cs, "Password", "right-one")).isEmpty());
}

// The program keeps a server's password in a password file when no secret store runs; libpq reads
// it by itself, so the connection string carries no password at all.
TEST_F(PgConnectTest, PasswordKeptInThePasswordFileReachesTheServer)
{
    const QString role = PasswordCheckedRole();
    QTemporaryDir dir;
    TPgPassStore store(dir.filePath(QStringLiteral("pgpass")));
    const QByteArray before = qgetenv("PGPASSFILE");
    const auto putBack = [&] { before.isEmpty() ? qunsetenv("PGPASSFILE") : qputenv("PGPASSFILE", before); };
    qputenv("PGPASSFILE", QFile::encodeName(store.FileName()));
    const QString cs = With(With(Server(), "User ID", role), "Password", QString());
    const QString without = OpenError(cs);
    if (without.isEmpty()) {
        putBack();
        GTEST_SKIP() << "the server trusts every password of " << role.toStdString();
    }
    store.Write({TDatabase::ConnectionValue(cs, "Data Source"), TDatabase::ConnectionValue(cs, "Port").toInt(),
                 TDatabase::ConnectionValue(cs, "Initial Catalog"), role},
                QStringLiteral("right-one"));
    EXPECT_EQ(OpenError(cs), QString());
    putBack();
}

// A login without the right to create tables is told the statement its administrator runs; the
// database stays empty, and once the statement has run the same start succeeds.
TEST_F(PgConnectTest, NoRightToCreateTablesNamesTheGrantThatMendsIt)
{
    TTestDatabase database(TestEngine::Postgres);
    const QString role = QStringLiteral("znck_nc_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    Admin(QStringLiteral("create role %1 login").arg(role));
    const QString cs = With(database.ConnectionString(), "User ID", role);

    TDatabase db;
    db.Open(cs);
    QString message;
    try {
        InitializeDatabase(db, true);
    } catch (const EZnError& e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("没有在数据库"))) << message.toStdString();
    const QRegularExpressionMatch grant = QRegularExpression(QStringLiteral("GRANT [^\r\n]*;")).match(message);
    ASSERT_TRUE(grant.hasMatch()) << message.toStdString();
    EXPECT_TRUE(DatabaseTables(db).isEmpty());

    {
        TDatabase admin;
        admin.Open(database.ConnectionString());
        admin.Execute(grant.captured(0).chopped(1));
    }
    InitializeDatabase(db, true);
    EXPECT_EQ(DatabaseVersion(db), SchemaVersion);
    EXPECT_EQ(db.SelectValue("select count(*) from ware").toInt(), 50);
    db.Close();
}

TEST(PgConnectOptions, TheSslModeReachesTheClientLibrary)
{
    const QString cs = QStringLiteral("Provider=QPSQL;Data Source=h;Port=5432;Initial Catalog=d;User ID=u;Password=p;");
    EXPECT_FALSE(PgConnectOptions(cs).contains(QStringLiteral("sslmode")));
    EXPECT_TRUE(PgConnectOptions(cs + "SSL Mode=require;").contains(QStringLiteral("sslmode=require")));
    EXPECT_THROW(PgConnectOptions(cs + "SSL Mode=always;"), EZnError);

    QSqlDatabase db = TDbDialect::Of(TDbDialect::Provider::Postgres).AddDatabase(QStringLiteral("ssl-probe"));
    TDbDialect::Of(TDbDialect::Provider::Postgres).Configure(db, cs + "SSL Mode=verify-full;", false);
    EXPECT_TRUE(db.connectOptions().contains(QStringLiteral("sslmode=verify-full"))) << db.connectOptions().toStdString();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("ssl-probe"));
}

TEST(MaskPassword, ShownConnectionStringsHideThePassword)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Provider=QPSQL;Data Source=h;User ID=u;Password=s3cret;", "Provider=QPSQL;Data Source=h;User ID=u;Password=******;"},
        {"provider=QPSQL;password = s3cret", "provider=QPSQL;password =******"},
        {"Provider=QPSQL;Password=;", "Provider=QPSQL;Password=;"},
        {"Provider=QSQLITE;Data Source=/x/Password=.db", "Provider=QSQLITE;Data Source=/x/Password=.db"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDatabase::MaskPassword(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Servers that answer in Chinese get the same messages.
TEST(PgExplainOpenError, ChineseServerTextsAreRecognisedToo)
{
    const QString cs = QStringLiteral("Provider=QPSQL;Data Source=db1;Port=5432;Initial Catalog=znck;User ID=clerk;Password=p;");
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"致命错误:  用户 \"clerk\" Password 认证失败", "密码不对"},
        {"致命错误:  数据库 \"znck\" 不存在", "没有数据库 znck"},
        {"致命错误:  角色 \"clerk\" 不存在", "没有登陆名 clerk"},
        {"FATAL:  no pg_hba.conf entry for host \"10.0.0.5\", user \"clerk\", database \"znck\", no encryption", "pg_hba.conf"},
        {"could not translate host name \"db1\" to address: Name or service not known", "找不到服务器 db1"},
        {"something new", "something new"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(PgExplainOpenError(QString::fromUtf8(c.text), cs).contains(QString::fromUtf8(c.expected)))
            << c.text << " -> " << PgExplainOpenError(QString::fromUtf8(c.text), cs).toStdString();
}

} // namespace
