/*
 * Checks that a window holding an out-of-date put-in bill refuses to edit, delete, check or
 * uncheck it and writes nothing. It also checks that a statement failing anywhere inside an
 * operation's transaction leaves every table as it was, and that waiting on a lock held by another
 * connection either refuses the whole action or goes on once the lock is gone. The last test
 * covers master rows: one changed elsewhere is neither overwritten nor deleted. The common check
 * is a text snapshot of the whole database, taken just before the action and compared after it.
 * Another program is played by separate bill objects and plain SQL on the same database.
 */
#include "BillFixture.h"
#include "HeldLock.h"

#include "base/Errors.h"
#include "masterdata/MasterData.h"
#include "masterdata/MasterSet.h"

#include <QSqlRecord>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The refusal expected as the last script entry whenever the window's bill no longer matches the
// database.
const QString StaleText = QStringLiteral("单据已被其他用户修改或删除, 请重新打开.");

// Every row of every table of the database, as text: "nothing changed" means this is equal.
QString Everything()
{
    // The table list comes from sqlite_master, without SQLite's own sqlite% tables, unless
    // IsSqlServer() is true; then it comes from information_schema for the current schema.
    const QString tablesSql = !Db().IsSqlServer()
        ? QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite%' order by name")
        : QStringLiteral("select table_name from information_schema.tables where table_schema=current_schema() order by table_name");
    QStringList tables;
    // Table names are ordered by the query, so two snapshots list tables in the same order.
    for (QSqlQuery q = Db().Select(tablesSql); q.next();)
        tables << q.value(0).toString();
    QString out;
    for (const QString& t : tables) {
        QStringList rows;
        for (QSqlQuery q = Db().Select(QStringLiteral("select * from \"%1\"").arg(t)); q.next();) {
            QStringList cells;
            // A NULL is written as <null> so that it differs from an empty text value, which would
            // otherwise give the same cell text.
            for (int c = 0; c < q.record().count(); ++c)
                cells << (q.isNull(c) ? QStringLiteral("<null>") : q.value(c).toString());
            rows << cells.join(u'|');
        }
        // `select *` has no order, so rows are sorted as text; two snapshots then compare equal
        // whatever order the engine returns rows in.
        rows.sort();
        // Every table appears by name even when it is empty, so removing a table's last row still
        // changes the text.
        out += t + u'\n' + rows.join(u'\n') + u'\n';
    }
    return out;
}

// What another program does to the bill a window holds, through its own bill objects.
enum class Other { DeletedAndIdReused, LineRemovedAndDlIdReused, ChangedElsewhere };
// The four actions the window with the older bill attempts.
enum class Op { Edit, Delete, Check, Uncheck };

class StaleBillTest : public BillTest {
protected:
    // A new put-in bill of one row on a later ware, stored and checked as asked.
    int storeOther(bool checked)
    {
        TPutinBill c;
        c.NewBill();
        FillMaster(c, 2);
        AddRow(c, 9, 9, 9);
        EXPECT_TRUE(c.Save());
        if (checked)
            c.CheckBill(true);
        return c.Master().IdFld->AsInteger();
    }

