/*
 * Tests the operation log. RecordOp writes a TOpLogEntry (action, object kind, id, name and
 * changed fields) into oplog together with the operator, program, computer and server time. It
 * chains the rows by storing in each one a SHA-256 of its columns and of the previous row's hash.
 * VerifyOpLog walks the chain and reports the first break with its position. PurgeOpLog removes
 * old entries and logs the purge as an entry of its own, and OpLogWhere builds a parameterised
 * filter. Other tests cover the text form of numbers and fields, transactions, concurrent writers,
 * reopened connections, and the entries written by logins and by operator editing.
 */
#include "services/OpLog.h"
#include "services/Operator.h"
#include "services/PasswordHash.h"

#include "DemoDb.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "data/QuerySet.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class OpLogTest : public SaDbTest {
protected:
    // Writes n entries with ObjId 1 to n. Each has a single name change whose old and new values
    // differ, so every entry carries exactly one field.
    static void record(int n, const QString& kind = OpKind::Ware)
    {
        for (int k = 1; k <= n; ++k) {
            TOpLogEntry e(OpAction::Change, kind, QString::number(k), QStringLiteral("W%1").arg(k));
            e.Change(QStringLiteral("名称"), QStringLiteral("旧%1").arg(k), QStringLiteral("新%1").arg(k));
            RecordOp(Db(), e);
        }
    }
    static int count(const QString& where = QStringLiteral("1=1"))
    {
        return Db().SelectValue(QStringLiteral("select count(*) from oplog where ") + where).toInt();
    }
    // The stored columns of entry `id` as they are, to copy into a forged row.
    static QString rowValues(int id)
    {
        // Pasted after "insert into oplog ", this select copies one entry's stored columns,
        // including its hash, into a forged row. Replacing "select Id," with a number gives the
        // copy a chosen Id.
        return QStringLiteral("select Id,LogTime,LoginId,Program,Computer,Action,ObjKind,ObjId,ObjName,Fields,Hash "
                              "from oplog where Id=%1")
            .arg(id);
    }
};

TEST_P(OpLogTest, AnEntryHoldsWhoWhereWhatAndTheChangedFields)
{
    // The program name applies to the entries written after this call, so it is set back to znck
    // once the entry is stored.
    SetOpLogProgram(QStringLiteral("znck-cli"));
    TOpLogEntry e(OpAction::Change, OpKind::Ware, QStringLiteral("7"), QStringLiteral("A01 螺丝"));
    e.Change(QStringLiteral("名称"), QStringLiteral("螺丝"), QStringLiteral("螺钉"));
    // Old and new values are equal, so this field is not stored and the expected list below has
    // two fields, not three.
    e.Change(QStringLiteral("单位"), QStringLiteral("个"), QStringLiteral("个"));   // unchanged: left out
    e.Change(QStringLiteral("备注"), QString(), QStringLiteral("含\"引号\", 逗号"));
    // One second of slack on each side allows for the time's rounding. LogTime comes back either
    // as a date-time or as text, depending on the engine, so both forms are parsed below.
    const QDateTime before = Db().ServerNow().addSecs(-1);
    RecordOp(Db(), e);
    SetOpLogProgram(QStringLiteral("znck"));

    QSqlQuery q = Db().Select("select LogTime,LoginId,Program,Computer,Action,ObjKind,ObjId,ObjName,Fields from oplog");
    ASSERT_TRUE(q.next());
    const QDateTime at = q.value(0).typeId() == QMetaType::QDateTime
        ? q.value(0).toDateTime()
        : QDateTime::fromString(q.value(0).toString(), "yyyy-MM-dd HH:mm:ss.zzz");
    EXPECT_GE(at, before);
    EXPECT_LE(at, Db().ServerNow().addSecs(1));
    EXPECT_EQ(q.value(1).toString(), "sa");
    EXPECT_EQ(q.value(2).toString(), "znck-cli");
    EXPECT_FALSE(q.value(3).toString().isEmpty());
    EXPECT_EQ(q.value(4).toString(), "修改");
    EXPECT_EQ(q.value(5).toString(), "货品");
    EXPECT_EQ(q.value(6).toString(), "7");
    EXPECT_EQ(q.value(7).toString(), "A01 螺丝");
    const QList<TOpLogField> expected{{"名称", "螺丝", "螺钉"}, {"备注", "", "含\"引号\", 逗号"}};
    EXPECT_EQ(ParseOpLogFields(q.value(8).toString()), expected);
}

