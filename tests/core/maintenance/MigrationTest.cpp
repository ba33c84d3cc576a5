// Moving the single-user SQLite database onto an empty PostgreSQL database.
#include "ScriptedPrompter.h"
#include "TempHome.h"
#include "TestDb.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "data/Schema.h"
#include "documents/PutinBill.h"
#include "maintenance/Migration.h"
#include "stock/StockBal.h"
#include "services/OpLog.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
#include "services/Operator.h"
#include "shell/Install.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

// SHA-256 of the whole file, used to show the migration never writes to the source file; a file
// that cannot be opened hashes as empty content.
QByteArray FileHash(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The demonstration company plus `bills` generated put-in bills of three lines each, and the rows
// that test the copy's escaping and types: text with tabs, line breaks and backslashes, binary
// template bytes, dates and times with milliseconds, nulls, and link numbers handed out and then
// deleted (the server must never hand them out again).
void MakeSource(const QString& file, int bills)
{
    // Creates the file with the program's schema and demonstration data; the bills below are then
    // added in a single transaction.
    CreateDefaultDatabase(file, true);
    TDatabase db;
    db.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(file));
    db.BeginTrans();
    QSqlQuery master(db.Handle()), line(db.Handle());
    // SignId, TypeId and HandmanId are fixed at 1 and the bill maker is sa; [Note] is
    // bracket-quoted, which SQLite accepts.
    master.prepare("insert into putin(Id,Code,BizDate,HouseId,SignId,TypeId,HandmanId,Fund,Billman,BillTime,[Note]) "
                   "values(?,?,?,?,1,1,1,?,'sa',?,?)");
    line.prepare("insert into putindl(dlId,MastId,WareId,Qty,Price,Fund) values(?,?,?,?,?,?)");
    // New keys continue after the largest ones already present, with coalesce giving 0 for an
    // empty table.
    const qint64 firstId = db.SelectValue("select coalesce(max(Id),0) from putin").toLongLong() + 1;
    qint64 dlId = db.SelectValue("select coalesce(max(dlId),0) from putindl").toLongLong();
    for (qint64 id = firstId; id < firstId + bills; ++id) {
        master.addBindValue(id);
        // The code is LK9 followed by the id padded to seven digits, so id 42 gives LK90000042.
        master.addBindValue(QStringLiteral("LK9%1").arg(id, 7, 10, QLatin1Char('0')));
        master.addBindValue(QDate(2008, 1, 1).addDays(id % 300).toString(Qt::ISODate));
        // The warehouse cycles through 1 to 4, and the dates above through 300 days from
        // 2008-01-01.
        master.addBindValue(int(1 + id % 4));
        master.addBindValue(id * 0.1 + 0.2);
        // Each bill time advances by 1001 ms, so most times carry non-zero milliseconds; id 1
        // gives 08:00:01.001.
        master.addBindValue(QDateTime(QDate(2008, 1, 1), QTime(8, 0)).addMSecs(id * 1001).toString("yyyy-MM-dd HH:mm:ss.zzz"));
        // Every seventh bill gets a null note, typed as a string null.
        master.addBindValue(id % 7 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QStringLiteral("第%1张").arg(id)));
        ASSERT_TRUE(master.exec());
        for (int k = 0; k < 3; ++k) {
            line.addBindValue(++dlId);
            line.addBindValue(id);
            // The ware ids run 1 to 50 from the id and line number, and the quantities are thirds,
            // so the quantities and funds are not exact in binary and must survive the move bit
            // for bit.
            line.addBindValue(int(1 + (id * 3 + k) % 50));
            line.addBindValue(double(k + 1) / 3);
            line.addBindValue(12.345);
            line.addBindValue(double(k + 1) / 3 * 12.345);
            ASSERT_TRUE(line.exec());
        }
    }
    // The note's \N is the null marker of PostgreSQL's text COPY format, so it must arrive as two
    // characters and not as null.
    db.Execute("update ware set Name=:n, [Note]=:note where Id=1",
               {MakeParam("n", QStringLiteral("制表\t换行\n回车\r反斜\\杠")), MakeParam("note", QStringLiteral("'引号' \"双\" \\N"))});
    db.Execute("update ware set Name=null where Id=2");
    QByteArray blob;
    // The blob holds all 256 byte values, zero included.
    for (int b = 0; b < 256; ++b)
        blob += char(b);
    db.Execute("update report set Fr3File=:f where Id=(select min(Id) from report)", {}, {MakeBlobParam("f", blob)});
    for (int k = 0; k < 3; ++k)
        db.Execute("insert into link(GroupId,Title,lpFile) values(1,:t,'/bin/true')", {MakeParam("t", QStringLiteral("工具%1").arg(k))});
    db.Execute("delete from link where Id=(select max(Id) from link)");
    db.CommitTrans();
}

class MigrationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The target is a PostgreSQL test database; when none is configured, the whole fixture is
        // skipped before any file is made.
        m_target = std::make_unique<TTestDatabase>(TestEngine::Postgres);
        if (!m_target->Available())
            GTEST_SKIP() << "ZNCK_TEST_PG is not set";
        m_file = home.File("single.db");
        // 3000 bills of three lines each add 9000 putindl rows to the demonstration data.
        MakeSource(m_file, 3000);
        m_source.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(m_file));
        m_before = FileHash(m_file);
    }
    void TearDown() override
    {
        // Db() is opened only in the first test, to save a bill there; closing it and clearing the
        // operator keeps the next test from inheriting either.
        m_source.Close();
        Db().Close();
        CurrentOperator().Clear();
    }
    QStringList ServerTables()
    {
        // Opens a new connection on each call, so the listing shows the server as it stands after
        // a migration attempt.
        TDatabase db;
        db.Open(m_target->ConnectionString());
        return DatabaseTables(db);
    }

    TTempHome home;
    TScriptedPrompter prompts;
    std::unique_ptr<TTestDatabase> m_target;
    QString m_file;
    TDatabase m_source;
    QByteArray m_before;
};

TEST_F(MigrationTest, EveryRowArrivesVerifiedAndTheNextKeysFollowTheCopiedOnes)
{
    TMigration migration(m_source, m_target->ConnectionString());
    QList<TMigrationProgress> steps;
    // Returning true lets the copy go on; every step is kept so the final one can be checked.
    migration.Progress = [&](const TMigrationProgress& p) { steps << p; return true; };
    const QList<TMigratedTable> tables = migration.Run();

    // every table, in an order where each follows what it references
    const QStringList order = TMigration::CopyOrder(m_source);
    // The migration reports one result per source table.
    ASSERT_EQ(tables.size(), DatabaseTables(m_source).size());
    EXPECT_LT(order.indexOf("warehouse"), order.indexOf("putin"));
    EXPECT_LT(order.indexOf("putin"), order.indexOf("putindl"));
    EXPECT_LT(order.indexOf("wareclass"), order.indexOf("ware"));

    TDatabase server;
    server.Open(m_target->ConnectionString());
    for (const TMigratedTable& t : tables) {
        SCOPED_TRACE(t.Name.toStdString());
        // The source count is read again through the source connection and must match both counts
        // the migration reported.
        const qint64 rows = m_source.SelectValue(QStringLiteral("select count(*) from \"%1\"").arg(t.Name)).toLongLong();
        EXPECT_EQ(t.SourceRows, rows);
        EXPECT_EQ(t.TargetRows, rows);
        // the server's log holds the migration's own entry after the copied ones
        const qint64 extra = t.Name.compare(QStringLiteral("oplog"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        // Equal checksums mean the rows arrived with the same contents, not just in the same
        // number.
        EXPECT_EQ(t.SourceChecksum, t.TargetChecksum);
        // the kept stock is made again from the copied bills, whatever the file held
        if (t.Name == "stockbal")
            EXPECT_TRUE(CompareStockBal(server, 4).empty());
        else
            EXPECT_EQ(server.SelectValue(QStringLiteral("select count(*) from \"%1\"").arg(t.Name.toLower())).toLongLong(), rows + extra);
    }
    // The copied log plus the migration's own entry must still pass the log's verification.
    EXPECT_TRUE(VerifyOpLog(server).Ok);
    EXPECT_GE(m_source.SelectValue("select count(*) from putin").toInt(), 3000);
    // The last progress step reports all the work done.
    EXPECT_EQ(steps.last().Done, steps.last().Total);

    // values read back through the program's own layer are the values of the file
    for (const char* sql : {"select Name, [Note] from ware order by Id", "select Fr3File from report order by Id",
                            "select BizDate, BillTime, Fund, [Note] from putin order by Id",
                            "select Corp, Dept from putintype order by Id", "select Qty, Fund from putindl order by dlId"}) {
        SCOPED_TRACE(sql);
        QSqlQuery a = m_source.Select(QString::fromLatin1(sql));
        QSqlQuery b = server.Select(QString::fromLatin1(sql));
        int n = 0;
        while (a.next()) {
            ASSERT_TRUE(b.next());
            for (int i = 0; i < a.record().count(); ++i) {
                const QVariant x = a.value(i), y = b.value(i);
                EXPECT_EQ(x.isNull(), y.isNull()) << n;
                // Each file value is brought into the server value's type before comparing: dates
                // as ISO text, times by prefix, booleans from integers, and everything else as
                // bytes.
                if (y.typeId() == QMetaType::QDate)
                    EXPECT_EQ(x.toString(), y.toDate().toString(Qt::ISODate));
                else if (y.typeId() == QMetaType::QDateTime)   // the file's text may leave out the milliseconds
                    EXPECT_TRUE(y.toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz").startsWith(x.toString())) << x.toString().toStdString();
                else if (y.typeId() == QMetaType::Bool)
                    EXPECT_EQ(x.toInt() != 0, y.toBool());
                else if (y.typeId() == QMetaType::Double)
                    EXPECT_EQ(x.toDouble(), y.toDouble());
                else
                    EXPECT_EQ(x.toByteArray(), y.toByteArray()) << n;
            }
            ++n;
        }
        // The server must hold no rows beyond the file's.
        EXPECT_FALSE(b.next());
    }
    server.Close();
    // The source file is byte for byte unchanged after the whole migration.
    EXPECT_EQ(FileHash(m_file), m_before);

    // the next bill saved on the server gets the largest copied key plus one
    const int maxBill = m_source.SelectValue("select max(Id) from putin").toInt();
    const int maxLine = m_source.SelectValue("select max(dlId) from putindl").toInt();
    // The program's own connection is pointed at the server, so a bill can be saved through the
    // normal bill code.
    Db().Open(m_target->ConnectionString());
    CurrentOperator().LoginId = QStringLiteral("sa");
    TPutinBill bill;
    bill.NewBill();
    TDataSet& m = *bill.MasterSet().DataSet();
    m.Edit();
    m.FindField("HouseId")->SetValue(1);
    bill.MasterSet().HandmanIdFld->SetValue(1);
    m.Post();
    TBillDetail& d = bill.DetailSet();
    d.DataSet()->Append();
    // The detail line takes ware 1's code, name, prices and cost as stored on the server.
    QSqlQuery w = Db().Select("select Code, Name, InPrice, OutPrice, CostId from ware where Id=1");
    ASSERT_TRUE(w.next());
    d.Ware().WareIdFld->SetValue(1);
    d.Ware().WareCodeFld->SetValue(w.value(0));
    d.Ware().WareNameFld->SetValue(w.value(1));
    d.Ware().WareInPriceFld->SetValue(w.value(2));
    d.Ware().WareOutPriceFld->SetValue(w.value(3));
    d.Ware().WareCostIdFld->SetValue(w.value(4));
    d.QtyFld->SetValue(2);
    d.PriceFld->SetValue(3);
    d.DataSet()->Post();
    ASSERT_TRUE(bill.Save()) << prompts.Texts().join("|").toStdString();
    // The bill gets the largest copied Id plus 1, and its line the largest copied dlId plus 1, so
    // the server's numbering was set past the copied rows.
    EXPECT_EQ(bill.Master().IdFld->AsInteger(), maxBill + 1);
    EXPECT_EQ(Db().SelectValue("select dlId from putindl where MastId=:m", {MakeParam("m", maxBill + 1)}).toInt(), maxLine + 1);
    // the server's own numbering goes past every number the file handed out, deleted ones too
    Db().Execute("insert into link(GroupId,Title) values(1,'新')");
    // The file's links were numbered up to 3 and link 3 was deleted; a new link taking 3 again
    // would leave the maximum at 3, so 4 shows the deleted number is skipped.
    EXPECT_EQ(Db().SelectValue("select max(Id) from link").toInt(), 4);
}

// Whatever stops the move half-way, the server database is left empty and the file unchanged.
TEST_F(MigrationTest, AFailureHalfWayLeavesTheServerEmpty)
{
    // Edits the file through a separate connection with foreign keys off, so a line whose bill is
    // missing can be written.
    const auto fileSql = [&](const char* sql) {
        TDatabase db;
        db.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(m_file));
        db.Execute("PRAGMA foreign_keys=OFF");
        db.Execute(QString::fromLatin1(sql));
    };
    const struct {
        const char* what;
        const char* damage;   // run on the file first (with its references unchecked)
        bool cancel;
        bool throwHalfWay;
        QString message;
    } cases[] = {
        {"error half-way", nullptr, false, true, QStringLiteral("磁盘已满")},
        {"cancelled half-way", nullptr, true, false, QStringLiteral("已取消")},
        {"a line whose bill is gone", "insert into putindl(dlId,MastId,WareId,Qty) values(999999,999999,1,1)", false, false,
         QStringLiteral("putindl")},
        {"a code longer than the server's column", "update ware set Code='0123456789012345678901234567890123' where Id=3", false,
         false, QStringLiteral("ware")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A damaging case closes the source, changes the file on purpose and hashes it again, so
        // the later check compares against the damaged file.
        if (c.damage) {
            m_source.Close();
            fileSql(c.damage);
            m_source.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(m_file));
            m_before = FileHash(m_file);
        }
        TMigration migration(m_source, m_target->ConnectionString());
        int tables = 0;
        // Records the table in progress, then once more than half the work is done either throws,
        // stops by returning false, or carries on.
        migration.Progress = [&](const TMigrationProgress& p) {
            tables = p.TableNo;
            if (p.Done > p.Total / 2 && c.throwHalfWay)
                throw EZnError(QStringLiteral("磁盘已满"));
            return !(c.cancel && p.Done > p.Total / 2);
        };
        QString message;
        try {
            migration.Run();
        } catch (const EZnError& e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        // A table number above 1 shows the failure came after at least one table had been copied,
        // so the server held data that had to be removed.
        EXPECT_GT(tables, 1);
        // After each failure the server holds no table of any kind.
        EXPECT_TRUE(ServerTables().isEmpty()) << ServerTables().join(",").toStdString();
        EXPECT_EQ(FileHash(m_file), m_before);
    }
    // and the same database takes the whole move afterwards, once the file is mended
    m_source.Close();
    // Repairing both damages while the source is closed lets the same server take the whole move
    // without error.
    fileSql("delete from putindl where dlId=999999");
    fileSql("update ware set Code='W3' where Id=3");
    m_source.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(m_file));
    EXPECT_NO_THROW(TMigration(m_source, m_target->ConnectionString()).Run());
}

TEST_F(MigrationTest, OnlyAnEmptyServerDatabaseIsWrittenTo)
{
    {
        TDatabase db;
        db.Open(m_target->ConnectionString());
        // Any table at all, even one unrelated to the program, makes the server count as not
        // empty.
        db.Execute("create table orders (no integer)");
    }
    QString message;
    try {
        TMigration(m_source, m_target->ConnectionString()).Run();
    } catch (const EZnError& e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("不是空的"))) << message.toStdString();
    // The refusal leaves the unrelated table as the only one on the server.
    EXPECT_EQ(ServerTables(), QStringList({"orders"}));

    // a server database is never the source
    TDatabase server;
    server.Open(m_target->ConnectionString());
    EXPECT_THROW(TMigration(server, m_target->ConnectionString()).Run(), EZnError);
}

} // namespace
