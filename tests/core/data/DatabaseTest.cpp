/*
 * Tests the database layer on both engines: an SQLite file and a PostgreSQL server, each test
 * instantiated once per engine. The fixture creates one table whose braced column types are
 * rewritten for the engine by the dialect and whose bracketed [Note] name is quoted. The tests
 * cover named parameters, literal text, error messages, transactions and nested savepoints, kept
 * statements, writes deferred to the next statement, dates and times, dialect facts, file growth
 * and reconnection. The plain tests at the end use their own connection or none, for connection
 * strings, connect failures and SQL macros.
 */
#include "TestDb.h"
#include "ScriptedPrompter.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "data/QuerySet.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A bare database with one small table of every column type.
class DatabaseTest : public DbTest {
protected:
    bool WithSchema() const override { return false; }
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base setup skips this engine, the table must not be created.
        if (IsSkipped())
            return;
        Db().Execute(Db().Dialect().SchemaTypes(
            QStringLiteral("create table item (Id integer primary key, Name varchar(30), Qty {real}, "
                           "BizDate date, BillTime {timestamp}, Flag boolean, Pic {blob}, [Note] varchar(50))")));
    }
    void insertItem(int id, const QString& name, double qty, const QDate& d)
    {
        // Every inserted row gets the same Note, so tests can leave it out.
        Db().ExecSql("insert into item(Id,Name,Qty,BizDate,[Note]) values(:Id,:Name,:Qty,:BizDate,:Note)",
                     {MakeParam("Id", id), MakeParam("Name", name), MakeParam("Qty", qty), MakeParam("BizDate", d),
                      MakeParam("Note", "n")});
    }
};

TEST_P(DatabaseTest, ParametersBindByNameAndCountAffectedRows)
{
    insertItem(1, "螺丝", 2.5, QDate(2008, 2, 1));
    insertItem(2, "螺母", 3, QDate(2008, 2, 2));
    // a name used twice and names in any letter case bind the same value
    const int n = Db().ExecSql("update item set Qty=Qty+:d where Id=:id or Id=:ID+:d-:d",
                               {MakeParam("d", 1), MakeParam("id", 2), MakeParam("ID", 2)});
    EXPECT_EQ(n, 1);
    EXPECT_DOUBLE_EQ(Db().SelectValue("select Qty from item where Id=2").toDouble(), 4.0);
    // Both rows have a positive Qty, so two rows are reported.
    EXPECT_EQ(Db().ExecSql("delete from item where Qty > :q", {MakeParam("q", 0)}), 2);
}

