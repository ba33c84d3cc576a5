/*
 * Creates and destroys the throwaway databases the tests run on, and connects the process-wide
 * Db() to them. DbTest::SetUp builds a TTestDatabase for the test's engine, skips the test when it
 * has no connection string, opens Db() on it and creates the schema unless the fixture opts out.
 * TearDown closes Db() before destroying the TTestDatabase, so a PostgreSQL database is only
 * dropped once this connection to it is gone.
 */
#include "TestDb.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "data/Schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QUuid>

std::vector<TestEngine> AllEngines() { return {TestEngine::Sqlite, TestEngine::Postgres}; }

std::string EngineName(const testing::TestParamInfo<TestEngine>& info)
{
    return info.param == TestEngine::Sqlite ? "sqlite" : "postgresql";
}

TTestDatabase::TTestDatabase(TestEngine engine) : m_engine(engine)
{
    if (engine == TestEngine::Sqlite) {
        m_connectionString = QStringLiteral("Provider=QSQLITE;Data Source=%1/test.db;").arg(m_dir.path());
        return;
    }
    const QString server = qEnvironmentVariable("ZNCK_TEST_PG");
    // With no server configured the connection string stays empty, and Available() then reports
    // false.
    if (server.isEmpty())
        return;
    // Id128 gives the UUID as 32 hex digits with no braces or dashes, so the first 16 make a valid
    // name that is unlikely to clash between runs.
    m_pgDatabase = QStringLiteral("znck_t_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
    TDatabase admin;
    admin.Open(server);
    admin.Execute(QStringLiteral("create database %1").arg(m_pgDatabase));
    admin.Close();
    m_connectionString = TDatabase::WithConnectionValue(server, QStringLiteral("Initial Catalog"), m_pgDatabase);
}

TTestDatabase::~TTestDatabase()
{
    if (m_pgDatabase.isEmpty())
        return;
    try {
        TDatabase admin;
        admin.Open(qEnvironmentVariable("ZNCK_TEST_PG"));
        admin.Execute(QStringLiteral("drop database if exists %1 with (force)").arg(m_pgDatabase));
    } catch (const EZnError&) {
        // a leftover test database does no harm in a throwaway cluster
    }
}

void DbTest::SetUp()
{
    m_db = std::make_unique<TTestDatabase>(GetParam());
    if (!m_db->Available())
        GTEST_SKIP() << "ZNCK_TEST_PG is not set: no PostgreSQL server for this test";
    Db().Open(m_db->ConnectionString(), true);
    if (WithSchema())
        CreateDatabase(Db());
}

void DbTest::TearDown()
{
    Db().Close();
    m_db.reset();
}
