/*
 * Tests the master-data editor dialogs and the ware class tree with its class picker. A table of
 * RequiredCase entries runs each editor through the same steps: Cancel shows nothing, and OK
 * refuses every empty required field with its own message, keeps the dialog open and focuses that
 * field until the field is filled. Other tests check labels that follow renamed captions, pick
 * lists, price rounding, the fixed Enter order, and the tree's shape, per-node menu, class
 * numbering, renaming and deletion under rights. ClassTreeTest seeds four classes and rebuilds the
 * tree before every test, so each starts from the same shape. Both fixtures run on both engines.
 */
#include "MasterWindowsFixture.h"
#include "masterdata/MasterData.h"
#include "../services/ModalScript.h"
#include "services/SettingKeys.h"
#include "services/KeyValue.h"
#include "masterdata/ActionLists.h"
#include "masterdata/WareGrid.h"
#include "masterdata/WareListFrm.h"
#include "../services/DriveWindows.h"
#include <QLineEdit>

#include "base/ActionGuard.h"
#include "base/znComboBox.h"
#include "base/znEdit.h"
#include "base/znMemo.h"
#include "masterdata/ClassWareDlgFrm.h"
#include "masterdata/ClientEditorFrm.h"
#include "masterdata/DeptEditorFrm.h"
#include "masterdata/EmployeeEditorFrm.h"
#include "masterdata/HouseEditorFrm.h"
#include "masterdata/SupplierEditorFrm.h"
#include "masterdata/WareClassTree.h"
#include "masterdata/WareEditorFrm.h"
#include "services/Options.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

// The label standing before `field`.
QString labelOf(QWidget* window, QWidget* field)
{
    // Returns the text of the first label whose buddy is field, or a marker text when none is, so
    // a missing label shows up in the failed comparison.
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->buddy() == field)
            return l->text();
    return QStringLiteral("<no label>");
}

// One editor's required-field checks. Make creates the dialog, which the loop owns through a
// unique_ptr. An empty FillSecond means only one required field.
struct RequiredCase {
    const char* Name;
    std::function<TADlgFrm*()> Make;
    QString Message;
    std::function<QWidget*(TADlgFrm&)> Missing;          // the field the first refusal focuses
    std::function<void(TADlgFrm&)> FillFirst;             // fills that field
    QString SecondMessage;                                // then the next refusal, if any
    std::function<QWidget*(TADlgFrm&)> SecondMissing;
    std::function<void(TADlgFrm&)> FillSecond;
};

// An unchecked static_cast: the caller must know the dialog's real type.
template <class E>
E& as(TADlgFrm& d) { return static_cast<E&>(d); }

} // namespace

class EditorsTest : public MasterWindowsTest {};

