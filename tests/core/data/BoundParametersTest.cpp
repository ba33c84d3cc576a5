/*
 * Checks that values reach SQL only as bound parameters on each engine, so quotes, backslashes,
 * wildcards and placeholder-like text stay data. The fixture builds one bare item table. On
 * PostgreSQL it first switches the connection to the backslash-escaping string mode, where text
 * spliced into SQL would be most dangerous. The parameterised tests then cover hostile text,
 * parameter typing, NULLs, a result read while other statements run, and a commit after a failed
 * statement. A last plain test checks the rewriting of ? into numbered $n placeholders.
 */
#include "TestDb.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "data/Format.h"
#include "data/PgDriver.h"
#include "masterdata/MasterSet.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// A bare table; on PostgreSQL the connection reads backslashes in '...' as escapes
// (standard_conforming_strings off), where a value written into the SQL text could end its
// literal early and run as SQL.
class BoundParametersTest : public DbTest {
protected:
    // Returning false asks DbTest for no schema, so the only table the tests use is the one SetUp
    // creates.
    bool WithSchema() const override { return false; }
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base setup has skipped the test, nothing further is run.
        if (IsSkipped())
            return;
        if (IsPg()) {
            Db().Execute("set standard_conforming_strings = off");
            // Reading the setting back proves the server accepted it, so the backslash cases below
            // really run under escaping rules; ASSERT stops the test otherwise.
            ASSERT_EQ(Db().SelectValue("select current_setting('standard_conforming_strings')").toString(), "off");
        }
        // The braced type names and the bracketed Note column are written generically and handed
        // to the dialect's SchemaTypes for this engine.
        Db().Execute(Db().Dialect().SchemaTypes(
            QStringLiteral("create table item (Id integer primary key, Name varchar(60), [Note] varchar(60), "
                           "Qty {real}, BizDate date, BillTime {timestamp}, Flag boolean, Pic {blob})")));
    }
    // Collects the first column of each row as an int, in result order; no rows gives an empty
    // list.
    QList<int> ids(const QString& sql, const TDBParameters& params)
    {
        QList<int> out;
        QSqlQuery q = Db().Select(sql, params);
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
};

TEST_P(BoundParametersTest, HostileTextStaysAValueAndLikeFindsItself)
{
    // The values mix quotes, backslashes, LIKE wildcards, the '!' escape character, text shaped
    // like placeholders ($1, ?, :Id), dollar quoting and an E'' literal.
    const QStringList values = {
        "O'Brien", "'); drop table item; --", "\\", "\\'", "x\\'); delete from item; --", "a\\nb\\0",
        "100%", "_", "%_!", "!", "!!'\\%", "$1", "?", ":Id", "$$x$$", "E'\\x41'", "中文'\\",
    };
    // Row i stores values[i] in both Name and Note, so each value can be found by either column.
    for (int i = 0; i < values.size(); ++i)
        Db().ExecSql("insert into item(Id,Name,[Note]) values(:Id,:Name,:Note)",
                     {MakeParam("Id", i), MakeParam("Name", values[i]), MakeParam("Note", values[i])});
    ASSERT_EQ(Db().SelectValue("select count(*) from item").toInt(), values.size());

    for (int i = 0; i < values.size(); ++i) {
        const QString& v = values[i];
        SCOPED_TRACE(v.toStdString());
        EXPECT_EQ(Db().SelectValue("select Name from item where Id=:Id", {MakeParam("Id", i)}).toString(), v);
        EXPECT_EQ(ids("select Id from item where [Note]=:v", {MakeParam("v", v)}), QList<int>{i});
        // the pattern as the program's searches build it: exact, then contained, any case
        EXPECT_EQ(ids("select Id from item where Name like :p escape '!'", {MakeParam("p", EscapeLike(v))}), QList<int>{i});
        QList<int> containing;
        // The expected rows are worked out in C++ with the same upper-casing; for v = "!" they are
        // the rows holding "%_!", "!" and "!!'\\%".
        for (int k = 0; k < values.size(); ++k)
            if (values[k].toUpper().contains(v.toUpper()))
                containing << k;
        EXPECT_EQ(ids("select Id from item where upper(Name) like upper(:p) escape '!' order by Id",
                      {MakeParam("p", "%" + EscapeLike(v) + "%")}),
                  containing);
    }
    // updates and deletes by a hostile value touch that row only
    EXPECT_EQ(Db().ExecSql("update item set [Note]=:n where Name=:v", {MakeParam("n", "\\'"), MakeParam("v", values[1])}), 1);
    // Removing the row holding values[4] drops the count by exactly one.
    EXPECT_EQ(Db().ExecSql("delete from item where Name=:v", {MakeParam("v", values[4])}), 1);
    EXPECT_EQ(Db().SelectValue("select count(*) from item").toInt(), values.size() - 1);
    EXPECT_EQ(Db().SelectValue("select [Note] from item where Id=1").toString(), "\\'");
}