TEST_P(OpLogTest, AnyTextIsStoredAsGivenAndTheChainHolds)
{
    // texts that mean something to a statement, to the engines' quoting or to the fields' JSON text
    const QStringList texts{QStringLiteral("O'Brien ''两个''"), QStringLiteral("C:\\路径\\新建 \\' 结尾\\"),
                            QStringLiteral(":Id :LogTime ? %1 %% _"), QStringLiteral("换行\n制表\t回车\r"),
                            QStringLiteral("-- 注释 /* 块 */ ; drop table oplog;"), QStringLiteral("[方括号] \"双引号\""),
                            QStringLiteral("控制\u0001字符\u001f与 \U00020000 和 \\\"\\ 末尾\\")};
    for (const QString& t : texts) {
        TOpLogEntry e(OpAction::Change, OpKind::Ware, t, t);
        e.Change(t, t + u'1', t + u'2');
        RecordOp(Db(), e);
    }
    QSqlQuery q = Db().Select("select ObjId,ObjName,Fields from oplog order by Id");
    for (const QString& t : texts) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), t);
        EXPECT_EQ(q.value(1).toString(), t);
        const QList<TOpLogField> fields{{t, t + u'1', t + u'2'}};
        EXPECT_EQ(ParseOpLogFields(q.value(2).toString()), fields) << t.toStdString();
    }
    const TOpLogCheck check = VerifyOpLog(Db());
    EXPECT_TRUE(check.Ok) << check.Problem.toStdString();
    EXPECT_EQ(check.Entries, texts.size());
}

// The chain's hash is the SHA-256 of the entry's parts and the previous hash joined by U+001F:
// logs written by any version of the program verify with it.
TEST_P(OpLogTest, EachHashIsTheSha256OfTheEntryAndTheOneBefore)
{
    record(3);
    QSqlQuery q = Db().Select("select Id,LogTime,LoginId,Program,Computer,Action,ObjKind,ObjId,ObjName,Fields,Hash "
                              "from oplog order by Id");
    QByteArray previous;
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QVariant time = q.value(1);
        // The hash input is the Id, LogTime with milliseconds, the eight columns from LoginId to
        // Fields, and the previous hex hash (empty for the first entry). These are joined by
        // U+001F and hashed as UTF-8. The hex text of each hash becomes the previous hash for the
        // next row.
        QStringList parts{q.value(0).toString(), time.typeId() == QMetaType::QDateTime
                                                     ? time.toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz")
                                                     : time.toString()};
        for (int i = 2; i < 10; ++i)
            parts << q.value(i).toString();
        parts << QString::fromLatin1(previous);
        previous = QCryptographicHash::hash(parts.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(q.value(10).toString(), QString::fromLatin1(previous)) << "entry " << rows;
    }
    EXPECT_EQ(rows, 3);
}