TEST_P(EditorsTest, OkRefusesEachMissingRequiredFieldWithItsMessageAndFocusCancelNeverTests)
{
    // The ware case clears the costing method, so both the name and the method are missing; the
    // name is refused first, the method next.
    const QList<RequiredCase> cases{
        {"house", [] { return new THouseEditorFrm; }, QStringLiteral("名称不能为空"),
         [](TADlgFrm& d) { return as<THouseEditorFrm>(d).edtName1; },
         [](TADlgFrm& d) { as<THouseEditorFrm>(d).SetHouseName("一号库"); }},
        {"client", [] { return new TClientEditorFrm; }, QStringLiteral("名称不能为空"),
         [](TADlgFrm& d) { return as<TClientEditorFrm>(d).edtName1; },
         [](TADlgFrm& d) { as<TClientEditorFrm>(d).SetCorpName("甲"); }},
        {"supplier", [] { return new TSupplierEditorFrm; }, QStringLiteral("名称不能为空"),
         [](TADlgFrm& d) { return as<TSupplierEditorFrm>(d).edtName1; },
         [](TADlgFrm& d) { as<TSupplierEditorFrm>(d).SetCorpName("乙"); }},
        {"dept", [] { return new TDeptEditorFrm; }, QStringLiteral("名称必须填写\t"),
         [](TADlgFrm& d) { return as<TDeptEditorFrm>(d).edtName1; },
         [](TADlgFrm& d) { as<TDeptEditorFrm>(d).SetDeptName("车间"); }},
        {"employee", [] { return new TEmployeeEditorFrm; }, QStringLiteral("姓名不能为空"),
         [](TADlgFrm& d) { return as<TEmployeeEditorFrm>(d).edtName1; },
         [](TADlgFrm& d) { as<TEmployeeEditorFrm>(d).SetEmpName("张三"); }},
        // a new ware starts with a costing method: here the operator took it away
        {"ware", [] { auto* e = new TWareEditorFrm; e->SetCostIndex(-1); return e; }, QStringLiteral("品名必须填写\t"),
         [](TADlgFrm& d) { return as<TWareEditorFrm>(d).cmbWareName1; },
         [](TADlgFrm& d) { as<TWareEditorFrm>(d).SetWareName("螺丝"); }, QStringLiteral("必须选择一种成本核算法.\t"),
         [](TADlgFrm& d) { return as<TWareEditorFrm>(d).cmbCost1; },
         [](TADlgFrm& d) { as<TWareEditorFrm>(d).SetCostIndex(2); }},
    };
    for (const RequiredCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TADlgFrm> d(c.Make());
        d->show();
        // The dialog is made the active window so that focusWidget reports the field it focused.
        QApplication::setActiveWindow(d.get());
        // Cancel shows nothing
        d->BtnCancel->click();
        // Cancel never runs the checks, so no prompt is recorded at all.
        EXPECT_TRUE(prompter.Entries.isEmpty());
        EXPECT_EQ(d->result(), QDialog::Rejected);

        // The same dialog object is shown again after Cancel hid it, so the OK checks run on an
        // empty editor.
        d->show();
        d->BtnOk->click();
        // Exactly one prompt per refused OK: the first missing field stops the checks.
        ASSERT_EQ(prompter.Entries.size(), 1);
        EXPECT_EQ(prompter.Last(), c.Message);   // a plain box: no frame around the text
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), c.Missing(*d));
        c.FillFirst(*d);
        if (c.FillSecond) {
            d->BtnOk->click();
            EXPECT_EQ(prompter.Last(), c.SecondMessage);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->focusWidget(), c.SecondMissing(*d));
            c.FillSecond(*d);
        }
        // The prompts are cleared so the last check sees only what the final OK showed.
        prompter.Entries.clear();
        d->BtnOk->click();
        EXPECT_TRUE(prompter.Entries.isEmpty()) << prompter.Last().toStdString();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
}

