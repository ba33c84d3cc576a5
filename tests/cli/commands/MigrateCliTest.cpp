// znck-cli migrate as a black box: a demonstration SQLite database moved onto an empty server
// database, the password read from a file and never accepted on the command line.
#include "CliRun.h"
#include "TempHome.h"
#include "TestDb.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "shell/Install.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The server's password reaches the program only as the test gives it.
TCliRun Migrate(const QStringList& args, const QString& home) { return RunCli(args, home, {QStringLiteral("PGPASSWORD")}); }

// The server connection without its password, and the password in a file of its own.
QString WithoutPassword(const QString& cs, QString* password)
{
    *password = TDatabase::ConnectionValue(cs, QStringLiteral("Password"));
    QString out = cs;
    out.remove(QRegularExpression(QStringLiteral("Password=[^;]*;?"), QRegularExpression::CaseInsensitiveOption));
    return out;
}

TEST(MigrateCli, MovesTheDemonstrationDatabaseWithThePasswordFromAFile)
{
    TTempHome home;
    TTestDatabase target(TestEngine::Postgres);
    if (!target.Available())
        GTEST_SKIP() << "ZNCK_TEST_PG is not set";
    const QString file = home.File("single.db");
    CreateDefaultDatabase(file, true);
    const QString source = QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(file);
    QString password;
    const QString to = WithoutPassword(target.ConnectionString(), &password);
    const QString passwordFile = home.File("pw");
    {
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(password.toUtf8() + "\n");
    }

    // a password in --to would show in the process list: refused before anything is read
    const TCliRun refused = Migrate({"--connect", source, "migrate", "--to", to + ";Password=x"}, home.Path());
    EXPECT_EQ(refused.Code, 2);
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("--to-password-file"))) << refused.Err.toStdString();

    const TCliRun run = Migrate({"--connect", source, "migrate", "--to", to, "--to-password-file", passwordFile}, home.Path());
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("迁移完成"))) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("putindl")));

    TDatabase server;
    server.Open(target.ConnectionString());
    TDatabase single;
    single.Open(source);
    for (const char* table : {"ware", "putin", "putindl", "operator", "keyvalue", "report", "syscols", "dbversion"}) {
        const int rows = single.SelectValue(QStringLiteral("select count(*) from \"%1\"").arg(QLatin1String(table))).toInt();
        EXPECT_EQ(server.SelectValue(QStringLiteral("select count(*) from \"%1\"").arg(QLatin1String(table))).toInt(), rows) << table;
        // the listing names each table with its row count
        EXPECT_TRUE(run.Out.contains(QRegularExpression(QStringLiteral("\\b%1\\s+%2\\b").arg(QLatin1String(table)).arg(rows))))
            << table << "\n" << run.Out.toStdString();
    }

    // a second run finds the server database no longer empty
    const TCliRun again = Migrate({"--connect", source, "migrate", "--to", to, "--to-password-file", passwordFile}, home.Path());
    EXPECT_EQ(again.Code, 1);
    EXPECT_TRUE(again.Err.contains(QStringLiteral("不是空的"))) << again.Err.toStdString();
}

} // namespace
