/*
 * Tests the client, supplier and ware pickers against a database holding three clients and two
 * suppliers, with the fixture instantiated by ZNCK_ON_BOTH_ENGINES. The client and supplier
 * pickers are modal: each is started through a criteria field's Pick(), and a TModalScript step
 * inspects the dialog, types into its search value and closes it. The test then checks what Pick()
 * returned, what it wrote into the TPeriodWhere fields, and that the shared master set is no
 * longer filtered. The ware picker is a plain window created by the test, attached to the criteria
 * and driven by keys, and its search settings are read from KeyValue2 when it is built.
 */
#include "MasterWindowsFixture.h"
#include "shell/DesktopHost.h"
#include "TestHost.h"
#include "../services/DriveWindows.h"

#include "grid/znDBGrid.h"
#include "masterdata/ActionLists.h"
#include "masterdata/ClientEditorFrm.h"
#include "masterdata/IdFlds.h"
#include "masterdata/PickerFrm.h"
#include "masterdata/WareClassTree.h"
#include "masterdata/WareGrid.h"
#include "masterdata/WarePickerFrm.h"
#include "services/SettingKeys.h"
#include "stock/Totals.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {
// Reads Name for each of the RecordCount positions through RowAt, so only records that pass the
// current search filter are listed; sorting lets a comparison ignore the grid's order.
QStringList shownNames(TDataSet* ds)
{
    QStringList out;
    TField* f = ds->FieldByName("Name");
    for (int k = 0; k < ds->RecordCount(); ++k)
        out << f->ValueAt(ds->RowAt(k)).toString();
    out.sort();
    return out;
}
} // namespace

class PickersTest : public MasterWindowsTest {
protected:
    TDesktopHost m_windows;
    TTestHost m_host{&m_windows};

    void SetUp() override
    {
        MasterWindowsTest::SetUp();
        if (IsSkipped())
            return;
        // Client 3's telephone is "zs", the same text as client 1's lookup code, so a search on
        // the lookup code that also looked at Tel would show 李四 as well.
        exec("insert into client(Id,Name,LookId,Tel) values(1,'张三','zs','138')");
        exec("insert into client(Id,Name,LookId,Tel) values(2,'张思','zsi','139')");
        exec("insert into client(Id,Name,LookId,Tel) values(3,'李四','ls','zs')");
        exec("insert into supplier(Id,Name,LookId) values(1,'甲公司','jgs')");
        exec("insert into supplier(Id,Name,LookId) values(2,'乙公司','ygs')");
        // Loaded again so the shared sets see the rows inserted after the base SetUp had already
        // loaded them.
        LoadMasterData();
        // Fresh criteria for each test, released in TearDown before the base class closes the
        // shared master sets.
        m_where = std::make_unique<TPeriodWhere>();
        m_where->Reset();
    }
    void TearDown() override
    {
        m_where.reset();
        MasterWindowsTest::TearDown();
    }
    std::unique_ptr<TPeriodWhere> m_where;
};

TEST_P(PickersTest, ClientPickerSearchesTheChosenItemAndReturnsTheChosenClient)
{
    // Presetting client 2 makes the picker open with that client chosen, as the ChosenId check
    // inside the step shows.
    m_where->ClientIdFld->SetValue(2);
    TModalScript modal;
    modal.Then([](QDialog& d) {
        auto& p = static_cast<TClientPickerFrm&>(d);
        EXPECT_EQ(p.windowTitle(), QStringLiteral("选择"));
        EXPECT_EQ(p.DBGrid1->Tag, 100);
        EXPECT_EQ(p.SrchCombo1->count(), 4);
        EXPECT_EQ(p.SrchCombo1->itemText(0), QStringLiteral("助查码"));
        EXPECT_EQ(p.ChosenId(), 2);   // preset
        EXPECT_EQ(p.focusWidget(), p.edtValue1);
        const QList<std::pair<QString, QStringList>> cases{
            {"zs", {"张三", "张思"}},   // only the lookup code, not the telephone "zs"
            {"", {"张三", "张思", "李四"}},
            {"zsi", {"张思"}},
        };
        // Each case clears the value first, so the filter reflects only the whole typed text and
        // not text left from the previous case.
        for (const auto& [text, shown] : cases) {
            p.edtValue1->clear();
            TypeText(p.edtValue1, text);
            QStringList expected = shown;
            expected.sort();
            EXPECT_EQ(shownNames(p.DataSet()), expected) << text.toStdString();
        }
        // choosing another item empties the value
        p.SrchCombo1->setCurrentIndex(3);
        EXPECT_TRUE(p.edtValue1->text().isEmpty());
        TypeText(p.edtValue1, "zs");
        EXPECT_EQ(shownNames(p.DataSet()), QStringList{"李四"});
        // Down moves focus from the search value into the grid, and Return there takes the current
        // row, 李四 with Id 3, and closes the picker.
        QTest::keyClick(p.edtValue1, Qt::Key_Down);
        EXPECT_EQ(p.focusWidget(), p.DBGrid1->View());
        QTest::keyClick(p.DBGrid1->View(), Qt::Key_Return);
    });
    EXPECT_TRUE(m_where->ClientIdFld->Pick());
    EXPECT_EQ(m_where->ClientIdFld->AsInteger(), 3);
    // The picker removes its filter from the shared client set once a client is chosen.
    EXPECT_FALSE(SharedClientSet().DataSet()->Filtered());
}