TEST_P(EditorsTest, WareEditorRoundsPricesToFourDecimalsOffersPickListsAndFollowsRenamedCaptions)
{
    // The lists are stored before the editor is built. List 0 holds units and list 2 ware names,
    // and the checks below find them in the editor's combos.
    PickLists().SetCount(PickListCount);
    PickLists().SetList(0, QStringLiteral("个\r\n箱"));
    PickLists().SetList(2, QStringLiteral("螺丝\r\n螺母"));
    PickLists().SaveAll();
    // Renamed captions must reach the editor's labels and its refusal message.
    SetCaption(CaptionKey::WareName, QStringLiteral("货品名称"));
    SetCaption(CaptionKey::WareLocation, QStringLiteral("仓位"));

    TWareEditorFrm e;
    EXPECT_EQ(e.windowTitle(), QStringLiteral("货品资料"));
    EXPECT_EQ(labelOf(&e, e.cmbWareName1), QStringLiteral("货品名称"));
    EXPECT_EQ(labelOf(&e, e.edtLocation1), QStringLiteral("仓位"));
    EXPECT_EQ(labelOf(&e, e.cmbWarePartNo1), QStringLiteral("规格"));
    EXPECT_EQ(labelOf(&e, e.cmbCost1), QStringLiteral("计价法"));
    ASSERT_EQ(e.cmbWareName1->count(), 2);
    EXPECT_EQ(e.cmbWareName1->itemText(1), QStringLiteral("螺母"));
    EXPECT_EQ(e.cmbUnit1->itemText(0), QStringLiteral("个"));
    EXPECT_EQ(e.cmbCost1->count(), 4);
    EXPECT_EQ(e.cmbCost1->itemText(3), QStringLiteral("后进先出法"));
    EXPECT_EQ(e.CostIndex(), 1);   // the default costing method: a name is enough to save a new ware

    // prices to the nearest 1/10000, shown in their shortest form; quantities as typed
    e.show();
    e.edtInPrice1->setFocus();
    // Typed 12.345678 is kept to four decimals: 12.3457.
    QTest::keyClicks(e.edtInPrice1, "12.345678");
    EXPECT_DOUBLE_EQ(e.InPrice(), 12.3457);
    e.edtOutPrice1->setText("0.00005");
    // 0.00005 is half of the last decimal and rounds up to 0.0001.
    EXPECT_DOUBLE_EQ(e.OutPrice(), 0.0001);
    e.SetOutPrice(3.5);
    // A set price is shown in its shortest form: 3.5, not 3.5000.
    EXPECT_EQ(e.edtOutPrice1->text(), QStringLiteral("3.5"));
    e.SetMinQty(2.125);
    // Quantities are not rounded: 2.125 keeps its third decimal.
    EXPECT_DOUBLE_EQ(e.MinQty(), 2.125);
    // letters never reach a numeric edit
    e.edtMaxQty1->setFocus();
    // Typing 1a2 leaves 12, since the letter is never taken.
    QTest::keyClicks(e.edtMaxQty1, "1a2");
    EXPECT_EQ(e.edtMaxQty1->text(), QStringLiteral("12"));

    // the message follows the renamed caption
    e.BtnOk->click();
    // The message is the renamed caption followed by the fixed text.
    EXPECT_EQ(prompter.Last(), QStringLiteral("货品名称必须填写\t"));
    // a typed name that is no list entry is taken as typed
    e.cmbWareName1->setFocus();
    TypeText(e.cmbWareName1->lineEdit(), QStringLiteral("角钢"));
    EXPECT_EQ(e.WareName(), QStringLiteral("角钢"));

    // clearing keeps the class but empties everything else
    const QString code = SharedWareClassSet().AddClass(QString(), QStringLiteral("五金"));
    e.SetClassCode(code);
    EXPECT_EQ(e.edtClassName1->text(), QStringLiteral("五金"));   // the class's names, not its stored path
    e.SetCostIndex(3);
    // Clear empties the fields but keeps the class and puts the costing method back to its default
    // of 1, away from the 3 set just before.
    e.Clear();
    EXPECT_EQ(e.ClassCode(), code);
    EXPECT_FALSE(e.edtClassName1->text().isEmpty());
    EXPECT_TRUE(e.WareName().isEmpty());
    EXPECT_TRUE(e.edtInPrice1->text().isEmpty());
    EXPECT_EQ(e.CostIndex(), 1);
}