TEST_P(DatabaseTest, QuotesInValuesAndBracketedNamesAreSafe)
{
    // The quote, semicolons and dashes are bound as a value and stored literally, not run as SQL.
    insertItem(1, "O'Brien; drop table item; --", 1, QDate(2008, 1, 1));
    Db().Execute("update item set [Note]=:Note where Id=1", {MakeParam("Note", "a:b 'c' [d]")});
    QSqlQuery q = Db().Select("select Name, [Note] from item where Name like :p", {MakeParam("p", "O'%")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "O'Brien; drop table item; --");
    EXPECT_EQ(q.value(1).toString(), "a:b 'c' [d]");
    // literal text with a colon or brackets is not a parameter or a name
    EXPECT_EQ(Db().SelectValue("select ':x [y]'").toString(), ":x [y]");
    EXPECT_EQ(Db().SelectValue("select Name || '?' from item where Id=:Id", {MakeParam("Id", 1)}).toString(),
              "O'Brien; drop table item; --?");
}

TEST_P(DatabaseTest, FailureCarriesEngineMessageLineBreakAndSql)
{
    const QString sql = "insert into nosuchtable(Id) values(1)";
    try {
        Db().ExecSql(sql);
        FAIL() << "no error";
    } catch (const EZnError& e) {
        // The engine's message comes first, then a line break and the statement, so the text is
        // longer than the statement plus its two break characters.
        EXPECT_TRUE(e.Message().endsWith("\r\n" + sql)) << e.Message().toStdString();
        EXPECT_GT(e.Message().size(), sql.size() + 2);
    }
}

TEST_P(DatabaseTest, ParameterNotInStatementFailsBeforeRunning)
{
    TScriptedPrompter prompts;
    // Both a parameter missing from the text and a placeholder with no value throw before the
    // statement runs: no row is added and no prompt is shown.
    EXPECT_THROW(Db().ExecSql("insert into item(Id) values(1)", {MakeParam("Other", 1)}), EParameterError);
    EXPECT_THROW(Db().ExecSql("insert into item(Id) values(:Id)"), EParameterError);
    EXPECT_EQ(Db().SelectValue("select count(*) from item").toInt(), 0);

    TQuerySet set;
    EXPECT_THROW(set.OpenSql("select * from item", {MakeParam("Id", 1)}), EParameterError);
    EXPECT_TRUE(prompts.Entries.isEmpty());
    // an empty list runs the text as it is
    EXPECT_EQ(set.OpenSql("select * from item"), 0);
}

TEST_P(DatabaseTest, OpenSqlFailureShowsStatementAndMessageThenAborts)
{
    TScriptedPrompter prompts;
    TQuerySet set;
    const QString sql = "select Nothing from item";
    // The failure is shown once, with the statement and the engine's message, and then ends as
    // EAbort. The set is left closed.
    EXPECT_THROW(set.OpenSql(sql), EAbort);
    ASSERT_EQ(prompts.Entries.size(), 1);
    const QString text = prompts.Last();
    EXPECT_TRUE(text.startsWith("\r\nSQL语句错误,原文如下:\r\n" + sql + "\r\n\r\n错误提示:\r\n")) << text.toStdString();
    EXPECT_FALSE(set.DataSet()->Active());
}

TEST_P(DatabaseTest, TransactionRollsBackOnFirstError)
{
    insertItem(1, "a", 1, QDate(2008, 1, 1));
    // The duplicate Id 1 fails, so Id 2 is rolled back and Id 3 never runs. Only the row from
    // before remains, and no transaction is left open.
    EXPECT_THROW(InTransaction(Db(), [&] {
                     insertItem(2, "b", 1, QDate(2008, 1, 1));
                     insertItem(1, "duplicate key", 1, QDate(2008, 1, 1));
                     insertItem(3, "never", 1, QDate(2008, 1, 1));
                 }),
                 EZnError);
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Db().SelectValue("select count(*) from item").toInt(), 1);
    InTransaction(Db(), [&] { insertItem(2, "b", 1, QDate(2008, 1, 1)); });
    EXPECT_EQ(Db().SelectValue("select count(*) from item").toInt(), 2);
}

// A transaction begun inside another is part of it: its rollback undoes only its own rows (even
// after a failed statement), its commit leaves them to the outer commit or rollback.
TEST_P(DatabaseTest, TransactionInsideATransactionIsASavepoint)
{
    const auto count = [] { return Db().SelectValue("select count(*) from item").toInt(); };
    Db().BeginTrans();
    insertItem(1, "outer", 1, QDate(2008, 1, 1));
    Db().BeginTrans();
    EXPECT_EQ(Db().TransactionDepth(), 2);
    insertItem(2, "inner", 1, QDate(2008, 1, 1));
    // The failed duplicate does not spoil the savepoint. Rolling the inner level back removes only
    // Id 2, and the outer transaction goes on. Ids 1 and 3 commit: 2 rows.
    EXPECT_THROW(insertItem(1, "duplicate key", 1, QDate(2008, 1, 1)), EZnError);
    Db().RollbackTrans();
    EXPECT_TRUE(Db().InTransaction());
    Db().BeginTrans();
    insertItem(3, "kept", 1, QDate(2008, 1, 1));
    Db().CommitTrans();
    Db().CommitTrans();
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(Db().SelectValue("select count(*) from item where Id=2").toInt(), 0);

    Db().BeginTrans();
    Db().BeginTrans();
    insertItem(4, "inner, committed", 1, QDate(2008, 1, 1));
    Db().CommitTrans();
    // The inner commit leaves Id 4 to the outer transaction, and the outer rollback removes it, so
    // the count stays at 2.
    Db().RollbackTrans();
    EXPECT_EQ(Db().TransactionDepth(), 0);
    EXPECT_EQ(count(), 2);
}