TEST_P(PickersTest, AClientAddedInThePickerIsTheOneChosen)
{
    // Three dialogs are scripted in turn: the picker, the editor opened by the add action, and a
    // second client editor that is cancelled.
    TModalScript modal;
    modal.Then([](QDialog& d) {
             auto& p = static_cast<TClientPickerFrm&>(d);
             EXPECT_EQ(p.DBGrid1->PopupMenuZn()->actions().value(0)->text(), QStringLiteral("添加"));
             p.Actions->ActionAdd->trigger();
             p.Button1->click();
         })
        .Then([](QDialog& d) {
            auto& e = static_cast<TClientEditorFrm&>(d);
            EXPECT_EQ(e.windowTitle(), QStringLiteral("添加"));
            e.SetCorpName("王五");
            e.BtnOk->click();
        })
        .Then([](QDialog& d) { static_cast<TClientEditorFrm&>(d).BtnCancel->click(); });
    EXPECT_TRUE(m_where->ClientIdFld->Pick());
    // The client saved in the editor gets Id 4, the next after the three inserted in SetUp, and
    // Pick() returns it as the choice.
    EXPECT_EQ(m_where->ClientIdFld->AsInteger(), 4);
    EXPECT_EQ(m_where->ClientIdFld->NameFld()->AsString(), QStringLiteral("王五"));
}

TEST_P(PickersTest, CancellingTheSupplierPickerChangesNothingAndLeavesTheSetWhole)
{
    m_where->SupplierIdFld->SetValue(1);
    TModalScript modal;
    modal.Then([](QDialog& d) {
        auto& p = static_cast<TSupplierPickerFrm&>(d);
        EXPECT_EQ(p.windowTitle(), QStringLiteral("选择一个供货商"));
        EXPECT_EQ(p.DBGrid1->Tag, 105);
        // With item 1 selected, "乙" narrows the two suppliers to 乙公司 alone.
        p.SrchCombo1->setCurrentIndex(1);
        TypeText(p.edtValue1, "乙");
        EXPECT_EQ(p.DataSet()->RecordCount(), 1);
        // Button2 closes without a choice, so Pick() returns false and the preset Id 1 stays.
        p.Button2->click();
    });
    EXPECT_FALSE(m_where->SupplierIdFld->Pick());
    EXPECT_EQ(m_where->SupplierIdFld->AsInteger(), 1);
    EXPECT_FALSE(SharedSupplierSet().DataSet()->Filtered());
    EXPECT_EQ(SharedSupplierSet().DataSet()->RecordCount(), 2);
}

