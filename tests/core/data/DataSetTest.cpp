/*
 * Tests the in-memory data set and the pieces built on it: cursor moves, edit states and their
 * events, filters, sort text, Locate, bookmarks, lookup and calculated fields, text limits, the
 * two bulk-append paths, the item model and number formatting. Most tests share a fixture that
 * stores four rows in the id order 3, 1, 2, 4, so many expected id lists are in that stored order
 * rather than sorted. Fields are declared before CreateDataSet. Tests that expect a message shown
 * to the operator install a scripted prompter and count its entries instead.
 */
#include "ScriptedPrompter.h"

#include "data/DataSet.h"
#include "data/DataSetModel.h"
#include "base/Errors.h"
#include "data/Format.h"
#include "data/QuerySet.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A small ware table filled in memory: Id, Code, Name, Qty, Price, with Fund calculated.
class WareFixture : public ::testing::Test {
protected:
    // AppendRecord fills fields by position, so each row gives five values for six fields and
    // leaves the calculated Fund to OnCalcFields. For Id 3 that is 10 × 2.5 = 25.
    void SetUp() override
    {
        id = ds.AddField<TIntegerField>("Id", "编号");
        code = ds.AddField<TStringField>("Code", "货号", true, 30);
        name = ds.AddField<TStringField>("Name", "名称", true, 30);
        qty = ds.AddField<TFloatField>("Qty", "数量");
        price = ds.AddField<TFloatField>("Price", "单价");
        fund = ds.AddField<TFloatField>("Fund", "金额");
        fund->SetFieldKind(TFieldKind::Calculated);
        fund->DisplayFormat = "#,0.00";
        // Fund is computed from the current row's Qty and Price. For Id 1 that is 2 × 30 = 60,
        // which later tests expect to see shown as "60.00" through the display format.
        ds.OnCalcFields = [this](TDataSet&) { fund->SetAsFloat(qty->AsFloat() * price->AsFloat()); };
        ds.CreateDataSet();
        ds.AppendRecord({3, "003", "螺丝", 10, 2.5});
        ds.AppendRecord({1, "001", "扳手", 2, 30});
        ds.AppendRecord({2, "002", "钳子", 5, 12});
        ds.AppendRecord({4, "004", "螺母", 10, 0.5});
        // Returning to the first row leaves the cursor on Id 3, so a test that edits without
        // moving first edits that row.
        ds.First();
    }
    // Reads the visible rows by position through RowAt and ValueAt without moving the cursor. The
    // list therefore follows the filter and sort, and the current record stays where the test put
    // it.
    QList<int> ids()
    {
        QList<int> out;
        for (int k = 0; k < ds.RecordCount(); ++k)
            out << id->ValueAt(ds.RowAt(k)).toInt();
        return out;
    }

    TDataSet ds;
    TIntegerField* id;
    TStringField* code;
    TStringField* name;
    TFloatField* qty;
    TFloatField* price;
    TFloatField* fund;
};