    // Acts on bill `id` through a fresh bill object. When `checked`, it unchecks first and, where
    // a bill is left under that Id, checks it again. The database therefore ends in the same
    // checked state the window saw, and only the changed keys or content make the window stale.
    void otherProgram(Other what, int id, qint64 lastDlId, bool checked)
    {
        TPutinBill b;
        ASSERT_TRUE(b.Load(id));
        if (checked)
            b.CheckBill(false);
        switch (what) {
        case Other::DeletedAndIdReused: {
            ASSERT_TRUE(b.Delete());
            // Worked example: the deleted bill's two lines held dlIds lastDlId-1 and lastDlId. The
            // new one-line bill takes lastDlId-1, so the window's first line key now names another
            // bill's line.
            EXPECT_EQ(storeOther(checked), id);   // the same Id, and the same code
            EXPECT_EQ(Db().SelectValue("select max(dlId) from putindl").toLongLong(), lastDlId - 1);
            break;
        }
        case Other::LineRemovedAndDlIdReused: {
            // Removing the last line frees dlId lastDlId; storeOther's single line takes it again,
            // so the window's second line key belongs to a different bill.
            b.Details().DataSet()->Last();
            b.Details().MarkDeleted();
            ASSERT_TRUE(b.Save());
            if (checked)
                b.CheckBill(true);
            storeOther(false);
            EXPECT_EQ(Db().SelectValue("select max(dlId) from putindl").toLongLong(), lastDlId);   // taken again
            break;
        }
        case Other::ChangedElsewhere: {
            // The Id and line keys stay exactly as the window has them; only the content differs
            // from what the window loaded.
            b.Master().DataSet()->Edit();
            b.Master().NoteFld->SetValue(QStringLiteral("另一程序"));
            ASSERT_TRUE(b.Save());
            if (checked)
                b.CheckBill(true);
            break;
        }
        }
    }
};

TEST_P(StaleBillTest, AWindowHoldingAnOlderBillChangesNothing)
{
    const struct {
        Op op;
        const char* name;
    } ops[] = {{Op::Edit, "edit"}, {Op::Delete, "delete"}, {Op::Check, "check"}, {Op::Uncheck, "uncheck"}};
    const struct {
        Other other;
        const char* name;
    } others[] = {{Other::DeletedAndIdReused, "bill deleted, its Id reused"},
                  {Other::LineRemovedAndDlIdReused, "last line removed, its dlId reused"},
                  {Other::ChangedElsewhere, "changed by another program"}};
    for (const auto& op : ops) {
        for (const auto& other : others) {
            SCOPED_TRACE(std::string(op.name) + ", " + other.name);
            // Both bill tables are emptied for every case so the Id and dlId reuse that
            // otherProgram expects starts from the same keys each time.
            for (const char* t : {"putindl", "putin"})
                Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
            // Only uncheck needs a checked bill to begin with; the other three actions start from
            // an unchecked one.
            const bool checked = op.op == Op::Uncheck;

            TPutinBill a;
            a.NewBill();
            FillMaster(a, 1);
            AddRow(a, 1, 10, 2);
            AddRow(a, 2, 5, 3);
            ASSERT_TRUE(a.Save());
            if (checked)
                a.CheckBill(true);
            const int id = a.Master().IdFld->AsInteger();
            // The highest line key of the window's bill, which otherProgram uses to prove that key
            // was reused.
            const qint64 lastDlId = Db().SelectValue("select max(dlId) from putindl").toLongLong();

            otherProgram(other.other, id, lastDlId, checked);
            // Taken after the other program has finished and before the window acts, so any write
            // by the stale window shows up as a difference.
            const QString before = Everything();
            const TBillState state = a.State();
            // Cleared so that Script->Last() can only be a message from this action.
            Script->Entries.clear();

            switch (op.op) {
            case Op::Edit: {
                a.Master().DataSet()->Edit();
                a.Master().NoteFld->SetValue(QStringLiteral("旧窗口"));
                TDataSet& d = *a.Details().DataSet();
                // Every line gets a new quantity, so the save would have to write each line,
                // including a line whose dlId now belongs to another bill.
                for (d.First(); !d.Eof(); d.Next()) {
                    d.Edit();
                    a.Details().QtyFld->SetValue(77);
                    d.Post();
                }
                EXPECT_FALSE(a.Save());
                break;
            }
            case Op::Delete: EXPECT_FALSE(a.Delete()); break;
            case Op::Check: a.CheckBill(true); break;
            case Op::Uncheck: a.CheckBill(false); break;
            }
            EXPECT_EQ(Script->Last(), Info(StaleText));
            EXPECT_EQ(Everything(), before);
            // Edit is left out because the window itself was put into editing; the other actions
            // must leave the window's state as it was.
            if (op.op != Op::Edit)
                EXPECT_EQ(a.State(), state);
        }
    }
}