// OpLogValue keeps at most fifteen significant digits: 0.1 + 0.2 shows as 0.3, 2/3 as
// 0.666666666666667, and 123456789012345.6 rounds to 123456789012346. Exponents take at least two
// digits, as in 1e-07.
TEST(OpLogValueTest, NumbersShowWithFifteenSignificantDigits)
{
    const struct {
        double Value;
        const char* Text;
    } cases[] = {{20, "20"},           {-3, "-3"},         {1.5, "1.5"},          {0.1 + 0.2, "0.3"},
                 {1234567.891, "1234567.891"}, {-0.125, "-0.125"}, {1e-7, "1e-07"},  {1e20, "1e+20"},
                 {2.0 / 3, "0.666666666666667"}, {123456789012345.6, "123456789012346"}, {0, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(OpLogValue(c.Value), QString::fromLatin1(c.Text)) << c.Value;
}

// Quantities, prices and amounts of a few decimals take a shorter way to their text: it is the
// text of the general conversion (the shortest that reads back, or fifteen significant digits),
// for every sign, size and number of decimals around the way's limits.
TEST(OpLogValueTest, NumbersOfFewDecimalsShowAsTheGeneralConversionShowsThem)
{
    // The reference conversion counts the digits of the shortest round-trip text, ignoring any
    // exponent after 'e'. It uses that text when there are at most 15 digits and falls back to 15
    // significant digits otherwise.
    const auto general = [](double d) {
        const QString shortest = QString::number(d, 'g', QLocale::FloatingPointShortest);
        const qsizetype digits = std::count_if(shortest.cbegin(), std::find(shortest.cbegin(), shortest.cend(), u'e'),
                                               [](QChar c) { return c.isDigit(); });
        return digits <= 15 ? shortest : QString::number(d, 'g', 15);
    };
    QList<double> values{0.01, 0.015, 0.0099, 0.001, 0.0001, 0.1 + 0.2, 1.005, 2.675, 0.5, 99.99, 12345.6789, 12345.67891,
                         999999999.9999, 1e9 - 0.5, 1e9 + 0.5, 123456789.12, 4.35 * 100, 1.1 * 1.1, 3 * 1.5, 0.07 * 3};
    // every number of up to four decimals in a few ranges, and products as a bill makes them
    for (int n = 1; n < 3000; n += 7)
        for (const double scale : {10.0, 100.0, 1000.0, 10000.0})
            values << n / scale << n * 1234.5 / scale << 1e9 / scale - n / scale;
    for (int q = 1; q < 60; ++q)
        values << q * (1.5 + q) << q * 0.35 << q * 19.99 << q / 3.0;
    for (const double v : std::as_const(values))
        for (const double d : {v, -v})
            EXPECT_EQ(OpLogValue(d), general(d)) << QString::number(d, 'g', 17).toStdString();
}

// A caption given in pieces is one caption; a field whose value stays is left out; every text
// reads back from the stored form as given.
TEST(OpLogFieldsTest, PiecesJoinIntoOneCaptionAndEveryTextReadsBack)
{
    TOpLogFields f;
    EXPECT_TRUE(f.isEmpty());
    // With no fields the text is null, not merely empty.
    EXPECT_TRUE(f.Text().isNull());
    // The caption pieces are joined with no separator. The Change whose values are equal is
    // dropped, and control characters, tabs and a character outside the BMP come back unchanged.
    f.Add({u"删除行 ", u"A\"1 \\螺丝", u": ", u"数量"}, u"4", u"");
    f.Change(u"备注", u"同样", u"同样");
    f.Change(u"控制\t", u"\u0001\u001f\r", u"换行\n \U00020000");
    EXPECT_EQ(f.List(), (QList<TOpLogField>{{"删除行 A\"1 \\螺丝: 数量", "4", ""},
                                           {"控制\t", "\u0001\u001f\r", "换行\n \U00020000"}}));
}

TEST_P(OpLogTest, AnEntryLivesAndDiesWithItsTransaction)
{
    // InTransaction keeps the entry written inside it on commit. The throwing transaction rolls
    // back both of its entries, so the count stays 1 and the chain still verifies afterwards.
    InTransaction(Db(), [] { record(1); });
    EXPECT_EQ(count(), 1);
    try {
        InTransaction(Db(), [] {
            record(2);
            throw EZnError("refused");
        });
    } catch (const EZnError&) {
    }
    EXPECT_EQ(count(), 1);
    record(1);   // outside a transaction: one of its own
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(VerifyOpLog(Db()).Ok);
}

TEST_P(OpLogTest, CheckFindsEveryChangeMadeOutsideTheProgramWithItsPosition)
{
    struct TCase {
        const char* Name;
        QStringList Sql;           // run on a log of entries 1..6
        qint64 Position;
        const char* Problem;
    };
    // Position is the Id at which the chain first fails. A copy of row 6 inserted with Id 9 is
    // reported at 7, the place after the last good entry, and a copy of row 2 inserted with Id 0
    // is reported at 1. A removed entry is reported by its own Id, with that Id range named in the
    // problem text.
    const QList<TCase> cases = {
        {"value edited", {"update oplog set Fields=replace(Fields,'新3','新X') where Id=3"}, 3, "被修改"},
        {"operator edited", {"update oplog set LoginId='bob' where Id=2"}, 2, "被修改"},
        {"hash edited", {"update oplog set Hash='00' where Id=4"}, 4, "被修改"},
        {"entry removed", {"delete from oplog where Id=3"}, 3, "Id 3 至 3)在程序之外被删除"},
        {"first entry removed", {"delete from oplog where Id=1"}, 1, "Id 1 至 1)在程序之外被删除"},
        {"last entry edited", {"update oplog set ObjName='x' where Id=6"}, 6, "被修改或插入"},
        {"entry inserted at the end", {QStringLiteral("insert into oplog ") + rowValues(6).replace("select Id,", "select 9,")}, 7, "插入"},
        {"entry inserted in front", {QStringLiteral("insert into oplog ") + rowValues(2).replace("select Id,", "select 0,")}, 1, "插入"},
    };
    for (const TCase& c : cases) {
        Db().Execute("delete from oplog");
        record(6);
        ASSERT_TRUE(VerifyOpLog(Db()).Ok) << c.Name;
        for (const QString& sql : c.Sql)
            Db().Execute(sql);
        const TOpLogCheck check = VerifyOpLog(Db());
        EXPECT_FALSE(check.Ok) << c.Name;
        EXPECT_EQ(check.Position, c.Position) << c.Name << " " << check.Problem.toStdString();
        EXPECT_TRUE(check.Problem.contains(QString::fromUtf8(c.Problem))) << c.Name << " " << check.Problem.toStdString();
    }
}

TEST_P(OpLogTest, PurgeRemovesOldEntriesAsAnEntryOfItsOwnAndTheChainGoesOn)
{
    record(5);
    const QDate today = Db().ServerNow().date();
    // A keep time of 0 days never purges, even 100 days ahead, and a 30-day keep time removes
    // nothing that was written today.
    EXPECT_EQ(PurgeOpLog(Db(), 0, today.addDays(100)), 0);   // 0 days: kept forever
    EXPECT_EQ(PurgeOpLog(Db(), 30, today), 0);                // nothing that old
    EXPECT_EQ(count(), 5);

    // 40 days on, a 30-day log drops all five
    EXPECT_EQ(PurgeOpLog(Db(), 30, today.addDays(40)), 5);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(QStringLiteral("Action='清除旧日志' and Id=6")), 1);
    TOpLogCheck check = VerifyOpLog(Db());
    EXPECT_TRUE(check.Ok) << check.Problem.toStdString();
    record(2);
    check = VerifyOpLog(Db());
    EXPECT_TRUE(check.Ok) << check.Problem.toStdString();
    EXPECT_EQ(check.Entries, 3);

    // and a row removed after the purge is still found
    Db().Execute("delete from oplog where Id=7");
    EXPECT_FALSE(VerifyOpLog(Db()).Ok);
}

TEST_P(OpLogTest, KeepDaysIsASettingWhoseChangeIsRecorded)
{
    // The keep time starts at 0. Setting it writes a system-setting entry whose Fields contain the
    // new value, while -1 throws and leaves 90 in place.
    EXPECT_EQ(OpLogKeepDays(Db()), 0);
    SetOpLogKeepDays(Db(), 90);
    EXPECT_EQ(OpLogKeepDays(Db()), 90);
    EXPECT_EQ(count(QStringLiteral("ObjKind='系统设置' and Fields like '%90%'")), 1);
    EXPECT_THROW(SetOpLogKeepDays(Db(), -1), EZnError);
    EXPECT_EQ(OpLogKeepDays(Db()), 90);
}

TEST_P(OpLogTest, LoginsAndFailedLoginsAreRecordedWithoutThePassword)
{
    Db().Execute("insert into operator(LoginId,[Password],Name,Rights) values('Bob',:P,'鲍勃','')",
                 {MakeParam("P", HashPassword("Secret-123", 1000))});
    CurrentOperator().Clear();
    // The failed login stores the name as typed, since nobody is logged in yet. The successful
    // login, typed as bob, is stored as Bob, the operator's own id.
    EXPECT_FALSE(LoginOperator("Bob", "wrong-guess-9"));
    EXPECT_TRUE(LoginOperator("bob", "Secret-123"));
    QSqlQuery q = Db().Select("select Action,LoginId,ObjId,coalesce(Fields,'') from oplog order by Id");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "登陆失败");
    EXPECT_EQ(q.value(1).toString(), "Bob");   // as typed: nobody was logged in
    EXPECT_EQ(q.value(2).toString(), "Bob");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "登陆");
    EXPECT_EQ(q.value(1).toString(), "Bob");
    // no trace of either password anywhere in the log
    EXPECT_EQ(count(QStringLiteral("Fields like '%Secret%' or Fields like '%wrong-guess%' or ObjName like '%wrong-guess%'")), 0);
}

