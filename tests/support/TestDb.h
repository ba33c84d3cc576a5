#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TDatabase;

enum class TestEngine { Sqlite, Postgres };

// Both engines; a test suite instantiated over them is listed as ".../sqlite" and ".../postgresql".
std::vector<TestEngine> AllEngines();
std::string EngineName(const testing::TestParamInfo<TestEngine>& info);

#define ZNCK_ON_BOTH_ENGINES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(AllEngines()), EngineName)

// A fresh, empty database of one engine: an SQLite file in a temporary folder, or a new
// PostgreSQL database on the server named by ZNCK_TEST_PG (dropped again afterwards).
class TTestDatabase {
public:
    explicit TTestDatabase(TestEngine engine);
    ~TTestDatabase();
    // Connection string of the new database; empty when the engine is not available.
    QString ConnectionString() const { return m_connectionString; }
    bool Available() const { return !m_connectionString.isEmpty(); }

private:
    TestEngine m_engine;
    QTemporaryDir m_dir;
    QString m_pgDatabase;
    QString m_connectionString;
};

// Fixture: connects the process-wide Db() to a fresh database of the test's engine, with the
// program's schema and template rows unless WithSchema() says otherwise. Skips a PostgreSQL test
// when no server is configured.
class DbTest : public testing::TestWithParam<TestEngine> {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual bool WithSchema() const { return true; }
    bool IsPg() const { return GetParam() == TestEngine::Postgres; }
    QString ConnectionString() const { return m_db ? m_db->ConnectionString() : QString(); }

    std::unique_ptr<TTestDatabase> m_db;
};