TEST_F(WareFixture, CursorWalksRowsWithBofAndEof)
{
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_TRUE(ds.Bof());
    QList<int> seen;
    for (ds.First(); !ds.Eof(); ds.Next())
        seen << id->AsInteger();
    // RecNo counts from 1. After the loop has run past the last row, it still reports 4.
    EXPECT_EQ(seen, (QList<int>{3, 1, 2, 4}));
    EXPECT_EQ(ds.RecNo(), 4);
    ds.Prior();
    EXPECT_EQ(id->AsInteger(), 2);
    // Prior left the cursor on the third row, so only two steps back are possible. MoveBy returns
    // the distance actually moved, -2, and stops on row 1.
    EXPECT_EQ(ds.MoveBy(-10), -2);
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(WareFixture, StatesAndEventsThroughEditInsertPostCancelDelete)
{
    QStringList events;
    ds.BeforeEdit = [&](TDataSet&) { events << "beforeEdit"; };
    ds.BeforePost = [&](TDataSet&) { events << "beforePost"; };
    ds.AfterPost = [&](TDataSet&) { events << "afterPost"; };
    ds.AfterInsert = [&](TDataSet&) { events << "afterInsert"; };
    ds.OnNewRecord = [&](TDataSet& d) { d.FieldByName("Qty")->SetAsFloat(1); events << "newRecord"; };
    ds.AfterCancel = [&](TDataSet&) { events << "afterCancel"; };
    ds.AfterDelete = [&](TDataSet&) { events << "afterDelete"; };
    // Each state change is logged as the enum's integer. The expected list shows Edit as 2, Browse
    // as 1 and Insert as 3.
    ds.OnStateChange = [&](TDataSet& d) { events << QString("state%1").arg(int(d.State())); };

    EXPECT_THROW(qty->SetAsFloat(3), EZnError);   // browse state refuses writes
    ds.Edit();
    qty->SetAsFloat(4);
    // The calculated field follows the unposted value: 4 × 2.5 = 10. After Cancel it returns to 10
    // × 2.5 = 25.
    EXPECT_DOUBLE_EQ(fund->AsFloat(), 10.0);    // calculated while editing
    EXPECT_TRUE(ds.Modified());
    ds.Cancel();
    EXPECT_DOUBLE_EQ(qty->AsFloat(), 10.0);
    EXPECT_DOUBLE_EQ(fund->AsFloat(), 25.0);

    ds.Append();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    // OnNewRecord runs before AfterInsert and has already set Qty to 1 in the new row.
    EXPECT_DOUBLE_EQ(qty->AsFloat(), 1.0);
    id->SetAsInteger(9);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.RecNo(), 5);

    ds.Insert();   // before the current row
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 5);

    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 4);
    // The expected order shows several rules. BeforeEdit comes before the state change. Post runs
    // BeforePost, then back to Browse, then AfterPost. Cancelling an insert changes state before
    // AfterCancel. Delete from Browse adds no state event.
    EXPECT_EQ(events, (QStringList{"beforeEdit", "state2", "state1", "afterCancel", "state3", "newRecord", "afterInsert",
                                   "beforePost", "state1", "afterPost", "state3", "newRecord", "afterInsert", "state1",
                                   "afterCancel", "afterDelete"}));
    events.clear();
    ds.Edit();
    ds.Edit();   // a second Edit changes nothing
    EXPECT_EQ(events, QStringList({"beforeEdit", "state2"}));
}

// An exception from BeforePost refuses the post but keeps the row in Edit with its values, so the
// value can be corrected and posted again.
TEST_F(WareFixture, BeforePostCanRefuseAndRowStaysInEdit)
{
    ds.BeforePost = [&](TDataSet&) {
        if (qty->AsFloat() <= 0)
            throw EZnError("数量必须大于0");
    };
    ds.Edit();
    qty->SetAsFloat(0);
    EXPECT_THROW(ds.Post(), EZnError);
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    qty->SetAsFloat(1);
    ds.Post();
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
}

TEST_F(WareFixture, ScrollingPostsThePendingEdit)
{
    ds.Edit();
    name->SetAsString("新名称");
    // Moving the cursor posts the pending edit implicitly instead of discarding it.
    ds.Next();
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    ds.First();
    EXPECT_EQ(name->AsString(), "新名称");
}

TEST_F(WareFixture, EditOnEmptySetInsertsAndDeleteOnEmptyFails)
{
    while (!ds.IsEmpty())
        ds.Delete();
    EXPECT_THROW(ds.Delete(), EZnError);
    // On an empty set, Edit starts an insert, and cancelling that insert leaves the set empty with
    // both Bof and Eof true.
    ds.Edit();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    ds.Cancel();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof() && ds.Bof());
}

