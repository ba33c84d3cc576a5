#include "TestDb.h"

#include "data/DataSet.h"
#include "data/Database.h"
#include "data/DatabaseError.h"
#include "data/Format.h"
#include "data/PgDriver.h"
#include "data/RowReader.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <functional>
#include <libpq-fe.h>

#include <climits>

namespace {

// Rows of every kind the program stores, and a few it never should, read through the reader
// and through QSqlQuery: each typed read must give what the query's value converted gives.
class RowReaderTest : public DbTest {
protected:
    bool WithSchema() const override { return false; }
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        Db().Execute(Db().Dialect().SchemaTypes(
            QStringLiteral("create table item (Id integer primary key, Name varchar(60), Qty {real}, Num integer, "
                           "BizDate date, BillTime {timestamp}, Flag boolean, Pic {blob}, Big %1)")
                .arg(IsPg() ? "bigint" : "integer")));
        struct TRow {
            QVariant Name, Qty, Num, BizDate, BillTime, Flag, Pic, Big;
        };
        const QVariant none;
        const QList<TRow> rows = {
            {"A001", 1.5, 3, QDate(2008, 2, 1), QDateTime(QDate(2008, 2, 1), QTime(9, 30, 15, 250)), true,
             QByteArray("\x01\x00\xff", 3), qint64(1) << 40},
            {"中文名称 ü", -0.1, -7, QDate(1999, 12, 31), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), false,
             QByteArray(""), qint64(-5)},
            {"", 0.0, 0, QDate(1, 1, 1), QDateTime(QDate(2000, 1, 1), QTime(0, 0)), none, none, none},
            {none, none, none, none, none, none, none, none},
            {"x'y\\z", 1e300, 2147483647, QDate(9999, 12, 31), none, true, QByteArray(1000, 'q'), qint64(9007199254740993)},
        };
        for (int i = 0; i < rows.size(); ++i) {
            const TRow& r = rows[i];
            Db().ExecSql("insert into item (Id, Name, Qty, Num, BizDate, BillTime, Flag, Pic, Big) "
                         "values (:Id, :Name, :Qty, :Num, :BizDate, :BillTime, :Flag, :Pic, :Big)",
                         {MakeParam("Id", i + 1), MakeParam("Name", r.Name), MakeParam("Qty", r.Qty),
                          MakeParam("Num", r.Num), MakeParam("BizDate", r.BizDate), MakeParam("BillTime", r.BillTime),
                          MakeParam("Flag", r.Flag), MakeParam("Pic", r.Pic), MakeParam("Big", r.Big)});
        }
    }

    // Every column of every row, both ways; the reader's rows also handed over to another thread
    // in batches of one row, of two and of the usual size.
    void expectSameAsQuery(const QString& sql, const TDBParameters& params = {})
    {
        SCOPED_TRACE(sql.toStdString());
        QSqlQuery q = Db().Select(sql, params);
        const QSqlRecord want = q.record();
        QList<QVariantList> wantRows;
        while (q.next()) {
            QVariantList values;
            for (int k = 0; k < want.count(); ++k)
                values << q.value(k);
            wantRows << values;
        }
        for (const int batchRows : {0, 1, 2, 1024}) {
            SCOPED_TRACE(batchRows);
            TRowReader rows(Db(), sql, params);
            ASSERT_EQ(rows.ColumnCount(), want.count());
            for (int k = 0; k < want.count(); ++k) {
                EXPECT_EQ(rows.Record().fieldName(k), want.fieldName(k));
                EXPECT_EQ(rows.Record().field(k).metaType(), want.field(k).metaType()) << want.fieldName(k).toStdString();
            }
            if (batchRows == 0)
                expectRows(rows, want, wantRows);
            else
                rows.ConsumeAlongside([&](TRowReader& handed) { expectRows(handed, want, wantRows); }, batchRows);
        }
    }

    static void expectRows(TRowReader& rows, const QSqlRecord& want, const QList<QVariantList>& wantRows)
    {
        for (int row = 0; row < wantRows.size(); ++row) {
            ASSERT_TRUE(rows.Next()) << "row " << row;
            for (int k = 0; k < want.count(); ++k) {
                SCOPED_TRACE(QStringLiteral("row %1, %2").arg(row).arg(want.fieldName(k)).toStdString());
                const QVariant& v = wantRows[row][k];
                EXPECT_EQ(rows.IsNull(k), v.isNull());
                const QVariant got = rows.Value(k);
                if (got.typeId() == QMetaType::Double && v.typeId() == QMetaType::Double && !v.isNull()) {
                    // to the bit (a negative zero too); any NaN is NaN
                    const double a = got.toDouble(), b = v.toDouble();
                    EXPECT_TRUE(std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b) || (std::isnan(a) && std::isnan(b)))
                        << a << " " << b;
                } else {
                    EXPECT_EQ(got, v);
                }
                EXPECT_EQ(rows.Value(k).metaType(), v.metaType());
                EXPECT_EQ(IsNullDbValue(rows.Value(k)), IsNullDbValue(v));
                const double d = v.isNull() ? 0 : v.toDouble();
                EXPECT_TRUE(rows.Float(k) == d || (std::isnan(d) && std::isnan(rows.Float(k))));
                EXPECT_EQ(rows.Int(k), v.isNull() ? 0 : v.toLongLong());
                EXPECT_EQ(rows.Bool(k), v.isNull() ? false : v.toBool());
                const QDate date = v.isNull() ? QDate() : DateOfValue(v);
                EXPECT_EQ(rows.JulianDay(k), date.isValid() ? std::optional<qint64>(date.toJulianDay()) : std::nullopt);
                EXPECT_EQ(rows.Text(k).toString(), v.toString());
                // bytes that are not UTF-8 are given as stored, and read the long way by Text
                if (rows.IsText(k) && rows.Utf8(k).isValidUtf8()) {
                    EXPECT_EQ(QString::fromUtf8(rows.Utf8(k)), QString::fromUtf8(v.toString().toUtf8()));
                }
            }
        }
        EXPECT_FALSE(rows.Next());
        EXPECT_FALSE(rows.Next());
    }
};

