/*
 * Tests the master-data list windows: suppliers, clients, employees, warehouses, in/out types and
 * wares, together with the ware picking grid and the ware property window. ListWindowsTest seeds
 * four suppliers whose names hold a quote, a percent sign, an underscore and a backslash, so the
 * searches show that text is matched literally. WareListTest adds a small class tree and six wares
 * and opens a TWareListFrm that TearDown deletes. The checks read toolbars and menus by text,
 * filters through the shared data sets, add, change and delete through scripted modal editors,
 * refused rights through the right number in the prompt, and the keyboard commands.
 */
#include "MasterWindowsFixture.h"
#include "../services/DriveWindows.h"

#include "base/ActionGuard.h"
#include "base/znComboBox.h"
#include "base/znEdit.h"
#include "grid/znDBGrid.h"
#include "masterdata/ActionLists.h"
#include "masterdata/ClassWareDlgFrm.h"
#include "masterdata/EmployeeEditorFrm.h"
#include "masterdata/HouseEditorFrm.h"
#include "masterdata/MasterListFrm.h"
#include "masterdata/SupplierEditorFrm.h"
#include "masterdata/WareClassTree.h"
#include "masterdata/WareEditorFrm.h"
#include "masterdata/WareGrid.h"
#include "masterdata/WareListFrm.h"
#include "masterdata/WarePropFrm.h"
#include "services/SettingKeys.h"
#include "services/StartValues.h"
#include "stock/StockSets.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QRadioButton>
#include <QToolBar>

namespace {

// Reads the field of every record the data set shows and sorts the values, so the result depends
// on the filter but not on row order.
QStringList names(TDataSet* ds, const QString& field = QStringLiteral("Name"))
{
    QStringList out;
    TField* f = ds->FieldByName(field);
    for (int k = 0; k < ds->RecordCount(); ++k)
        out << f->ValueAt(ds->RowAt(k)).toString();
    out.sort();
    return out;
}

// Separators appear as | and actions without text as ?, so the whole toolbar layout compares as
// one list.
QStringList toolBarTexts(QToolBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text().isEmpty() ? QStringLiteral("?") : a->text());
    return out;
}

// Only the first count entries are compared, so any entries after them are ignored.
QStringList menuTexts(QMenu* menu, int count)
{
    QStringList out;
    for (QAction* a : menu->actions().mid(0, count))
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

template <class E>
E& as(QDialog& d) { return static_cast<E&>(d); }

} // namespace

class ListWindowsTest : public MasterWindowsTest {
protected:
    void SetUp() override
    {
        MasterWindowsTest::SetUp();
        if (IsSkipped())
            return;
        exec("insert into supplier(Id,Name,LookId,Tel,Linkman) values(1,'甲公司','jgs','0571-1234','张')");
        exec("insert into supplier(Id,Name,LookId,Tel,Linkman) values(2,'乙公司','ygs','010-888','李')");
        // The doubled quote is SQL escaping; the stored name is O'Neil 100%.
        exec("insert into supplier(Id,Name,LookId,Tel,Linkman) values(3,'O''Neil 100%','on','021-0571','王')");
        // The C++ literal holds one backslash, so the stored name is a_b\c.
        exec("insert into supplier(Id,Name,LookId,Tel,Linkman) values(4,'a_b\\c','ab','1','赵')");
        // The shared sets are loaded after the inserts, so they hold the four suppliers.
        LoadMasterData();
    }
};

