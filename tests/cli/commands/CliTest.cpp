// znck-cli as a black box: the built program is run on a fresh database of each engine and what
// it prints is compared with the core's own sets.
#include "CliConnection.h"
#include "CliRun.h"
#include "TempHome.h"
#include "TestDb.h"

#include "data/Database.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Schema.h"
#include "documents/BillQuery.h"
#include "masterdata/IdFlds.h"
#include "masterdata/MasterRef.h"
#include "services/OpLog.h"
#include "services/Operator.h"
#include "shell/AppInit.h"
#include "stock/StockSets.h"
#include "stock/Totals.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

namespace {

using TRun = TCliRun;

// Splits RFC 4180 text (as the program writes it) into rows of cells.
QList<QStringList> ParseCsv(const QString& text)
{
    // A small state machine over the characters. Between an opening and a closing quote, commas
    // and newlines are kept as cell text, and a doubled quote stands for one quote. Outside
    // quotes, ',' ends a cell, '\n' ends a row, and '\r' is dropped, so CRLF endings read the same
    // as LF. For example, "a,""b""" followed by a newline gives one row whose one cell is a,"b".
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The check on i + 1 keeps the look-ahead inside the text. The extra ++i skips the
            // second quote of the pair, so the pair adds one quote to the cell.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                cell += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cell += c;
        } else if (c == QLatin1Char('"')) {
            // A quote outside quoted text only opens quoting and is not kept in the cell.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << cell, cell.clear();
        } else if (c == QLatin1Char('\n')) {
            // The last cell of a line is pushed before the row is closed. A row is only added at a
            // newline, so each row the program writes, the last included, is expected to end with
            // one.
            row << cell, cell.clear();
            rows << row, row.clear();
        } else if (c != QLatin1Char('\r')) {
            cell += c;
        }
    }
    // Text with no newline at all gives no rows; callers that index rows[0] assert on the size
    // first, or go through CsvColumn, which copes with empty input.
    return rows;
}

// The cells under the column titled `name`, from the row after the titles on.
QStringList CsvColumn(const QList<QStringList>& rows, const QString& name);

// The demonstration data made by the program's own init, on an empty database.
class CliTest : public DbTest {
protected:
    // The fixture makes no schema: init --demo has to find an empty database. InitDemo and the
    // test of a database that already holds a table both depend on this.
    bool WithSchema() const override { return false; }

    TRun Cli(QStringList args)
    {
        // Every run is given the fixture's connection, with the server password on the server
        // engine moved into server.pw, and the temporary folder as its home. The test's own
        // arguments follow.
        return RunCli(ConnectArgs(ConnectionString(), m_home.File(QStringLiteral("server.pw"))) + args, m_home.Path());
    }
    void InitDemo()
    {
        // The program itself builds the schema and the demonstration data. InitializeProgram then
        // prepares this process's own core on that database, so the sets the tests compare with
        // can be opened here.
        const TRun r = Cli({QStringLiteral("init"), QStringLiteral("--demo")});
        ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
        InitializeProgram();
    }
    QString WriteFile(const QString& name, const QByteArray& content)
    {
        // Same raw byte write as the import fixture: no encoding is applied, and the path is
        // returned even when the open failed.
        const QString path = m_home.File(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    TTempHome m_home;
    // The one end date used by the stock and period queries, so the program and the core are
    // always asked about the same day.
    const QDate m_end{2030, 12, 31};
};

TEST_P(CliTest, InitDemoThenStockMatchesTheStockSetAtTheDate)
{
    InitDemo();
    // -1 asks for all warehouses, which is how HouseId2Fld takes "all". 1 asks for the warehouse
    // of Id 1, and only that value is passed on as --house.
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
        // One header row plus one row per record. Rows are then compared by position, so the
        // program must list them in the set's own order.
        ASSERT_EQ(rows.size(), ds.RecordCount() + 1);
        ASSERT_GT(ds.RecordCount(), 0);
        const QStringList head = rows[0];
        // Columns are found by their keys, not by position, so added or reordered columns do not
        // break the test. A missing key fails the assertions just below.
        const int code = head.indexOf(QStringLiteral("WareCode"));
        const int qty = head.indexOf(QStringLiteral("Stock"));
        const int fund = head.indexOf(QStringLiteral("Fund"));
        ASSERT_GE(code, 0);
        ASSERT_GE(qty, 0);
        ASSERT_GE(fund, 0);
        int r0 = 1;
        // r0 starts at 1 to step past the header and moves in step with the set's cursor.
        for (ds.First(); !ds.Eof(); ds.Next(), ++r0) {
            EXPECT_EQ(rows[r0][code], ds.FieldByName(QStringLiteral("WareCode"))->AsString());
            // The CSV text, read back as a double, must match the set's value to within a few
            // units in the last place. The program therefore writes numbers with full precision.
            EXPECT_DOUBLE_EQ(rows[r0][qty].toDouble(), ds.FieldByName(QStringLiteral("Stock"))->AsFloat());
            EXPECT_DOUBLE_EQ(rows[r0][fund].toDouble(), ds.FieldByName(QStringLiteral("Fund"))->AsFloat());
        }
    }

    // the aligned table names the columns by their captions
    const TRun text = Cli({QStringLiteral("stock"), QStringLiteral("--date"), m_end.toString(Qt::ISODate), QStringLiteral("--hide-zero")});
    ASSERT_EQ(text.Code, 0);
    // Only the start of the output is shown on failure, to keep the message short.
    EXPECT_TRUE(text.Out.startsWith(QStringLiteral("助查码"))) << text.Out.left(200).toStdString();
}

TEST_P(CliTest, TotalsCsvAndLedgerJsonReadBackAsTheSetsShowThem)
{
    InitDemo();
    const QDate from(2000, 1, 1);
    // Without --by, the totals are compared with the warehouse totals set over the same period, as
    // opened below.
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
    // As with stock, one header row plus one CSV row per warehouse row, in the set's order.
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
    // The JSON form is a plain array of row objects, one per record, which the size check relies
    // on.
    const QJsonArray json = QJsonDocument::fromJson(ledger.Out.toUtf8()).array();
    // The same period record is reused. TakeWare has to accept the ware for the core's detail set
    // to be opened over the same ware and period.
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
        // StockQty is the running stock after each row. Comparing it row by row checks that the
        // program walks the rows in the same order as the set.
        EXPECT_NEAR(o.value(QStringLiteral("StockQty")).toDouble(), d.FieldByName(QStringLiteral("StockQty"))->AsFloat(), 1e-9);
    }