TEST_F(WareFixture, FilterSelectsRowsAndFollowsPostedEdits)
{
    // The filter keeps rows with Qty of at least 5: Ids 3 (10), 2 (5) and 4 (10). Id 1, with 2, is
    // dropped. A posted change is checked against the filter again, so Id 2 disappears once its
    // Qty becomes 1.
    ds.SetFilter([this](TDataSet&) { return qty->AsFloat() >= 5; });
    ds.SetFiltered(true);
    EXPECT_EQ(ids(), (QList<int>{3, 2, 4}));
    ds.Locate("Id", 2);
    ds.Edit();
    qty->SetAsFloat(1);
    ds.Post();   // no longer passes: hidden
    EXPECT_EQ(ids(), (QList<int>{3, 4}));
    ds.SetFiltered(false);
    EXPECT_EQ(ids(), (QList<int>{3, 1, 2, 4}));
}

TEST_F(WareFixture, SortTextOrdersByFieldsAndKeepsTheCursor)
{
    ds.Locate("Id", 2);
    // Qty DESC puts Ids 3 and 4 (both 10) first. The tie is broken by Code, "003" before "004",
    // followed by Id 2 (5) and Id 1 (2). The cursor stays on the row it was on.
    ds.SetSort("Qty DESC,Code");
    EXPECT_EQ(ids(), (QList<int>{3, 4, 2, 1}));
    EXPECT_EQ(id->AsInteger(), 2);
    ds.SetSort("Name ASC");   // pinyin order: 扳 ban, 螺母 luo mu, 螺丝 luo si, 钳 qian
    EXPECT_EQ(ids(), (QList<int>{1, 4, 3, 2}));
    ds.SetSort("Fund DESC");   // calculated fields sort too; ties keep the order they had
    // The Fund values are 60 for Ids 1 and 2, 25 for Id 3 and 5 for Id 4. The tie keeps Id 1 ahead
    // of Id 2 because the previous Name order had it first.
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 4}));
    ds.Append();
    id->SetAsInteger(5);
    qty->SetAsFloat(1);
    price->SetAsFloat(40);
    ds.Post();   // a posted row moves to its sorted place
    // The new row's Fund is 1 × 40 = 40, which places it between the two 60s and the 25. The
    // cursor follows it.
    EXPECT_EQ(ids(), (QList<int>{1, 2, 5, 3, 4}));
    EXPECT_EQ(id->AsInteger(), 5);
    ds.SetSort("");
    // An empty sort text returns to the stored order, with the appended row last.
    EXPECT_EQ(ids(), (QList<int>{3, 1, 2, 4, 5}));
    // An unknown field name and an unknown direction word are both refused.
    EXPECT_THROW(ds.SetSort("Nothing"), EZnError);
    EXPECT_THROW(ds.SetSort("Qty UP"), EZnError);
}

TEST_F(WareFixture, LocateByKeysWithOptions)
{
    EXPECT_TRUE(ds.Locate("Id", 4));
    EXPECT_EQ(name->AsString(), "螺母");
    EXPECT_TRUE(ds.Locate("Id", "2"));   // text converted to the field's type
    EXPECT_EQ(name->AsString(), "钳子");
    EXPECT_FALSE(ds.Locate("Id", 99));
    EXPECT_EQ(name->AsString(), "钳子");   // a miss leaves the cursor
    // Several key fields are separated by ';' and matched against a list of values in the same
    // order.
    EXPECT_TRUE(ds.Locate("Qty;Code", {10, "004"}));
    EXPECT_EQ(id->AsInteger(), 4);
    // As the calls here and below show, the second flag allows a prefix match and the first
    // ignores letter case. "螺" matches Id 3 before Id 4 because Id 3 is stored first.
    EXPECT_TRUE(ds.Locate("Name", "螺", {false, true}));
    EXPECT_EQ(id->AsInteger(), 3);
    ds.Edit();
    code->SetAsString("ABC");
    ds.Post();
    // Without the case flag, "abc" does not match the stored "ABC".
    EXPECT_FALSE(ds.Locate("Code", "abc"));
    EXPECT_TRUE(ds.Locate("Code", "abc", {true, false}));
}