TEST_P(ListWindowsTest, SupplierSearchMatchesTheChosenFieldLiterallyAndRemembersTheField)
{
    auto* frm = new TSupplierListFrm;
    frm->show();
    // The guard turns null when the window is deleted, which the test checks after closing.
    QPointer<TSupplierListFrm> guard(frm);
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("供货商"));
    EXPECT_EQ(frm->Grid->Tag, 117);
    EXPECT_EQ(toolBarTexts(frm->ToolBar1),
              (QStringList{"添加", "修改", "删除", "|", "导入", "导出", "|", "排序", "打印", "|", "?", "|", "退出"}));
    EXPECT_TRUE(frm->Action5->isEnabled());
    EXPECT_EQ(menuTexts(frm->Grid->PopupMenuZn(), 4), (QStringList{"添加", "修改", "删除", "|"}));
    TSupplierSet& set = SharedSupplierSet();
    QStringList items;
    for (int k = 0; k < frm->ComboBox1->count(); ++k)
        items << frm->ComboBox1->itemText(k);
    EXPECT_EQ(items, (QStringList{set.LookIdFld->DisplayLabel(), set.NameFld->DisplayLabel(),
                                  set.TelFld->DisplayLabel(), set.LinkmanFld->DisplayLabel()}));
    EXPECT_EQ(frm->focusWidget(), frm->Edit1);

    struct Case {
        int Item;
        QString Text;
        QStringList Shown;
    };
    // Item picks the searched field in the combo's order shown above: 0 lookup id, 1 name, 2
    // telephone, 3 contact. 0571 matches both 0571-1234 and 021-0571, so a match may start
    // anywhere in the field.
    const QList<Case> cases{
        {2, "0571", {"O'Neil 100%", "甲公司"}},   // the telephone item
        {2, "", {"O'Neil 100%", "a_b\\c", "乙公司", "甲公司"}},
        {1, "'", {"O'Neil 100%"}},
        {1, "%", {"O'Neil 100%"}},
        {1, "_", {"a_b\\c"}},
        {1, "\\", {"a_b\\c"}},
        {1, "公司", {"乙公司", "甲公司"}},
        {0, "GS", {"乙公司", "甲公司"}},          // letter case does not matter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        frm->ComboBox1->setCurrentIndex(c.Item);
        frm->Edit1->clear();
        TypeText(frm->Edit1, c.Text);
        EXPECT_EQ(names(set.DataSet()), c.Shown);
    }
    frm->ComboBox1->setCurrentIndex(2);
    frm->Action4->trigger();   // 退出 frees the window and lifts the filter
    // The window is freed later through deleteLater; posting the deferred deletes makes it happen
    // now.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(set.DataSet()->Filtered());
    EXPECT_EQ(set.DataSet()->RecordCount(), 4);
    EXPECT_EQ(SupplierSearchField(), 2);   // written to the settings when the main window closes

    TSupplierListFrm again;
    // A new window starts on the search field remembered from the last one.
    EXPECT_EQ(again.ComboBox1->currentIndex(), 2);
}

TEST_P(ListWindowsTest, ClientListFilterIsLiftedWhenTheWindowCloses)
{
    exec("insert into client(Id,Name,LookId) values(1,'张三','zs')");
    exec("insert into client(Id,Name,LookId) values(2,'李四','ls')");
    // The shared set is reopened so it sees the two clients just inserted.
    SharedClientSet().Open();
    {
        // The window lives only in this block; closing it must lift its filter from the shared
        // set.
        TClientListFrm frm;
        EXPECT_EQ(frm.windowTitle(), CaptionOf(CaptionKey::Client));
        frm.ComboBox1->setCurrentIndex(0);
        TypeText(frm.Edit1, "zs");
        EXPECT_EQ(names(SharedClientSet().DataSet()), QStringList{"张三"});
    }
    // a bill's client drop-down sees every client again
    EXPECT_EQ(names(SharedClientSet().DataSet()), (QStringList{"张三", "李四"}));
}