// The same window keeps working on its own bill: each write renews what it holds.
TEST_P(StaleBillTest, OwnWritesOneAfterAnotherAreNotStale)
{
    TPutinBill a;
    a.NewBill();
    FillMaster(a, 1);
    AddRow(a, 1, 10, 2);
    ASSERT_TRUE(a.Save());
    // Two rounds show that a save after a check and an uncheck still sees the window's own earlier
    // writes as current.
    for (int k = 0; k < 2; ++k) {
        a.Master().DataSet()->Edit();
        a.Master().NoteFld->SetValue(QString::number(k));
        ASSERT_TRUE(a.Save());
        a.CheckBill(true);
        ASSERT_EQ(a.State(), bsChecked);
        a.CheckBill(false);
        ASSERT_EQ(a.State(), bsBrowse);
    }
    EXPECT_TRUE(a.Delete());
    EXPECT_EQ(Count("select count(*) from putin"), 0);
    EXPECT_EQ(Count("select count(*) from putindl"), 0);
}

// Each statement that save, check, uncheck and delete run in their transaction fails in turn:
// the database is left as it was, and the operation reports the failure instead of success.
TEST_P(StaleBillTest, AFailingStatementAnywhereLeavesEveryTableUnchanged)
{
    struct Operation {
        const char* name;
        std::function<void(TPutinBill&)> prepare;   // on the loaded bill
        std::function<bool(TPutinBill&)> run;       // true: done
    };
    const auto edit = [](TPutinBill& b) {
        b.Master().DataSet()->Edit();
        b.Master().NoteFld->SetValue(QStringLiteral("改"));
        TDataSet& d = *b.Details().DataSet();
        d.First();
        d.Edit();
        b.Details().QtyFld->SetValue(12);
        d.Post();
        d.Last();
        b.Details().MarkDeleted();
        AddRow(b, 4, 4, 4);
    };
    const Operation operations[] = {
        {"save of a new bill", [](TPutinBill& b) { b.CopyBill(); }, [](TPutinBill& b) { return b.Save(); }},
        {"save of an edited bill", edit, [](TPutinBill& b) { return b.Save(); }},
        {"check", [](TPutinBill&) {}, [](TPutinBill& b) { b.CheckBill(true); return b.State() == bsChecked; }},
        {"uncheck", [](TPutinBill& b) { b.CheckBill(true); }, [](TPutinBill& b) { b.CheckBill(false); return b.State() == bsBrowse; }},
        {"delete", [](TPutinBill&) {}, [](TPutinBill& b) { return b.Delete(); }},
    };
    for (const Operation& o : operations) {
        SCOPED_TRACE(o.name);
        // The pass with failAt -1 counts the statements run inside the transaction; each later
        // pass fails one of them. For example, 5 statements give failAt -1, 0, 1, 2, 3 and 4.
        int statements = -1;
        for (int failAt = -1; failAt < 0 || failAt < statements; ++failAt) {
            SCOPED_TRACE(failAt);
            for (const char* t : {"putindl", "putin"})
                Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
            // A fresh three-line bill for every pass, so each failure starts from the same rows.
            const int id = StorePutin(1, {{1, 10, 2}, {2, 5, 3}, {3, 1, 1}});
            TPutinBill bill;
            ASSERT_TRUE(bill.Load(id));
            o.prepare(bill);
            const QString before = Everything();
            int n = 0;
            // Only statements inside a transaction are counted, so loads and snapshots never shift
            // the numbering. With failAt -1 the comparison never matches and nothing is thrown.
            Db().BeforeStatement = [&](const QString&) {
                if (Db().InTransaction() && n++ == failAt)
                    throw EZnError(QStringLiteral("注入的故障"));
            };
            bool done = false;
            try {
                done = o.run(bill);
            } catch (...) {
                ADD_FAILURE() << "an exception left the operation";
            }
            // Removed before the snapshot and the next pass, so neither is disturbed by the hook.
            Db().BeforeStatement = nullptr;
            if (failAt < 0) {   // the undisturbed run counts the statements
                ASSERT_TRUE(done);
                statements = n;
                ASSERT_GT(statements, 0);
                continue;
            }
            EXPECT_FALSE(done);
            EXPECT_EQ(Everything(), before);
        }
    }
}