    // an xlsx workbook is written to the named file
    const QString book = m_home.File(QStringLiteral("totals.xlsx"));
    // xlsx is written to the file named by --output. The usage test shows that xlsx without a file
    // is refused.
    const TRun xlsx = Cli({QStringLiteral("totals"), QStringLiteral("--by"), QStringLiteral("class"), QStringLiteral("--from"),
                           from.toString(Qt::ISODate), QStringLiteral("--to"), m_end.toString(Qt::ISODate),
                           QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--output"), book});
    ASSERT_EQ(xlsx.Code, 0) << xlsx.Err.toStdString();
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An xlsx workbook is a zip archive, and a zip begins with the two bytes PK. Only that is
    // checked, not the sheets inside.
    EXPECT_TRUE(f.read(2) == "PK");
}

TEST_P(CliTest, InitRefusesADatabaseThatHoldsTables)
{
    // One foreign table is enough to make the database not empty.
    Db().Execute(QStringLiteral("create table other_program (Id integer primary key)"));
    const TRun r = Cli({QStringLiteral("init"), QStringLiteral("--demo")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[exists]: "))) << r.Err.toStdString();
    // After the refusal the table list holds only the foreign table, so init made nothing before
    // refusing.
    EXPECT_EQ(DatabaseTables(Db()), QStringList{QStringLiteral("other_program")});
}

TEST_P(CliTest, LoginReadsThePasswordFromAFileAndChecksTheRight)
{
    InitDemo();
    TOperatorSet ops;
    ops.Open();
    // The clerk's rights list holds only 21. The cases below show this is enough for stock but not
    // for totals.
    ops.Add({QStringLiteral("clerk"), QStringLiteral("s3cret"), QStringLiteral("库管"), {}, {}, QStringLiteral(",21,")});
    // Both files end with a newline, so the program reads the password up to the line end.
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
    // Each case prints the user and command on failure so the failing row can be found. Whatever
    // the outcome, the password text must never appear in standard error.
    for (const Case& c : cases) {
        const TRun r = Cli(QStringList{QStringLiteral("--user"), c.User, QStringLiteral("--password-file"), c.PasswordFile} + c.Command);
        EXPECT_EQ(r.Code, c.Code) << c.User.toStdString() << " " << c.Command.first().toStdString() << ": " << r.Err.toStdString();
        // Successful cases carry no key and are checked only by their exit code.
        if (!c.Key.isEmpty())
            EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[%1]: ").arg(c.Key))) << r.Err.toStdString();
        EXPECT_FALSE(r.Err.contains(QStringLiteral("s3cret")));
    }
}

// The carry-forward needs a login with its right; it keeps every ware's stock after the cut-off.
TEST_P(CliTest, CarryFoldsTheBillsForAnOperatorWithTheRightAndKeepsTheStock)
{
    InitDemo();
    TOperatorSet ops;
    ops.Open();
    ops.Add({QStringLiteral("clerk"), QStringLiteral("s3cret"), QStringLiteral("库管"), {}, {}, QStringLiteral(",21,")});
    const QString clerkPw = WriteFile(QStringLiteral("clerk.pw"), "s3cret\n");
    const QString saPw = WriteFile(QStringLiteral("sa.pw"), "\n");
    // Every carry below uses the same cut-off, either alone or with --preview.
    const QStringList carry{QStringLiteral("carry"), QStringLiteral("--to"), QStringLiteral("2026-09-30")};
    // Each ware's quantity after all bills, as the core's own calculator reckons it, keyed by ware
    // Id. Whole maps can then be compared before and after the carry.
    const auto stock = [] {
        std::map<int, double> out;
        TWareCalc calc;
        calc.Open(QDate(2030, 12, 31));
        for (QSqlQuery q = Db().Select("select Id from ware"); q.next();)
            out[q.value(0).toInt()] = calc.Balance(q.value(0).toInt()).Qty;
        return out;
    };
    // Taken before any carry, along with the put-in bill count, as the reference for every later
    // comparison.
    const auto before = stock();
    const int bills = Db().SelectValue("select count(*) from putin").toInt();

    // Without --user the carry is refused as wrong usage, exit 2, and the message says it needs a
    // login.
    TRun r = Cli(carry);
    EXPECT_EQ(r.Code, 2);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("carry 需要登录"))) << r.Err.toStdString();
    // The clerk logs in but lacks the carry right, so the exit is 1 with the no-right key.
    r = Cli(QStringList{QStringLiteral("--user"), QStringLiteral("clerk"), QStringLiteral("--password-file"), clerkPw} + carry);
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[no-right]: "))) << r.Err.toStdString();
    // Month 13 is no date, so this is wrong usage with exit 2, even for sa.
    r = Cli(QStringList{QStringLiteral("--user"), QStringLiteral("sa"), QStringLiteral("--password-file"), saPw, QStringLiteral("carry"),
                        QStringLiteral("--to"), QStringLiteral("2026-13-01")});
    EXPECT_EQ(r.Code, 2);
    // After three refusals the put-in count has not moved, so none of them folded anything.
    EXPECT_EQ(Db().SelectValue("select count(*) from putin").toInt(), bills) << "nothing carried by the refusals";

    const QStringList sa{QStringLiteral("--user"), QStringLiteral("sa"), QStringLiteral("--password-file"), saPw};
    r = Cli(sa + carry + QStringList{QStringLiteral("--preview")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // On the untouched demonstration data the preview finds no ware whose closing value would
    // change.
    EXPECT_EQ(r.Out, QStringLiteral("结转至 2026-09-30 不改变任何货品的结存金额.\n"));
    // a take-out line typed above its cost (a monthly average ware: an issue's own price values nothing else)
    const int line = Db().SelectValue("select min(d.dlId) from takeoutdl d, takeout m, ware w"
                                      " where d.MastId=m.Id and d.WareId=w.Id and w.CostId=0 and m.BizDate<='2026-09-30'").toInt();
    // Price goes up by 1 and Fund by Qty, so Fund stays Qty times Price. For example, 3 at 2 with
    // fund 6 becomes 3 at 3 with fund 9. The bill's value now differs from the cost for exactly
    // one ware.
    Db().Execute("update takeoutdl set Price=Price+1, Fund=Fund+Qty where dlId=:Id", {MakeParam("Id", line)});
    r = Cli(sa + carry + QStringList{QStringLiteral("--preview")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // The preview now reports one ware and a total difference. It shows the value by the bill and
    // the value by the costing method side by side.
    EXPECT_TRUE(r.Out.startsWith(QStringLiteral("结转至 2026-09-30 将改变 1 项货品的结存金额, 差额合计 "))) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("按单据金额 "))) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("按成本计价 "))) << r.Out.toStdString();
    EXPECT_EQ(Db().SelectValue("select count(*) from putin").toInt(), bills) << "a preview carries nothing";

    r = Cli(sa + carry);
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // Blank lines are dropped. The real run prints the preview line, one line for the changed
    // ware, and a summary.
    QStringList out = r.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 3) << r.Out.toStdString();   // the preview, its one ware, the summary
    EXPECT_TRUE(out[0].contains(QStringLiteral("将改变 1 项货品")));
    EXPECT_TRUE(out[2].startsWith(QStringLiteral("结转至 2026-09-30 完成: 货品 "))) << r.Out.toStdString();
    // No put-in bill dated on or before the cut-off is left. Later bills stay, so the total count
    // falls but does not reach zero.
    EXPECT_EQ(Db().SelectValue("select count(*) from putin where BizDate<=:D", {MakeParam("D", QDate(2026, 9, 30))}).toInt(), 0);
    EXPECT_LT(Db().SelectValue("select count(*) from putin").toInt(), bills);
    // Folding bills into balances must leave each ware's quantity after all bills exactly as it
    // was.
    EXPECT_EQ(stock(), before);
}

// Every fault is made with plain SQL past the bill objects (references off), as a broken program
// or a hand edit would leave it; the check names each by its key word and exits 1.
TEST_P(CliTest, CheckIsCleanOnTheDemoDataAndFindsEachInjectedFault)
{
    InitDemo();
    const TRun clean = Cli({QStringLiteral("check")});
    // Both streams are shown on failure, since the report goes to standard output and the error
    // line to standard error.
    ASSERT_EQ(clean.Code, 0) << clean.Out.toStdString() << clean.Err.toStdString();
    EXPECT_TRUE(clean.Out.contains(QStringLiteral("没有发现问题"))) << clean.Out.toStdString();

    Db().Execute(IsPg() ? QStringLiteral("set session_replication_role = replica") : QStringLiteral("PRAGMA foreign_keys=OFF"));
    // The first warehouse and the first ware, bound as :H and :W wherever a fault's SQL names
    // them.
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
        {"a take-out line typed above its cost",
         {QStringLiteral("update takeoutdl set Price=Price+1, Fund=Fund+Qty where dlId=(select min(d.dlId) from takeoutdl d, ware w"
                         " where d.WareId=w.Id and w.CostId=0)")},
         QStringLiteral("value-differs")},
        {"wares edited to a costing method the ledger walk does not know",
         {QStringLiteral("update ware set CostId=99 where Id in (select WareId from putindl d, putin m where m.Id=d.MastId)")},
         QStringLiteral("stock-mismatch")},

        {"an operations log entry edited by hand", {QStringLiteral("update oplog set ObjName='x' where Id=2")},
         QStringLiteral("oplog-chain")},
    };
    // Three ware change entries go into the operations log through the program's own recorder
    // before any fault is made. The log then has entries for the last fault to edit by hand.
    for (int k = 1; k <= 3; ++k)
        RecordOp(Db(), TOpLogEntry(OpAction::Change, OpKind::Ware, QString::number(k), QStringLiteral("W%1").arg(k)));
    // Faults pile up: each one stays in place when the next is made. So each check run must report
    // more lines than the one before, and also a line with the new fault's key.
    int before = 0;
    for (const Fault& f : faults) {
        for (const QString& sql : f.Sql) {
            TDBParameters params;
            // Each statement is given only the parameters it mentions, either :H, :W, both, or
            // none.
            for (const TDBParameter& p : hw)
                if (sql.contains(u':' + p.Name))
                    params.append(p);
            Db().Execute(sql, params);
        }
        // The TSV form is used because each problem is one line that starts with its key and a
        // tab, which makes it easy to search.
        const TRun r = Cli({QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("tsv")});
        EXPECT_EQ(r.Code, 1) << f.Name;
        EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[check]: "))) << f.Name << ": " << r.Err.toStdString();
        // TSV lines end in CRLF, so the output is split on that pair. Empty pieces are dropped.
        QStringList lines = r.Out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty()) << f.Name;
        lines.removeFirst();   // the header
        EXPECT_GT(lines.size(), before) << f.Name;
        // The key is matched with its following tab, so a key that is the prefix of a longer one
        // does not count.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(f.Key + u'\t'); }))
            << f.Name << ":\n" << r.Out.toStdString();
        // The problem count of this run becomes the floor for the next fault.
        before = int(lines.size());
    }
}

// A kept stock row changed past the program is found, and --repair makes the table again.
TEST_P(CliTest, CheckRepairMakesTheKeptStockAgainFromTheBills)
{
    InitDemo();
    // Raises the kept quantity of one ware past the bills, without the program knowing.
    Db().Execute(QStringLiteral("update stockbal set Qty=Qty+1 where WareId=(select min(WareId) from stockbal)"));
    const TRun found = Cli({QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("tsv")});
    EXPECT_EQ(found.Code, 1);
    // The mismatch is found by plain check, and no login is needed to read.
    EXPECT_TRUE(found.Out.contains(QStringLiteral("stockbal-mismatch\t"))) << found.Out.toStdString();
    // it writes, so it is sa's
    const QString saPw = WriteFile(QStringLiteral("sa.pw"), "\n");
    const TRun repaired = Cli({QStringLiteral("--user"), QStringLiteral("sa"), QStringLiteral("--password-file"), saPw,
                               QStringLiteral("check"), QStringLiteral("--repair")});
    // Repair exits 0 after remaking the table. Its note goes to standard error, not to the report.
    EXPECT_EQ(repaired.Code, 0) << repaired.Out.toStdString() << repaired.Err.toStdString();
    EXPECT_TRUE(repaired.Err.contains(QStringLiteral("库存表已按单据重新计算"))) << repaired.Err.toStdString();
}