TEST_P(ListWindowsTest, EmployeesAddUntilCancelWarehousesOnceAndChangesComeFilled)
{
    TEmployeeListFrm employees;
    {
        TModalScript modal;
        modal.Then([](QDialog& d) {
                 // Continuous add: every OK saves and opens a cleared editor, and only Cancel ends
                 // the chain.
                 EXPECT_EQ(d.windowTitle(), QStringLiteral("添加新职员"));
                 as<TEmployeeEditorFrm>(d).SetEmpName("张三");
                 as<TEmployeeEditorFrm>(d).SetSex("男");
                 as<TEmployeeEditorFrm>(d).BtnOk->click();
             })
            .Then([](QDialog& d) {
                EXPECT_TRUE(as<TEmployeeEditorFrm>(d).EmpName().isEmpty());   // cleared for the next one
                as<TEmployeeEditorFrm>(d).SetEmpName("李四");
                as<TEmployeeEditorFrm>(d).BtnOk->click();
            })
            .Then([](QDialog& d) { as<TEmployeeEditorFrm>(d).BtnCancel->click(); });
        employees.Action1->trigger();
    }
    EXPECT_EQ(column("select Name from employee order by Id"), (QStringList{"张三", "李四"}));
    EXPECT_EQ(SharedEmployeeSet().DataSet()->RecordCount(), 2);

    THouseListFrm houses;
    EXPECT_EQ(houses.Grid->Tag, 201);
    {
        TModalScript modal;
        modal.Then([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("添加新仓库"));
            as<THouseEditorFrm>(d).SetHouseName("一号库");
            as<THouseEditorFrm>(d).SetMgr("王");
            as<THouseEditorFrm>(d).BtnOk->click();
        });
        houses.Action1->trigger();
    }
    EXPECT_EQ(column("select Name||'/'||Mgr from warehouse"), QStringList{"一号库/王"});
    {
        TModalScript modal;
        modal.Then([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("修改仓库信息"));
            EXPECT_EQ(as<THouseEditorFrm>(d).HouseName(), QStringLiteral("一号库"));
            as<THouseEditorFrm>(d).SetHouseName("总库");
            as<THouseEditorFrm>(d).BtnOk->click();
        });
        // Emitting doubleClicked on the current row opens the change editor on the one warehouse.
        houses.Grid->View()->doubleClicked(houses.Grid->View()->currentIndex());
    }
    EXPECT_EQ(column("select Name from warehouse"), QStringList{"总库"});

    // without the right nothing opens
    LoginAs("clerk", ",9,");
    houses.Action1->trigger();
    // The refusal names right 13.
    EXPECT_TRUE(prompter.Last().contains("(13)"));
}

TEST_P(ListWindowsTest, SupplierChangeKeepsLegalPersonAndAReferencedSupplierIsNotDeleted)
{
    exec("update supplier set LawMan='法人' where Id=1");
    SharedSupplierSet().Open();
    TSupplierListFrm frm;
    // Locate makes supplier 1 current, so Action2 changes that supplier.
    ASSERT_TRUE(SharedSupplierSet().DataSet()->Locate("Id", 1));
    {
        TModalScript modal;
        modal.Then([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("供货商"));
            EXPECT_EQ(as<TSupplierEditorFrm>(d).Tel(), QStringLiteral("0571-1234"));
            as<TSupplierEditorFrm>(d).SetTel("0571-9999");
            as<TSupplierEditorFrm>(d).BtnOk->click();
        });
        frm.Action2->trigger();
    }
    // The legal person survives the change although the supplier editor has no field for it.
    EXPECT_EQ(column("select Tel||'/'||LawMan from supplier where Id=1"), QStringList{"0571-9999/法人"});

    exec("insert into warehouse(Id,Name) values(1,'一号库')");
    exec("insert into employee(Id,Name) values(1,'张')");
    // A stock-in bill naming supplier 1 makes that supplier referenced; the sign and type ids are
    // the smallest ones present.
    Db().Execute("insert into putin(Id,BizDate,HouseId,SignId,TypeId,SupplierId,HandmanId) "
                 "values(1,'2024-01-05',1,:s,:t,1,1)",
                 {MakeParam("s", value("select min(Id) from putinsign")), MakeParam("t", value("select min(Id) from putintype"))});
    ASSERT_TRUE(SharedSupplierSet().DataSet()->Locate("Id", 1));
    frm.Action3->trigger();
    // The refusal keeps both the row in the table and the record in the shared set.
    EXPECT_TRUE(prompter.Last().startsWith(QStringLiteral("\r\n为了数据的完整性,现在不能删除该资料")));
    EXPECT_EQ(value("select count(*) from supplier where Id=1").toInt(), 1);
    EXPECT_TRUE(SharedSupplierSet().DataSet()->Locate("Id", 1));

    ASSERT_TRUE(SharedSupplierSet().DataSet()->Locate("Id", 2));
    frm.Action3->trigger();
    EXPECT_EQ(value("select count(*) from supplier where Id=2").toInt(), 0);
    // Supplier 2 is referenced by nothing, so it goes at once, leaving three.
    EXPECT_EQ(SharedSupplierSet().DataSet()->RecordCount(), 3);
}