TEST_P(RowReaderTest, EveryValueReadsAsTheQueryReadsIt)
{
    expectSameAsQuery("select * from item order by Id");
    // expressions: no declared type, the first row's kind decides (a null first row too)
    expectSameAsQuery("select count(*) as n, sum(Qty) as q, max(Name) as m, min(BizDate) as d from item");
    expectSameAsQuery("select Id, case when Id=4 then null else Qty*2 end as x, Name || '!' as t, "
                      "coalesce(Num, 0) + 0.5 as h from item order by Id desc");
    // texts that look like numbers and dates, and ones that do not
    expectSameAsQuery("select '12.5' as a, 'abc' as b, '2008-02-01' as c, '2008-02-30' as d, "
                      "'2008-02-01 10:11:12.123' as e, '0008-01-01x' as f, '' as g");
    // a byte-order mark, a character beyond the first plane, and (in the file) bytes that are
    // not UTF-8 at all
    const QString bom = IsPg() ? "chr(65279) || 'abc'" : "char(65279) || 'abc'";
    const QString beyond = IsPg() ? "chr(128512) || '中'" : "char(128512) || '中'";
    expectSameAsQuery(QStringLiteral("select %1 as a, %2 as b").arg(bom, beyond));
    if (!IsPg())
        expectSameAsQuery("select cast(x'41e4b8ad80ff42' as text) as a, cast(x'c0af' as text) as b, "
                          "cast(x'eda080' as text) as c, cast(x'e4b8' as text) as d");
}