// The log for an operator with its right, by period, operator and action; the failed login of
// the try without the right is there too, without the password.
TEST_P(CliTest, LogListsTheEntriesForAnOperatorWithTheRight)
{
    InitDemo();
    TOperatorSet ops;
    ops.Open();
    ops.Add({QStringLiteral("clerk"), QStringLiteral("s3cret"), QStringLiteral("库管"), {}, {}, QStringLiteral(",21,")});
    // The boss's rights list holds only 10009, which is enough to read the log that the clerk is
    // refused.
    ops.Add({QStringLiteral("boss"), QStringLiteral("b0ss-pw"), QStringLiteral("老板"), {}, {}, QStringLiteral(",10009,")});
    const QString clerkPw = WriteFile(QStringLiteral("clerk.pw"), "s3cret\n");
    const QString bossPw = WriteFile(QStringLiteral("boss.pw"), "b0ss-pw\n");
    const QString badPw = WriteFile(QStringLiteral("bad.pw"), "wrong-pw\n");
    // The period is today alone. The expected list below shows that the entries are exactly those
    // this test makes, in the order they were made.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QStringList log{QStringLiteral("log"), QStringLiteral("--from"), today, QStringLiteral("--to"), today};

    // The clerk's try is refused for want of the right, but its login still enters the log.
    const TRun refused = Cli(QStringList{QStringLiteral("--user"), QStringLiteral("clerk"), QStringLiteral("--password-file"), clerkPw} + log);
    EXPECT_EQ(refused.Code, 1);
    EXPECT_TRUE(refused.Err.startsWith(QStringLiteral("错误[no-right]: "))) << refused.Err.toStdString();
    // A wrong password for the boss is a login failure with exit 1, and it too is logged.
    EXPECT_EQ(Cli(QStringList{QStringLiteral("--user"), QStringLiteral("boss"), QStringLiteral("--password-file"), badPw} + log).Code, 1);

    const QStringList boss{QStringLiteral("--user"), QStringLiteral("boss"), QStringLiteral("--password-file"), bossPw};
    const TRun all = Cli(boss + log + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(all.Code, 0) << all.Err.toStdString();
    const QList<QStringList> rows = ParseCsv(all.Out);
    // The Action column of the CSV, read through its key.
    const QStringList actions = CsvColumn(rows, QStringLiteral("Action"));
    // the two operators added, the clerk's login, the boss's failed and good logins
    EXPECT_EQ(actions, (QStringList{"新增", "新增", "登陆", "登陆失败", "登陆"})) << all.Out.toStdString();
    // The first two entries are the operators added by this process through TOperatorSet, so only
    // the three login entries after them are checked for the program's name.
    EXPECT_EQ(CsvColumn(rows, QStringLiteral("Program")).mid(2), (QStringList{"znck-cli", "znck-cli", "znck-cli"}));
    // Neither the wrong password tried nor the clerk's password may appear anywhere in the log
    // output.
    EXPECT_FALSE(all.Out.contains(QStringLiteral("wrong-pw")) || all.Out.contains(QStringLiteral("s3cret")));

    // Filtering by action and by user at once. The user is given in capitals, yet the single entry
    // found carries the id as stored.
    const TRun failed = Cli(boss + log + QStringList{QStringLiteral("--action"), QStringLiteral("登陆失败"), QStringLiteral("--user"),
                                                     QStringLiteral("BOSS"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(failed.Code, 0) << failed.Err.toStdString();
    const QJsonArray entries = QJsonDocument::fromJson(failed.Out.toUtf8()).array();
    ASSERT_EQ(entries.size(), 1) << failed.Out.toStdString();
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("ObjId")).toString(), "boss");
    // An action name the log does not know is wrong usage, exit 2.
    const TRun wrong = Cli(boss + log + QStringList{QStringLiteral("--action"), QStringLiteral("偷看")});
    EXPECT_EQ(wrong.Code, 2);
}

// The values of one column of a result, in its order.
QStringList ColumnOf(TDataSet& ds, const QString& field)
{
    // Walks from the first record to the end, so the set's current row is left past the last one.
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field)->AsString();
    return out;
}

QStringList CsvColumn(const QList<QStringList>& rows, const QString& name)
{
    QStringList out;
    // k is -1 when there are no rows or no title of that name. The loop then does not run, and the
    // result is empty.
    const int k = rows.isEmpty() ? -1 : int(rows[0].indexOf(name));
    for (int r = 1; r < rows.size() && k >= 0; ++r)
        out << rows[r][k];
    return out;
}

TEST_P(CliTest, BillsListWhatTheBillQueriesFind)
{
    InitDemo();
    const QDate from(2000, 1, 1);
    // The smallest ware code among take-out lines, so the lines query below has rows.
    const QString takeoutWare = Db().SelectValue(QStringLiteral("select min(w.Code) from takeoutdl d, ware w where d.WareId=w.Id")).toString();
    // The destination warehouse of some move, the warehouse of some stocktake, and the supplier of
    // some put-in, each taken as the smallest value present.
    const int moveIn = Db().SelectValue(QStringLiteral("select min(InId) from move")).toInt();
    const int house = Db().SelectValue(QStringLiteral("select min(HouseId) from regulate")).toInt();
    const int supplier = Db().SelectValue(QStringLiteral("select min(SupplierId) from putin")).toInt();
    ASSERT_FALSE(takeoutWare.isEmpty());
    ASSERT_GT(moveIn, 0);
    ASSERT_GT(house, 0);
    ASSERT_GT(supplier, 0);
    // Opens each criteria record for editing and sets its period. The lambda is generic so it can
    // serve the put-in and take-out reports, the move record and the stocktake finder, since each
    // has DataSet, BeginDateFld and EndDateFld.
    const auto period = [&](auto& w) {
        w.DataSet()->Edit();
        w.BeginDateFld->SetValue(from.startOfDay());
        w.EndDateFld->SetValue(m_end.startOfDay());
    };
    // Each case pairs the program's bills arguments and the column to compare with a callable. The
    // callable runs the core's own query with the same criteria and returns that column.
    struct Case {
        QStringList Args;
        QString Column;
        std::function<QStringList()> Expected;
    } cases[] = {
        {{QStringLiteral("putin")}, QStringLiteral("Code"),
         [&] { TPutinReport r; period(r); r.QueryBills(); return ColumnOf(*r.BillSet->DataSet(), QStringLiteral("Code")); }},
        {{QStringLiteral("putin"), QStringLiteral("--supplier"), QString::number(supplier)}, QStringLiteral("Code"),
         [&] { TPutinReport r; period(r); r.SupplierIdFld->SetValue(supplier); r.QueryBills();
               return ColumnOf(*r.BillSet->DataSet(), QStringLiteral("Code")); }},
        {{QStringLiteral("takeout"), QStringLiteral("--list"), QStringLiteral("lines"), QStringLiteral("--ware-code"), takeoutWare},
         QStringLiteral("sQty"),
         [&] { TTakeoutReport r; period(r); r.WareCodeFld->SetValue(takeoutWare); r.QueryLines();
               return ColumnOf(*r.WareBizrecordSet->DataSet(), QStringLiteral("sQty")); }},
        {{QStringLiteral("move"), QStringLiteral("--list"), QStringLiteral("wares"), QStringLiteral("--in"), QString::number(moveIn)},
         QStringLiteral("tQty"),
         [&] { TMoveWhere w; period(w); w.InIdFld->SetValue(moveIn); TMoveWareSumSet sum; w.QueryWareSum(sum);
               return ColumnOf(*sum.DataSet(), QStringLiteral("tQty")); }},
        {{QStringLiteral("regulate"), QStringLiteral("--house"), QString::number(house)}, QStringLiteral("Code"),
         [&] { TRegulateFndr f; period(f); f.HouseIdFld->SetValue(house); f.QueryBills();
               return ColumnOf(*f.ResultSet->DataSet(), QStringLiteral("Code")); }},
    };
    for (const Case& c : cases) {
        // Every case gets the same period and CSV output appended after its own arguments.
        const TRun r = Cli(QStringList{QStringLiteral("bills")} + c.Args
                           + QStringList{QStringLiteral("--from"), from.toString(Qt::ISODate), QStringLiteral("--to"),
                                         m_end.toString(Qt::ISODate), QStringLiteral("--format"), QStringLiteral("csv")});
        ASSERT_EQ(r.Code, 0) << c.Args.join(' ').toStdString() << ": " << r.Err.toStdString();
        // The expected list must not be empty, so each comparison is made over real rows.
        const QStringList expected = c.Expected();
        EXPECT_FALSE(expected.isEmpty()) << c.Args.join(' ').toStdString();
        QStringList got = CsvColumn(ParseCsv(r.Out), c.Column);
        if (c.Column != QLatin1String("Code")) {   // numbers as numbers
            QStringList a, b;
            for (const QString& v : got) a << QString::number(v.toDouble());
            for (const QString& v : expected) b << QString::number(v.toDouble());
            got = a;
            EXPECT_EQ(got, b) << c.Args.join(' ').toStdString();
        } else {
            EXPECT_EQ(got, expected) << c.Args.join(' ').toStdString();
        }
    }

    // the aligned table and a criterion the kind does not have
    const TRun text = Cli({QStringLiteral("bills"), QStringLiteral("move"), QStringLiteral("--from"), from.toString(Qt::ISODate),
                           QStringLiteral("--to"), m_end.toString(Qt::ISODate)});
    ASSERT_EQ(text.Code, 0);
    // The text form's first column is captioned with the bill code's caption.
    EXPECT_TRUE(text.Out.startsWith(QStringLiteral("编号"))) << text.Out.left(100).toStdString();
    const TRun wrong = Cli({QStringLiteral("bills"), QStringLiteral("move"), QStringLiteral("--supplier"), QStringLiteral("1"),
                            QStringLiteral("--from"), from.toString(Qt::ISODate), QStringLiteral("--to"), m_end.toString(Qt::ISODate)});
    // A move has no supplier criterion, so passing one is wrong usage with exit 2.
    EXPECT_EQ(wrong.Code, 2);
}

// post: the sa of a new database logs in with an empty password.
class CliPostTest : public CliTest {
protected:
    void SetUp() override
    {
        // When the base SetUp has skipped the test, nothing else here runs.
        CliTest::SetUp();
        if (IsSkipped())
            return;
        InitDemo();
        m_pw = WriteFile(QStringLiteral("sa.pw"), "\n");
        // The smallest and largest ware codes are two different wares whenever the data holds more
        // than one.
        m_ware1 = Db().SelectValue(QStringLiteral("select min(Code) from ware")).toString();
        m_ware2 = Db().SelectValue(QStringLiteral("select max(Code) from ware")).toString();
        m_house = Db().SelectValue(QStringLiteral("select min(Id) from warehouse")).toInt();
        // The warehouse and employee with the smallest Ids serve as every bill's warehouse and
        // handler.
        m_handman = Db().SelectValue(QStringLiteral("select min(Id) from employee")).toInt();
        // a ware the warehouse holds, for a take-out that is no shortage
        TWareStockSetHWhere where;
        where.Reset();
        where.EndDateFld->SetValue(m_end.startOfDay());
        where.HouseId2Fld->SetValue(m_house);
        TWareStockSetH set;
        set.Open(where);
        TDataSet& ds = *set.DataSet();
        // Stops at the first ware with a stock of at least 2 in that warehouse. A take-out of 1
        // then still leaves stock, and the file that takes all but one of it has a positive
        // quantity.
        for (ds.First(); !ds.Eof() && m_stocked.isEmpty(); ds.Next())
            if (ds.FieldByName(QStringLiteral("Stock"))->AsFloat() >= 2)
                m_stocked = ds.FieldByName(QStringLiteral("WareCode"))->AsString();
        ASSERT_FALSE(m_stocked.isEmpty());
        // the stock a take-out is checked against: after every bill
        m_stockedQty = Db().SelectValue(QStringLiteral("select Qty from stockbal where HouseId=:H and WareId=(select Id from ware where Code=:C)"),
                                        {MakeParam(QStringLiteral("H"), m_house), MakeParam(QStringLiteral("C"), m_stocked)})
                           .toDouble();
    }
    TRun Post(const QString& kind, const QByteArray& csv, const QString& user = QStringLiteral("sa"), QStringList more = {})
    {
        // Every post writes the same bills.csv, replacing the previous one. Whichever user is
        // named, the sa password file from SetUp is given.
        const QString file = WriteFile(QStringLiteral("bills.csv"), csv);
        return Cli(QStringList{QStringLiteral("--user"), user, QStringLiteral("--password-file"), m_pw, QStringLiteral("post"), kind, file}
                   + more);
    }
    // Every bill and line of every kind: what a refused post must leave as it was.
    static QList<int> Counts()
    {
        // Eight counts in a fixed order: index 0 is put-in bills, 1 is put-in lines, 2 is take-out
        // bills, and so on in pairs.
        QList<int> out;
        for (const char* t : {"putin", "putindl", "takeout", "takeoutdl", "move", "movedl", "regulate", "regulatedl"})
            out << Db().SelectValue(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))).toInt();
        return out;
    }
    // The column titles are passed as written and end with a newline.
    QByteArray Head(const char* cols) const { return QByteArray(cols) + "\n"; }
    // Cells are joined with commas and no quoting, so a cell that holds a comma must carry its own
    // quotes, as the bill note below does.
    QByteArray Line(const QStringList& cells) const { return cells.join(u',').toUtf8() + "\n"; }

    QString m_pw, m_ware1, m_ware2, m_stocked;
    double m_stockedQty = 0;
    int m_house = 0, m_handman = 0;
};