TEST_P(EditorsTest, ClientLabelsAreCaptionsSupplierHasNoLegalPersonEmployeeSexIsFree)
{
    SetCaption(CaptionKey::Client, QStringLiteral("顾客"));
    SetCaption(CaptionKey::ClientName, QStringLiteral("顾客名称"));
    // The caption is set by its raw number; the client editor's legal-person label must follow it.
    SetCaption(30, QStringLiteral("法人代表"));
    TClientEditorFrm c;
    EXPECT_EQ(c.windowTitle(), QStringLiteral("顾客"));
    EXPECT_EQ(labelOf(&c, c.edtName1), QStringLiteral("顾客名称"));
    ASSERT_TRUE(c.edtLawman1);
    EXPECT_EQ(labelOf(&c, c.edtLawman1), QStringLiteral("法人代表"));
    c.SetNote(QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(c.Note(), QStringLiteral("第一行\n第二行"));

    TSupplierEditorFrm s;
    EXPECT_EQ(s.windowTitle(), QStringLiteral("供货商"));
    EXPECT_EQ(labelOf(&s, s.edtName1), QStringLiteral("单位名称"));
    EXPECT_EQ(labelOf(&s, s.edtBankId1), QStringLiteral("银行帐号"));
    // The supplier editor has no legal-person field, and Lawman returns empty instead of failing.
    EXPECT_EQ(s.edtLawman1, nullptr);
    EXPECT_TRUE(s.Lawman().isEmpty());

    TEmployeeEditorFrm emp;
    EXPECT_EQ(emp.cmbSex1->count(), 2);
    // SetSex accepts a value that is not in the list, and Sex returns it unchanged.
    emp.SetSex(QStringLiteral("不详"));
    EXPECT_EQ(emp.Sex(), QStringLiteral("不详"));
    // Clear empties the sex but keeps the combo's two items.
    emp.Clear();
    EXPECT_TRUE(emp.Sex().isEmpty());
    EXPECT_EQ(emp.cmbSex1->count(), 2);
    EXPECT_EQ(emp.cmbSex1->itemText(1), QStringLiteral("女"));

    // the fields come in the order Enter walks them
    THouseEditorFrm h;
    h.show();
    QApplication::setActiveWindow(&h);
    EXPECT_EQ(h.focusWidget(), h.edtName1);
    for (QWidget* next : {static_cast<QWidget*>(h.edtMgr1), static_cast<QWidget*>(h.edtTel1),
                          static_cast<QWidget*>(h.edtNote1)}) {
        QTest::keyClick(h.focusWidget(), Qt::Key_Return);
        EXPECT_EQ(h.focusWidget(), next);
    }
}

// ---- class tree and class picker

class ClassTreeTest : public MasterWindowsTest {
protected:
    void SetUp() override
    {
        // When the base fixture skips the test, seeding is left out.
        MasterWindowsTest::SetUp();
        if (IsSkipped())
            return;
        // 00 五金, 01 电子, 02 化工 with 0200 溶剂
        for (const char* name : {"五金", "电子", "化工"})
            SharedWareClassSet().AddClass(QString(), QString::fromUtf8(name));
        SharedWareClassSet().AddClass(QStringLiteral("02"), QStringLiteral("溶剂"));
        // The tree is rebuilt after seeding, so it shows the four classes.
        tree.Rebuild();
        tree.show();
    }
    // Lists the nodes in tree order, one dash per level of depth, e.g. ---溶剂=0200 for a class
    // three levels below the root. The const_cast is there because the item iterator takes a
    // non-const tree.
    QStringList shape() const
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(const_cast<TWareClassTree*>(&tree)); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            out << QString(depth, QChar('-')) + (*it)->text(0) + QChar('=') + TWareClassTree::CodeOf(*it);
        }
        return out;
    }
    // The menu depends on the selected node, so the code is selected first. Separators appear as
    // |.
    QStringList menuTexts(const QString& code)
    {
        EXPECT_TRUE(tree.SelectCode(code));
        QStringList out;
        for (QAction* a : tree.PopupMenu()->actions())
            out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return out;
    }
    TWareClassTree tree;
};