TEST_F(WareFixture, BookmarksSurviveSortingAndDetectDeletedRows)
{
    ds.Locate("Id", 1);
    const TBookmark mark = ds.GetBookmark();
    ds.SetSort("Code DESC");
    ds.First();
    // The bookmark still reaches Id 1 after the sort reordered the rows. Once that row is deleted,
    // the bookmark reports itself invalid and going to it throws.
    ds.GotoBookmark(mark);
    EXPECT_EQ(id->AsInteger(), 1);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(mark));
    EXPECT_THROW(ds.GotoBookmark(mark), EZnError);
}

TEST_F(WareFixture, LookupFieldShowsNamesAndEmptyForUnknownKeys)
{
    TDataSet lines;
    lines.AddField<TIntegerField>("WareId");
    auto* wareName = lines.AddField<TStringField>("WareName", "货品名称");
    // The lookup matches this set's KeyFields against LookupKeyFields in the other set and shows
    // LookupResultField. A key with no match, such as 77, reads as null.
    wareName->SetFieldKind(TFieldKind::Lookup);
    wareName->KeyFields = "WareId";
    wareName->LookupDataSet = &ds;
    wareName->LookupKeyFields = "Id";
    wareName->LookupResultField = "Name";
    lines.CreateDataSet();
    lines.AppendRecord({2});
    lines.AppendRecord({77});
    lines.First();
    EXPECT_EQ(wareName->AsString(), "钳子");
    lines.Next();
    EXPECT_TRUE(wareName->IsNull());
    EXPECT_EQ(wareName->DisplayTextAt(lines.RowAt(0)), "钳子");
    // the lookup follows changes of the other set
    ds.Locate("Id", 2);
    ds.Edit();
    name->SetAsString("老虎钳");
    ds.Post();
    // The lookup is read from the other set at access time, so a name posted there shows here
    // without refreshing this set.
    EXPECT_EQ(wareName->DisplayTextAt(lines.RowAt(0)), "老虎钳");
    // choosing a name stores its key
    lines.Edit();
    // Assigning a result value searches the other set by name and writes its key: 螺母 belongs to Id
    // 4. A name that matches nothing throws.
    wareName->SetValue("螺母");
    EXPECT_EQ(lines.FieldByName("WareId")->AsInteger(), 4);
    EXPECT_THROW(wareName->SetValue("没有这个"), EZnError);
    lines.Post();
}

TEST_F(WareFixture, FieldValuesConvertAndDisplay)
{
    ds.Locate("Id", 1);
    EXPECT_EQ(fund->DisplayText(), "60.00");
    ds.Edit();
    price->SetText("1,234,567.891");
    // SetText accepts group separators. With Qty 2, the Fund is 2 × 1234567.891 = 2469135.782,
    // shown as "2,469,135.78".
    EXPECT_EQ(fund->DisplayText(), "2,469,135.78");
    EXPECT_THROW(qty->SetAsString("abc"), EZnError);
    EXPECT_THROW(id->SetAsString("1.5x"), EZnError);
    // Empty text makes the field null, and AsFloat reads a null as 0.
    qty->SetAsString("");
    EXPECT_TRUE(qty->IsNull());
    EXPECT_EQ(qty->AsFloat(), 0.0);
    ds.Cancel();
    // Field names match in any letter case. FindField returns null for an unknown name where
    // FieldByName throws.
    EXPECT_EQ(ds.FieldByName("NAME"), name);   // names match in any case
    EXPECT_EQ(ds.FindField("none"), nullptr);
    EXPECT_THROW(ds.FieldByName("none"), EZnError);
    EXPECT_EQ(code->DisplayLabel(), "货号");
}