TEST_P(CliPostTest, GoodFileStoresOneBillPerBillNumberThroughTheBillObjects)
{
    const QString h = QString::number(m_house), e = QString::number(m_handman);
    // The file starts with a UTF-8 byte order mark, which the header must still be recognised
    // past. The second A-1 line leaves the bill's values empty and so takes them from the first
    // line.
    const QByteArray csv = "\xEF\xBB\xBF" + Head("BillNo,BizDate,HouseId,HandmanId,Note,WareCode,Qty,Price,LineNote")
                           + Line({"A-1", "2030-01-05", h, e, "\"进货, 一\"", m_ware1, "2", "3.5", "first"})
                           + Line({"A-1", "", "", "", "", m_ware2, "1", "10", ""})
                           + Line({"B-2", "2030-01-06", h, e, "", m_ware1, "4", "1", ""});
    const QList<int> before = Counts();
    const TRun r = Post(QStringLiteral("putin"), csv, QStringLiteral("sa"), {QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QList<QStringList> rows = ParseCsv(r.Out);
    // A header row plus one row per stored bill: A-1 with 2 lines and B-2 with 1.
    ASSERT_EQ(rows.size(), 3) << r.Out.toStdString();
    EXPECT_EQ(CsvColumn(rows, QStringLiteral("BillNo")), (QStringList{QStringLiteral("A-1"), QStringLiteral("B-2")}));
    EXPECT_EQ(CsvColumn(rows, QStringLiteral("Lines")), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(Counts()[0], before[0] + 2);
    // Two bills and three lines, written through the bill objects and not by plain inserts.
    EXPECT_EQ(Counts()[1], before[1] + 3);

    // Code is the number the program gave each bill. The file's own BillNo is stored as UserCode,
    // as the read below shows.
    const QStringList codes = CsvColumn(rows, QStringLiteral("Code"));
    QSqlQuery q = Db().Select(QStringLiteral("select UserCode, BizDate, HouseId, Billman, Fund, [Note], SignId, TypeId from putin where Code=:C"),
                              {MakeParam(QStringLiteral("C"), codes.value(0))});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("A-1"));
    EXPECT_EQ(q.value(1).toDate(), QDate(2030, 1, 5));
    EXPECT_EQ(q.value(2).toInt(), m_house);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("sa"));
    // 2 at 3.5 plus 1 at 10 gives a bill fund of 17.
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 17.0);
    // The quotes that kept the note's comma inside one cell are gone, and the comma stays.
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("进货, 一"));
    EXPECT_EQ(q.value(6).toInt(), 1);   // the defaults of a new bill
    EXPECT_EQ(q.value(7).toInt(), 1);
    // Releases the read before the next program run.
    q.finish();   // an open read would keep the next program's commit of an SQLite file waiting

    // the stock now holds what came in
    EXPECT_EQ(Cli({QStringLiteral("check")}).Code, 0);

    // where the settings only warn about negative stock, the bill is stored and the shortage told
    const TRun warned = Post(QStringLiteral("takeout"), Head("BillNo,BizDate,HouseId,HandmanId,WareCode,Qty")
                                                            + Line({"C-3", "2030-01-07", h, e, m_ware2, "99999999"}));
    EXPECT_EQ(warned.Code, 0) << warned.Err.toStdString();
    // The shortage is told as a 提示 line on standard error, naming the bill number, while the exit
    // stays 0.
    EXPECT_TRUE(warned.Err.contains(QStringLiteral("提示[stock-shortage]: 单号 C-3"))) << warned.Err.toStdString();
    EXPECT_EQ(Counts()[2], before[2] + 1);
}

