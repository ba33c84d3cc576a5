/*
 * Tests the print window TReporterFrm, which lists the report templates of one group and adds,
 * renames, deletes, designs and previews them. TModalScript answers each modal input box in the
 * order they open, and TScriptedPrompter records every message and supplies the confirmation
 * answers. The host's Preview and Design hooks stand in for the real viewer and designer. Further
 * cases cover the PrintReport entry point with its rights checks, printing from a grid and from
 * the stock shortage window, and the PrintWindowPosition placement rule.
 */
#include "reports/ReporterFrm.h"

#include "../services/ModalScript.h"
#include "DemoDb.h"
#include "ScriptedPrompter.h"
#include "TestHost.h"
#include "TestDb.h"
#include "data/Database.h"
#include "data/DataSet.h"
#include "grid/znDBGrid.h"
#include "reports/Rep.h"
#include "services/Operator.h"
#include "shell/DesktopHost.h"
#include "stock/StockNotEnoughDlgFrm.h"

#include <QAction>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ReporterFrmTest : public SaDbTest {
protected:
    void SetUp() override
    {
        SaDbTest::SetUp();
        Script = std::make_unique<TScriptedPrompter>();
        // The hooks record the Tag of each template they receive, so a test can tell which
        // template a command reached without opening a real previewer or designer.
        m_host.Preview = [this](TRep& rep) { Previewed << rep.Tag(); };
        m_host.Design = [this](TRep& rep) { Designed << rep.Tag(); };
    }
    void TearDown() override
    {
        Script.reset();
        SaDbTest::TearDown();
    }
    // The operator is cleared first so nothing from an earlier login survives; rights are a
    // comma-bounded list such as ",10002,10003,".
    static void LoginAs(const QString& id, const QString& rights)
    {
        CurrentOperator().Clear();
        CurrentOperator().LoginId = id;
        CurrentOperator().Rights = rights;
    }
    static QStringList Items(const TReporterFrm& w)
    {
        QStringList out;
        for (int i = 0; i < w.ListBox1->count(); ++i)
            out << w.ListBox1->item(i)->text();
        return out;
    }
    // Returns an empty string when there is no current item or it is not selected, so a current
    // row without a selection counts as no selection.
    static QString Current(const TReporterFrm& w)
    {
        return w.ListBox1->currentItem() && w.ListBox1->currentItem()->isSelected() ? w.ListBox1->currentItem()->text()
                                                                                      : QString();
    }
    // Answers the next input box: checks its caption, label and starting text, then types `text`
    // and presses OK (or Cancel when `text` is null).
    static TModalScript::Step Answer(const QString& caption, const QString& label, const QString& start, const QString& text)
    {
        // The lambda captures by value because it runs later, when the dialog opens, after the
        // arguments are gone.
        return [=](QDialog& d) {
            auto& box = dynamic_cast<QInputDialog&>(d);
            EXPECT_EQ(box.windowTitle(), caption);
            EXPECT_EQ(box.labelText(), label);
            EXPECT_EQ(box.textValue(), start);
            if (text.isNull()) {
                box.reject();
                return;
            }
            box.setTextValue(text);
            box.accept();
        };
    }

    std::unique_ptr<TScriptedPrompter> Script;
    QList<int> Previewed;
    QList<int> Designed;
    TTestHost m_host;
    // Columns and Group are filled only by the custom Preview hook of the grid test.
    QStringList Columns;
    int Group = 0;
};