TEST_P(ClassTreeTest, BuildsTheTreeAndItsMenuPerNode)
{
    // The root 全部 holds 已分类 and 未分类, and the user's classes hang under 已分类.
    EXPECT_EQ(shape(), (QStringList{"全部=sys-all", "-已分类=sys-classed", "--五金=00", "--电子=01", "--化工=02",
                                    "---溶剂=0200", "-未分类=sys-nulled"}));
    EXPECT_EQ(tree.SelectedCode(), SysAllClass);
    // 全部 and 未分类 offer only refresh, 已分类 also offers adding, and a real class adds delete and
    // rename.
    const QList<std::pair<QString, QStringList>> cases{
        {SysAllClass, {"刷新"}},
        {SysNulledClass, {"刷新"}},
        {SysClassedClass, {"刷新", "|", "添加分类"}},
        {"0200", {"刷新", "|", "添加分类", "|", "删除", "重命名"}},
    };
    for (const auto& [code, texts] : cases)
        EXPECT_EQ(menuTexts(code), texts) << code.toStdString();
    // The last case left 0200 selected, so SelectedPath is that class's stored path.
    EXPECT_EQ(tree.SelectedPath(), SharedWareClassSet().GetPath("0200"));

    // a right click selects the node it hits
    tree.SelectCode(SysAllClass);
    QTreeWidgetItem* node = tree.FindCode("01");
    // The press alone already selects the node under the cursor.
    QTest::mousePress(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(node).center());
    EXPECT_EQ(tree.SelectedCode(), QStringLiteral("01"));
    QTest::mouseRelease(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(node).center());
    // the first two levels never fold
    tree.FindCode(SysClassedClass)->setExpanded(false);
    EXPECT_TRUE(tree.FindCode(SysClassedClass)->isExpanded());
}

TEST_P(ClassTreeTest, CreatesClassesWhereAllowedAndNumbersThemUnderTheirParent)
{
    const QList<std::pair<QString, QString>> refused{
        {SysAllClass, "您不能在此创建分类, 请选择其他位置."},
        {SysNulledClass, "您不能在此创建分类, 请选择其他位置."},
    };
    for (const auto& [code, message] : refused) {
        tree.SelectCode(code);
        tree.CreateSubClick();
        // Refusals come framed by a leading CRLF and a trailing tab.
        EXPECT_EQ(prompter.Last(), QStringLiteral("\r\n") + message + QStringLiteral("\t"));
    }
    // With no current item, the tree asks for a class instead.
    tree.setCurrentItem(nullptr);
    tree.CreateSubClick();
    EXPECT_EQ(prompter.Last(), QStringLiteral("\r\n未知的操作节点, 请选择一个分类.\t"));
    // None of the refused attempts wrote a class.
    EXPECT_EQ(value("select count(*) from wareclass").toInt(), 4);

    QString seen;
    {
        TModalScript modal;
        // Three input boxes in order: 机电 under 已分类 (seen receives the box's preset text), 树脂 under
        // 化工, then a cancelled one that adds nothing.
        modal.Then(InputStep("机电", true, "添加", "添加 已分类 的分类, 名称为:\t\t", &seen))
            .Then(InputStep("树脂", true, "添加", "添加 化工 的分类, 名称为:\t\t"))
            .Then(InputStep("不要", false));
        tree.SelectCode(SysClassedClass);
        tree.CreateSubClick();
        tree.SelectCode("02");
        tree.CreateSubClick();
        tree.SelectCode("02");
        tree.CreateSubClick();
    }
    EXPECT_EQ(seen, QStringLiteral("新建分类"));
    EXPECT_EQ(column("select Code||'='||Name from wareclass order by Code"),
              (QStringList{"00=五金", "01=电子", "02=化工", "0200=溶剂", "0201=树脂", "03=机电"}));
    EXPECT_EQ(shape(), (QStringList{"全部=sys-all", "-已分类=sys-classed", "--五金=00", "--电子=01", "--化工=02",
                                    "---溶剂=0200", "---树脂=0201", "--机电=03", "-未分类=sys-nulled"}));
}