// Each refusal names its row and reason, and the bills before it in the file are not stored either.
TEST_P(CliPostTest, RefusedFileStoresNothing)
{
    // Set before any case, so every shortage below is a refusal rather than a warning.
    Db().Execute(QStringLiteral("update keyvalue set [Value]='2' where KeyId=15"));   // negative stock forbidden
    TOperatorSet ops;
    ops.Open();
    // The clerk is added with an empty password, so the shared empty password file logs it in too.
    // Its rights list holds only 21.
    ops.Add({QStringLiteral("clerk"), QString(), QStringLiteral("库管"), {}, {}, QStringLiteral(",21,")});
    const QString h = QString::number(m_house), e = QString::number(m_handman);
    const QByteArray head = Head("BillNo,BizDate,HouseId,HandmanId,WareCode,Qty");
    // A valid one-line bill. Most cases put it first, to show that bills before the refused row
    // are not stored either.
    const QByteArray good = Line({"OK-1", "2030-02-01", h, e, m_ware1, "1"});
    struct Case {
        const char* Name;
        QString Kind;
        QByteArray Csv;
        QString Key;
        int Row;
        QString User = QStringLiteral("sa");
    } cases[] = {
        {"more than the stock", QStringLiteral("takeout"),
         head + Line({"OK-1", "2030-02-01", h, e, m_stocked, "1"}) + Line({"X-2", "2030-02-01", h, e, m_ware2, "99999999"}),
         QStringLiteral("stock-shortage"), 3},
        {"more than the stock the file's earlier bills left", QStringLiteral("takeout"),
         head + Line({"T-1", "2030-02-01", h, e, m_stocked, "1"})
             + Line({"T-2", "2030-02-01", h, e, m_stocked, QString::number(m_stockedQty - 1, 'g', 17)})
             + Line({"T-3", "2030-02-01", h, e, m_stocked, "1"}),
         QStringLiteral("stock-shortage"), 4},
        {"an unknown ware", QStringLiteral("putin"), head + good + Line({"X-2", "2030-02-01", h, e, QStringLiteral("NO-SUCH-WARE"), "1"}),
         QStringLiteral("not-found"), 3},
        {"an unknown ware after a blank line: the row of the file", QStringLiteral("putin"),
         head + good + "\n" + Line({"X-2", "2030-02-01", h, e, QStringLiteral("NO-SUCH-WARE"), "1"}), QStringLiteral("not-found"), 4},
        {"a row with more cells than the header names", QStringLiteral("putin"),
         head + good + Line({"X-2", "2030-02-01", h, e, m_ware1, "1", "extra"}), QStringLiteral("csv"), 3},
        {"no warehouse", QStringLiteral("putin"), head + good + Line({"X-2", "2030-02-01", "", e, m_ware1, "1"}),
         QStringLiteral("required"), 3},
        {"a quantity of 0 on a later line", QStringLiteral("putin"),
         head + good + Line({"X-2", "2030-02-01", h, e, m_ware1, "1"}) + Line({"X-2", "", "", "", m_ware2, "0"}),
         QStringLiteral("refused"), 4},
        {"one ware twice in a bill", QStringLiteral("putin"),
         head + good + Line({"OK-1", "", "", "", m_ware1, "2"}), QStringLiteral("refused"), 3},
        {"a bill value that differs between its lines", QStringLiteral("move"),
         Head("BillNo,BizDate,OutId,InId,HandmanId,WareCode,Qty") + Line({"M-1", "2030-02-01", h, h, e, m_ware1, "1"})
             + Line({"M-1", "2030-02-02", "", "", "", m_ware2, "1"}),
         QStringLiteral("csv"), 3},
        {"a date that is no date", QStringLiteral("putin"), head + Line({"X-1", "2030-02-30", h, e, m_ware1, "1"}),
         QStringLiteral("csv"), 2},
        {"a bill number longer than its column", QStringLiteral("putin"),
         head + good + Line({QString(31, u'9'), "2030-02-01", h, e, m_ware1, "1"}), QStringLiteral("csv"), 3},
        {"an unknown column", QStringLiteral("putin"), Head("BillNo,BizDate,Colour,WareCode,Qty"), QStringLiteral("csv"), 1},
        {"a gain and a loss on one stocktake line", QStringLiteral("regulate"),
         Head("BillNo,BizDate,HouseId,HandmanId,WareCode,InQty,OutQty") + Line({"R-1", "2030-02-01", h, e, m_ware1, "1", "1"}),
         QStringLiteral("refused"), 2},
        {"an operator without the right", QStringLiteral("putin"), head + good, QStringLiteral("no-right"), 0, QStringLiteral("clerk")},
    };
    // The counts are taken once. Every case, and so every refused file, must leave all eight
    // exactly as they were.
    const QList<int> before = Counts();
    for (const Case& c : cases) {
        // Each case replaces bills.csv and posts it as its own user, sa unless the case names
        // another.
        const TRun r = Post(c.Kind, c.Csv, c.User);
        EXPECT_EQ(r.Code, 1) << c.Name << ": " << r.Err.toStdString();
        EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[%1]: ").arg(c.Key))) << c.Name << ": " << r.Err.toStdString();
        if (c.Row > 0)
            EXPECT_TRUE(r.Err.contains(QStringLiteral("第 %1 行").arg(c.Row))) << c.Name << ": " << r.Err.toStdString();
        EXPECT_EQ(Counts(), before) << c.Name;
    }

    // without a login nothing is read at all
    const QString file = WriteFile(QStringLiteral("x.csv"), head + good);
    // Without a login the post is wrong usage, exit 2, and the file is not read.
    EXPECT_EQ(Cli({QStringLiteral("post"), QStringLiteral("putin"), file}).Code, 2);
}

ZNCK_ON_BOTH_ENGINES(CliPostTest);

// backup and restore are sa's; a restore puts the backed-up bills back.
TEST_P(CliTest, BackupThenRestoreBringsTheDataBack)
{
    InitDemo();
    TOperatorSet ops;
    ops.Open();
    // The clerk is added with an empty password, so the one empty password file below serves both
    // users.
    ops.Add({QStringLiteral("clerk"), QString(), QStringLiteral("库管"), {}, {}, QStringLiteral(",21,")});
    const QString pw = WriteFile(QStringLiteral("pw"), "\n");
    // The backup goes into a subfolder, which is made first.
    const QString file = m_home.File(QStringLiteral("backup/first.bak"));
    QDir().mkpath(QFileInfo(file).path());
    const auto as = [&](const QString& user, const QStringList& args) {
        return Cli(QStringList{QStringLiteral("--user"), user, QStringLiteral("--password-file"), pw} + args);
    };
    const int bills = Db().SelectValue(QStringLiteral("select count(*) from putin")).toInt();
    ASSERT_GT(bills, 0);

    const TRun refused = as(QStringLiteral("clerk"), {QStringLiteral("backup"), file});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_TRUE(refused.Err.startsWith(QStringLiteral("错误[no-right]: "))) << refused.Err.toStdString();
    // A refused backup leaves no file behind.
    EXPECT_FALSE(QFile::exists(file));

    const TRun backup = as(QStringLiteral("sa"), {QStringLiteral("backup"), file});
    ASSERT_EQ(backup.Code, 0) << backup.Err.toStdString();
    // The completion message names the backup file, and it is the only line printed.
    EXPECT_TRUE(backup.Out.startsWith(QStringLiteral("备份完成: ") + file)) << backup.Out.toStdString();
    EXPECT_EQ(backup.Out.count(u'\n'), 1);
    // Without a terminal on standard error, no progress bar is drawn.
    EXPECT_TRUE(backup.Err.isEmpty()) << "no bar when standard error is no terminal: " << backup.Err.toStdString();
    ASSERT_TRUE(QFile::exists(file));

    // The put-in bills are removed so the restore has something to bring back.
    Db().Execute(QStringLiteral("delete from putindl"));
    Db().Execute(QStringLiteral("delete from putin"));
    // Without --yes the restore is refused as wrong usage, and the clerk is refused for want of
    // the right.
    EXPECT_EQ(as(QStringLiteral("sa"), {QStringLiteral("restore"), file}).Code, 2);   // not confirmed
    EXPECT_EQ(as(QStringLiteral("clerk"), {QStringLiteral("restore"), file, QStringLiteral("--yes")}).Code, 1);
    // A backup file that does not exist gives exit 1. The put-in table still being empty shows
    // that none of the three refusals restored anything.
    const TRun missing = as(QStringLiteral("sa"), {QStringLiteral("restore"), m_home.File(QStringLiteral("none.bak")), QStringLiteral("--yes")});
    EXPECT_EQ(missing.Code, 1);
    EXPECT_EQ(Db().SelectValue(QStringLiteral("select count(*) from putin")).toInt(), 0);

    const TRun restore = as(QStringLiteral("sa"), {QStringLiteral("restore"), file, QStringLiteral("--yes")});
    ASSERT_EQ(restore.Code, 0) << restore.Err.toStdString();
    EXPECT_TRUE(restore.Out.startsWith(QStringLiteral("恢复完成: "))) << restore.Out.toStdString();
    // Dropping and reopening the connection makes this process read the restored data.
    Db().SetConnected(false);   // an SQLite file was replaced under this connection
    Db().SetConnected(true);
    EXPECT_EQ(Db().SelectValue(QStringLiteral("select count(*) from putin")).toInt(), bills);
    // SQLite only: on the server engine, --connect names no file to put a copy beside.
    if (!IsPg()) {
        // the safety copy of a file named by --connect stays beside that file, not in the home folder
        const QDir beside(QFileInfo(Db().GetDataSource()).absolutePath() + QStringLiteral("/backup"));
        ASSERT_NE(beside.absolutePath(), QDir(m_home.File(QStringLiteral("backup"))).absolutePath());
        EXPECT_EQ(beside.entryList({QStringLiteral("恢复前*.bak")}, QDir::Files).size(), 1);
        EXPECT_TRUE(QDir(m_home.File(QStringLiteral("backup"))).entryList({QStringLiteral("恢复前*.bak")}, QDir::Files).isEmpty());
    }
}

// A server password never stands on the command line: it is refused in --connect however the key
// is written, and read from --connect-password-file instead.
TEST_P(CliTest, ConnectionPasswordIsReadFromAFileOnly)
{
    // The fixture's own arguments. After --connect comes the connection text with its password
    // removed.
    const QStringList plain = ConnectArgs(ConnectionString(), m_home.File(QStringLiteral("server.pw")));
    const QString conn = plain[1];
    const QString stock[] = {QStringLiteral("stock"), QStringLiteral("--date"), QStringLiteral("2008-01-01")};
    const struct {
        QStringList Args;
        int Code;
        QString Key;
    } cases[] = {
        {{QStringLiteral("--connect"), conn + QStringLiteral(";Password=secret")}, 2, QStringLiteral("usage")},
        {{QStringLiteral("--connect"), conn + QStringLiteral("; pwd = secret ;")}, 2, QStringLiteral("usage")},
        {{QStringLiteral("--connect"), QStringLiteral("PASSWORD=secret;") + conn}, 2, QStringLiteral("usage")},
        {{QStringLiteral("--connect-password-file"), m_home.File(QStringLiteral("server.pw"))}, 2, QStringLiteral("usage")},
        {{QStringLiteral("--connect"), conn, QStringLiteral("--connect-password-file"), QStringLiteral("-"),
          QStringLiteral("--user"), QStringLiteral("sa"), QStringLiteral("--password-file"), QStringLiteral("-")}, 2, QStringLiteral("usage")},
        {{QStringLiteral("--connect"), conn, QStringLiteral("--connect-password-file"), m_home.File(QStringLiteral("none.pw"))}, 1, QStringLiteral("password-file")},
    };
    // Each case runs the same stock command and must fail with its code and key. The password text
    // must never be echoed. Among the cases, the password key is refused in any letter case, a
    // password file without --connect is usage, and a missing connection password file is exit 1.
    for (const auto& c : cases) {
        const TRun r = RunCli(c.Args + QStringList(std::begin(stock), std::end(stock)), m_home.Path());
        EXPECT_EQ(r.Code, c.Code) << c.Args.join(' ').toStdString() << ": " << r.Err.toStdString();
        EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[%1]: ").arg(c.Key))) << r.Err.toStdString();
        EXPECT_FALSE(r.Err.contains(QStringLiteral("secret"))) << r.Err.toStdString();
    }
    // The refusal message points the user to the option that takes the password from a file.
    const TRun refused = RunCli(QStringList{QStringLiteral("--connect"), conn + QStringLiteral(";Pwd=secret")} + QStringList(std::begin(stock), std::end(stock)), m_home.Path());
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("--connect-password-file FILE"))) << refused.Err.toStdString();

    // the connection the tests use everywhere: on the server its password comes from the file
    InitDemo();
    // ConnectArgs adds the connection password file only for the QPSQL provider, so whether it is
    // there tells which engine this is.
    EXPECT_EQ(plain.contains(QStringLiteral("--connect-password-file")), IsPg());
    // With the password taken from server.pw, a check on the fresh demonstration data passes.
    const TRun check = RunCli(plain + QStringList{QStringLiteral("check")}, m_home.Path());
    EXPECT_EQ(check.Code, 0) << check.Err.toStdString();
}