TEST_P(OpLogTest, OperatorChangesAreRecordedWithOldAndNewValues)
{
    TOperatorSet set;
    // Each of add, update and delete writes an entry. A password change is recorded with an empty
    // old value and a marker as the new one, never the password itself, and a delete lists the old
    // values with empty new ones.
    set.Add({"li", "pw-1", "李四", "123", "", ",1,"});
    set.Update({"li", "pw-2", "李四", "456", "", ",1,2,"});
    set.Delete("li");
    QSqlQuery q = Db().Select("select Action,ObjId,Fields from oplog order by Id");
    QStringList actions;
    QList<QList<TOpLogField>> fields;
    while (q.next()) {
        actions << q.value(0).toString();
        EXPECT_EQ(q.value(1).toString(), "li");
        fields << ParseOpLogFields(q.value(2).toString());
    }
    EXPECT_EQ(actions, (QStringList{"新增", "修改", "删除"}));
    ASSERT_EQ(fields.size(), 3);
    EXPECT_TRUE(fields[1].contains(TOpLogField{"联系方式", "123", "456"}));
    EXPECT_TRUE(fields[1].contains(TOpLogField{"权限", ",1,", ",1,2,"}));
    EXPECT_TRUE(fields[1].contains(TOpLogField{"密码", "", "(已更改)"}));
    EXPECT_TRUE(fields[2].contains(TOpLogField{"姓名", "李四", ""}));
    EXPECT_EQ(count(QStringLiteral("Fields like '%pw-%'")), 0);
}