TEST_P(ListWindowsTest, InOutTypesFollowTheChosenKind)
{
    TIotypeListFrm frm;
    EXPECT_EQ(frm.Grid->Tag, 98);
    // This list has no import command.
    EXPECT_EQ(frm.Action5, nullptr);
    EXPECT_TRUE(frm.RadioButton1->isChecked());
    EXPECT_EQ(frm.DataSet(), SharedPutinType().DataSet());
    const int putins = value("select count(*) from putintype").toInt();
    // The second radio button switches the window to the stock-out types.
    frm.RadioButton2->setChecked(true);
    EXPECT_EQ(frm.DataSet(), SharedTakeoutType().DataSet());
    {
        TModalScript modal;
        // The empty name is refused, then a second input box takes 退货.
        modal.Then(InputStep("", true, "新增", "类型名称\t")).Then(InputStep("退货", true));
        frm.Action1->trigger();
    }
    EXPECT_EQ(prompter.Last(), QStringLiteral("\r\n类型名称不能为空.\t"));
    EXPECT_TRUE(column("select Name from takeoutype").contains("退货"));
    // Adding a stock-out type leaves the stock-in types untouched.
    EXPECT_EQ(value("select count(*) from putintype").toInt(), putins);
    {
        TModalScript modal;
        modal.Then(InputStep("退货2", true, "修改"));
        // The new type is made current so Action2 changes it and Action3 later deletes it.
        ASSERT_TRUE(SharedTakeoutType().DataSet()->Locate("Name", "退货"));
        frm.Action2->trigger();
    }
    EXPECT_TRUE(column("select Name from takeoutype").contains("退货2"));
    frm.Action3->trigger();
    EXPECT_FALSE(column("select Name from takeoutype").contains("退货2"));
}

// ---- wares

class WareListTest : public MasterWindowsTest {
protected:
    void SetUp() override
    {
        MasterWindowsTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* name : {"五金", "电子"})
            SharedWareClassSet().AddClass(QString(), QString::fromUtf8(name));
        // Classes 00 五金, 01 电子 and 0100 电阻类. The wares: two in 00, one in 0100, one in 01, two
        // without a class.
        SharedWareClassSet().AddClass("01", "电阻类");
        exec("insert into ware(Id,ClassId,Name,PartNo,CostId) values(1,'00','螺丝','M3',0)");
        exec("insert into ware(Id,ClassId,Name,CostId) values(2,'00','螺母',0)");
        exec("insert into ware(Id,ClassId,Name,CostId) values(3,'0100','电阻',2)");
        exec("insert into ware(Id,ClassId,Name,CostId) values(4,null,'胶水',0)");
        exec("insert into ware(Id,ClassId,Name,CostId) values(5,null,'50%酒精',0)");
        exec("insert into ware(Id,ClassId,Name,CostId) values(6,'01','螺栓',0)");
        LoadMasterData();
        // The window is created after LoadMasterData, so its grid shows all six wares.
        frm = new TWareListFrm;
        frm->show();
    }
    void TearDown() override
    {
        // Deleting through the QPointer does nothing when the window was already freed.
        delete frm.data();
        MasterWindowsTest::TearDown();
    }
    QStringList shown() { return names(frm->Grid->WareSet()->DataSet()); }
    // Clearing the edit first makes the typed text the whole search.
    void search(int item, const QString& text)
    {
        frm->ComboBox1->setCurrentIndex(item);
        frm->Edit1->clear();
        TypeText(frm->Edit1, text);
    }
    QPointer<TWareListFrm> frm;
};