// An option names its row by Id, by code or by exact name: each form gives the same output.
TEST_P(CliTest, NamesCodesAndIdsGiveTheSameOutput)
{
    InitDemo();
    const QString from = QStringLiteral("2000-01-01"), to = m_end.toString(Qt::ISODate);
    const auto value = [](const QString& sql) { return Db().SelectValue(sql).toString(); };
    // a moved ware whose name no other ware has
    const QString ware = value(QStringLiteral("select min(Id) from ware w where Id in (select WareId from putindl)"
                                              " and (select count(*) from ware v where v.Name=w.Name)=1"));
    const QString supplier = value(QStringLiteral("select min(SupplierId) from putin"));
    const QString client = value(QStringLiteral("select min(ClientId) from takeout"));
    const QString house = value(QStringLiteral("select min(HouseId) from putin"));
    const QString dept = value(QStringLiteral("select min(DeptId) from takeout"));
    const QString handman = value(QStringLiteral("select min(HandmanId) from putin"));
    const QString type = value(QStringLiteral("select min(TypeId) from takeout"));
    const QString cls = value(QStringLiteral("select min(ClassId) from ware where Id in (select WareId from putindl)"));
    ASSERT_FALSE(ware.isEmpty() || supplier.isEmpty() || client.isEmpty() || house.isEmpty() || dept.isEmpty()
                 || handman.isEmpty() || type.isEmpty() || cls.isEmpty());
    // Reads one column of the row a form names. For wareclass the lookup is by its Code column,
    // since the class value taken from ware.ClassId is matched against Code.
    const auto of = [&](const QString& column, const QString& table, const QString& id) {
        return value(QStringLiteral("select %1 from %2 where %3='%4'")
                         .arg(column, table, table == QLatin1String("wareclass") ? QStringLiteral("Code") : QStringLiteral("Id"), id));
    };
    const QStringList period{QStringLiteral("--from"), from, QStringLiteral("--to"), to, QStringLiteral("--format"), QStringLiteral("csv")};
    struct Case {
        QStringList Before;   // the command up to the name
        QStringList Forms;    // Id, code, name
        QStringList After;
    } cases[] = {
        {{"ledger", "ware"}, {ware, of("Code", "ware", ware), of("Name", "ware", ware)}, period},
        {{"ledger", "house"}, {house, of("Name", "warehouse", house)}, period},
        {{"ledger", "dept"}, {dept, of("Name", "department", dept)}, period},
        {{"stock", "--date", to, "--format", "csv", "--house"}, {house, of("Name", "warehouse", house)}, {}},
        {{"stock", "--date", to, "--format", "csv", "--class"}, {cls, of("Name", "wareclass", cls)}, {}},
        {{"totals", "--by", "ware", "--house"}, {house, of("Name", "warehouse", house)}, period},
        {{"bills", "putin", "--supplier"}, {supplier, of("LookId", "supplier", supplier), of("Name", "supplier", supplier)}, period},
        {{"bills", "takeout", "--client"}, {client, of("LookId", "client", client), of("Name", "client", client)}, period},
        {{"bills", "putin", "--handman"}, {handman, of("Name", "employee", handman)}, period},
        {{"bills", "takeout", "--type"}, {type, of("Name", "takeoutype", type)}, period},
        {{"bills", "move", "--in"}, {house, of("Name", "warehouse", house)}, period},
    };
    for (const Case& c : cases) {
        const QString what = c.Before.join(u' ');
        // The first form, the Id, sets the reference output, which must hold a header and at least
        // one row.
        const TRun first = Cli(c.Before + QStringList{c.Forms[0]} + c.After);
        ASSERT_EQ(first.Code, 0) << what.toStdString() << ": " << first.Err.toStdString();
        EXPECT_GT(first.Out.count(u'\n'), 1) << what.toStdString() << ": some rows";
        // Every other form must be non-empty and give byte for byte the same output as the Id.
        for (const QString& form : c.Forms.mid(1)) {
            ASSERT_FALSE(form.isEmpty()) << what.toStdString();
            const TRun r = Cli(c.Before + QStringList{form} + c.After);
            EXPECT_EQ(r.Code, 0) << what.toStdString() << " " << form.toStdString() << ": " << r.Err.toStdString();
            EXPECT_EQ(r.Out, first.Out) << what.toStdString() << " " << form.toStdString();
        }
    }
}

// A name more than one row bears is refused with exit 2, listing them; a name none bears with 1.
TEST_P(CliTest, AnAmbiguousNameIsRefusedListingTheCandidates)
{
    InitDemo();
    const int house = Db().SelectValue(QStringLiteral("select min(Id) from warehouse")).toInt();
    const QString name = Db().SelectValue(QStringLiteral("select Name from warehouse where Id=%1").arg(house)).toString();
    // A second warehouse under the same name as the first, with an Id far past the demonstration
    // rows.
    Db().Execute(QStringLiteral("insert into warehouse (Id, Name) values (990001, '%1')").arg(name));
    const QStringList stock{QStringLiteral("stock"), QStringLiteral("--date"), m_end.toString(Qt::ISODate), QStringLiteral("--house")};

    // The shared name is ambiguous, exit 2. Each candidate is listed on its own indented line as
    // Id and name, and nothing reaches standard output.
    const TRun twice = Cli(stock + QStringList{name});
    EXPECT_EQ(twice.Code, 2);
    EXPECT_TRUE(twice.Err.startsWith(QStringLiteral("错误[ambiguous]: --house: \"%1\" 对应 2 个仓库").arg(name))) << twice.Err.toStdString();
    EXPECT_TRUE(twice.Err.contains(QStringLiteral("\n  %1 %2\n").arg(house).arg(name))) << twice.Err.toStdString();
    EXPECT_TRUE(twice.Err.contains(QStringLiteral("\n  990001 %1").arg(name))) << twice.Err.toStdString();
    EXPECT_TRUE(twice.Out.isEmpty());
    // the Id still names one of them
    EXPECT_EQ(Cli(stock + QStringList{QStringLiteral("990001")}).Code, 0);

    // wares of one name, as the demonstration data has them
    const QString wareName = Db().SelectValue(QStringLiteral("select min(Name) from ware w where (select count(*) from ware v where v.Name=w.Name)>1")).toString();
    ASSERT_FALSE(wareName.isEmpty());
    const TRun wares = Cli({QStringLiteral("ledger"), QStringLiteral("ware"), wareName, QStringLiteral("--from"), QStringLiteral("2000-01-01"),
                            QStringLiteral("--to"), m_end.toString(Qt::ISODate)});
    EXPECT_EQ(wares.Code, 2);
    EXPECT_TRUE(wares.Err.startsWith(QStringLiteral("错误[ambiguous]: ledger ware: \"%1\" 对应").arg(wareName))) << wares.Err.toStdString();
    // Every ware bearing that name must be listed by its code.
    for (QSqlQuery q = Db().Select(QStringLiteral("select Code from ware where Name='%1'").arg(wareName)); q.next();)
        EXPECT_TRUE(wares.Err.contains(q.value(0).toString())) << wares.Err.toStdString();

    // A name that no warehouse bears is not found, exit 1, unlike an ambiguous name with exit 2.
    const TRun none = Cli(stock + QStringList{QStringLiteral("城东仓")});
    EXPECT_EQ(none.Code, 1);
    EXPECT_TRUE(none.Err.startsWith(QStringLiteral("错误[not-found]: --house: 没有 Id、代码或名称为 \"城东仓\" 的仓库"))) << none.Err.toStdString();
    // a put-in type's name is no take-out type's
    const QString putinType = Db().SelectValue(QStringLiteral("select min(Name) from putintype where Name not in (select Name from takeoutype)")).toString();
    const TRun wrongType = Cli({QStringLiteral("bills"), QStringLiteral("takeout"), QStringLiteral("--type"), putinType, QStringLiteral("--from"),
                                QStringLiteral("2000-01-01"), QStringLiteral("--to"), m_end.toString(Qt::ISODate)});
    EXPECT_EQ(wrongType.Code, 1) << wrongType.Err.toStdString();
}