TEST_P(ClassTreeTest, RenamesAndDeletesWithRightsAndTakesSubClassesAlong)
{
    exec("insert into ware(Id,ClassId,Name,CostId) values(1,'0200','丙酮',0)");
    exec("insert into ware(Id,ClassId,Name,CostId) values(2,'01','电阻',0)");
    // without right 14 neither command runs
    LoginAs("clerk", ",9,");
    tree.SelectCode("02");
    tree.PopupMenu();
    RunAction([&] { tree.PopRenameClick(); });
    RunAction([&] { tree.PopDeleteClick(); });
    EXPECT_EQ(prompter.Texts().size(), 2);
    EXPECT_TRUE(prompter.Last().contains("(14)"));
    LoginAs("sa", QString());

    {
        TModalScript modal;
        modal.Then(InputStep("化学品", true, "修改", "修改 化工 为\t\t"));
        tree.SelectCode("02");
        tree.PopupMenu();
        tree.PopRenameClick();
    }
    EXPECT_EQ(value("select Name from wareclass where Code='02'").toString(), QStringLiteral("化学品"));
    EXPECT_EQ(tree.FindCode("02")->text(0), QStringLiteral("化学品"));

    // a cancelled confirmation keeps everything
    prompter.Answers = {false};
    tree.SelectCode("02");
    tree.PopupMenu();
    tree.PopDeleteClick();
    EXPECT_TRUE(tree.FindCode("0200"));

    tree.SelectCode("02");
    tree.PopupMenu();
    tree.PopDeleteClick();
    EXPECT_EQ(prompter.Last(), QStringLiteral("\r您确定要删除化学品吗?\t\t"));
    // Deleting 02 removes its sub-class 0200 as well.
    EXPECT_EQ(column("select Code from wareclass order by Code"), (QStringList{"00", "01"}));
    // The ware that was in 0200 loses its class; column shows a null as <null>, and the ware in 01
    // keeps its class.
    EXPECT_EQ(column("select ClassId from ware order by Id"), (QStringList{"<null>", "01"}));
    EXPECT_FALSE(tree.FindCode("02"));
    EXPECT_FALSE(tree.FindCode("0200"));
    EXPECT_EQ(tree.SelectedCode(), QStringLiteral("01"));   // the node before it
}

TEST_P(ClassTreeTest, ClassPickerReturnsTheChosenNodeAndTheWareEditorRefusesAllAndClassed)
{
    {
        TModalScript modal;
        modal.Then([](QDialog& d) {
            auto& dlg = static_cast<TClassWareDlgFrm&>(d);
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("存货分类"));
            // The picker opens on the code passed in.
            EXPECT_EQ(dlg.Tree->SelectedCode(), QStringLiteral("01"));   // preset
            dlg.Tree->SelectCode(SysClassedClass);
            dlg.Button1->click();
        });
        QString code = QStringLiteral("01");
        // On OK, PickWareClass returns true and writes the chosen code back into its argument.
        EXPECT_TRUE(PickWareClass(code));
        EXPECT_EQ(code, SysClassedClass);   // criteria may ask for every classed ware
    }
    // "新建分类" on "全部" creates nothing
    {
        TModalScript modal;
        modal.Then([this](QDialog& d) {
            auto& dlg = static_cast<TClassWareDlgFrm&>(d);
            dlg.Tree->SelectCode(SysAllClass);
            // edtBtn1 adds a class under the selected node, which on 全部 is refused.
            dlg.edtBtn1->click();
            EXPECT_EQ(prompter.Last(), QStringLiteral("\r\n您不能在此创建分类, 请选择其他位置.\t"));
            dlg.Button2->click();
        });
        QString code;
        // Button2 closes the picker: PickWareClass returns false, and no class was added.
        EXPECT_FALSE(PickWareClass(code));
        EXPECT_EQ(value("select count(*) from wareclass").toInt(), 4);
    }
    // the ware editor: "全部" and "已分类" are refused, "未分类" is no class
    TWareEditorFrm e;
    e.SetClassCode(QStringLiteral("0200"));
    // The editor shows the class as ClassPathText gives it, with no backslash from the stored
    // path.
    EXPECT_EQ(e.edtClassName1->text(), ClassPathText("0200"));
    EXPECT_FALSE(e.edtClassName1->text().contains(u'\\'));
    {
        TModalScript modal;
        modal.Then([this](QDialog& d) {
            auto& dlg = static_cast<TClassWareDlgFrm&>(d);
            EXPECT_EQ(dlg.Tree->SelectedCode(), QStringLiteral("0200"));
            // Both pseudo-classes are refused and the picker stays open.
            for (const QString& code : {SysAllClass, SysClassedClass}) {
                dlg.Tree->SelectCode(code);
                dlg.Button1->click();
                EXPECT_TRUE(dlg.isVisible());
                EXPECT_TRUE(prompter.Last().contains(QStringLiteral("请选择一个具体的分类")));
            }
            // 未分类 is accepted and means no class: the code and the shown text both end up empty.
            dlg.Tree->SelectCode(SysNulledClass);
            dlg.Button1->click();
        });
        e.Button3->click();
    }
    EXPECT_TRUE(e.ClassCode().isEmpty());
    EXPECT_TRUE(e.edtClassName1->text().isEmpty());
}