// The server sends a select's values in binary where every column reads from it as from its text;
// the values at the edges of each kind read the same both ways, and a kind without a binary
// reading keeps the whole select in text.
TEST_P(RowReaderTest, ServerValuesAtTheEdgesReadAsTheirText)
{
    if (!IsPg())
        GTEST_SKIP() << "the server's binary form";
    expectSameAsQuery("select cast(-32768 as smallint) as a, cast(-2147483648 as integer) as b, "
                      "cast(-9223372036854775808 as bigint) as c, cast(9223372036854775807 as bigint) as d, "
                      "cast(4294967295 as oid) as e, cast('NaN' as float8) as f, cast('Infinity' as float8) as g, "
                      "cast('-Infinity' as float8) as h, cast('-0' as float8) as i, cast('5e-324' as float8) as j, "
                      "cast('1.7976931348623157e308' as float8) as k, cast(0.1 as float8) + cast(0.2 as float8) as l, "
                      "cast('-123456789.987654321' as float8) as m, cast(-1 as bigint) * 1.5 as n");
    expectSameAsQuery("select cast('ab' as char(6)) as a, cast('名' as name) as b, cast('\\x00ff10' as bytea) as c, "
                      "true as d, false as e, cast('' as text) as f, cast(null as date) as g, cast(null as bigint) as h");
    // dates and times: the era's edges, those the text spells otherwise (before year 1, after
    // 9999, infinity), fractions that round to the next second, days before the server's epoch
    expectSameAsQuery("select cast('0001-01-01' as date) as a, cast('9999-12-31' as date) as b, "
                      "cast('0044-03-15 BC' as date) as c, cast('10000-01-01' as date) as d, cast('infinity' as date) as e, "
                      "cast('-infinity' as date) as f, cast('1999-12-31' as date) as g, cast('2000-01-01' as date) as h");
    expectSameAsQuery("select cast('1999-12-31 23:59:59.9995' as timestamp) as a, "
                      "cast('1969-07-20 20:17:40.000499' as timestamp) as b, cast('2008-02-29 12:00:00.1' as timestamp) as c, "
                      "cast('0001-01-01 00:00:00' as timestamp) as d, cast('0001-01-01 10:00:00.25 BC' as timestamp) as e, "
                      "cast('12000-06-01 10:00:00.5' as timestamp) as f, cast('infinity' as timestamp) as g, "
                      "cast('-infinity' as timestamp) as h, cast('9999-12-31 23:59:59.999999' as timestamp) as i");
    // kinds read only from their text: a numeric, a real, a time beside values of every stored kind
    expectSameAsQuery("select cast(1.25 as numeric(10,3)) as n, cast(2.1 as real) as r, cast('10:11:12.5' as time) as t, "
                      "i.* from item i order by Id");

    // the forms the server sent
    auto* server = dynamic_cast<TPgDriver*>(Db().Handle().driver());
    ASSERT_NE(server, nullptr);
    const std::vector<TPgParam> none;
    const auto format = [&](const char* sql) {
        PGresult* r = server->Exec(sql, &none, true);
        const int f = PQresultStatus(r) == PGRES_TUPLES_OK ? PQfformat(r, 0) : -1;
        PQclear(r);
        return f;
    };
    EXPECT_EQ(format("select * from item"), 1);
    EXPECT_EQ(format("select Id, cast(1 as numeric) from item"), 0);
    EXPECT_EQ(format("select Id from item where Id in (select Id from item where Id < 0)"), 1);
    // a wrong statement fails as it does sent the plain way
    PGresult* wrong = server->Exec("select Nope from item", &none, true);
    EXPECT_EQ(PQresultStatus(wrong), PGRES_FATAL_ERROR);
    EXPECT_STREQ(PQresultErrorField(wrong, PG_DIAG_SQLSTATE), "42703");
    PQclear(wrong);
    EXPECT_EQ(Db().SelectValue("select count(*) from item").toInt(), 5);
}

