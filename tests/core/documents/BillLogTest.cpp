/*
 * Checks that each bill save, check, uncheck and delete writes exactly one operation-log entry,
 * read back through newEntries, which remembers the highest oplog Id already returned. An entry
 * carries an action, the kind's caption, the bill id and code, and fields with a caption, an old
 * text and a new text. The tests cover creation and edits with changed, removed and added lines,
 * and entries built from a bill's sets matching those built from its stored rows. Further tests
 * cover refused and stale saves, a failing log write, another connection changing the bill before
 * the reload, and a save waiting on another connection's log lock.
 */
#include "BillFixture.h"
#include "HeldLock.h"

#include "documents/BillLog.h"
#include "masterdata/MasterData.h"
#include "stock/uWareStockSet.h"
#include "services/OpLog.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// One oplog row as read back, with Fields parsed from its stored text.
struct TLogged {
    QString Action;
    QString Kind;
    QString ObjId;
    QString ObjName;
    QList<TOpLogField> Fields;
};

class BillLogTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        if (IsSkipped())
            return;
        // Emptied so that m_seen, starting at 0, picks up only this test's entries.
        Db().Execute("delete from oplog");
    }
    // The entries written since the last call.
    QList<TLogged> newEntries()
    {
        QList<TLogged> out;
        // Rows above m_seen in Id order; m_seen moves to the last one read, so each call returns
        // only what was written since the previous call, or an empty list.
        QSqlQuery q = Db().Select("select Id,Action,ObjKind,ObjId,ObjName,Fields from oplog where Id>:Id order by Id",
                                  {MakeParam("Id", m_seen)});
        while (q.next()) {
            m_seen = q.value(0).toLongLong();
            out << TLogged{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                           ParseOpLogFields(q.value(5).toString())};
        }
        return out;
    }
    static bool has(const TLogged& e, const QString& caption, const QString& was, const QString& now)
    {
        // The whole triple is compared: caption, old and new text must all match exactly, and
        // empty text stands for no value.
        return e.Fields.contains(TOpLogField{caption, was, now});
    }

    qint64 m_seen = 0;
};