// A new ware starts in the class chosen in the list's tree and with the company's costing method
// (moving average until a setting says otherwise), so a name alone is enough to save it; the
// class reads as names, its code is at hand.
TEST_P(EditorsTest, NewWareStartsInTheChosenClassWithTheDefaultCostingMethod)
{
    // Seeds 00 食品 with the sub-class 0000 饮料, so the shown class has two names.
    SharedWareClassSet().AddClass(QString(), "食品");
    SharedWareClassSet().AddClass("00", "饮料");
    struct Case {
        QVariant Setting;   // null: not set
        int Method;
    };
    // First case: no setting, method 1. Second: the setting says 3. A setting once stored stays
    // for the later case.
    const Case cases[] = {{QVariant(), 1}, {3, 3}};
    for (const Case& c : cases) {
        if (!c.Setting.isNull())
            TKeyValue::SetValue(SettingKey::DefaultCostMethod, c.Setting);
        TWareListFrm list;
        list.show();
        ASSERT_TRUE(list.Tree->SelectCode("0000"));
        QString className, classTip;
        // -2 is outside every valid index, so an editor that never opened would show in the check.
        int method = -2;
        {
            TModalScript modal;
            modal.Then([&](QDialog& d) {
                auto& e = static_cast<TWareEditorFrm&>(d);
                className = e.edtClassName1->text();
                classTip = e.edtClassName1->toolTip();
                method = e.CostIndex();
                e.SetWareName("可乐");
                e.BtnOk->click();
            }).Then([](QDialog& d) { d.reject(); });   // the next ware of a continuous add
            list.Grid->Actions()->ActionAdd->trigger();
        }
        EXPECT_EQ(className, "食品/饮料");
        EXPECT_EQ(classTip, "编码: 0000");
        EXPECT_EQ(method, c.Method);
        // Ordering by Id descending picks the ware stored in this round, since every round adds
        // one named 可乐.
        EXPECT_EQ(value("select ClassId from ware where Name='可乐' order by Id desc").toString(), "0000");
        EXPECT_EQ(value("select CostId from ware where Name='可乐' order by Id desc").toInt(), c.Method);
    }
    // the class tree names each class's code in its tip
    TWareListFrm list;
    ASSERT_TRUE(list.Tree->SelectCode("0000"));
    EXPECT_TRUE(list.Tree->currentItem()->toolTip(0).contains("0000"));
}

// Each fixture runs once per database engine.
ZNCK_ON_BOTH_ENGINES(EditorsTest);
ZNCK_ON_BOTH_ENGINES(ClassTreeTest);