TEST_P(StaleBillTest, AnActionWaitingForAnotherProgramsLockIsRefusedWholeOrGoesOnOnceTheLockIsGone)
{
    struct Operation {
        const char* name;
        std::function<void(TPutinBill&)> prepare;
        std::function<bool(TPutinBill&)> run;
    };
    const Operation operations[] = {
        {"save of a new bill", [](TPutinBill& b) { b.CopyBill(); }, [](TPutinBill& b) { return b.Save(); }},
        {"save of an edited bill",
         [](TPutinBill& b) {
             b.Master().DataSet()->Edit();
             b.Master().NoteFld->SetValue(QStringLiteral("改"));
             AddRow(b, 4, 4, 4);
         },
         [](TPutinBill& b) { return b.Save(); }},
        {"check", [](TPutinBill&) {}, [](TPutinBill& b) { b.CheckBill(true); return b.State() == bsChecked; }},
        {"uncheck", [](TPutinBill& b) { b.CheckBill(true); }, [](TPutinBill& b) { b.CheckBill(false); return b.State() == bsBrowse; }},
        {"delete", [](TPutinBill&) {}, [](TPutinBill& b) { return b.Delete(); }},
    };
    for (const Operation& o : operations) {
        SCOPED_TRACE(o.name);
        for (const char* t : {"putindl", "putin"})
            Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Each operation starts from its own freshly stored two-line bill.
        const int id = StorePutin(1, {{1, 10, 2}, {2, 5, 3}});
        TPutinBill bill;
        ASSERT_TRUE(bill.Load(id));
        o.prepare(bill);
        const QString before = Everything();

        // the operator gives up ("取消"): refused with the message, nothing written
        {
            THeldLock other(ConnectionString(), QStringLiteral("putin"));
            // With no Answer set, the scripted busy handler leads to a refusal after exactly one
            // wait, with the default busy message.
            TScriptedBusy busy;
            Script->Entries.clear();
            bool done = true;
            try {
                done = o.run(bill);
            } catch (...) {
                ADD_FAILURE() << "an exception left the operation";
            }
            EXPECT_FALSE(done);
            EXPECT_EQ(Script->Last(), Info(EDatabaseBusy::DefaultText()));
            EXPECT_EQ(busy.Waits.size(), 1);
            EXPECT_EQ(busy.Overs, 1);
            // No transaction may stay open after the refusal, or later statements on this
            // connection would run inside it.
            EXPECT_FALSE(Db().InTransaction());
            other.Release();
        }
        EXPECT_EQ(Everything(), before);

        // the operator waits ("重试") and the other program finishes meanwhile
        {
            THeldLock other(ConnectionString(), QStringLiteral("putin"));
            TScriptedBusy busy;
            // The handler releases the other connection's lock during the wait and answers true,
            // so the retry succeeds after one wait.
            busy.Answer = [&](qint64) {
                other.Release();
                return true;
            };
            EXPECT_TRUE(o.run(bill));
            EXPECT_EQ(busy.Waits.size(), 1);
            EXPECT_EQ(busy.Overs, 1);
        }
        // This time the operation did write, so the database must differ from the snapshot.
        EXPECT_NE(Everything(), before);
    }
}