TEST_P(ReporterFrmTest, TheCommandsAddRenameDeleteDesignAndPreviewTemplatesOfTheGroup)
{
    TRep rep;
    // Templates are listed in creation order, so 乙样式 comes before 甲样式, and the group-5 template is
    // not shown.
    rep.NewTemplate("乙样式", 4);
    const int first = rep.NewTemplate("甲样式", 4);
    rep.NewTemplate("别组", 5);
    TReporterFrm w;
    w.SetReper(&rep);
    w.SetGroupId(4);
    w.show();
    EXPECT_EQ(w.windowTitle(), "打印");
    EXPECT_EQ(Items(w), (QStringList{"乙样式", "甲样式"}));
    EXPECT_EQ(Current(w), "乙样式");

    {
        // The four answers are used in the order the triggers below open input boxes: add,
        // cancelled add, rename, then an all-blank add.
        TModalScript modal;
        modal.Then(Answer("添加报表", "请输入报表名称:\t\t", "", "送货单"))
            .Then(Answer("添加报表", "请输入报表名称:\t\t", "", QString()))   // cancelled: nothing added
            .Then(Answer("修改报表标题", "请输入新的报表名称:\t\t", "送货单", "送货单(二联)"))
            .Then(Answer("添加报表", "请输入报表名称:\t\t", "", "   "));
        w.ActNew->trigger();
        EXPECT_EQ(Current(w), "送货单");
        const int added = w.SelectedId();
        // With 甲样式 at Id n and 别组 at n+1, the new template gets n+2.
        EXPECT_EQ(added, first + 2);   // above the highest Id of any group
        w.ActNew->trigger();
        w.ActRename->trigger();
        EXPECT_EQ(Current(w), "送货单(二联)");
        EXPECT_EQ(w.SelectedId(), added);
        // A name of only spaces is refused with a prompt, so the list still holds three items
        // afterwards.
        w.ActNew->trigger();
        EXPECT_EQ(Script->Last(), "\r\n报表名称不能为空.\t");
    }
    EXPECT_EQ(Items(w), (QStringList{"乙样式", "甲样式", "送货单(二联)"}));

    w.ActDesign->trigger();
    EXPECT_EQ(Designed, QList<int>{w.SelectedId()});
    EXPECT_TRUE(w.isVisible());

    // A false answer is Cancel in the OK/Cancel warning, so nothing is deleted; selecting row 1
    // and answering true then removes 甲样式.
    Script->Answers = {false};
    w.ActDelete->trigger();
    EXPECT_EQ(Script->Entries.last().Kind, TPromptKind::Warning);
    EXPECT_EQ(Script->Entries.last().Buttons, TPromptButtons::OkCancel);
    EXPECT_EQ(Script->Last(), "确定要删除送货单(二联)吗?");
    EXPECT_EQ(Items(w).size(), 3);
    w.ListBox1->setCurrentRow(1);
    Script->Answers = {true};
    w.ActDelete->trigger();
    EXPECT_EQ(Script->Last(), "确定要删除甲样式吗?");
    EXPECT_EQ(Items(w), (QStringList{"乙样式", "送货单(二联)"}));

    // a double-click previews and closes the window
    QListWidgetItem* item = w.ListBox1->item(0);
    const QPoint at = w.ListBox1->visualItemRect(item).center();
    // The single click selects item 0 first, so the double-click previews that template and
    // accepts the dialog.
    QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.ListBox1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Previewed, QList<int>{item->data(Qt::UserRole).toInt()});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_P(ReporterFrmTest, CommandsWithoutASelectionOnlyAskForOne)
{
    TRep rep;
    // Deleting the only template of group 13 empties the list and removes its row from the report
    // table.
    const int only = rep.NewTemplate("唯一", 13);
    TReporterFrm w;
    w.SetReper(&rep);
    w.SetGroupId(13);
    w.show();
    Script->Answers = {true};
    w.ActDelete->trigger();
    EXPECT_TRUE(Items(w).isEmpty());
    EXPECT_EQ(Db().SelectValue("select count(*) from report where Id=:Id", {MakeParam("Id", only)}).toInt(), 0);

    const QString ask = "请先从左框列表中选中您要操作的项目.";
    // With nothing left to select, each command only shows the info prompt and opens no preview or
    // designer.
    for (QAction* a : {w.ActDelete, w.ActRename, w.ActDesign}) {
        Script->Entries.clear();
        a->trigger();
        EXPECT_EQ(Script->Texts(), QStringList{ask}) << a->text().toStdString();
    }
    Script->Entries.clear();
    w.BtnPreview->click();
    EXPECT_EQ(Script->Texts(), QStringList{ask});
    EXPECT_EQ(Script->Entries.value(0).Kind, TPromptKind::Info);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(Previewed.isEmpty());
    EXPECT_TRUE(Designed.isEmpty());
}