// `list` shows each kind of master data as the program keeps it, with the columns its help names.
TEST_P(CliTest, ListShowsEveryKindOfMasterData)
{
    InitDemo();
    struct Case {
        const char* Kind;
        const char* Sql;   // the rows it lists
        QStringList Keys;
    } cases[] = {
        {"houses", "select count(*) from warehouse", {"Id", "Code", "Name"}},
        {"wares", "select count(*) from ware", {"Id", "Code", "Name", "Class"}},
        {"classes", "select count(*) from wareclass", {"Id", "Code", "Name", "Path"}},
        {"suppliers", "select count(*) from supplier", {"Id", "Code", "Name"}},
        {"clients", "select count(*) from client", {"Id", "Code", "Name"}},
        {"depts", "select count(*) from department", {"Id", "Code", "Name"}},
        {"employees", "select count(*) from employee", {"Id", "Code", "Name"}},
        {"types", "select (select count(*) from putintype) + (select count(*) from takeoutype)", {"Id", "Code", "Name", "Direction"}},
    };
    // Each kind is listed twice: as CSV, checked against a count in the database, and as JSON,
    // checked row by row against the core's ListMaster.
    for (const Case& c : cases) {
        const TRun csv = Cli({QStringLiteral("list"), QString::fromLatin1(c.Kind), QStringLiteral("--format"), QStringLiteral("csv")});
        ASSERT_EQ(csv.Code, 0) << c.Kind << ": " << csv.Err.toStdString();
        const QList<QStringList> rows = ParseCsv(csv.Out);
        ASSERT_FALSE(rows.isEmpty()) << c.Kind;
        // The header must be exactly the case's keys, in order.
        EXPECT_EQ(rows[0], c.Keys) << c.Kind;
        const int count = Db().SelectValue(QString::fromLatin1(c.Sql)).toInt();
        EXPECT_GT(count, 0) << c.Kind;
        // One header row plus one row per stored row of that kind; types count both the put-in and
        // take-out tables.
        EXPECT_EQ(rows.size(), count + 1) << c.Kind;

        const TRun json = Cli({QStringLiteral("list"), QString::fromLatin1(c.Kind), QStringLiteral("--format"), QStringLiteral("json")});
        ASSERT_EQ(json.Code, 0) << c.Kind;
        const QJsonArray array = QJsonDocument::fromJson(json.Out.toUtf8()).array();
        const std::vector<TMasterRow> master = ListMaster(Db(), QString::fromLatin1(c.Kind));
        // JSON rows must follow ListMaster's order, since they are compared by index.
        ASSERT_EQ(array.size(), qsizetype(master.size())) << c.Kind;
        for (qsizetype k = 0; k < array.size(); ++k) {
            const QJsonObject o = array[k].toObject();
            EXPECT_EQ(o.value(QStringLiteral("Id")).toVariant().toString(), master[size_t(k)].Id.toString()) << c.Kind;
            EXPECT_EQ(o.value(QStringLiteral("Code")).toString(), master[size_t(k)].Code) << c.Kind;
            EXPECT_EQ(o.value(QStringLiteral("Name")).toString(), master[size_t(k)].Name) << c.Kind;
            // The fourth key, Class, Path or Direction, is compared with the Path of the core's
            // row.
            if (c.Keys.size() > 3)
                EXPECT_EQ(o.value(c.Keys[3]).toString(), master[size_t(k)].Path) << c.Kind;
        }
    }
    // a ware's class path and a type's direction are there to tell rows apart
    const TRun wares = Cli({QStringLiteral("list"), QStringLiteral("wares")});
    // A ware's class is shown as a path with '/' between levels.
    EXPECT_TRUE(wares.Out.contains(u'/')) << wares.Out.toStdString();
    const TRun types = Cli({QStringLiteral("list"), QStringLiteral("types"), QStringLiteral("--format"), QStringLiteral("tsv")});
    // In TSV each line ends in CRLF. Direction is the last column, so each direction word sits
    // right before a line end.
    EXPECT_TRUE(types.Out.contains(QStringLiteral("\t入库\r\n")) && types.Out.contains(QStringLiteral("\t出库\r\n"))) << types.Out.toStdString();
}