// Two programs writing at once each continue the chain.
TEST_P(OpLogTest, TwoProgramsWritingAtOnceKeepOneChain)
{
    const QString cs = ConnectionString();
    constexpr int perProgram = 25;
    std::atomic<int> errors{0};
    // Each thread opens its own TDatabase from the connection string and writes 25 entries. Any
    // exception is counted, and all 50 entries must end up in one chain that verifies.
    auto program = [&] {
        try {
            TDatabase db;
            db.Open(cs);
            for (int k = 0; k < perProgram; ++k)
                RecordOp(db, TOpLogEntry(OpAction::Change, OpKind::Setting, QString::number(k)));
            db.Close();
        } catch (...) {
            ++errors;
        }
    };
    std::thread a(program);
    std::thread b(program);
    a.join();
    b.join();
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(count(), 2 * perProgram);
    const TOpLogCheck check = VerifyOpLog(Db());
    EXPECT_TRUE(check.Ok) << check.Problem.toStdString();
}

// The fields of a bill's entry are kilobytes of text that a server compresses: with lz4, whose
// time is a fraction of the default's.
TEST_P(OpLogTest, AServerCompressesLongFieldsWithLz4)
{
    // Runs only on PostgreSQL: pg_column_compression reports how a stored value was compressed.
    // The 80 fields make the text long enough to be compressed, and they must read back unchanged.
    if (!IsPg())
        GTEST_SKIP() << "a database file stores texts as they are";
    TOpLogEntry e(OpAction::Add, OpKind::Ware, QStringLiteral("1"), QStringLiteral("W1"));
    for (int k = 0; k < 80; ++k)
        e.Change(QStringLiteral("W%1 螺丝刀: 数量").arg(k), QString(), QString::number(k));
    RecordOp(Db(), e);
    EXPECT_EQ(Db().SelectValue("select pg_column_compression(Fields) from oplog").toString(), "lz4");
    EXPECT_EQ(ParseOpLogFields(Db().SelectValue("select Fields from oplog").toString()), e.Fields.List());
}