TEST_P(WareListTest, TreeChoosesAClassAndTypingSearchesEveryClass)
{
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("货品"));
    EXPECT_EQ(frm->Grid->Tag, 114);
    EXPECT_EQ(toolBarTexts(frm->ToolBar1),
              (QStringList{"?", "添加", "导入", "归类", "修改", "导出", "删除", "排序", "刷新", "打印", "打印标签", "?", "退出"}));
    EXPECT_EQ(menuTexts(frm->Grid->PopupMenuZn(), 8),
              (QStringList{"添加", "|", "修改", "归类", "删除...", "|", "属性", "|"}));
    EXPECT_EQ(shown().size(), 6);

    struct Case {
        QString Class;
        int Item;
        QString Text;
        QStringList Shown;
    };
    // The cases run in order on the same window, so each starts from the state the one before
    // left; -1 leaves the search text alone.
    const QList<Case> cases{
        {SysNulledClass, -1, "", {"50%酒精", "胶水"}},
        {"", 1, "螺", {"螺丝", "螺栓", "螺母"}},   // typing searches across classes
        {"01", -1, "", {"电阻", "螺栓"}},            // a class shows its sub-classes' wares too
        {"", 1, "%", {"50%酒精"}},
        {SysClassedClass, -1, "", {"电阻", "螺丝", "螺栓", "螺母"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Class.toStdString() + "/" + c.Text.toStdString());
        if (!c.Class.isEmpty())
            frm->Tree->SelectCode(c.Class);
        if (c.Item >= 0)
            search(c.Item, c.Text);
        // names sorts, so the expected list is sorted too.
        QStringList expected = c.Shown;
        expected.sort();
        EXPECT_EQ(shown(), expected);
    }
}

TEST_P(WareListTest, ClassifiesTheSelectedWaresUnderASearchAndKeepsTheSearch)
{
    search(1, "螺");
    ASSERT_EQ(shown().size(), 3);
    QTableView* view = frm->Grid->View();
    view->selectAll();
    TModalScript modal;
    modal.Then([](QDialog& d) {
        auto& dlg = static_cast<TClassWareDlgFrm&>(d);
        dlg.Tree->SelectCode("0100");
        dlg.Button1->click();
    });
    // Opens the class picker and moves every selected ware into the picked class.
    frm->Grid->MoveSelectedClick();
    EXPECT_EQ(column("select ClassId from ware where Id in (1,2,6) order by Id"), (QStringList{"0100", "0100", "0100"}));
    EXPECT_EQ(column("select ClassId from ware where Id=4"), QStringList{"<null>"});
    // The search is still active after the move, so the same three wares stay shown.
    EXPECT_TRUE(frm->Grid->WareSet()->DataSet()->Filtered());
    EXPECT_EQ(shown(), (QStringList{"螺丝", "螺栓", "螺母"}));
}

TEST_P(WareListTest, AddAsksAboutTwinsRepeatsWithTheClassAndStoresFourDecimalPrices)
{
    frm->Tree->SelectCode("00");
    ASSERT_TRUE(frm->Grid->WareSet()->DataSet()->Locate("Id", 1));
    // The queued no refuses the twin, and the editor comes back holding what was typed.
    prompter.Answers = {false};
    TModalScript modal;
    modal.Then([](QDialog& d) {
             auto& e = as<TWareEditorFrm>(d);
             EXPECT_EQ(e.windowTitle(), QStringLiteral("添加新货品"));
             EXPECT_EQ(e.ClassCode(), QStringLiteral("00"));   // the class of the current ware
             e.SetWareName("螺丝");
             e.SetPartNo("M3");
             e.SetCostIndex(0);
             e.BtnOk->click();
         })
        .Then([this](QDialog& d) {
            // refused twin: back with what was typed
            EXPECT_EQ(prompter.Last(), QStringLiteral("\r已经存货相同品名与规格的货品,要继续保存吗?"));
            auto& e = as<TWareEditorFrm>(d);
            EXPECT_EQ(e.WareName(), QStringLiteral("螺丝"));
            e.SetPartNo("M4");
            e.edtInPrice1->setFocus();
            QTest::keyClicks(e.edtInPrice1, "12.345678");
            e.BtnOk->click();
        })
        .Then([](QDialog& d) {
            auto& e = as<TWareEditorFrm>(d);
            EXPECT_TRUE(e.WareName().isEmpty());
            EXPECT_EQ(e.ClassCode(), QStringLiteral("00"));   // kept and shown
            // The class is kept for the next ware, and its names are shown.
            EXPECT_FALSE(e.edtClassName1->text().isEmpty());
            e.SetWareName("垫片");
            e.SetCostIndex(3);
            e.BtnOk->click();
        })
        .Then([](QDialog& d) { as<TWareEditorFrm>(d).BtnCancel->click(); });
    frm->Grid->Actions()->ActionAdd->trigger();
    EXPECT_EQ(column("select Name||'/'||ClassId||'/'||CostId from ware where Id>6 order by Id"),
              (QStringList{"螺丝/00/0", "垫片/00/3"}));
    // 12.345678 is stored to four decimals: 12.3457.
    EXPECT_DOUBLE_EQ(value("select InPrice from ware where PartNo='M4'").toDouble(), 12.3457);
    // Class 00 now holds its two wares plus the two added.
    EXPECT_EQ(frm->Grid->WareSet()->DataSet()->RecordCount(), 4);   // shown in the class chosen
}