// Both engines must see the same text: no value longer than its declared column, and no NUL
// (which SQLite would cut the value at and PostgreSQL refuse).
TEST_F(WareFixture, TextLongerThanItsSizeOrHoldingNulIsRefusedAndTheValueKept)
{
    // A field can only be added while the set is closed, and CreateDataSet builds the set again
    // with the memo field.
    ds.Close();
    TMemoField* note = ds.AddField<TMemoField>("Note", "备注");
    ds.CreateDataSet();
    ds.Append();
    code->SetValue("001");
    name->SetValue("扳手");
    ds.Post();
    const QString nul = QString(QChar(0)) + "x";
    // An error is compared as the exact message, which names the field's display label and its
    // size.
    const struct {
        const char* what;
        TField* field;
        QString value;
        QString error;   // empty: accepted
    } cases[] = {
        {"exactly the size", code, QString(30, u'9'), {}},
        {"one past the size", code, QString(31, u'9'), "货号最多只能有30个字符."},
        {"Chinese characters count one each", name, QString(30, u'螺'), {}},
        {"one Chinese character too many", name, QString(31, u'螺'), "名称最多只能有30个字符."},
        {"a character outside the BMP counts once", name, QString(15, u'螺') + QString::fromUtf8("😀").repeated(15), {}},
        {"NUL first", code, nul, "货号中不能含有空字符(NUL)."},
        {"NUL inside", name, "ab" + QString(QChar(0)) + "c", "名称中不能含有空字符(NUL)."},
        {"NUL in a memo", note, "memo" + nul, "备注中不能含有空字符(NUL)."},
        {"a memo has no size", note, QString(5000, u'x'), {}},
    };
    for (const auto& c : cases) {
        ds.First();
        // The value is taken before Edit so that, after a refusal, the check proves the field was
        // left exactly as it was.
        const QVariant before = c.field->Value();
        ds.Edit();
        if (c.error.isEmpty()) {
            EXPECT_NO_THROW(c.field->SetValue(c.value)) << c.what;
            EXPECT_EQ(c.field->AsString(), c.value) << c.what;
        } else {
            try {
                // Accepted values go through SetValue and refused ones through SetText, so both
                // entry paths are covered.
                c.field->SetText(c.value);
                ADD_FAILURE() << c.what << ": accepted";
            } catch (const EZnError& e) {
                EXPECT_EQ(e.Message(), c.error) << c.what;
            }
            EXPECT_EQ(c.field->Value(), before) << c.what;
        }
        ds.Cancel();
    }
}

// An id, a required code of at most 5 characters, a quantity and a day, open.
void declareFilledRow(TDataSet& set)
{
    set.AddField<TIntegerField>("Id", "编号");
    // Code is both required and limited to 5 characters, which the refusal cases below depend on.
    set.AddField<TStringField>("Code", "货号", true, 5)->Required = true;
    set.AddField<TFloatField>("Qty", "数量");
    set.AddField<TDateField>("Day", "日期");
    set.CreateDataSet();
}

// A set filled by code stores the same row as AppendRecord would, with the editing events left
// out unless code watches them.
TEST_F(WareFixture, AppendFilledStoresWhatAppendRecordStores)
{
    TDataSet plain, other;
    for (TDataSet* set : {&plain, &other})
        declareFilledRow(*set);
    const QList<QVariantList> rows = {
        {1, "A1", 2.5, QDate(2008, 2, 1)}, {"2", 3, "7", "2008-03-04"}, {QVariant(), "中", QVariant(), QVariant()}};
    for (const QVariantList& r : rows) {
        plain.AppendFilled(r);
        other.AppendRecord(r);
    }
    ASSERT_EQ(plain.RecordCount(), rows.size());
    for (int k = 0; k < rows.size(); ++k)
        for (const char* f : {"Id", "Code", "Qty", "Day"})
            EXPECT_EQ(plain.FieldByName(f)->ValueAt(plain.RowAt(k)), other.FieldByName(f)->ValueAt(other.RowAt(k))) << k << f;
    EXPECT_EQ(plain.FieldByName("Code")->ValueAt(plain.RowAt(plain.RecordCount() - 1)).toString(), "中");
    // refused values leave the set as it was
    EXPECT_THROW(plain.AppendFilled({4, QVariant(), 1, QVariant()}), EZnError);         // required
    EXPECT_THROW(plain.AppendFilled({4, "ABCDEF", 1, QVariant()}), EZnError);          // too long
    EXPECT_THROW(plain.AppendFilled({"x", "B", 1, QVariant()}), EZnError);             // not a number
    EXPECT_EQ(plain.RecordCount(), rows.size());

    // the calculated field is computed; a sorted set places the row by its sort
    ds.AppendFilled({5, "005", "锤子", 3, 4});
    // The calculated Fund is computed on the appended row: 3 × 4 = 12.
    EXPECT_EQ(fund->ValueAt(ds.RowAt(ds.RecordCount() - 1)).toDouble(), 12.0);
    ds.SetSort("Qty");
    // With Qty ascending, the new row's 1 is the lowest quantity, so it is sorted to the first
    // row.
    ds.AppendFilled({6, "006", "锯", 1, 1});
    EXPECT_EQ(ids().first(), 6);
    // a field's change handler sees the row edited
    int changes = 0;
    name->OnChange = [&](TField&) { ++changes; };
    ds.AppendFilled({7, "007", "尺", 1, 1});
    // Only Name has a handler, so exactly one change is counted for the one value written to it.
    EXPECT_EQ(changes, 1);
}