// A select sent behind another reads what it reads alone: taken when it comes next with the same
// values, put aside when anything else comes first (a write it must see, other values, a failure).
TEST_P(RowReaderTest, ASelectSentBehindAnotherReadsAsItReadsAlone)
{
    const QString behind = "select Id, Name, Qty from item where Id >= :From order by Id";
    const auto rowsOf = [&](int from) {
        QStringList out;
        for (TRowReader rows(Db(), behind, {MakeParam("From", from)}); rows.Next();)
            out << QStringLiteral("%1 %2 %3").arg(rows.Int(0)).arg(rows.Value(1).toString()).arg(rows.Float(2));
        return out;
    };
    PGconn* conn = IsPg() ? static_cast<TPgDriver*>(Db().Handle().driver())->Connection() : nullptr;
    struct TCase {
        const char* What;
        std::function<void()> First;   // what runs before the select is read
        std::function<void()> Between;  // what runs after `First`, before it
        int From;                        // the values it is read with (sent with 2)
        bool Sent;                       // whether it went to the server behind the first's read
    };
    const auto readIds = [] {
        TRowReader first(Db(), "select Id from item order by Id");
        while (first.Next()) {}
    };
    // a file's engine refuses it before it runs
    const QString failing = IsPg() ? "select 1/(Id-3) from item" : "select Nope from item";
    const QList<TCase> cases = {
        {"taken next", readIds, {}, 2, true},
        {"a write between", readIds, [] { Db().Execute("update item set Name='改了' where Id=3"); }, 2, true},
        {"other values", readIds, {}, 4, true},
        {"a select between", readIds, [] { Db().SelectValue("select count(*) from item"); }, 2, true},
        {"the first fails running", [&] { EXPECT_THROW(TRowReader(Db(), failing), EDatabaseError); }, {}, 2, true},
        {"the first is refused", [] { EXPECT_THROW(TRowReader(Db(), "select Nope from item"), EDatabaseError); }, {}, 2,
         false},
        {"nothing read first", [] { Db().Execute("update item set Qty=Qty+1 where Id=2"); }, {}, 2, false},
        {"inside a transaction", [&] { Db().BeginTrans(); readIds(); }, [] { Db().RollbackTrans(); }, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        bool sent = false;
        TRowReader::SendBehind(Db(), behind, {MakeParam("From", 2)}, [&] {
            c.First();
            sent = conn && PQpipelineStatus(conn) != PQ_PIPELINE_OFF;
        });
        EXPECT_EQ(sent, IsPg() && c.Sent);
        if (c.Between)
            c.Between();
        const QStringList got = rowsOf(c.From);
        EXPECT_FALSE(got.isEmpty());
        EXPECT_EQ(got, rowsOf(c.From));   // read again, alone
        if (conn)
            EXPECT_EQ(PQpipelineStatus(conn), PQ_PIPELINE_OFF);
    }
    EXPECT_EQ(rowsOf(3).first(), "3 改了 0");
    // wrong values of the select fail when it is read, as they would alone
    bool ran = false;
    TRowReader::SendBehind(Db(), behind, {}, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_THROW(TRowReader(Db(), behind), EParameterError);
}

TEST_P(RowReaderTest, ParametersOfEveryKindBind)
{
    const QList<std::pair<QString, QVariant>> cases = {
        {"select Id from item where Name=:v", QStringLiteral("中文名称 ü")},
        {"select Id from item where BizDate=:v", QDate(1999, 12, 31)},
        {"select Id from item where Flag=:v", false},
        {"select Id from item where Big=:v", qint64(1) << 40},
        {"select Id from item where Qty=:v", -0.1},
        {"select Id from item where Name is null and coalesce(:v, 'z') = 'z'", QVariant(QMetaType(QMetaType::QString))},
        {"select Id from item where Id > :v order by Id", 3},
    };
    for (const auto& [sql, value] : cases) {
        SCOPED_TRACE(sql.toStdString());
        QSqlQuery q = Db().Select(sql, {MakeParam("v", value)});
        TRowReader rows(Db(), sql, {MakeParam("v", value)});
        QList<qint64> want, got;
        while (q.next())
            want << q.value(0).toLongLong();
        while (rows.Next())
            got << rows.Int(0);
        EXPECT_FALSE(want.isEmpty());
        EXPECT_EQ(got, want);
    }
}

TEST_P(RowReaderTest, FaultsAreTheSelectsFaults)
{
    // a wrong statement: the engine's text and the statement
    try {
        TRowReader rows(Db(), "select Nope from item");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().endsWith("\r\nselect Nope from item")) << e.Message().toStdString();
    }
    // parameters checked as every statement's are
    EXPECT_THROW(TRowReader(Db(), "select Id from item where Id=:Id"), EParameterError);
    EXPECT_THROW(TRowReader(Db(), "select Id from item", {MakeParam("Id", 1)}), EParameterError);
    // the statement hook sees it and can fail it
    QStringList seen;
    Db().BeforeStatement = [&](const QString& sql) {
        seen << sql;
        if (sql.contains("Flag"))
            throw EDatabaseError("refused");
    };
    EXPECT_THROW(TRowReader(Db(), "select Flag from item"), EDatabaseError);
    {
        TRowReader rows(Db(), "select Id from item where Id=1");
        EXPECT_TRUE(rows.Next());
    }
    Db().BeforeStatement = nullptr;
    EXPECT_EQ(seen, QStringList({"select Flag from item", "select Id from item where Id=1"}));
    // an empty result still names its columns
    TRowReader none(Db(), "select Id, Name from item where Id < 0");
    EXPECT_EQ(none.ColumnCount(), 2);
    EXPECT_FALSE(none.Next());
}

TEST_P(RowReaderTest, ReadsInsideATransactionSeeItsOwnWrites)
{
    Db().BeginTrans();
    Db().Execute("delete from item where Id > 1");
    QList<qint64> ids;
    {
        TRowReader rows(Db(), "select Id from item");
        while (rows.Next())
            ids << rows.Int(0);
    }
    Db().RollbackTrans();
    EXPECT_EQ(ids, QList<qint64>{1});
    EXPECT_EQ(Db().SelectValue("select count(*) from item").toInt(), 5);
}

TEST_P(RowReaderTest, RowsHandedToAnotherThreadEndWhereEitherSideStops)
{
    // 5,000 generated rows: several batches, read to the end, left early, refused by the code
    // that reads them, and a statement failing half-way; the connection serves on after each
    const QString sql = "with recursive n(x) as (select 1 union all select x+1 from n where x<5000) "
                        "select x, 'text ' || x as t from n";
    const auto count = [&](int stopAt, bool refuse) {
        int seen = 0;
        qint64 sum = 0;
        TRowReader rows(Db(), sql);
        rows.ConsumeAlongside([&](TRowReader& handed) {
            while (seen < stopAt && handed.Next()) {
                ++seen;
                sum += handed.Int(0);
                EXPECT_EQ(handed.Text(1), QStringLiteral("text %1").arg(handed.Int(0)));
                if (refuse && seen == 1500)
                    throw EZnError("refused");
            }
        });
        return std::pair{seen, sum};
    };
    EXPECT_EQ(count(INT_MAX, false), std::pair(5000, qint64(5000) * 5001 / 2));
    EXPECT_EQ(count(10, false), std::pair(10, qint64(55)));
    EXPECT_THROW(count(INT_MAX, true), EZnError);
    EXPECT_EQ(Db().SelectValue("select count(*) from item").toInt(), 5);

    int seen = 0;
    const QString failing = IsPg() ? "select case when x=3000 then abs(-9223372036854775807-1) else x end from "
                                     "generate_series(1, 5000) as n(x)"
                                   : QString(sql).replace("x, 'text ' || x as t",
                                                          "case when x=3000 then abs(-9223372036854775807-1) else x end");
    EXPECT_THROW(
        {
            TRowReader rows(Db(), failing);
            rows.ConsumeAlongside([&](TRowReader& handed) {
                while (handed.Next())
                    ++seen;
            });
        },
        EDatabaseError);
    if (!IsPg())
        EXPECT_EQ(seen, 2999);   // every row before the failing one was handed over
    EXPECT_EQ(Db().SelectValue("select count(*) from item").toInt(), 5);

    // a data set filled that way holds every row in order
    TDataSet ds;
    TRowReader rows(Db(), sql);
    ds.LoadFromReader(rows);
    ASSERT_EQ(ds.RecordCount(), 5000);
    for (const int r : {0, 1023, 1024, 4999}) {
        EXPECT_EQ(ds.Fields(0)->ValueAt(ds.RowAt(r)).toInt(), r + 1);
        EXPECT_EQ(ds.Fields(1)->ValueAt(ds.RowAt(r)).toString(), QStringLiteral("text %1").arg(r + 1));
    }
}

TEST_P(RowReaderTest, RowsAppendedFromTheReaderHoldWhatTheSetsLoadHolds)
{
    // the same declared columns filled by a load and row by row from the reader, with a number
    // of the program's own after them; a watched set takes the editing way with the same result
    const auto declare = [](TDataSet& ds) {
        ds.AddField<TIntegerField>("Id");
        ds.AddField<TStringField>("Name", "", true, 60);
        ds.AddField<TFloatField>("Qty");
        ds.AddField<TDateField>("BizDate");
        ds.AddField<TDateTimeField>("BillTime");
        ds.AddField<TBooleanField>("Flag");
        ds.AddField<TBlobField>("Pic");
        ds.AddField<TFloatField>("Extra");
    };
    const QString sql = "select Id, Name, Qty, BizDate, BillTime, Flag, Pic, 0 as Extra from item order by Id";
    TDataSet loaded, appended, watched;
    declare(loaded);
    {
        TRowReader rows(Db(), sql);
        loaded.LoadFromReader(rows);
    }
    for (TDataSet* ds : {&appended, &watched}) {
        declare(*ds);
        ds->CreateDataSet();
    }
    int posts = 0;
    watched.AfterPost = [&](TDataSet&) { ++posts; };
    for (TDataSet* ds : {&appended, &watched}) {
        TRowAppender row(*ds);
        for (TRowReader rows(Db(), sql); rows.Next();) {
            for (int k = 0; k < 7; ++k)
                row.Read(rows, k);
            row.Float(rows.Int(0) * 0.5).Post();
        }
    }
    EXPECT_EQ(posts, 5);
    ASSERT_EQ(appended.RecordCount(), loaded.RecordCount());
    ASSERT_EQ(watched.RecordCount(), loaded.RecordCount());
    for (int r = 0; r < loaded.RecordCount(); ++r)
        for (int f = 0; f < 7; ++f) {
            const QVariant want = loaded.Fields(f)->ValueAt(loaded.RowAt(r));
            EXPECT_EQ(appended.Fields(f)->ValueAt(appended.RowAt(r)), want) << r << " " << f;
            EXPECT_EQ(watched.Fields(f)->ValueAt(watched.RowAt(r)), want) << r << " " << f;
        }
    EXPECT_EQ(appended.FieldByName("Extra")->ValueAt(appended.RowAt(4)).toDouble(), 2.5);
}

ZNCK_ON_BOTH_ENGINES(RowReaderTest);

TEST(IsoJulianDay, CountsDaysAsTheDateClassDoes)
{
    // every day of a leap and a common year at three eras, and each year's first day from 1 on
    for (const int year : {1, 1600, 1900, 2000, 2008, 2023, 9999})
        for (QDate d(year, 1, 1); d.isValid() && d.year() == year; d = d.addDays(1))
            ASSERT_EQ(IsoJulianDay(d.toString(Qt::ISODate).toLatin1()), d.toJulianDay()) << d.toString().toStdString();
    for (int year = 1; year <= 9999; ++year)
        ASSERT_EQ(IsoJulianDay(QDate(year, 3, 1).toString("yyyy-MM-dd").toLatin1()), QDate(year, 3, 1).toJulianDay());
    for (const char* bad : {"1900-02-29", "2023-02-29", "2008-04-31", "2008-13-01", "2008-00-10", "2008-01-00",
                            "0000-01-01", "2008-1-01", "2008/01/01", "２００８-01-01", "2008-01-0"})
        EXPECT_EQ(IsoJulianDay(QByteArray(bad)), std::nullopt) << bad;
    EXPECT_EQ(IsoJulianDay(QByteArray("2008-02-01 10:00:00")), QDate(2008, 2, 1).toJulianDay());
}

} // namespace