TEST_P(BoundParametersTest, ParameterTypesComeFromTheValues)
{
    // The dates straddle 29 February 2008 and the times differ by one millisecond, so the
    // comparisons fail if binding loses the day or the milliseconds.
    const QDate d1(2008, 2, 28), d2(2008, 3, 1);
    const QDateTime t1(d1, QTime(23, 59, 58, 120)), t2(d1, QTime(23, 59, 58, 121));
    struct Case {
        const char* sql;
        TDBParameters params;
        QVariant expected;
    };
    const QList<Case> cases = {
        {"select :a + :b", {MakeParam("a", 2), MakeParam("b", 3)}, 5},
        {"select :a + :b", {MakeParam("a", 2.5), MakeParam("b", 0.25)}, 2.75},
        {"select :a * :b", {MakeParam("a", 3), MakeParam("b", 0.5)}, 1.5},
        {"select :a - :b", {MakeParam("a", qlonglong(5000000000)), MakeParam("b", 1)}, qlonglong(4999999999)},
        {"select :a / :b", {MakeParam("a", 7.0), MakeParam("b", 2)}, 3.5},
        {"select case when :a < :b then 1 else 0 end", {MakeParam("a", d1), MakeParam("b", d2)}, 1},
        {"select case when :a < :b then 1 else 0 end", {MakeParam("a", t1), MakeParam("b", t2)}, 1},
        {"select case when :a then 1 else 0 end", {MakeParam("a", true)}, 1},
        {"select case when :a then 1 else 0 end", {MakeParam("a", false)}, 0},
        {"select coalesce(:a, :b)", {MakeParam("a", QVariant(QMetaType(QMetaType::Int))), MakeParam("b", 7)}, 7},
        {"select :a", {MakeParam("a", "文字 'x' \\")}, "文字 'x' \\"},
        {"select :a", {MakeParam("a", 1e-300)}, 1e-300},
        {"select :a", {MakeParam("a", 0.1)}, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QVariant v = Db().SelectValue(c.sql, c.params);
        // Doubles and strings are compared as such; ints and flags are compared as long long.
        switch (c.expected.typeId()) {
        case QMetaType::Double: EXPECT_EQ(v.toDouble(), c.expected.toDouble()); break;
        case QMetaType::QString: EXPECT_EQ(v.toString(), c.expected.toString()); break;
        default: EXPECT_EQ(v.toLongLong(), c.expected.toLongLong()); break;
        }
    }
    // a date and a flag come back as they went
    EXPECT_EQ(DateOfValue(Db().SelectValue("select :d", {MakeParam("d", d1)})), d1);
    EXPECT_TRUE(Db().SelectValue("select :f", {MakeParam("f", true)}).toBool());
    EXPECT_FALSE(Db().SelectValue("select :f", {MakeParam("f", false)}).toBool());
}

TEST_P(BoundParametersTest, NullsAreStoredAsNullAndEmptyTextIsNot)
{
    // Each column gets a NULL of its own type, while Note gets an empty but non-null string.
    Db().ExecSql("insert into item(Id,Name,[Note],Qty,BizDate,BillTime,Flag,Pic) "
                 "values(1,:Name,:Note,:Qty,:BizDate,:BillTime,:Flag,:Pic)",
                 {MakeParam("Name", QString()), MakeParam("Note", QString("")),
                  MakeParam("Qty", QVariant(QMetaType(QMetaType::Double))), MakeParam("BizDate", QDate()),
                  MakeParam("BillTime", QVariant()), MakeParam("Flag", QVariant(QMetaType(QMetaType::Bool))),
                  MakeParam("Pic", QVariant(QMetaType(QMetaType::QByteArray)))});
    EXPECT_EQ(Db().SelectValue("select count(*) from item where Name is null and [Note]='' and Qty is null and "
                               "BizDate is null and BillTime is null and Flag is null and Pic is null")
                  .toInt(),
              1);
    QSqlQuery q = Db().Select("select Name, [Note], Qty from item");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull(0));
    EXPECT_FALSE(q.isNull(1));
    EXPECT_TRUE(q.value(2).isNull());
    // a NULL parameter compares as unknown, so "=" finds nothing
    EXPECT_EQ(Db().SelectValue("select count(*) from item where Name=:n", {MakeParam("n", QString())}).toInt(), 0);
}