TEST_F(WareFixture, RowsAppendedValueByValueStoreWhatAppendFilledStores)
{
    TDataSet filled, appended;
    for (TDataSet* set : {&filled, &appended})
        declareFilledRow(*set);
    const QList<QVariantList> rows = {
        {1, "A1", 2.5, QDate(2008, 2, 1)}, {"2", 3, "7", "2008-03-04"}, {QVariant(), "中", QVariant(), QVariant()}, {4, "B"}};
    TRowAppender row(appended);
    for (const QVariantList& r : rows) {
        filled.AppendFilled(r);
        for (const QVariant& v : r) {
            // Doubles go through Float, nulls through Null, and everything else through Value,
            // which converts to the field's type.
            if (v.typeId() == QMetaType::Double)
                row.Float(v.toDouble());   // a number goes in as it is
            else if (v.isNull())
                row.Null();
            else
                row.Value(v);
        }
        row.Post();
    }
    ASSERT_EQ(appended.RecordCount(), rows.size());
    for (int k = 0; k < rows.size(); ++k)
        for (const char* f : {"Id", "Code", "Qty", "Day"})
            EXPECT_EQ(appended.FieldByName(f)->ValueAt(appended.RowAt(k)), filled.FieldByName(f)->ValueAt(filled.RowAt(k)))
                << k << f;
    // After Post, the cursor rests on the row just added, the last one.
    EXPECT_EQ(appended.RecNo(), appended.RecordCount());

    // a refused value drops the row begun, and the next row starts afresh
    const auto refused = [&](const std::function<void()>& fill) {
        EXPECT_THROW(fill(), EZnError);
        EXPECT_EQ(appended.RecordCount(), rows.size());
        row.Value(9).Value("C").Post();
        EXPECT_EQ(appended.FieldByName("Code")->ValueAt(appended.RowAt(appended.RecordCount() - 1)).toString(), "C");
        appended.Last();
        appended.Delete();
    };
    // The required Code is null, so the failure comes at Post.
    refused([&] { row.Value(5).Null().Float(1).Post(); });              // required
    // The six characters exceed Code's size of 5, so the failure comes at Value, before any Post.
    refused([&] { row.Value(5).Value("ABCDEF"); });                     // too long
    refused([&] { row.Value(5).Value("D").Float(std::nan("")); });      // not a number
    // "x" is not a whole number and cannot go into the integer Id.
    refused([&] { row.Value("x"); });                                   // not a whole number

    // the calculated field is computed; a sorted set places the row by its sort
    {
        TRowAppender w(ds);
        // Values are taken in field order: Id, Code, Name, Qty, Price. Fund is left to the
        // calculation.
        w.Value(5).Value("005").Value("锤子").Float(3).Float(4).Post();
        EXPECT_EQ(fund->ValueAt(ds.RowAt(ds.RecordCount() - 1)).toDouble(), 12.0);
    }
    ds.SetSort("Qty");
    TRowAppender(ds).Value(6).Value("006").Value("锯").Float(1).Float(1).Post();
    EXPECT_EQ(ds.FieldByName("Id")->ValueAt(ds.RowAt(0)).toInt(), 6);
}