TEST_P(PickersTest, WarePickerCombinesClassAndTextAndWritesTheChoiceIntoTheCriteria)
{
    // The wares below use class codes 00, 01 and 0100. Selecting 01 later shows wares of both 01
    // and 0100, so a class includes the codes under it.
    SharedWareClassSet().AddClass(QString(), "五金");
    SharedWareClassSet().AddClass(QString(), "电子");
    SharedWareClassSet().AddClass("01", "电阻类");
    exec("insert into ware(Id,ClassId,Code,Name,Unit,MaxQty,CostId) values(1,'00','A1','螺丝','个',50,0)");
    exec("insert into ware(Id,ClassId,Code,Name,CostId) values(2,'0100','B1','电阻丝',0)");
    exec("insert into ware(Id,ClassId,Code,Name,CostId) values(3,'01','B2','电容',0)");
    // Ware 4 has no class; it shows only once the advanced search is switched off, which makes the
    // count 4.
    exec("insert into ware(Id,ClassId,Code,Name,CostId) values(4,null,'C1','电线',0)");
    // The picker reads these at construction, which is why CheckBox1 starts checked and cmbItem1
    // starts at index 2.
    KeyValue2().SetBool(SettingKey::PickerAdvancedSearch, true);
    KeyValue2().SetInt(SettingKey::PickerSearchField, 2);

    auto picker = std::make_unique<TWarePickerFrm>();
    EXPECT_TRUE(picker->CheckBox1->isChecked());
    EXPECT_EQ(picker->cmbItem1->currentIndex(), 2);
    EXPECT_EQ(picker->Grid->Tag, 102);
    picker->Attach(m_where.get());
    picker->show();
    EXPECT_TRUE(picker->Panel2->isVisible());
    TDataSet* wares = picker->Grid->WareSet()->DataSet();

    picker->Tree->SelectCode("01");
    TypeText(picker->edtValue1, "电阻");
    EXPECT_EQ(shownNames(wares), QStringList{"电阻丝"});
    picker->edtValue1->clear();
    EXPECT_EQ(shownNames(wares), (QStringList{"电容", "电阻丝"}));

    // Enter on an empty grid does nothing
    TypeText(picker->edtValue1, "没有");
    // Asserted so that the Return below is really tried on an empty grid.
    ASSERT_EQ(wares->RecordCount(), 0);
    QTest::keyClick(picker->Grid->View(), Qt::Key_Return);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(m_where->WareIdFld->Value().isNull());

    picker->Tree->SelectCode(SysAllClass);
    picker->edtValue1->clear();
    TypeText(picker->edtValue1, "螺");
    ASSERT_EQ(wares->RecordCount(), 1);
    // Focus is put on the grid so that the Return key goes to it and takes the single found row.
    picker->Grid->View()->setFocus();
    QTest::keyClick(picker->Grid->View(), Qt::Key_Return);
    // Choosing hides the picker and copies Id, code, name, unit and MaxQty of ware 1 into the
    // criteria.
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(m_where->WareIdFld->AsInteger(), 1);
    EXPECT_EQ(m_where->WareCodeFld->AsString(), QStringLiteral("A1"));
    EXPECT_EQ(m_where->WareNameFld->AsString(), QStringLiteral("螺丝"));
    EXPECT_EQ(m_where->WareUnitFld->AsString(), QStringLiteral("个"));
    EXPECT_DOUBLE_EQ(m_where->WareMaxQtyFld->AsFloat(), 50);

    // hidden, not gone: the search stays for the next time
    picker->show();
    EXPECT_EQ(picker->edtValue1->text(), QStringLiteral("螺"));
    // Unchecking the advanced search hides Panel2, empties the value and removes the filter, so
    // all four wares show.
    picker->CheckBox1->setChecked(false);
    EXPECT_FALSE(picker->Panel2->isVisible());
    EXPECT_TRUE(picker->edtValue1->text().isEmpty());
    EXPECT_EQ(wares->RecordCount(), 4);
    picker->cmbItem1->setCurrentIndex(1);
    // Destroying the picker stores its settings. After KeyValue2 is reset, the values read back
    // are the last ones set in the picker: item 1 and advanced search off.
    picker.reset();
    KeyValue2().Reset();
    EXPECT_EQ(KeyValue2().GetInt(SettingKey::PickerSearchField), 1);
    EXPECT_FALSE(KeyValue2().GetBool(SettingKey::PickerAdvancedSearch));
}

// Enter in the search value takes the first ware found, so one typed code and Enter choose it.
TEST_P(PickersTest, EnterInTheWarePickersSearchTakesTheFirstMatch)
{
    exec("insert into ware(Id,Code,Name,CostId) values(1,'A1','螺丝',0)");
    exec("insert into ware(Id,Code,Name,CostId) values(2,'A2','螺母',0)");
    exec("insert into ware(Id,Code,Name,CostId) values(3,'B1','垫片',0)");
    KeyValue2().SetBool(SettingKey::PickerAdvancedSearch, true);
    KeyValue2().SetInt(SettingKey::PickerSearchField, 2);   // 品名
    auto picker = std::make_unique<TWarePickerFrm>();
    picker->Attach(m_where.get());
    picker->show();
    picker->Tree->SelectCode(SysAllClass);
    struct Case {
        QString Typed;
        int Chosen;   // 0: nothing found, the picker stays
    };
    // "螺" matches both 螺丝 (1) and 螺母 (2); Enter takes the first found, Id 1. "没有" matches nothing,
    // so the picker stays open and the Id stays null.
    const Case cases[] = {{"没有", 0}, {"垫", 3}, {"螺", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        // The criteria are reset and the picker is shown again on every pass, because a choice
        // made by the previous case hides the picker and fills WareIdFld.
        m_where->Reset();
        picker->show();
        picker->edtValue1->clear();
        TypeText(picker->edtValue1, c.Typed);
        QTest::keyClick(picker->edtValue1, Qt::Key_Return);
        EXPECT_EQ(picker->isVisible(), c.Chosen == 0);
        // A null Id is read as 0, so it can be compared with the "nothing found" cases.
        EXPECT_EQ(m_where->WareIdFld->Value().isNull() ? 0 : m_where->WareIdFld->AsInteger(), c.Chosen);
    }
    picker.reset();
    KeyValue2().Reset();
}

ZNCK_ON_BOTH_ENGINES(PickersTest);