TEST_P(WareListTest, PickingGridAddsOnceAndChangeWritesBack)
{
    TWarePickGrid grid;
    EXPECT_EQ(grid.Tag, 102);
    // This grid's add is not continuous, so one OK ends the add.
    EXPECT_FALSE(grid.Actions()->Continuous);
    EXPECT_EQ(menuTexts(grid.PopupMenuZn(), 8), (QStringList{"添加", "|", "修改", "归类", "删除...", "|", "属性", "|"}));
    {
        TModalScript modal;
        modal.Then([](QDialog& d) {
            auto& e = as<TWareEditorFrm>(d);
            e.SetWareName("垫圈");
            e.SetCostIndex(1);
            e.BtnOk->click();
        });
        grid.Actions()->ActionAdd->trigger();
    }
    // Six seeded wares plus 垫圈.
    EXPECT_EQ(value("select count(*) from ware").toInt(), 7);
    // a twin without specification is asked about too
    prompter.Answers = {false};
    {
        TModalScript modal;
        modal.Then([](QDialog& d) {
                 auto& e = as<TWareEditorFrm>(d);
                 e.SetWareName("螺母");
                 e.SetCostIndex(0);
                 e.BtnOk->click();
             })
            .Then([](QDialog& d) { as<TWareEditorFrm>(d).BtnCancel->click(); });
        grid.Actions()->ActionAdd->trigger();
    }
    // 螺母 has no specification, yet the new ware with the same name and no specification counts as
    // a twin.
    EXPECT_EQ(prompter.Last(), QStringLiteral("\r已经存货相同品名与规格的货品,要继续保存吗?"));
    EXPECT_EQ(value("select count(*) from ware").toInt(), 7);
    ASSERT_TRUE(grid.WareSet()->DataSet()->Locate("Id", 3));
    {
        TModalScript modal;
        modal.Then([](QDialog& d) {
            auto& e = as<TWareEditorFrm>(d);
            EXPECT_EQ(e.windowTitle(), QStringLiteral("修改货品信息"));
            EXPECT_EQ(e.WareName(), QStringLiteral("电阻"));
            EXPECT_EQ(e.CostIndex(), 2);
            EXPECT_EQ(e.ClassCode(), QStringLiteral("0100"));
            e.SetOutPrice(0.123456);
            e.BtnOk->click();
        });
        grid.Actions()->ActionEdit->trigger();
    }
    EXPECT_EQ(column("select ClassId from ware where Id=3"), QStringList{"0100"});
    // 0.123456 is stored to four decimals: 0.1235.
    EXPECT_DOUBLE_EQ(value("select OutPrice from ware where Id=3").toDouble(), 0.1235);
}