TEST_P(DatabaseTest, DateLiteralComparisonIncludesThatDay)
{
    insertItem(1, "a", 1, QDate(2008, 1, 31));
    insertItem(2, "b", 1, QDate(2008, 2, 1));
    insertItem(3, "c", 1, QDate(2008, 2, 2));
    EXPECT_EQ(Db().DateLiteral(QDate(2008, 2, 1)), "'2008-02-01'");
    const QString sql = "select count(*) from item where BizDate<=" + Db().DateLiteral(QDate(2008, 2, 1));
    // The date literal compares whole days, so the first two rows are counted. The bound date with
    // >= counts the second and third rows.
    EXPECT_EQ(Db().SelectValue(sql).toInt(), 2);
    EXPECT_EQ(Db().SelectValue("select count(*) from item where BizDate>=:d", {MakeParam("d", QDate(2008, 2, 1))}).toInt(), 2);
}

TEST_P(DatabaseTest, ValuesRoundTripThroughEveryType)
{
    const QDateTime when(QDate(2008, 2, 1), QTime(23, 59, 58, 120));
    // The length is given explicitly because the bytes contain a NUL. The blob is passed as a
    // stream in its own parameter list.
    QByteArray bytes("\x00\x01\xff template", 13);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    Db().Execute("insert into item(Id,Name,BillTime,Flag,Pic) values(1,:Name,:T,:F,:Pic)",
                 {MakeParam("Name", QStringLiteral("货品")), MakeParam("T", when), MakeParam("F", true)},
                 {MakeParam("Pic", stream)});
    TRecordSet set;
    set.OpenSql("select * from item where BillTime=:T and Flag=:F", {MakeParam("T", when), MakeParam("F", true)});
    ASSERT_EQ(set.DataSet()->RecordCount(), 1);
    TDataSet* ds = set.DataSet();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), QStringLiteral("货品"));
    // The time comes back with its milliseconds, and field names match in any case.
    EXPECT_EQ(ds->FieldByName("BILLTIME")->AsDateTime(), when);
    EXPECT_TRUE(ds->FieldByName("Flag")->AsBoolean());
    EXPECT_EQ(ds->FieldByName("Pic")->AsBytes(), bytes);
    EXPECT_TRUE(ds->FieldByName("Qty")->IsNull());
}

TEST_P(DatabaseTest, ASetWithoutDeclaredFieldsTakesEachStatementsColumns)
{
    insertItem(1, "a", 2, QDate(2008, 1, 1));
    // The shared set has no declared fields, so each OpenSql replaces them with the statement's
    // columns. The set is closed at the end because other tests share it.
    TRecordSet& set = SharedRecordSet();
    set.OpenSql("select Name from item");
    EXPECT_EQ(set.DataSet()->Fields(0)->AsString(), "a");
    set.OpenSql("select Qty, Id from item");
    ASSERT_EQ(set.DataSet()->FieldCount(), 2);
    EXPECT_DOUBLE_EQ(set.DataSet()->FieldByName("Qty")->AsFloat(), 2.0);
    EXPECT_EQ(set.DataSet()->FindField("Name"), nullptr);
    set.DataSet()->Close();
}

// A kept statement runs again with new values, after its own failure, inside a transaction that
// is rolled back, and after the connection was closed and opened again.
TEST_P(DatabaseTest, AKeptStatementRunsAgainAfterFailuresAndReconnects)
{
    const QString insert = QStringLiteral("insert into item(Id,Name) values(:Id,:Name)");
    auto keep = [&](int id) { Db().ExecuteKept(insert, {MakeParam("Id", id), MakeParam("Name", QStringLiteral("第%1").arg(id))}); };
    keep(1);
    keep(2);
    // The repeated Id 1 fails, and a missing :Name value throws the parameter error. Both leave
    // the kept statement usable.
    EXPECT_THROW(keep(1), EZnError);
    EXPECT_THROW(Db().ExecuteKept(insert, {MakeParam("Id", 9)}), EParameterError);
    InTransaction(Db(), [&] { keep(3); });
    Db().BeginTrans();
    keep(4);
    // The row inserted in the open transaction is visible here, giving 4. The rollback then
    // removes it.
    QSqlQuery q = Db().LockAndSelect("item", "select count(*), max(Name) from item");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 4);
    Db().RollbackTrans();
    Db().Close();
    // The connection is closed, so this call reopens it. The rows are 1, 2, 3 and 5: a count of 4.
    keep(5);
    EXPECT_EQ(Db().SelectValue("select count(*) from item").toInt(), 4);
    EXPECT_EQ(Db().SelectValue("select Name from item where Id=5").toString(), QStringLiteral("第5"));
}