TEST_P(ReporterFrmTest, TheEntryPointAsksRight10002AndOffersDesignWith10003Only)
{
    TDataSet list;
    LoginAs("clerk", ",1,");
    {
        TModalScript modal;   // no window may open
        EXPECT_THROW(PrintReport({&list}, 205), EAbort);
    }
    EXPECT_EQ(Script->Last(), "\r\n对不起,您没有该功能的操作权限,请与管理员联系(10002).\t");

    // Right 10002 alone opens the window with the editing commands disabled; adding 10003 enables
    // them.
    const struct {
        const char* rights;
        bool canDesign;
    } cases[] = {{",10002,", false}, {",10002,10003,", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        LoginAs("clerk", c.rights);
        TModalScript modal;
        modal.Then([&](QDialog& d) {
            auto& w = dynamic_cast<TReporterFrm&>(d);
            EXPECT_EQ(w.GroupId(), 205);
            EXPECT_EQ(w.CanDesign(), c.canDesign);
            for (QAction* a : {w.ActNew, w.ActDelete, w.ActRename, w.ActDesign})
                EXPECT_EQ(a->isEnabled(), c.canDesign);
            // a group printed for the first time has the general list to print with
            EXPECT_EQ(Items(w), QStringList{"列表"});
            // The data set passed to PrintReport is registered as "d0", and the login id is passed
            // as the variable u_Operator.
            EXPECT_EQ(w.Reper()->Data().DataSetByName("d0"), &list);
            EXPECT_EQ(w.Reper()->Variable("u_Operator"), "clerk");
            w.BtnPreview->click();
        });
        PrintReport({&list}, 205);
        EXPECT_EQ(modal.Shown, 1);
    }
    // One preview for each case.
    EXPECT_EQ(Previewed.size(), 2);
}

TEST_P(ReporterFrmTest, GridsTheStockShortageListAndBillsPrintThroughThePrintWindow)
{
    TDesktopHost windows;
    TTestHost host(&windows);
    // Besides the tag, this hook captures the d0 column titles and the group, so the test can
    // check what the grid hands to the report.
    host.Preview = [this](TRep& rep) {
        Previewed << rep.Tag();
        QStringList titles;
        for (const TRepColumn& c : rep.Data().ColumnsOf("d0"))
            titles << c.Title;
        Columns = titles;
        Group = rep.GroupId();
    };
    TDataSet wares;
    wares.AddField<TStringField>("Code", "编号");
    wares.AddField<TStringField>("Name", "名称");
    wares.AddField<TFloatField>("Qty", "数量");
    wares.CreateDataSet();
    wares.AppendRecord({"W1", "螺丝", 2.0});

    auto previewFirst = [](QDialog& d) { dynamic_cast<TReporterFrm&>(d).BtnPreview->click(); };
    {
        TznDBGrid grid;
        grid.Tag = 114;
        grid.SetDataSet(&wares);
        // After the move the columns are Qty, Code, Name; hiding index 2 hides Name, so the report
        // gets 数量, 编号.
        grid.MoveColumn(2, 0);
        grid.SetColumnVisible(2, false);
        TModalScript modal;
        modal.Then(previewFirst);
        grid.PrintClick();
        EXPECT_EQ(Group, 114);
        EXPECT_EQ(Columns, (QStringList{"数量", "编号"}));   // as the grid shows them
    }
    {
        TStockNotEnoughDlgFrm window;
        window.SetDataSet(&wares);
        TModalScript modal;
        modal.Then(previewFirst);
        window.PrintAction()->trigger();
        // The stock shortage window prints in group 108, whose template set is titled 库存不足清单.
        EXPECT_EQ(Group, 108);
        TRepSet set;
        set.Open(108);
        EXPECT_EQ(set.TitleField->AsString(), "库存不足清单");
    }
    {
        // a closed grid says so and opens nothing
        TDataSet closed;
        TznDBGrid grid;
        grid.SetDataSet(&closed);
        // A TModalScript with no steps expects that no window opens.
        TModalScript modal;
        grid.PrintClick();
        EXPECT_EQ(Script->Last(), "\r\n系统提示: 请先打开数据再操作!\t");
    }
    // Only the grid and the stock window reached a preview; the closed grid added none.
    EXPECT_EQ(Previewed.size(), 2);
}

TEST(PrintWindowPlacement, AtThePointerOrCentredAndAlwaysOnTheScreen)
{
    // Worked case: with pointer (600,400) and size 320x300, x = 600-160 = 440 and y = 400-75 =
    // 325. At (1250,400) the right edge would reach 1410, beyond 1280, so the window is centred at
    // ((1280-320)/2, (800-300)/2) = (480,250). A top at 40-75 = -35 or a left at 60-160 = -100
    // becomes 10.
    const QRect screen(0, 0, 1280, 800);
    const QSize size(320, 300);
    const struct {
        const char* what;
        QPoint pointer;
        QPoint expected;
    } cases[] = {
        {"centred across the pointer, top a quarter above it", {600, 400}, {440, 325}},
        {"past the right edge: centred on the screen", {1250, 400}, {480, 250}},
        {"past the bottom: centred on the screen", {600, 700}, {480, 250}},
        {"above the top: 10 from it", {600, 40}, {440, 10}},
        {"left of the screen: 10 from it", {60, 400}, {10, 325}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PrintWindowPosition(size, c.pointer, screen), c.expected);
    }
    // a window larger than the screen ends at its bottom and right edges
    EXPECT_EQ(PrintWindowPosition(QSize(1400, 900), {600, 400}, screen), QPoint(-120, -100));
}

ZNCK_ON_BOTH_ENGINES(ReporterFrmTest);

} // namespace