// --headers zh keys csv and json by the titles the text table shows; the keys scripts read are
// those each command's help documents.
TEST_P(CliTest, HeadersAreTheDocumentedKeysOrTheChineseTitles)
{
    InitDemo();
    const QString to = m_end.toString(Qt::ISODate);
    const QStringList stock{QStringLiteral("stock"), QStringLiteral("--date"), to};
    // The first line of the text table holds the captions.
    const QString text = Cli(stock).Out.section(u'\n', 0, 0);
    // Captions are split at runs of two or more spaces, so a caption that holds a single space
    // stays whole.
    const QStringList titles = text.split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts);
    ASSERT_GT(titles.size(), 3);
    const TRun zh = Cli(stock + QStringList{QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--headers"), QStringLiteral("zh")});
    ASSERT_EQ(zh.Code, 0) << zh.Err.toStdString();
    const QList<QStringList> zhRows = ParseCsv(zh.Out);
    EXPECT_EQ(zhRows[0], titles);
    const QList<QStringList> enRows = ParseCsv(Cli(stock + QStringList{QStringLiteral("--format"), QStringLiteral("csv")}).Out);
    // Only the header row changes with --headers zh; the data rows are identical.
    EXPECT_EQ(zhRows.mid(1), enRows.mid(1));   // only the header changes
    const TRun json = Cli(stock + QStringList{QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--headers"), QStringLiteral("zh")});
    const QJsonArray zhJson = QJsonDocument::fromJson(json.Out.toUtf8()).array();
    ASSERT_FALSE(zhJson.isEmpty()) << json.Out.left(200).toStdString();
    // A JSON row under --headers zh has exactly one key per caption.
    EXPECT_EQ(zhJson[0].toObject().keys().size(), titles.size());
    for (const QString& t : titles)
        EXPECT_TRUE(zhJson[0].toObject().contains(t)) << t.toStdString();

    const QString from = QStringLiteral("2000-01-01");
    const QStringList period{QStringLiteral("--from"), from, QStringLiteral("--to"), to};
    const QString ware = Db().SelectValue(QStringLiteral("select min(WareId) from putindl")).toString();
    const QString house = Db().SelectValue(QStringLiteral("select min(Id) from warehouse")).toString();
    const QString dept = Db().SelectValue(QStringLiteral("select min(DeptId) from takeout")).toString();
    // Every output that has columns: stock, the three totals, the three ledgers, the stocktake
    // bills and check. Below come the bill lists of three kinds in three forms each, and every
    // master kind.
    QList<QStringList> outputs = {
        stock,
        QStringList{QStringLiteral("totals")} + period,
        QStringList{QStringLiteral("totals"), QStringLiteral("--by"), QStringLiteral("ware"), QStringLiteral("--house"), house} + period,
        QStringList{QStringLiteral("totals"), QStringLiteral("--by"), QStringLiteral("class"), QStringLiteral("--house"), house} + period,
        QStringList{QStringLiteral("ledger"), QStringLiteral("ware"), ware} + period,
        QStringList{QStringLiteral("ledger"), QStringLiteral("house"), house} + period,
        QStringList{QStringLiteral("ledger"), QStringLiteral("dept"), dept} + period,
        QStringList{QStringLiteral("bills"), QStringLiteral("regulate")} + period,
        QStringList{QStringLiteral("check")},
    };
    for (const char* kind : {"putin", "takeout", "move"})
        for (const char* list : {"bills", "lines", "wares"})
            outputs << QStringList{QStringLiteral("bills"), QString::fromLatin1(kind), QStringLiteral("--list"), QString::fromLatin1(list)} + period;
    for (const QString& kind : MasterKinds())
        outputs << QStringList{QStringLiteral("list"), kind};
    for (const QStringList& args : outputs) {
        const TRun r = Cli(args + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
        ASSERT_EQ(r.Code, 0) << args.join(u' ').toStdString() << ": " << r.Err.toStdString();
        // The help text of the command word alone, for example totals --help, is searched for
        // every key.
        const QString help = Cli({args[0], QStringLiteral("--help")}).Out;
        for (const QString& key : ParseCsv(r.Out).value(0)) {
            // The key must stand as a whole word, with no letter or digit touching it. For
            // example, Code alone is not found inside WareCode.
            const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9])%1(?![A-Za-z0-9])").arg(QRegularExpression::escape(key)));
            EXPECT_TRUE(help.contains(word)) << args.join(u' ').toStdString() << ": key " << key.toStdString() << " is not in its help";
        }
    }
}

// The class totals name the row of all classes and that of wares without one as the window does;
// the balance column has its documented key.
TEST_P(CliTest, ClassTotalsSayAllAndUnclassified)
{
    InitDemo();
    // One moved ware loses its class, so an unclassified row must appear.
    Db().Execute(QStringLiteral("update ware set ClassId=null where Id=(select min(WareId) from putindl)"));
    const TRun r = Cli({QStringLiteral("totals"), QStringLiteral("--by"), QStringLiteral("class"), QStringLiteral("--from"), QStringLiteral("2000-01-01"),
                        QStringLiteral("--to"), m_end.toString(Qt::ISODate), QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QList<QStringList> rows = ParseCsv(r.Out);
    // The class code column starts with the row of all classes and ends with the unclassified one.
    const QStringList codes = CsvColumn(rows, QStringLiteral("WclassCode"));
    ASSERT_GT(codes.size(), 2);
    EXPECT_EQ(codes.first(), QStringLiteral("全部"));
    EXPECT_EQ(codes.last(), QStringLiteral("未分类"));
    EXPECT_FALSE(codes.contains(QStringLiteral("all")) || codes.contains(QStringLiteral("null")));
    EXPECT_TRUE(rows[0].contains(QStringLiteral("balance")));
    EXPECT_FALSE(rows[0].contains(QStringLiteral("PingHeing")));
    // the unclassified ware's stock is on its row
    EXPECT_NE(rows.last()[rows[0].indexOf(QStringLiteral("EndFund"))], QString());
}

// check --format json is one object: what was checked, and the problems, among them whatever
// another program put into the database.
TEST_P(CliTest, CheckJsonSaysWhatWasCheckedAndWhatWasFound)
{
    InitDemo();
    const QStringList json{QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("json")};
    const TRun clean = Cli(json);
    ASSERT_EQ(clean.Code, 0) << clean.Err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(clean.Out.toUtf8()).object();
    const QJsonObject checked = o.value(QStringLiteral("checked")).toObject();
    // The checked block counts the warehouses read and gives today's date as when the check was
    // made.
    EXPECT_EQ(checked.value(QStringLiteral("houses")).toInt(), Db().SelectValue(QStringLiteral("select count(*) from warehouse")).toInt());
    EXPECT_GT(checked.value(QStringLiteral("wares")).toInt(), 0);
    EXPECT_EQ(checked.value(QStringLiteral("at")).toString(), QDate::currentDate().toString(Qt::ISODate));
    // The list of checks run includes the one for objects that the program did not create.
    EXPECT_TRUE(checked.value(QStringLiteral("checks")).toArray().contains(QStringLiteral("foreign-schema")));
    ASSERT_TRUE(o.value(QStringLiteral("problems")).isArray()) << clean.Out.toStdString();
    EXPECT_TRUE(o.value(QStringLiteral("problems")).toArray().isEmpty());

    // a trigger that empties the take-out bills on every put-in, and a view
    if (IsPg()) {
        // On PostgreSQL a trigger runs a function, so both are created and both are expected among
        // the findings.
        Db().Execute(QStringLiteral("create function takeout_wiper() returns trigger language plpgsql as $$ begin delete from takeout; return null; end $$"));
        Db().Execute(QStringLiteral("create trigger putin_wipe after insert on putin for each row execute function takeout_wiper()"));
    } else {
        Db().Execute(QStringLiteral("create trigger putin_wipe after insert on putin begin delete from takeout; end"));
    }
    // A view is also something the program did not create.
    Db().Execute(QStringLiteral("create view ware_peek as select Id, Name from ware"));
    const TRun found = Cli(json);
    // Foreign objects make check fail with exit 1.
    EXPECT_EQ(found.Code, 1);
    EXPECT_TRUE(found.Err.startsWith(QStringLiteral("错误[check]: "))) << found.Err.toStdString();
    const QJsonArray problems = QJsonDocument::fromJson(found.Out.toUtf8()).object().value(QStringLiteral("problems")).toArray();
    QStringList foreign;
    for (const QJsonValue& p : problems)
        if (p.toObject().value(QStringLiteral("Key")).toString() == QLatin1String("foreign-schema"))
            foreign << p.toObject().value(QStringLiteral("Text")).toString();
    // Each foreign object is reported exactly once, found by its name in the problem's text.
    EXPECT_EQ(foreign.filter(QStringLiteral("putin_wipe")).size(), 1) << found.Out.toStdString();
    EXPECT_EQ(foreign.filter(QStringLiteral("ware_peek")).size(), 1) << found.Out.toStdString();
    if (IsPg())
        EXPECT_EQ(foreign.filter(QStringLiteral("takeout_wiper")).size(), 1) << found.Out.toStdString();

    // the text and tsv forms list them too, --headers zh keys the problems by their titles
    const TRun text = Cli({QStringLiteral("check")});
    EXPECT_EQ(text.Code, 1);
    // The text form lists the trigger by name too.
    EXPECT_TRUE(text.Out.contains(QStringLiteral("putin_wipe"))) << text.Out.toStdString();
    const TRun zh = Cli(json + QStringList{QStringLiteral("--headers"), QStringLiteral("zh")});
    const QJsonArray zhProblems = QJsonDocument::fromJson(zh.Out.toUtf8()).object().value(QStringLiteral("problems")).toArray();
    ASSERT_FALSE(zhProblems.isEmpty()) << zh.Out.toStdString();
    // Under --headers zh the problem objects are keyed by titles, among them the one for the key.
    EXPECT_TRUE(zhProblems[0].toObject().contains(QStringLiteral("关键字")));
}

// What the program writes is its owner's alone, whatever the umask of the shell that runs it.
TEST_P(CliTest, FilesItWritesAreTheOwnersAlone)
{
    InitDemo();
    const QString out = m_home.File(QStringLiteral("houses.csv"));
    const TRun r = Cli({QStringLiteral("list"), QStringLiteral("houses"), QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--output"), out});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // All permission bits other than the owner's read and write must be off. ReadUser and
    // WriteUser are the same bits for the current user as owner, so they are allowed too.
    EXPECT_EQ(QFile::permissions(out) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser), QFileDevice::Permissions());
}

ZNCK_ON_BOTH_ENGINES(CliTest);

// Usage that is wrong never touches a database: exit 2 and the key word "usage".
TEST(CliUsage, WrongUsageExitsTwoAndHelpExitsZero)
{
    TTempHome home;
    // Points at a database file that does not yet exist. SQLite would create it on opening, so its
    // absence at the end shows that no wrong usage opened a database.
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
        {QStringLiteral("--connect"), conn, QStringLiteral("stock"), QStringLiteral("--date"), QStringLiteral("2008-01-01"), QStringLiteral("--headers"), QStringLiteral("fr")},
        {QStringLiteral("--connect"), conn, QStringLiteral("list")},
        {QStringLiteral("--connect"), conn, QStringLiteral("list"), QStringLiteral("goods")},
        {QStringLiteral("--connect"), conn, QStringLiteral("list"), QStringLiteral("houses"), QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--output"), QStringLiteral("x.xlsx")},
    };
    // Every wrong usage exits 2 with the usage key. The list includes no arguments, an unknown
    // command, a bad or missing date, reversed periods, unknown options and formats, xlsx without
    // an output file, a password on the command line and a user without a password file.
    for (const QStringList& args : wrong) {
        const TRun r = RunCli(args, home.Path());
        EXPECT_EQ(r.Code, 2) << args.join(' ').toStdString() << ": " << r.Err.toStdString();
        EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[usage]: "))) << r.Err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(home.File(QStringLiteral("none.db"))));

    for (const QString& command : {QString(), QStringLiteral("init"), QStringLiteral("stock"), QStringLiteral("totals"), QStringLiteral("ledger"),
                                   QStringLiteral("check"), QStringLiteral("bills"), QStringLiteral("post"), QStringLiteral("backup"), QStringLiteral("restore"),
                                   QStringLiteral("log"), QStringLiteral("list")}) {
        // An empty command stands for the top-level --help. Every help exits 0 and begins with the
        // usage line.
        const TRun r = RunCli(command.isEmpty() ? QStringList{QStringLiteral("--help")} : QStringList{command, QStringLiteral("--help")}, home.Path());
        EXPECT_EQ(r.Code, 0) << command.toStdString();
        EXPECT_TRUE(r.Out.startsWith(QStringLiteral("用法: znck-cli"))) << r.Out.toStdString();
    }

    // the manual page is made from the same texts
    const TRun man = RunCli({QStringLiteral("--help-man")}, home.Path());
    // The manual page is in man format, starts with its title line, has a section for post, and
    // documents the BillNo column.
    EXPECT_EQ(man.Code, 0);
    EXPECT_TRUE(man.Out.startsWith(QStringLiteral(".TH ZNCK\\-CLI 1"))) << man.Out.left(80).toStdString();
    EXPECT_TRUE(man.Out.contains(QStringLiteral(".SS post"))) << man.Out.toStdString();
    EXPECT_TRUE(man.Out.contains(QStringLiteral("BillNo"))) << man.Out.toStdString();

    // without --connect the home folder's cfg.ini is needed
    const TRun none = RunCli({QStringLiteral("stock"), QStringLiteral("--date"), QStringLiteral("2008-01-01")}, home.Path());
    EXPECT_EQ(none.Code, 1);
    EXPECT_TRUE(none.Err.startsWith(QStringLiteral("错误[no-config]: "))) << none.Err.toStdString();
}

// Each kind of bill takes the criteria its record has and no other; the options are checked
// before any database is opened.
TEST(CliUsage, EachBillKindTakesTheCriteriaItHas)
{
    TTempHome home;
    const QString conn = QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(home.File(QStringLiteral("none.db")));
    const struct {
        QStringList Args;
        const char* Message;
    } cases[] = {
        {{"regulate", "--code", "X"}, "未知选项 --code"},
        {{"regulate", "--note", "X"}, "未知选项 --note"},
        {{"regulate", "--batch", "X"}, "未知选项 --batch"},
        {{"regulate", "--in", "1"}, "未知选项 --in"},
        {{"regulate", "--list", "lines"}, "盘点单只有单据列表 (--list bills)"},
        {{"move", "--house", "1"}, "未知选项 --house"},
        {{"move", "--dept", "1"}, "未知选项 --dept"},
        {{"move", "--batch", "X"}, "未知选项 --batch"},
        {{"putin", "--client", "1"}, "未知选项 --client"},
        {{"putin", "--out", "1"}, "未知选项 --out"},
        {{"takeout", "--supplier", "1"}, "未知选项 --supplier"},
        {{"stocktake"}, "单据种类应为 putin, takeout, move 或 regulate: stocktake"},
    };
    for (const auto& c : cases) {
        // Every case gets a valid period, so the only thing wrong is the option or kind under
        // test.
        const QStringList args = QStringList{QStringLiteral("--connect"), conn, QStringLiteral("bills")} + c.Args
            + QStringList{QStringLiteral("--from"), QStringLiteral("2008-01-01"), QStringLiteral("--to"), QStringLiteral("2008-02-01")};
        const TRun r = RunCli(args, home.Path());
        EXPECT_EQ(r.Code, 2) << args.join(' ').toStdString() << ": " << r.Err.toStdString();
        // The message names the offending option. For stocktake bills it says only the bill list
        // exists, and for an unknown kind it lists the four kinds.
        EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Message))) << r.Err.toStdString();
    }
    // All options were checked before any database was opened, since the SQLite file was never
    // created.
    EXPECT_FALSE(QFile::exists(home.File(QStringLiteral("none.db"))));
}

} // namespace