TEST_P(BillLogTest, EachKindsLifeIsRecordedOneEntryPerChange)
{
    struct TKind {
        std::function<std::unique_ptr<TBill>()> Make;
        const char* Caption;
    };
    const QList<TKind> kinds = {
        {[] { return std::unique_ptr<TBill>(new TPutinBill); }, "入库单"},
        {[] { return std::unique_ptr<TBill>(new TTakeoutBill); }, "出库单"},
        {[] { return std::unique_ptr<TBill>(new TMoveBill); }, "调拨单"},
    };
    // Each kind goes through create, edit, check, uncheck and delete, with exactly one entry
    // expected per step.
    for (const TKind& k : kinds) {
        const QString kind = QString::fromUtf8(k.Caption);
        std::unique_ptr<TBill> bill = k.Make();
        bill->NewBill();
        FillMaster(*bill, 1);
        AddRow(*bill, 1, 10, 2.5);
        AddRow(*bill, 2, 4, 1);
        ASSERT_TRUE(bill->Save()) << k.Caption;
        const QString id = QString::number(bill->MasterSet().IdFld->AsInteger());
        const QString code = bill->MasterSet().CodeFld->AsString();
        QList<TLogged> e = newEntries();
        ASSERT_EQ(e.size(), 1) << k.Caption;
        EXPECT_EQ(e[0].Action, "新增");
        EXPECT_EQ(e[0].Kind, kind);
        EXPECT_EQ(e[0].ObjId, id);
        EXPECT_EQ(e[0].ObjName, code);
        // The bill's amount from its two lines: 10 × 2.5 + 4 × 1 = 29, with an empty old value
        // because the bill is new.
        EXPECT_TRUE(has(e[0], "金额", "", "29")) << k.Caption;
        // every field by its caption on screen, none by its column's name
        for (const TOpLogField& f : e[0].Fields) {
            // A line field's caption carries a prefix ending in ": "; the last section is the
            // field's own caption, and a non-ASCII character in it shows a screen caption rather
            // than a column name.
            const QString own = f.Caption.section(QStringLiteral(": "), -1);
            EXPECT_TRUE(std::any_of(own.cbegin(), own.cend(), [](QChar c) { return c.unicode() > 0x7f; }))
                << k.Caption << ' ' << f.Caption.toStdString();
        }
        EXPECT_TRUE(std::any_of(e[0].Fields.cbegin(), e[0].Fields.cend(), [](const TOpLogField& f) {
            return f.Caption.endsWith(": 数量") && f.New == "10";
        })) << k.Caption;

        // master field, a changed line, a removed line and an added one, in one save
        TDataSet& m = *bill->MasterSet().DataSet();
        m.Edit();
        bill->MasterSet().NoteFld->SetValue(QStringLiteral("改过"));
        m.Post();
        TDataSet& d = *bill->DetailSet().DataSet();
        d.First();
        d.Edit();
        bill->DetailSet().QtyFld->SetValue(12);
        d.Post();
        d.Next();
        // Read while the cursor is still on the second line, before MarkDeleted, so the removed
        // line's caption prefix can be matched.
        const QString removedWare = bill->DetailSet().Ware().WareCodeFld->AsString();
        bill->DetailSet().MarkDeleted();
        AddRow(*bill, 3, 1, 7);
        ASSERT_TRUE(bill->Save()) << k.Caption;
        e = newEntries();
        ASSERT_EQ(e.size(), 1) << k.Caption;
        EXPECT_EQ(e[0].Action, "修改");
        EXPECT_TRUE(has(e[0], "备注", "", "改过")) << k.Caption;
        // After the edit the amount is 12 × 2.5 + 1 × 7 = 37, with the removed 4 × 1 gone.
        EXPECT_TRUE(has(e[0], "金额", "29", "37")) << k.Caption;
        int changed = 0, removed = 0, added = 0;
        for (const TOpLogField& f : e[0].Fields) {
            changed += f.Caption.endsWith(": 数量") && f.Old == "10" && f.New == "12";
            // Each boolean adds 0 or 1, so every counter holds the number of matching fields, and
            // exactly one of each is expected.
            removed += f.Caption.startsWith("删除行 " + removedWare) && f.Caption.endsWith(": 数量") && f.Old == "4" && f.New.isEmpty();
            added += f.Caption.startsWith("新增行 ") && f.Caption.endsWith(": 单价") && f.Old.isEmpty() && f.New == "7";
        }
        EXPECT_EQ(changed, 1) << k.Caption;
        EXPECT_EQ(removed, 1) << k.Caption;
        EXPECT_EQ(added, 1) << k.Caption;
        // nothing that stayed the same
        EXPECT_FALSE(std::any_of(e[0].Fields.cbegin(), e[0].Fields.cend(), [](const TOpLogField& f) {
            // The first line's price did not change, so it must not appear with equal old and new
            // text.
            return f.Caption.endsWith(": 单价") && f.Old == "2.5" && f.New == "2.5";
        }));

        bill->CheckBill(true);
        e = newEntries();
        ASSERT_EQ(e.size(), 1);
        EXPECT_EQ(e[0].Action, "审核");
        EXPECT_TRUE(has(e[0], "审核人", "", "sa"));
        bill->CheckBill(false);
        e = newEntries();
        ASSERT_EQ(e.size(), 1);
        EXPECT_EQ(e[0].Action, "取消审核");
        EXPECT_TRUE(has(e[0], "审核人", "sa", ""));

        ASSERT_TRUE(bill->Delete());
        e = newEntries();
        ASSERT_EQ(e.size(), 1);
        EXPECT_EQ(e[0].Action, "删除");
        EXPECT_EQ(e[0].ObjName, code);
        // the whole bill as it was
        EXPECT_TRUE(has(e[0], "备注", "改过", ""));
        // The delete entry lists each remaining line with its old quantity: the edited first line
        // and the added one, two in all.
        EXPECT_EQ(std::count_if(e[0].Fields.cbegin(), e[0].Fields.cend(), [](const TOpLogField& f) {
                      return f.Caption.endsWith(": 数量") && !f.Old.isEmpty();
                  }),
                  2);
    }
    const TOpLogCheck check = VerifyOpLog(Db());
    EXPECT_TRUE(check.Ok) << check.Problem.toStdString();
    // Three kinds with five entries each (create, edit, check, uncheck, delete) give 15.
    EXPECT_EQ(check.Entries, 3 * 5);
}