TEST_F(WareFixture, DisableControlsBatchesViewUpdates)
{
    TDataSetModel model(&ds);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // While controls are disabled, none of the four edit-and-post rounds resets the model.
    // EnableControls then sends exactly one reset.
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        qty->SetAsFloat(qty->AsFloat() + 1);
        ds.Post();
    }
    EXPECT_EQ(resets.count(), 0);
    ds.EnableControls();
    EXPECT_EQ(resets.count(), 1);
}

TEST_F(WareFixture, ItemModelShowsVisibleFieldsAndEditsThroughTheSet)
{
    code->Visible = false;
    // FieldsChanged must follow the Visible change for the model to see it. The model then has 6 -
    // 1 = 5 columns: Id, Name, Qty, Price, Fund.
    ds.FieldsChanged();
    TDataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "编号");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "名称");
    EXPECT_EQ(model.rowCount(), 4);
    // Model row 1 is the second stored row, Id 1. Its Fund in column 4 is 2 × 30, shown with its
    // format.
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "扳手");
    EXPECT_EQ(model.data(model.index(1, 4)).toString(), "60.00");
    EXPECT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(1, 4)) & Qt::ItemIsEditable);   // calculated

    QSignalSpy current(&model, &TDataSetModel::CurrentRowChanged);
    // Writing Qty 7 to row 2 (Id 2) moves the cursor to RecNo 3 and leaves the set in Edit until
    // Post. The Fund then becomes 7 × 12 = 84.
    ASSERT_TRUE(model.setData(model.index(2, 2), "7"));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    ds.Post();
    EXPECT_EQ(model.data(model.index(2, 4)).toString(), "84.00");
    EXPECT_FALSE(current.isEmpty());
    // The signal carries the model row, counted from 0, while RecNo counts from 1.
    EXPECT_EQ(current.last().at(0).toInt(), 2);

    // a refused value is shown to the operator, and nothing is thrown into the view
    TScriptedPrompter prompts;
    // A refused conversion returns false and shows one prompt, instead of throwing into the view.
    EXPECT_FALSE(model.setData(model.index(0, 2), "abc"));
    EXPECT_EQ(prompts.Entries.size(), 1);
    ds.Cancel();

    ds.Append();
    // A pending insert already counts as a model row, and cancelling it removes the row again.
    EXPECT_EQ(model.rowCount(), 5);
    ds.Cancel();
    EXPECT_EQ(model.rowCount(), 4);
    ds.SetFilter([this](TDataSet&) { return id->AsInteger() > 2; });
    ds.SetFiltered(true);
    // Ids above 2 leave Ids 3 and 4.
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(ClientDataSet, JoinValuesAndDeleteAll)
{
    TRecordSet set;
    auto* f = set.AddField<TStringField>("V");
    set.DataSet()->CreateDataSet();
    // Joining an empty set gives empty text. The separator goes only between values, never after
    // the last.
    EXPECT_EQ(set.JoinValues(f, "\r\n"), "");
    set.DeleteAll();   // empty: nothing happens
    for (const char* v : {"a", "b", "c"})
        set.DataSet()->AppendRecord({v});
    EXPECT_EQ(set.JoinValues(f, "\r\n"), "a\r\nb\r\nc");
    set.DeleteCurrent();
    EXPECT_EQ(set.DataSet()->RecordCount(), 2);
    set.DeleteAll();
    EXPECT_TRUE(set.DataSet()->IsEmpty());
}

TEST(ClientDataSet, CriteriaRecordReset)
{
    TCustomWhere where;
    auto* text = where.AddFieldDef<TStringField>("Text", "查找内容", true, 50);
    where.CreateDataSet();
    where.Reset();
    text->SetAsString("abc");
    where.Reset();   // the pending criteria are dropped
    EXPECT_EQ(where.DataSet()->State(), TDataSetState::Insert);
    EXPECT_TRUE(text->IsNull());
    EXPECT_EQ(where.DataSet()->RecordCount(), 1);
}

