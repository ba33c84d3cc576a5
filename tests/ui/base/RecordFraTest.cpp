#include "base/RecordFra.h"

#include "data/DataSet.h"
#include "data/Field.h"

#include "ScriptedPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QString Info(const QString& text) { return QStringLiteral("\r\n") + text + QStringLiteral("\t"); }

// A criteria record over a list of warehouses, shown in a form in an active window.
class RecordFraTest : public testing::Test {
protected:
    void SetUp() override
    {
        houses.AddField<TIntegerField>("Id");
        houses.AddField<TStringField>("Name", "仓库", true, 30);
        houses.CreateDataSet();
        houses.AppendRecord({1, "东库"});
        houses.AppendRecord({2, "西库"});

        houseId = record.AddField<TIntegerField>("HouseId");
        auto* houseName = record.AddField<TStringField>("HouseName", "仓库");
        houseName->SetFieldKind(TFieldKind::Lookup);
        houseName->KeyFields = "HouseId";
        houseName->LookupDataSet = &houses;
        houseName->LookupKeyFields = "Id";
        houseName->LookupResultField = "Name";
        begin = record.AddField<TDateTimeField>("BeginDate", "起始日期");
        end = record.AddField<TDateTimeField>("EndDate", "截止日期");
        code = record.AddField<TStringField>("WareCode", "货号", true, 10);
        zero = record.AddField<TBooleanField>("HideZero", "不显示零库存");
        record.CreateDataSet();
        record.Append();
        end->SetValue(QDate(2008, 1, 31).startOfDay());
        record.Post();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
    }

    TRecordFra* Show(const QList<TRecordItem>& items)
    {
        new QVBoxLayout(&window);
        auto* form = new TRecordFra(record, items, 2, &window);
        window.layout()->addWidget(form);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return form;
    }
    static QLineEdit* Edit(TRecordFra* form, const char* field) { return qobject_cast<QLineEdit*>(form->Control(field)); }

    using I = TRecordItem;
    TDataSet houses, record;
    TField *houseId, *begin, *end, *code, *zero;
    QWidget window;
    TScriptedPrompter script;
};

TEST_F(RecordFraTest, DatesAreTypedAnEmptyOneIsNoLimitUnlessRequired)
{
    TRecordFra* form = Show({{"起", "BeginDate", I::Date}, {"止", "EndDate", I::Date, false, true}});
    QLineEdit* from = Edit(form, "BeginDate");
    QLineEdit* to = Edit(form, "EndDate");
    ASSERT_TRUE(from && to);
    EXPECT_EQ(to->text(), "2008-01-31");

    // a date is written as soon as it is one; 2008-2-1 is taken too
    QTest::keyClicks(from, "2008-2-1");
    EXPECT_EQ(begin->AsDate(), QDate(2008, 2, 1));
    EXPECT_EQ(from->text(), "2008-2-1");
    // Up and Down step a day
    from->setFocus();
    QTest::keyClick(from, Qt::Key_Down);
    EXPECT_EQ(begin->AsDate(), QDate(2008, 1, 31));
    EXPECT_EQ(from->text(), "2008-01-31");

    // emptied, a criterion that may be empty has no limit
    from->clear();
    QTest::keyClicks(from, " ");
    EXPECT_TRUE(form->Store());
    EXPECT_TRUE(begin->IsNull());

    // a required one left empty, or a text that is no date, is refused and focused
    to->selectAll();
    QTest::keyClick(to, Qt::Key_Delete);
    EXPECT_FALSE(form->Store());
    EXPECT_EQ(script.Last(), Info("请填写日期 (止)."));
    EXPECT_EQ(end->AsDate(), QDate(2008, 1, 31));
    QTest::keyClicks(to, "2008-13-45");
    EXPECT_FALSE(form->Store());
    EXPECT_EQ(script.Last(), Info("\"2008-13-45\" 不是有效的日期."));
    EXPECT_EQ(QApplication::focusWidget(), to);

    // a change made elsewhere is shown
    record.Edit();
    end->SetValue(QDate(2009, 3, 4).startOfDay());
    EXPECT_EQ(to->text(), "2009-03-04");
}

TEST_F(RecordFraTest, ListsChooseTheIdAndShowMasterRowsAddedWhileOpen)
{
    TRecordFra* form = Show({{"仓库", "HouseId", I::Lookup}, {"货号", "WareCode", I::Text}});
    auto* combo = qobject_cast<QComboBox*>(form->Control("HouseId"));
    ASSERT_TRUE(combo);
    // an empty entry first: no warehouse is no limit
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "");

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(houseId->AsInteger(), 1);

    houses.AppendRecord({7, "新库"});
    form->Control("WareCode")->setFocus();
    combo->setFocus();
    EXPECT_EQ(combo->count(), 4);
    while (combo->currentText() != "新库" && combo->currentIndex() < combo->count() - 1)
        QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(houseId->AsInteger(), 7);

    // a value set from outside that the list lacks fills it again
    houses.AppendRecord({8, "南库"});
    houseId->SetValue(8);
    EXPECT_EQ(combo->currentText(), "南库");

    // texts: longer than the field is cut by the box, an emptied box is null
    QLineEdit* ware = Edit(form, "WareCode");
    QTest::keyClicks(ware, "ABCDEFGHIJKL");
    EXPECT_EQ(code->AsString(), "ABCDEFGHIJ");
    ware->clear();
    QTest::keyClicks(ware, "A");
    QTest::keyClick(ware, Qt::Key_Backspace);
    EXPECT_TRUE(code->IsNull());
}

TEST_F(RecordFraTest, EnterWalksTheControlsAndFromTheLastAsksForTheQuery)
{
    TRecordFra* form = Show({{"货号", "WareCode", I::Text}, {"止", "EndDate", I::Date}, {"", "HideZero", I::Check}});
    QSignalSpy submitted(form, &TRecordFra::Submitted);
    form->Control("WareCode")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->Control("EndDate"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->Control("HideZero"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(zero->AsBoolean());
    EXPECT_EQ(qobject_cast<QCheckBox*>(form->Control("HideZero"))->text(), "不显示零库存");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->Control("EndDate"));
    EXPECT_EQ(submitted.count(), 1);

    // read-only, the form shows the record and keeps the focus out
    form->SetEditable(false, Qt::yellow);
    EXPECT_FALSE(form->Control("WareCode")->isEnabled());
}

} // namespace