TEST_P(BillLogTest, TheBillAsItsSetsHoldItShowsAsTheStoredBill)
{
    LoadMasterData();   // names of looked-up keys too
    // the fields of a new bill's entry for `image`, written and taken back
    auto shown = [](TBill& bill, const TBillImage& image) {
        // The entry is written inside a transaction that is rolled back, so the probe leaves
        // nothing behind, while the latest row read is the one just written.
        Db().BeginTrans();
        RecordBillSave(bill, nullptr, image);
        const QString fields = Db().SelectValue("select Fields from oplog order by Id desc limit 1").toString();
        Db().RollbackTrans();
        return ParseOpLogFields(fields);
    };
    const std::function<std::unique_ptr<TBill>()> kinds[] = {
        [] { return std::unique_ptr<TBill>(new TPutinBill); }, [] { return std::unique_ptr<TBill>(new TTakeoutBill); },
        [] { return std::unique_ptr<TBill>(new TMoveBill); }, [] { return std::unique_ptr<TBill>(new TRegulateBill); }};
    for (const auto& make : kinds) {
        std::unique_ptr<TBill> bill = make();
        bill->NewBill();
        FillMaster(*bill, 1);
        TDataSet& m = *bill->MasterSet().DataSet();
        m.Edit();
        bill->MasterSet().NoteFld->SetValue(QStringLiteral("备注 'x'"));
        m.Post();
        TBillDetail& d = bill->DetailSet();
        // The quantities are 1.25 and 2.5; a stocktake row has no QtyFld, so its InQtyFld is set
        // instead.
        for (int ware : {1, 2}) {
            d.DataSet()->Append();
            SetWare(d, ware);
            (d.QtyFld ? d.QtyFld : d.InQtyFld)->SetValue(ware * 1.25);
            d.DataSet()->Post();
        }
        ASSERT_TRUE(bill->Save());
        // The fields built from the stored rows are the reference. The bill's current sets (Image)
        // and the image kept when it was loaded must give the same fields.
        const TBillImage stored = ReadBillImage(Db(), bill->Kind(), bill->MasterSet().IdFld->AsInteger());
        const QList<TOpLogField> expected = shown(*bill, stored);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(shown(*bill, bill->Image()), expected) << bill->Kind().MasterTable.toStdString();
        ASSERT_NE(bill->LoadedImage(), nullptr);
        EXPECT_EQ(shown(*bill, *bill->LoadedImage()), expected) << bill->Kind().MasterTable.toStdString();

        // edited (a line changed, one removed, one added) and saved: what the save wrote is the
        // bill loaded after it, under the keys the new lines were stored with
        d.DataSet()->First();
        d.DataSet()->Edit();
        (d.QtyFld ? d.QtyFld : d.InQtyFld)->SetValue(7.5);
        d.DataSet()->Post();
        d.DataSet()->Next();
        // Next left the cursor on the second line, so that line is the one removed.
        d.MarkDeleted();
        d.DataSet()->Append();
        SetWare(d, 3);
        (d.QtyFld ? d.QtyFld : d.InQtyFld)->SetValue(2);
        d.DataSet()->Post();
        ASSERT_TRUE(bill->Save());
        const TBillImage again = ReadBillImage(Db(), bill->Kind(), bill->MasterSet().IdFld->AsInteger());
        ASSERT_NE(bill->LoadedImage(), nullptr);
        // New lines get their keys when stored; the image loaded after Save must carry those same
        // keys.
        EXPECT_EQ(bill->LoadedImage()->Lines.keys(), again.Lines.keys()) << bill->Kind().MasterTable.toStdString();
        EXPECT_EQ(shown(*bill, *bill->LoadedImage()), shown(*bill, again)) << bill->Kind().MasterTable.toStdString();
    }
    CloseMasterData();
}