// A connection closed and opened again, and one opened after another was closed, write on from
// the last entry: what a connection kept prepared does not outlive it.
TEST_P(OpLogTest, AConnectionOpenedAgainWritesOnFromTheLastEntry)
{
    record(2);
    Db().Close();
    // The fixture's connection is closed and opened again before the next entry is written.
    Db().SetConnected(true);
    record(1);
    for (int k = 0; k < 2; ++k) {
        TDatabase other;
        other.Open(ConnectionString());
        RecordOp(other, TOpLogEntry(OpAction::Change, OpKind::Ware, QString::number(k)));
        other.Close();
    }
    record(1);
    EXPECT_EQ(count(), 6);
    const TOpLogCheck check = VerifyOpLog(Db());
    EXPECT_TRUE(check.Ok) << check.Problem.toStdString();
    EXPECT_EQ(check.Entries, 6);
}

// Entries sent with the commit: several in one transaction, two programs taking turns, one chain
// that still shows a row changed by hand where it is.
TEST_P(OpLogTest, EntriesOfOneTransactionAndOfProgramsTakingTurnsMakeOneChain)
{
    TDatabase other;
    other.Open(ConnectionString());
    for (int turn = 0; turn < 4; ++turn) {
        // Even turns write on the fixture's connection and odd turns on the second one, three
        // entries per transaction. ObjId is turn * 10 + k, so entry 12 holding "32" shows that the
        // entries are stored in commit order.
        TDatabase& db = turn % 2 ? other : Db();
        InTransaction(db, [&] {
            for (int k = 0; k < 3; ++k)
                RecordOp(db, TOpLogEntry(OpAction::Change, OpKind::Ware, QString::number(turn * 10 + k)));
        });
    }
    other.Close();
    EXPECT_EQ(count(), 12);
    EXPECT_EQ(Db().SelectValue("select ObjId from oplog where Id=12").toString(), "32");
    TOpLogCheck check = VerifyOpLog(Db());
    EXPECT_TRUE(check.Ok) << check.Problem.toStdString();
    // A hand edit in the middle of these entries is reported at its own Id, 5.
    Db().Execute("update oplog set ObjId='x' where Id=5");
    check = VerifyOpLog(Db());
    EXPECT_FALSE(check.Ok);
    EXPECT_EQ(check.Position, 5);
}

TEST_P(OpLogTest, CriteriaSelectByDateOperatorActionKindAndText)
{
    record(3);
    // The object name contains the LIKE characters % and _, to test that text searches treat them
    // literally.
    RecordOp(Db(), TOpLogEntry(OpAction::Delete, OpKind::Client, "9", "C9 100%_公司"));
    const QDate today = Db().ServerNow().date();
    struct TCase {
        const char* Name;
        TOpLogCriteria Criteria;
        int Expected;
    };
    // The criteria fields are, in order: from date, to date, operator, action, kind, text, and an
    // Id that entries must be older than. Operator matching ignores case. Text is searched in
    // object names and field values. Only the client entry contains a literal %, so "%" finds just
    // that one. Entries older than Id 3 are Ids 1 and 2.
    const QList<TCase> cases = {
        {"today", {today, today}, 4},
        {"yesterday", {today.addDays(-1), today.addDays(-1)}, 0},
        {"operator in other case", {{}, {}, "SA"}, 4},
        {"other operator", {{}, {}, "bob"}, 0},
        {"action", {{}, {}, {}, OpAction::Delete}, 1},
        {"kind", {{}, {}, {}, {}, OpKind::Ware}, 3},
        {"text in a value", {{}, {}, {}, {}, {}, "新2"}, 1},
        {"text in the object", {{}, {}, {}, {}, {}, "W3"}, 1},
        {"like characters are literal", {{}, {}, {}, {}, {}, "100%_"}, 1},
        {"like characters find nothing else", {{}, {}, {}, {}, {}, "%"}, 0 + 1},
        {"older than an entry", {{}, {}, {}, {}, {}, {}, 3}, 2},
    };
    for (const TCase& c : cases) {
        TDBParameters params;
        // OpLogWhere returns the condition and fills params with the values it binds, so both are
        // passed to the query together.
        const QString where = OpLogWhere(c.Criteria, &params);
        EXPECT_EQ(Db().SelectValue("select count(*) from oplog where " + where, params).toInt(), c.Expected) << c.Name;
    }
}

ZNCK_ON_BOTH_ENGINES(OpLogTest);

} // namespace