// A write sent with the next statement runs before it, in order, and its failure is the failure
// of that statement or of the commit: nothing of the transaction stays, and the connection goes
// on. A rollback drops what waits, and a text of several statements sends it first.
TEST_P(DatabaseTest, AWriteSentWithTheNextStatementRunsBeforeItAndFailsWithIt)
{
    const QString insert = QStringLiteral("insert into item(Id,Name) values(:Id,:Name)");
    auto later = [&](int id) { Db().ExecuteWithNext(insert, {MakeParam("Id", id), MakeParam("Name", QStringLiteral("第%1").arg(id))}); };
    auto count = [&] { return Db().SelectValue("select count(*) from item").toInt(); };

    InTransaction(Db(), [&] {
        later(1);
        later(2);
        // The pending writes are sent before this select, so the select already sees both rows.
        EXPECT_EQ(Db().SelectValue("select max(Name) from item").toString(), QStringLiteral("第2"));
        later(3);
        QSqlQuery q = Db().LockAndSelect("item", "select count(*) from item");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 3);
        later(4);
    });
    EXPECT_EQ(count(), 4);

    // the key is taken: the commit (on a file, the write itself) fails, and nothing stays
    EXPECT_THROW(InTransaction(Db(), [&] {
                     Db().Execute("update item set Name='改' where Id=1");
                     later(5);
                     // Id 2 is already taken. The failure takes the earlier update and Id 5 back
                     // with it, so Id 1 keeps its old name and the count stays at 4.
                     later(2);
                 }),
                 EZnError);
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(Db().SelectValue("select Name from item where Id=1").toString(), QStringLiteral("第1"));

    Db().BeginTrans();
    later(6);
    Db().RollbackTrans();
    // Id 6 was dropped by the rollback, and Id 7 outside a transaction is written at once, so one
    // of the two exists.
    later(7);   // outside a transaction: at once
    EXPECT_EQ(Db().SelectValue("select count(*) from item where Id in (6,7)").toInt(), 1);

    // The missing :Name value is refused at once, and the count stays at 5 (Ids 1–4 and 7).
    EXPECT_THROW(InTransaction(Db(), [&] { Db().ExecuteWithNext(insert, {MakeParam("Id", 9)}); }), EParameterError);
    EXPECT_EQ(count(), 5);
}

// What the dialect says of the engine is what the engine does.
TEST_P(DatabaseTest, TheDialectKnowsWhereNullsSortAndLetsGoOfAttachedFiles)
{
    Db().Execute("insert into item(Id,Name) values(1,'a')");
    Db().Execute("insert into item(Id,Name) values(2,null)");
    // Id 2 has a null Name. It comes first in order by Name exactly when the dialect reports nulls
    // first.
    EXPECT_EQ(Db().SelectValue("select Id from item order by Name").toInt() == 2, Db().Dialect().NullsFirst());

    if (!IsPg()) {
        QTemporaryDir dir;
        // The alias contains a space and doubled quotes, so ReleaseAttached must handle quoted
        // names. On the server the call is made with nothing attached.
        Db().Execute(QStringLiteral("attach database '%1/old.db' as \"old \"\"file\"\"\"").arg(dir.path()));
        EXPECT_EQ(Db().SelectValue("select count(*) from pragma_database_list where name not in ('main','temp')").toInt(), 1);
    }
    Db().Dialect().ReleaseAttached(Db());
    if (!IsPg())
        EXPECT_EQ(Db().SelectValue("select count(*) from pragma_database_list where name not in ('main','temp')").toInt(), 0);
}