TEST_P(BillLogTest, StocktakeAndNamesOfLookedUpKeys)
{
    LoadMasterData();   // as the program has its lists open
    TRegulateBill bill;
    bill.NewBill();
    FillMaster(bill, 1);
    TBillDetail& d = bill.DetailSet();
    d.DataSet()->Append();
    SetWare(d, 1);
    bill.Details().InQtyFld->SetValue(3);
    d.DataSet()->Post();
    ASSERT_TRUE(bill.Save());
    QList<TLogged> e = newEntries();
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e[0].Kind, "盘点单");
    // The log shows the warehouse by its name from the warehouse table, not by the id 1.
    const QString house = Db().SelectValue("select Name from warehouse where Id=1").toString();
    EXPECT_TRUE(has(e[0], "仓库", "", house)) << e[0].Fields.size();
    CloseMasterData();
}

TEST_P(BillLogTest, RefusedAndStaleSavesLeaveNoEntry)
{
    // refused before the transaction: a required field missing
    TPutinBill empty;
    // FillMaster is not called, so the required master fields are missing and Save refuses.
    empty.NewBill();
    AddRow(empty, 1, 1, 1);
    EXPECT_FALSE(empty.Save());
    // rolled back: not enough stock under the forbidding setting
    SetNegativeStockPolicy(TNegativeStock::Forbid);
    TTakeoutBill out;
    out.NewBill();
    FillMaster(out, 1);
    // The stock tables were emptied, so taking 500 of ware 5 exceeds the stock; under Forbid the
    // save fails.
    AddRow(out, 5, 500, 1);
    EXPECT_FALSE(out.Save());
    // Neither refused save wrote an entry.
    EXPECT_TRUE(newEntries().isEmpty());

    // a bill edited in two places: the later save is refused as stale and records nothing
    const int id = StorePutin(1, {{1, 5, 1}});
    // Consumes the entry of the bill's creation so that only later entries are checked.
    newEntries();
    TPutinBill here, there;
    ASSERT_TRUE(here.Load(id));
    ASSERT_TRUE(there.Load(id));
    here.Master().DataSet()->Edit();
    here.Master().NoteFld->SetValue(QStringLiteral("这里"));
    ASSERT_TRUE(here.Save());
    there.Master().DataSet()->Edit();
    there.Master().NoteFld->SetValue(QStringLiteral("那里"));
    // The stale handler is set to do nothing, so the refused save involves no interaction.
    there.OnStale = [](TBill&) {};
    EXPECT_FALSE(there.Save());
    QList<TLogged> e = newEntries();
    ASSERT_EQ(e.size(), 1);
    // Only the first save's note change is recorded.
    EXPECT_EQ(e[0].Fields, (QList<TOpLogField>{{"备注", "", "这里"}}));

    // reloaded, its own change is recorded against what the first one stored
    ASSERT_TRUE(there.Load(id));
    there.Details().DataSet()->First();
    there.Details().DataSet()->Edit();
    there.Details().QtyFld->SetValue(6);
    there.Details().DataSet()->Post();
    ASSERT_TRUE(there.Save());
    e = newEntries();
    ASSERT_EQ(e.size(), 1);
    EXPECT_FALSE(std::any_of(e[0].Fields.cbegin(), e[0].Fields.cend(), [](const TOpLogField& f) { return f.Caption == "备注"; }));
    EXPECT_TRUE(std::any_of(e[0].Fields.cbegin(), e[0].Fields.cend(),
                            [](const TOpLogField& f) { return f.Caption.endsWith(": 数量") && f.Old == "5" && f.New == "6"; }));
}

// A failing log write fails the save: no bill without its entry.
TEST_P(BillLogTest, ABillIsNeverStoredWithoutItsEntry)
{
    // Every statement passes through BeforeStatement first; throwing on the log insert makes the
    // log write fail inside the save.
    Db().BeforeStatement = [](const QString& sql) {
        if (sql.startsWith("insert into oplog"))
            throw EZnError("refused");
    };
    TPutinBill bill;
    bill.NewBill();
    FillMaster(bill, 1);
    AddRow(bill, 1, 1, 1);
    EXPECT_FALSE(bill.Save());
    Db().BeforeStatement = nullptr;
    // Neither the bill nor its entry remains; the save is undone as a whole.
    EXPECT_EQ(Count("select count(*) from putin"), 0);
    EXPECT_EQ(Count("select count(*) from oplog"), 0);
}

