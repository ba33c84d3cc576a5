// znck-cli as a black box: the built program is run on a fresh database of each engine and what
// it prints is compared with the core's own sets.
#include "TempHome.h"
#include "TestDb.h"

#include "data/Database.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Schema.h"
#include "masterdata/IdFlds.h"
#include "services/Operator.h"
#include "shell/AppInit.h"
#include "stock/StockSets.h"
#include "stock/Totals.h"

#include <QDate>
#include <algorithm>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct TRun {
    int Code = -1;
    QString Out;
    QString Err;
};

TRun RunCli(const QStringList& args, const QString& home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZNCK_HOME"), home);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZNCK_CLI_PATH), args);
    EXPECT_TRUE(p.waitForFinished(120000)) << "znck-cli did not finish";
    TRun r;
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Splits RFC 4180 text (as the program writes it) into rows of cells.
QList<QStringList> ParseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                cell += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cell += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << cell, cell.clear();
        } else if (c == QLatin1Char('\n')) {
            row << cell, cell.clear();
            rows << row, row.clear();
        } else if (c != QLatin1Char('\r')) {
            cell += c;
        }
    }
    return rows;
}

// The demonstration data made by the program's own init, on an empty database.
class CliTest : public DbTest {
protected:
    bool WithSchema() const override { return false; }