TEST(ClientDataSet, ProgressEventAndRequiredFields)
{
    TZnClientDataSet set;
    auto* f = set.AddFieldDef<TIntegerField>("N", "数量");
    f->Required = true;
    set.CreateDataSet();
    QList<int> seen;
    set.OnProgress() = [&](int count, int pos) { seen << count << pos; };
    // CalcProgressEvent passes its count and position straight to the handler, in that order.
    set.CalcProgressEvent(10, 3);
    EXPECT_EQ(seen, (QList<int>{10, 3}));
    set.DataSet()->Append();
    // The required field refuses the post while null, and accepts it once given a value.
    EXPECT_THROW(set.DataSet()->Post(), EZnError);
    f->SetAsInteger(1);
    set.DataSet()->Post();
    EXPECT_EQ(set.LostTime(), 0.0);
}

TEST(Format, PatternsAndRounding)
{
    struct Case { const char* pattern; double value; const char* text; };
    // Rounding works on the decimal value as written: 2.125 and 2.675 round up even though their
    // nearest doubles lie just below. A result that rounds to zero has no minus sign. "0%" scales
    // by 100, so 0.256 gives 26%. An empty pattern gives up to 15 significant digits. Text after
    // ';' formats negatives without their sign. 999999.6 carries into a new thousands group.
    const Case cases[] = {
        {"#,0.00", 1234567.891, "1,234,567.89"}, {"#,0.00", 0, "0.00"},         {"#,0.00", -1234.5, "-1,234.50"},
        {"0.00", 2.125, "2.13"},                 {"0.00", 2.675, "2.68"},       {"0.00", -0.001, "0.00"},
        {"#,0.###", 1000.5, "1,000.5"},          {"#,0.###", 3, "3"},           {"0.####", 0.12345, "0.1235"},
        {"0%", 0.256, "26%"},                    {"", 2.5, "2.5"},              {"", 1.0 / 3, "0.333333333333333"},
        {"0.00;(0.00)", -3, "(3.00)"},            {"#,##0", 999999.6, "1,000,000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), QString::fromUtf8(c.text)) << c.pattern << " " << c.value;
    EXPECT_DOUBLE_EQ(RoundTo(2.125, 2), 2.13);
    // Rounding is symmetric about zero: -2.125 gives -2.13.
    EXPECT_DOUBLE_EQ(RoundTo(-2.125, 2), -2.13);
    EXPECT_DOUBLE_EQ(RoundTo(33.333333, 2), 33.33);
}

} // namespace

namespace {
TEST(DataSetStorage, TextsSurviveEditsAndBlobsSortWithoutHarm)
{
    TDataSet ds;
    auto* text = ds.AddField<TMemoField>("T");
    auto* blob = ds.AddField<TBlobField>("B");
    ds.CreateDataSet();
    // 600000 characters, longer than one storage chunk, so the value spans more than one chunk.
    const QString longText(600000, QChar(u'长'));   // longer than one storage chunk
    ds.AppendRecord({"b", QByteArray("\x02", 1)});
    ds.AppendRecord({longText, QByteArray("\x01", 1)});
    ds.AppendRecord({QVariant(), QByteArray()});
    // Each pass edits the first stored row, the one that started as "b". After the third pass it
    // holds "编辑2".
    for (int k = 0; k < 3; ++k) {
        ds.First();
        ds.Edit();
        text->SetAsString(QStringLiteral("编辑%1").arg(k));
        ds.Post();
    }
    // Sorting on bytes is accepted and keeps all three rows.
    ds.SetSort("B");   // no order among bytes, but no harm either
    EXPECT_EQ(ds.RecordCount(), 3);
    // 长 comes after 编 in pinyin, so the long text is first in descending order. The null row comes
    // last, below any text.
    ds.SetSort("T DESC");   // pinyin: chang after bian
    ds.First();
    EXPECT_EQ(text->AsString(), longText);
    ds.Next();
    EXPECT_EQ(text->AsString(), QStringLiteral("编辑2"));
    ds.Next();
    EXPECT_TRUE(text->IsNull());
    EXPECT_EQ(blob->AsBytes(), QByteArray());
}
} // namespace