TEST_P(BoundParametersTest, AResultStaysReadableWhileOtherStatementsRun)
{
    for (int i = 1; i <= 3; ++i)
        Db().ExecSql("insert into item(Id,Name,Qty) values(:Id,:Name,:Qty)",
                     {MakeParam("Id", i), MakeParam("Name", QString::number(i)), MakeParam("Qty", i * 1.5)});
    // The rows hold Qty 1.5, 3 and 4.5, summing to 9; the three updates inside the loop add 1
    // each, giving 12.
    QSqlQuery outer = Db().Select("select Id, Name from item order by Id");
    QList<int> seen;
    while (outer.next()) {
        seen << outer.value(0).toInt();
        // The update runs while outer is still open; outer must keep returning its own rows and
        // Name values afterwards.
        Db().ExecSql("update item set Qty=Qty+1 where Id=:Id", {MakeParam("Id", outer.value(0))});
        EXPECT_EQ(outer.value(1).toString(), QString::number(seen.last()));
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(Db().SelectValue("select sum(Qty) from item").toDouble(), 12.0);
}

TEST_P(BoundParametersTest, CommitAfterAFailedStatementIsAFailure)
{
    if (!IsPg())
        GTEST_SKIP() << "SQLite keeps a transaction usable after a failed statement";
    Db().BeginTrans();
    Db().ExecSql("insert into item(Id,Name) values(1,'a')");
    // Id 1 already exists, so the second insert breaks the primary key.
    EXPECT_THROW(Db().ExecSql("insert into item(Id,Name) values(1,'duplicate')"), EZnError);
    // the server has rolled the transaction back: a commit must not report success
    EXPECT_THROW(Db().CommitTrans(), EZnError);
    EXPECT_FALSE(Db().InTransaction());
    // A count of zero shows the first insert was rolled back along with the failed one.
    EXPECT_EQ(Db().SelectValue("select count(*) from item").toInt(), 0);
}

// Instantiates the TEST_P cases above through the ZNCK_ON_BOTH_ENGINES macro.
ZNCK_ON_BOTH_ENGINES(BoundParametersTest);

TEST(PgPlaceholders, NumberedOutsideLiteralsNamesAndComments)
{
    // standard gives the standard_conforming_strings mode: when it is false, a backslash in '...'
    // escapes the quote, so '\\'?' is a single literal and its ? is left alone.
    struct Case { const char* sql; bool standard; const char* expected; };
    const Case cases[] = {
        {"select ?, ? from t where a=?", true, "select $1, $2 from t where a=$3"},
        {"select '?', \"a?\", ? -- ?\n, ?", true, "select '?', \"a?\", $1 -- ?\n, $2"},
        {"select 'it''s?', ?", true, "select 'it''s?', $1"},
        {"select '\\', ?", true, "select '\\', $1"},
        {"select '\\'?', ?", false, "select '\\'?', $1"},
        {"select E'\\'?', ?", true, "select E'\\'?', $1"},
        {"select /* ? /* ? */ ? */ ?", true, "select /* ? /* ? */ ? */ $1"},
        {"select $$?$$, $q$?$q$, ?", true, "select $$?$$, $q$?$q$, $1"},
        {"select x::int, ?", true, "select x::int, $1"},
    };
    // Only ? outside quotes, quoted names, line comments, nested block comments and dollar-quoted
    // text is numbered, counting from $1; a :: cast is left unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(TPgResult::NumberPlaceholders(c.sql, c.standard), QString::fromUtf8(c.expected)) << c.sql;
}

} // namespace