TEST_P(StaleBillTest, AStatementOutsideATransactionWaitsAsLongAsTheOperatorOrTheLimitAllows)
{
    // without a handler the program waits silently up to its limit, then refuses
    {
        THeldLock other(ConnectionString(), QStringLiteral("ware"));
        // Shortens the wait limit to 1000 ms and keeps the old value to restore. Without a
        // handler, ExecSql throws EDatabaseBusy once the limit runs out.
        const qint64 limit = std::exchange(Db().BusyLimitMs, 1000);
        EXPECT_THROW(Db().ExecSql(QStringLiteral("update ware set Name='甲' where Id=1")), EDatabaseBusy);
        Db().BusyLimitMs = limit;
    }
    // with the handler saying "重试" the statement runs once the lock is gone
    THeldLock other(ConnectionString(), QStringLiteral("ware"));
    TScriptedBusy busy;
    // The lock is released only at the second wait, so the statement waits twice before it runs,
    // giving two recorded waits.
    busy.Answer = [&](qint64) {
        if (busy.Waits.size() == 2)
            other.Release();
        return true;
    };
    EXPECT_EQ(Db().ExecSql(QStringLiteral("update ware set Name='甲' where Id=1")), 1);
    EXPECT_EQ(busy.Waits.size(), 2);
    EXPECT_EQ(busy.Overs, 1);
    EXPECT_EQ(Db().SelectValue(QStringLiteral("select Name from ware where Id=1")).toString(), QStringLiteral("甲"));
}

ZNCK_ON_BOTH_ENGINES(StaleBillTest);

// ---------------------------------------------------------------- master data

// A ware row edited in a window while another program deleted it, or deleted it and stored a
// new ware under the same Id, or changed it.
TEST_P(StaleBillTest, AMasterRowChangedElsewhereIsNotOverwrittenOrDeleted)
{
    const struct {
        const char* what;
        const char* other;   // what the other program did to ware 50
    } cases[] = {
        {"deleted", "delete from ware where Id=50"},
        {"deleted and its Id reused", "delete from ware where Id=50;insert into ware(Id,Code,Name,CostId,InPrice) values(50,'X-1','别的货',0,1.5)"},
        {"changed", "update ware set InPrice=99 where Id=50"},
    };
    // When remove is false, the window edits Name before the other change and Save must throw
    // EStaleRow. When it is true, DeleteMasterRow must return false and show the message.
    for (bool remove : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (remove ? ", delete" : ", edit"));
            // Ware 50 is recreated with known values on every pass, so each case starts from the
            // same row.
            Db().Execute("delete from ware where Id=50");
            Db().Execute("insert into ware(Id,Code,Name,CostId,InPrice) values(50,'W-50','旧货',0,1.5)");
            TWareSet wares;
            wares.Open();
            ASSERT_TRUE(wares.DataSet()->Locate("Id", 50));
            if (!remove) {
                wares.DataSet()->Edit();
                wares.NameFld->SetValue(QStringLiteral("窗口改的"));
                wares.DataSet()->Post();
            }
            // The SQL is split on ';' so each statement runs through its own Execute.
            for (const QString& sql : QString::fromUtf8(c.other).split(u';'))
                Db().Execute(sql);
            // Taken after the other program's change, so any write from the stale window shows up.
            const QString before = Everything();
            if (remove)
                EXPECT_FALSE(DeleteMasterRow([&] { wares.Delete(); }));
            else
                EXPECT_THROW(wares.Save(), EStaleRow);
            EXPECT_EQ(Everything(), before);
            if (remove)
                EXPECT_EQ(Script->Last(), Info(QStringLiteral("资料已被其他用户修改或删除, 请重新打开.")));
        }
    }
    // unchanged elsewhere: the edit is written
    Db().Execute("delete from ware where Id=50");
    // Final case: nobody else touched the row, so the window's edit must be written.
    Db().Execute("insert into ware(Id,Code,Name,CostId,InPrice) values(50,'W-50','旧货',0,1.5)");
    TWareSet wares;
    wares.Open();
    ASSERT_TRUE(wares.DataSet()->Locate("Id", 50));
    wares.DataSet()->Edit();
    wares.NameFld->SetValue(QStringLiteral("窗口改的"));
    wares.Save();
    EXPECT_EQ(Db().SelectValue("select Name from ware where Id=50").toString(), QStringLiteral("窗口改的"));
    wares.DataSet()->Edit();
    wares.NameFld->SetValue(QStringLiteral("再改"));
    wares.Save();   // its own first write is not "another program"
    EXPECT_EQ(Db().SelectValue("select Name from ware where Id=50").toString(), QStringLiteral("再改"));
}

} // namespace