// A database file grows a megabyte at a time, not page by page: a save that adds a row then
// seldom changes the file's size (which would remap it and make the commit flush the size too).
TEST_P(DatabaseTest, ADatabaseFileGrowsAMegabyteAtATime)
{
    if (IsPg())
        GTEST_SKIP() << "a server keeps its own files";
    const QString file = Db().GetDataSource();
    const QString text(900, QChar(u'字'));
    for (int round = 0; round < 3; ++round) {
        InTransaction(Db(), [&] {
            // Each round adds 200 rows of 900 characters. The ids round × 1000 + k stay distinct
            // across rounds.
            for (int k = 0; k < 200; ++k)
                Db().Execute("insert into item(Id,[Note]) values(:Id,:Note)", {MakeParam("Id", round * 1000 + k), MakeParam("Note", text)});
        });
        const qint64 pages = Db().SelectValue("select page_count * page_size from pragma_page_count, pragma_page_size").toLongLong();
        const qint64 size = QFileInfo(file).size();
        // The size must be a whole number of mebibytes, at least the bytes the pages use, and less
        // than one mebibyte above them.
        EXPECT_EQ(size % (1 << 20), 0) << size;
        EXPECT_GE(size, pages);
        EXPECT_LT(size - pages, 1 << 20);
    }
}

// The server's dates and times read as the general ISO parser reads them: every length of the
// fraction, its rounding into the next second and day, and forms only the general parser knows.
TEST_P(DatabaseTest, TheServersDatesAndTimesReadAsTheGeneralParserReadsThem)
{
    if (!IsPg())
        GTEST_SKIP() << "the database file keeps dates and times as text";
    const QStringList stamps{"2026-12-13 22:30:17", "2026-12-13 22:30:17.5", "2026-12-13 22:30:17.12",
                             "2026-12-13 22:30:17.123", "2026-12-13 22:30:17.1235", "2026-12-13 22:30:17.12345",
                             "2026-12-13 22:30:17.123456", "2026-12-31 23:59:59.9996", "0001-01-01 00:00:00"};
    for (const QString& s : stamps) {
        const QVariant v = Db().SelectValue(QStringLiteral("select cast('%1' as timestamp)").arg(s));
        // The stamp's space at index 10 is replaced by 'T' so the ISO parser accepts it. The
        // server's value must equal what that parser gives for every fraction length.
        EXPECT_EQ(v.toDateTime(), QDateTime::fromString(QString(s).replace(10, 1, u'T'), Qt::ISODateWithMs)) << s.toStdString();
    }
    for (const QString& d : {QStringLiteral("2026-12-13"), QStringLiteral("0001-01-01"), QStringLiteral("2024-02-29")}) {
        const QVariant v = Db().SelectValue(QStringLiteral("select cast('%1' as date)").arg(d));
        EXPECT_EQ(v.toDate(), QDate::fromString(d, Qt::ISODate)) << d.toStdString();
    }
}