TEST_P(WareListTest, PropertyWindowShowsBatchesOnlyForLayeredWaresWithThePriceRight)
{
    exec("insert into warehouse(Id,Name) values(1,'一号库')");
    exec("insert into warehouse(Id,Name) values(2,'二号库')");
    struct Case {
        int Ware;
        QString Rights;   // empty: sa
        bool Batches;
    };
    // Ware 3 (cost method 2) shows batches for sa but not for a clerk holding only rights 14 and
    // 31; ware 1 (method 0) shows none even for sa.
    const QList<Case> cases{{3, "", true}, {3, ",14,31,", false}, {1, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ware);
        if (!c.Rights.isEmpty())
            LoginAs("clerk", c.Rights);
        TModalScript modal;
        modal.Then([&](QDialog& d) {
            auto& p = static_cast<TWarePropFrm&>(d);
            EXPECT_EQ(p.windowTitle(), QStringLiteral("货品属性"));
            // One stock row per warehouse, two in all.
            EXPECT_EQ(p.StockSet()->DataSet()->RecordCount(), 2);
            EXPECT_EQ(p.BatchPanel->isVisible(), c.Batches);
            EXPECT_EQ(p.StockGrid->Tag, 309);
            p.btnClose->click();
        });
        TWarePropFrm::ShowWare(c.Ware, frm);
        // sa is logged in again after each case, so the next one starts with all rights.
        LoginAs("sa", QString());
    }
    // a ware added since the shared set was loaded is found; one that does not exist is told
    exec("insert into ware(Id,Name,CostId) values(9,'新货',0)");
    {
        TModalScript modal;
        modal.Then([](QDialog& d) {
            EXPECT_EQ(static_cast<TWarePropFrm&>(d).edtName->text(), QStringLiteral("新货"));
            d.reject();
        });
        // Ware 9 was inserted after the shared set loaded, yet ShowWare still finds it.
        TWarePropFrm::ShowWare(9, frm);
    }
    // A ware id that does not exist opens no window and raises a prompt instead.
    TWarePropFrm::ShowWare(99, frm);
    EXPECT_EQ(prompter.Last(), QStringLiteral("\r\n没有找到该货物记录\t"));
}

ZNCK_ON_BOTH_ENGINES(ListWindowsTest);
ZNCK_ON_BOTH_ENGINES(WareListTest);

// Every command of a list window has its key: Insert adds, F2 and Enter in the list change,
// Delete in the list deletes, F5 reads the list again, Esc closes the window.
TEST_P(ListWindowsTest, ListWindowKeys)
{
    QPointer<TSupplierListFrm> list = new TSupplierListFrm;
    list->show();
    list->activateWindow();
    // Keys go to the focused widget, so the window must be active before any key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    QTableView* rows = list->Grid->View();
    rows->setFocus();
    struct Case {
        QWidget* Target;
        Qt::Key Key;
        bool Change;   // the editor opens on the current supplier, else empty for a new one
    };
    // Insert goes to the window, F2 to the window and Return to the list; only the last two open
    // on the current supplier.
    const Case cases[] = {{list, Qt::Key_Insert, false}, {list, Qt::Key_F2, true}, {rows, Qt::Key_Return, true}};
    // the window manager gives the list back its focus when a dialog closes; offscreen, the test does
    const auto refocus = [&] {
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list));
        rows->setFocus();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        refocus();
        // none is a value that no editor returns, so a dialog that never opened fails the second
        // check.
        QString name = "none";
        {
            TModalScript modal;
            modal.Then([&](QDialog& d) {
                name = as<TSupplierEditorFrm>(d).CorpName();
                d.reject();
            });
            QTest::keyClick(c.Target, c.Key);
        }
        // CorpName is empty only in the editor opened for a new supplier.
        EXPECT_EQ(name.isEmpty(), !c.Change) << name.toStdString();
        EXPECT_NE(name, "none");
    }
    // Delete asks first; the answer here is no
    refocus();
    prompter.Answers = {false};
    QTest::keyClick(rows, Qt::Key_Delete);
    EXPECT_TRUE(prompter.Last().contains("您确定要删除")) << prompter.Last().toStdString();
    // The no keeps all four suppliers.
    EXPECT_EQ(SharedSupplierSet().DataSet()->RecordCount(), 4);
    // F5 shows a supplier stored meanwhile
    exec("insert into supplier(Id,Name,LookId) values(5,'丙公司','bgs')");
    QTest::keyClick(list, Qt::Key_F5);
    // F5 reloads the shared set, which now finds the fifth supplier.
    EXPECT_EQ(SharedSupplierSet().DataSet()->RecordCount(), 5);
    // the keys are named in the tool tips
    EXPECT_EQ(list->Action1->toolTip(), "添加 (Ins)");
    EXPECT_EQ(list->Action3->toolTip(), "删除 (Del)");
    // Esc closes the window, and its deferred deletion frees it.
    QTest::keyClick(list, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
}