    TRun Cli(QStringList args)
    {
        return RunCli(QStringList{QStringLiteral("--connect"), ConnectionString()} + args, m_home.Path());
    }
    void InitDemo()
    {
        const TRun r = Cli({QStringLiteral("init"), QStringLiteral("--demo")});
        ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
        InitializeProgram();
    }
    QString WriteFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_home.File(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    TTempHome m_home;
    const QDate m_end{2030, 12, 31};
};

TEST_P(CliTest, InitDemoThenStockMatchesTheStockSetAtTheDate)
{
    InitDemo();
    for (int house : {-1, 1}) {
        QStringList args{QStringLiteral("stock"), QStringLiteral("--date"), m_end.toString(Qt::ISODate),
                         QStringLiteral("--format"), QStringLiteral("csv")};
        if (house > 0)
            args << QStringLiteral("--house") << QString::number(house);
        const TRun r = Cli(args);
        ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
        const QList<QStringList> rows = ParseCsv(r.Out);

        TWareStockSetHWhere where;
        where.Reset();
        where.EndDateFld->SetValue(m_end.startOfDay());
        where.HouseId2Fld->SetValue(house);
        TWareStockSetH set;
        set.Open(where);
        TDataSet& ds = *set.DataSet();
        ASSERT_EQ(rows.size(), ds.RecordCount() + 1);
        ASSERT_GT(ds.RecordCount(), 0);
        const QStringList head = rows[0];
        const int code = head.indexOf(QStringLiteral("WareCode"));
        const int qty = head.indexOf(QStringLiteral("Stock"));
        const int fund = head.indexOf(QStringLiteral("Fund"));
        ASSERT_GE(code, 0);
        ASSERT_GE(qty, 0);
        ASSERT_GE(fund, 0);
        int r0 = 1;
        for (ds.First(); !ds.Eof(); ds.Next(), ++r0) {
            EXPECT_EQ(rows[r0][code], ds.FieldByName(QStringLiteral("WareCode"))->AsString());
            EXPECT_DOUBLE_EQ(rows[r0][qty].toDouble(), ds.FieldByName(QStringLiteral("Stock"))->AsFloat());
            EXPECT_DOUBLE_EQ(rows[r0][fund].toDouble(), ds.FieldByName(QStringLiteral("Fund"))->AsFloat());
        }
    }

    // the aligned table names the columns by their captions
    const TRun text = Cli({QStringLiteral("stock"), QStringLiteral("--date"), m_end.toString(Qt::ISODate), QStringLiteral("--hide-zero")});
    ASSERT_EQ(text.Code, 0);
    EXPECT_TRUE(text.Out.startsWith(QStringLiteral("助查码"))) << text.Out.left(200).toStdString();
}

TEST_P(CliTest, TotalsCsvAndLedgerJsonReadBackAsTheSetsShowThem)
{
    InitDemo();
    const QDate from(2000, 1, 1);
    const TRun totals = Cli({QStringLiteral("totals"), QStringLiteral("--from"), from.toString(Qt::ISODate), QStringLiteral("--to"),
                             m_end.toString(Qt::ISODate), QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(totals.Code, 0) << totals.Err.toStdString();
    const QList<QStringList> rows = ParseCsv(totals.Out);
    TPeriodWhere where;
    where.Reset();
    where.BeginDateFld->SetValue(from.startOfDay());
    where.EndDateFld->SetValue(m_end.startOfDay());
    THouseTotalSet houses;
    houses.Open(where);
    TDataSet& ds = *houses.DataSet();
    ASSERT_EQ(rows.size(), ds.RecordCount() + 1);
    const int end = rows[0].indexOf(QStringLiteral("EndFund"));
    ASSERT_GE(end, 0);
    int r = 1;
    for (ds.First(); !ds.Eof(); ds.Next(), ++r)
        EXPECT_NEAR(rows[r][end].toDouble(), ds.FieldByName(QStringLiteral("EndFund"))->AsFloat(), 1e-9);

    // the ledger of a ware that moved: every row, its running stock as the set walks it
    const int wareId = Db().SelectValue(QStringLiteral("select min(WareId) from putindl")).toInt();
    ASSERT_GT(wareId, 0);
    const TRun ledger = Cli({QStringLiteral("ledger"), QStringLiteral("ware"), QString::number(wareId), QStringLiteral("--from"),
                             from.toString(Qt::ISODate), QStringLiteral("--to"), m_end.toString(Qt::ISODate),
                             QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(ledger.Code, 0) << ledger.Err.toStdString();
    const QJsonArray json = QJsonDocument::fromJson(ledger.Out.toUtf8()).array();
    ASSERT_TRUE(where.TakeWare(wareId));
    TWareDetailSetH detail;
    detail.Open(where);
    TDataSet& d = *detail.DataSet();
    ASSERT_EQ(json.size(), d.RecordCount());
    ASSERT_GT(json.size(), 1);
    int k = 0;
    for (d.First(); !d.Eof(); d.Next(), ++k) {
        const QJsonObject o = json[k].toObject();
        EXPECT_EQ(o.value(QStringLiteral("BillCode")).toString(), d.FieldByName(QStringLiteral("BillCode"))->AsString());
        EXPECT_NEAR(o.value(QStringLiteral("StockQty")).toDouble(), d.FieldByName(QStringLiteral("StockQty"))->AsFloat(), 1e-9);
    }

    // an xlsx workbook is written to the named file
    const QString book = m_home.File(QStringLiteral("totals.xlsx"));
    const TRun xlsx = Cli({QStringLiteral("totals"), QStringLiteral("--by"), QStringLiteral("class"), QStringLiteral("--from"),
                           from.toString(Qt::ISODate), QStringLiteral("--to"), m_end.toString(Qt::ISODate),
                           QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--output"), book});
    ASSERT_EQ(xlsx.Code, 0) << xlsx.Err.toStdString();
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == "PK");
}

TEST_P(CliTest, InitRefusesADatabaseThatHoldsTables)
{
    Db().Execute(QStringLiteral("create table other_program (Id integer primary key)"));
    const TRun r = Cli({QStringLiteral("init"), QStringLiteral("--demo")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[exists]: "))) << r.Err.toStdString();
    EXPECT_EQ(DatabaseTables(Db()), QStringList{QStringLiteral("other_program")});
}

TEST_P(CliTest, LoginReadsThePasswordFromAFileAndChecksTheRight)
{
    InitDemo();
    TOperatorSet ops;
    ops.Open();
    ops.Add({QStringLiteral("clerk"), QStringLiteral("s3cret"), QStringLiteral("库管"), {}, {}, QStringLiteral(",21,")});
    const QString good = WriteFile(QStringLiteral("good.pw"), "s3cret\n");
    const QString bad = WriteFile(QStringLiteral("bad.pw"), "wrong\n");
    const QStringList stock{QStringLiteral("stock"), QStringLiteral("--date"), m_end.toString(Qt::ISODate)};
    const QStringList totals{QStringLiteral("totals"), QStringLiteral("--from"), QStringLiteral("2020-01-01"),
                             QStringLiteral("--to"), m_end.toString(Qt::ISODate)};
    struct Case {
        QString User, PasswordFile;
        QStringList Command;
        int Code;
        QString Key;
    } cases[] = {
        {QStringLiteral("clerk"), good, stock, 0, {}},
        {QStringLiteral("CLERK"), good, stock, 0, {}},              // login ids ignore letter case
        {QStringLiteral("clerk"), bad, stock, 1, QStringLiteral("login")},
        {QStringLiteral("nobody"), good, stock, 1, QStringLiteral("login")},
        {QStringLiteral("clerk"), good, totals, 1, QStringLiteral("no-right")},
        {QStringLiteral("clerk"), m_home.File(QStringLiteral("missing.pw")), stock, 1, QStringLiteral("password-file")},
    };
    for (const Case& c : cases) {
        const TRun r = Cli(QStringList{QStringLiteral("--user"), c.User, QStringLiteral("--password-file"), c.PasswordFile} + c.Command);
        EXPECT_EQ(r.Code, c.Code) << c.User.toStdString() << " " << c.Command.first().toStdString() << ": " << r.Err.toStdString();
        if (!c.Key.isEmpty())
            EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[%1]: ").arg(c.Key))) << r.Err.toStdString();
        EXPECT_FALSE(r.Err.contains(QStringLiteral("s3cret")));
    }
}

// Every fault is made with plain SQL past the bill objects (references off), as a broken program
// or a hand edit would leave it; the check names each by its key word and exits 1.
TEST_P(CliTest, CheckIsCleanOnTheDemoDataAndFindsEachInjectedFault)
{
    InitDemo();
    const TRun clean = Cli({QStringLiteral("check")});
    ASSERT_EQ(clean.Code, 0) << clean.Out.toStdString() << clean.Err.toStdString();
    EXPECT_TRUE(clean.Out.contains(QStringLiteral("没有发现问题"))) << clean.Out.toStdString();

    Db().Execute(IsPg() ? QStringLiteral("set session_replication_role = replica") : QStringLiteral("PRAGMA foreign_keys=OFF"));
    const int house = Db().SelectValue(QStringLiteral("select min(Id) from warehouse")).toInt();
    const int ware = Db().SelectValue(QStringLiteral("select min(Id) from ware")).toInt();
    const TDBParameters hw{MakeParam(QStringLiteral("H"), house), MakeParam(QStringLiteral("W"), ware)};
    struct Fault {
        const char* Name;
        QStringList Sql;
        QString Key;
    } faults[] = {
        {"a line whose bill is gone",
         {QStringLiteral("insert into putindl (dlId, MastId, WareId, Qty, Price, Fund) values (990001, 990001, :W, 1, 1, 1)")},
         QStringLiteral("orphan-line")},
        {"two put-in bills with one code",
         {QStringLiteral("update putin set Code=(select min(Code) from putin) where Id=(select max(Id) from putin)")},
         QStringLiteral("duplicate-code")},
        {"two wares with one code",
         {QStringLiteral("update ware set Code=(select min(Code) from ware) where Id=(select max(Id) from ware)")},
         QStringLiteral("duplicate-code")},
        {"a move bill without lines",
         {QStringLiteral("delete from movedl where MastId=(select min(Id) from move)")},
         QStringLiteral("empty-bill")},
        {"a balance left by an older carry-forward",
         {QStringLiteral("insert into carry (Id, EndDate) values (990001, '2000-01-31')"),
          QStringLiteral("insert into carry (Id, EndDate) values (990002, '2000-02-29')"),
          QStringLiteral("insert into carrydl (MastId, HouseId, WareId, Qty, Price, Fund) values (990001, :H, :W, 0, 0, 0)")},
         QStringLiteral("old-carry")},
        {"wares edited to a costing method the ledger walk does not know",
         {QStringLiteral("update ware set CostId=99 where Id in (select WareId from putindl d, putin m where m.Id=d.MastId)")},
         QStringLiteral("stock-mismatch")},
    };
    int before = 0;
    for (const Fault& f : faults) {
        for (const QString& sql : f.Sql) {
            TDBParameters params;
            for (const TDBParameter& p : hw)
                if (sql.contains(u':' + p.Name))
                    params.append(p);
            Db().Execute(sql, params);
        }
        const TRun r = Cli({QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("tsv")});
        EXPECT_EQ(r.Code, 1) << f.Name;
        EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[check]: "))) << f.Name << ": " << r.Err.toStdString();
        QStringList lines = r.Out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty()) << f.Name;
        lines.removeFirst();   // the header
        EXPECT_GT(lines.size(), before) << f.Name;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(f.Key + u'\t'); }))
            << f.Name << ":\n" << r.Out.toStdString();
        before = int(lines.size());
    }
}

ZNCK_ON_BOTH_ENGINES(CliTest);

// Usage that is wrong never touches a database: exit 2 and the key word "usage".
TEST(CliUsage, WrongUsageExitsTwoAndHelpExitsZero)
{
    TTempHome home;
    const QString conn = QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(home.File(QStringLiteral("none.db")));
    const QList<QStringList> wrong = {
        {},
        {QStringLiteral("nosuchcommand")},
        {QStringLiteral("--connect"), conn, QStringLiteral("stock")},
        {QStringLiteral("--connect"), conn, QStringLiteral("stock"), QStringLiteral("--date"), QStringLiteral("2008-13-01")},
        {QStringLiteral("--connect"), conn, QStringLiteral("stock"), QStringLiteral("--date"), QStringLiteral("2008-01-01"), QStringLiteral("--bogus")},
        {QStringLiteral("--connect"), conn, QStringLiteral("stock"), QStringLiteral("--date"), QStringLiteral("2008-01-01"), QStringLiteral("--format"), QStringLiteral("pdf")},
        {QStringLiteral("--connect"), conn, QStringLiteral("stock"), QStringLiteral("--date"), QStringLiteral("2008-01-01"), QStringLiteral("--format"), QStringLiteral("xlsx")},
        {QStringLiteral("--connect"), conn, QStringLiteral("totals"), QStringLiteral("--from"), QStringLiteral("2008-02-01"), QStringLiteral("--to"), QStringLiteral("2008-01-01")},
        {QStringLiteral("--connect"), conn, QStringLiteral("totals"), QStringLiteral("--from"), QStringLiteral("2008-01-01"), QStringLiteral("--to"), QStringLiteral("2008-02-01"), QStringLiteral("--by"), QStringLiteral("day")},
        {QStringLiteral("--connect"), conn, QStringLiteral("ledger"), QStringLiteral("ware"), QStringLiteral("--from"), QStringLiteral("2008-01-01"), QStringLiteral("--to"), QStringLiteral("2008-02-01")},
        {QStringLiteral("--connect"), conn, QStringLiteral("ledger"), QStringLiteral("shelf"), QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("2008-01-01"), QStringLiteral("--to"), QStringLiteral("2008-02-01")},
        {QStringLiteral("--password"), QStringLiteral("x"), QStringLiteral("stock")},
        {QStringLiteral("--user"), QStringLiteral("sa"), QStringLiteral("stock")},
        {QStringLiteral("--home"), home.Path(), QStringLiteral("--connect"), conn, QStringLiteral("stock")},
    };
    for (const QStringList& args : wrong) {
        const TRun r = RunCli(args, home.Path());
        EXPECT_EQ(r.Code, 2) << args.join(' ').toStdString() << ": " << r.Err.toStdString();
        EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[usage]: "))) << r.Err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(home.File(QStringLiteral("none.db"))));

    for (const QString& command : {QString(), QStringLiteral("init"), QStringLiteral("stock"), QStringLiteral("totals"), QStringLiteral("ledger"), QStringLiteral("check")}) {
        const TRun r = RunCli(command.isEmpty() ? QStringList{QStringLiteral("--help")} : QStringList{command, QStringLiteral("--help")}, home.Path());
        EXPECT_EQ(r.Code, 0) << command.toStdString();
        EXPECT_TRUE(r.Out.startsWith(QStringLiteral("用法: znck-cli"))) << r.Out.toStdString();
    }

    // without --connect the home folder's cfg.ini is needed
    const TRun none = RunCli({QStringLiteral("stock"), QStringLiteral("--date"), QStringLiteral("2008-01-01")}, home.Path());
    EXPECT_EQ(none.Code, 1);
    EXPECT_TRUE(none.Err.startsWith(QStringLiteral("错误[no-config]: "))) << none.Err.toStdString();
}

} // namespace