TEST_P(DatabaseTest, ServerNowIsTheLocalClock)
{
    const QDateTime now = Db().ServerNow();
    // Allows up to 5 seconds between the two clocks.
    EXPECT_LT(qAbs(now.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_P(DatabaseTest, ClosedConnectionReopensOnDemand)
{
    Db().Close();
    EXPECT_FALSE(Db().Connected());
    // The insert reconnects by itself after Close.
    insertItem(1, "a", 1, QDate(2008, 1, 1));
    EXPECT_TRUE(Db().Connected());
}

TEST_P(DatabaseTest, ProviderAndDataSource)
{
    // IsSqlServer is true exactly on the PostgreSQL run. The provider names are the Qt driver
    // names.
    EXPECT_EQ(Db().IsSqlServer(), IsPg());
    EXPECT_EQ(Db().GetProvider(), IsPg() ? "QPSQL" : "QSQLITE");
    EXPECT_FALSE(Db().GetDataSource().isEmpty());
}

// Instantiates every parameterized test above for each engine.
ZNCK_ON_BOTH_ENGINES(DatabaseTest);

TEST(ConnectionString, ValuesByKey)
{
    struct Case { const char* text; const char* key; const char* value; };
    // Keys match in any case and only as a whole key, so "Initial Data Source" does not match
    // "Data Source". A value is split at its first '=' only. A missing key gives empty text.
    const Case cases[] = {
        {"Provider=QSQLITE;Data Source=/a/b.db;", "Data Source", "/a/b.db"},
        {"Provider=QSQLITE;Data Source=/a/b.db", "Data Source", "/a/b.db"},   // last item without ";"
        {"Provider=QPSQL;Data Source=host;Port=5433;User ID=u;", "port", "5433"},
        {"Provider=QPSQL;Data Source=host;", "Initial Catalog", ""},
        {"Provider=QPSQL;Initial Data Source=x;Data Source=h;", "Data Source", "h"},
        {"Provider=QPSQL;Password=a=b;", "Password", "a=b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDatabase::ConnectionValue(c.text, c.key), QString::fromUtf8(c.value)) << c.text;
}

TEST(ConnectionString, AValueIsReplacedOrAdded)
{
    struct Case { const char* text; const char* key; const char* value; QStringList aliases; const char* result; };
    // Every existing entry for the key or an alias is removed, in any case, and the new entry is
    // appended last with a trailing ';'.
    const Case cases[] = {
        {"Provider=QPSQL;Data Source=h;Initial Catalog=postgres;User ID=u;", "Initial Catalog", "znck_t",
         {}, "Provider=QPSQL;Data Source=h;User ID=u;Initial Catalog=znck_t;"},
        {"Provider=QPSQL;Data Source=h", "Password", "p=w 1", {}, "Provider=QPSQL;Data Source=h;Password=p=w 1;"},
        {"Provider=QPSQL;pwd=old;PASSWORD=older;User ID=u;", "Password", "new", {"Pwd"},
         "Provider=QPSQL;User ID=u;Password=new;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDatabase::WithConnectionValue(c.text, c.key, QString::fromUtf8(c.value), c.aliases), QString::fromUtf8(c.result)) << c.text;
}

TEST(Connection, FailureIsShownAndReturnsFalse)
{
    TScriptedPrompter prompts;
    TDatabase db;
    // A file in a missing folder fails: one prompt is shown, the result is false, and the database
    // stays disconnected. An unknown provider also gives false.
    EXPECT_FALSE(db.Connect("Provider=QSQLITE;Data Source=/nonexistent/folder/x.db;"));
    ASSERT_EQ(prompts.Entries.size(), 1);
    EXPECT_TRUE(prompts.Last().startsWith("\r\n连接时失败,提示如下:\r\n")) << prompts.Last().toStdString();
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(db.Connect("Provider=Other;Data Source=x;"));
    // a missing file is not quietly created as an empty database
    QTemporaryDir dir;
    const QString file = dir.filePath("missing.db");
    EXPECT_FALSE(db.Connect("Provider=QSQLITE;Data Source=" + file + ";"));
    EXPECT_FALSE(QFileInfo::exists(file));
    // Connect refused to create the missing file, while Open with its second argument true does
    // create it and connects.
    db.Open("Provider=QSQLITE;Data Source=" + file + ";", true);
    EXPECT_TRUE(db.Connected());
}

TEST(SqlMacros, EveryOccurrenceReplaced)
{
    TDatabase db;
    db.Open(QStringLiteral("Provider=QSQLITE;Data Source=:memory:;"));
    TSqlMacros m;
    m.Dt1 = QDate(2008, 1, 1);
    m.Dt2 = QDate(2008, 1, 31);
    m.HouseId = 3;
    m.WareId = 12;
    m.At = QDate(2008, 2, 1);
    // "#top2k" becomes a single space here. Every %h is replaced, both times it appears. %dt1,
    // %dt2 and %s become quoted date literals, and %w becomes the ware id.
    EXPECT_EQ(ExpandSqlMacros(db, "select#top2k* from t where d>=%dt1 and d<=%dt2 and h=%h and w=%w and x<=%s and y=%h", m),
              "select * from t where d>='2008-01-01' and d<='2008-01-31' and h=3 and w=12 and x<='2008-02-01' and y=3");
}

} // namespace