// Another program changing the bill between a save's commit and its reload: the bill loaded is
// what that program stored, not what the save wrote.
TEST_P(BillLogTest, TheBillLoadedAfterASaveIsWhatIsStoredWhenAnotherProgramCameBetween)
{
    const int id = StorePutin(1, {{1, 5, 1}});
    TPutinBill bill;
    ASSERT_TRUE(bill.Load(id));
    bill.Master().DataSet()->Edit();
    bill.Master().NoteFld->SetValue(QStringLiteral("这里"));
    // A second connection stands for the other program.
    TDatabase other;
    other.Open(ConnectionString());
    bool came = false;
    Db().BeforeStatement = [&](const QString& sql) {
        // Fires once, on the first select of the putin master outside a transaction, the reload
        // after the commit. The update raises Stamp so the row counts as a new version.
        if (!came && !Db().InTransaction() && sql.startsWith("select * from putin")) {
            came = true;
            other.Execute("update putin set [Note]='别处', Stamp=Stamp+1 where Id=:Id", {MakeParam("Id", id)});
        }
    };
    ASSERT_TRUE(bill.Save());
    Db().BeforeStatement = nullptr;
    other.Close();
    EXPECT_TRUE(came);
    ASSERT_NE(bill.LoadedImage(), nullptr);
    // The note is found by the position of the Note column in MasterColumns, and must hold the
    // other program's text.
    EXPECT_EQ(bill.LoadedImage()->Master.value(bill.Kind().MasterColumns.indexOf("Note")).toString(), "别处");
}

// Another program between its own entry and its commit holds the log: a save waits for it as
// for any lock, and is refused whole, entry and all, when the operator gives up.
TEST_P(BillLogTest, ASaveWaitsForAnotherProgramWritingTheLogOrIsRefusedWhole)
{
    const int id = StorePutin(1, {{1, 5, 1}});
    newEntries();
    TPutinBill bill;
    ASSERT_TRUE(bill.Load(id));
    bill.Master().DataSet()->Edit();
    bill.Master().NoteFld->SetValue(QStringLiteral("改"));
    const auto note = [&] {
        return Db().SelectValue("select [Note] from putin where Id=:Id", {MakeParam("Id", id)}).toString();
    };
    {
        // Another connection holds the oplog lock for as long as this block runs.
        THeldLock other(ConnectionString(), QStringLiteral("oplog"));
        // With no Answer set, the save is refused after one wait, and the prompter shows the
        // default busy text.
        TScriptedBusy busy;
        EXPECT_FALSE(bill.Save());
        EXPECT_EQ(Script->Last(), Info(EDatabaseBusy::DefaultText()));
        EXPECT_EQ(busy.Waits.size(), 1);
        EXPECT_EQ(busy.Overs, 1);
        // The refused save leaves no transaction open.
        EXPECT_FALSE(Db().InTransaction());
    }
    EXPECT_TRUE(newEntries().isEmpty());
    // The note edit was not stored either.
    EXPECT_NE(note(), "改");
    {
        THeldLock other(ConnectionString(), QStringLiteral("oplog"));
        TScriptedBusy busy;
        // The answer releases the other lock and returns true, which lets the save complete after
        // its single wait.
        busy.Answer = [&](qint64) {
            other.Release();
            return true;
        };
        EXPECT_TRUE(bill.Save());
        EXPECT_EQ(busy.Waits.size(), 1);
        EXPECT_EQ(busy.Overs, 1);
    }
    EXPECT_EQ(note(), "改");
    ASSERT_EQ(newEntries().size(), 1);
    const TOpLogCheck check = VerifyOpLog(Db());
    // The log still verifies after both the refused save and the completed one.
    EXPECT_TRUE(check.Ok) << check.Problem.toStdString();
}

// Runs every test in the suite on both database engines.
ZNCK_ON_BOTH_ENGINES(BillLogTest);

} // namespace
