/*
 * Drives the main window through gtest on both database engines, checking its menus and tool bar,
 * command dispatch and rights, the icon desktop stored in the operator's Menus column, help and
 * external programs, the close sequence and the start-up offers. Each MainWindowTest builds a
 * Tmain1Frm after the fixture has logged in "sa". Modal dialogs are answered by TModalScript steps
 * queued with Then, and information boxes are recorded by TScriptedPrompter instead of being
 * shown. Program, help, URL and document hooks are swapped through Set... calls that return the
 * previous handler, which each test puts back.
 */
#include "../services/ModalScript.h"
#include "ScriptedPrompter.h"
#include "TempHome.h"
#include "TestDb.h"

#include "data/Database.h"
#include "documents/BillReportFrm.h"
#include "masterdata/MasterData.h"
#include "maintenance/Backup.h"
#include "services/Captions.h"
#include "services/Company.h"
#include "services/KeyValue.h"
#include "services/LoginFrm.h"
#include "services/Operator.h"
#include "shell/DesktopPrograms.h"
#include "shell/DesktopView.h"
#include "base/FrmCommon.h"
#include "base/HelpViewerFrm.h"
#include "base/Home.h"
#include "shell/PickMenuFrm.h"
#include "shell/Startup.h"
#include "shell/main1Frm.h"
#include "base/TextViewerFrm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>

// Catches what the main window asks the desktop to open.
class MainUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to Open, in call order; tests read it only after unsetting the handler so
    // no later open is added.
    QList<QUrl> Opened;
public slots:
    // Has to stay a slot named Open, because QDesktopServices::setUrlHandler is given that name as
    // a string and invokes it by name.
    void Open(const QUrl& url) { Opened << url; }
};

namespace {

// An information box's text as the operator sees it framed.
QString Info(const QString& text) { return QStringLiteral("\r\n") + text + QStringLiteral("\t"); }

using TStep = Tmain1Frm::TCloseStep;

// Keeps the menu's order and turns each separator into "-", so a whole menu, separators included,
// compares against one string list.
QStringList Captions(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Adds the operator through TOperatorSet, then writes the desktop text into its row with a
// separate update; an omitted menus argument writes an empty QString.
void AddOperator(const QString& id, const QString& password, const QString& rights, const QString& menus = QString())
{
    TOperatorSet set;
    set.Open();
    // The id also fills the third field, so the operator's name equals its login id.
    set.Add({id, password, id, QString(), QString(), rights});
    Db().Execute(QStringLiteral("update [operator] set Menus=:m where LoginId=:id"), {MakeParam("m", menus), MakeParam("id", id)});
}

// Overwrites the stored desktop text, whose lines have the form "caption=x,y" ending in CRLF, the
// form LoadDesktop reads and SaveDesktop writes.
void SetMenus(const QString& id, const QString& menus)
{
    Db().Execute(QStringLiteral("update [operator] set Menus=:m where LoginId=:id"), {MakeParam("m", menus), MakeParam("id", id)});
}

// Icon captions in list order, which is the order of the stored lines after a load.
QStringList Icons(const Tmain1Frm& main)
{
    QStringList out;
    for (int i = 0; i < main.ListView1->count(); ++i)
        out << main.ListView1->item(i)->text();
    return out;
}

// Exact caption match, first hit or nullptr; callers that chain setSelected onto the result rely
// on the caption being on the desktop.
QListWidgetItem* Icon(const Tmain1Frm& main, const QString& caption)
{
    const auto found = main.ListView1->findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// The main window after "sa" logged in, on both engines.
class MainWindowTest : public DbTest {
protected:
    // A skipped engine returns before logging in; a failed "sa" login aborts the test through
    // ASSERT, so every test body starts with an operator set.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(LoginOperator(QStringLiteral("sa"), QString()));
    }
    // The operator is cleared before the base teardown, so no test leaves a logged-in operator for
    // the next.
    void TearDown() override
    {
        CurrentOperator().Clear();
        DbTest::TearDown();
    }

    // Both members are built before SetUp runs, so the temporary home and the prompt recorder are
    // in place before the database is opened.
    TTempHome home;
    TScriptedPrompter prompts;
};

// Checks the window title, its help topic "main", and that MainWindow() returns this window while
// it is alive.
TEST_P(MainWindowTest, MenusToolBarAndCaptionAsTheProgramNamesThem)
{
    Tmain1Frm main;
    EXPECT_EQ(main.windowTitle(), QStringLiteral("泽诺仓库管理系统 - 单机版 3.42.80201"));
    EXPECT_EQ(main.HelpTopic(), QStringLiteral("main"));
    EXPECT_EQ(MainWindow(), &main);

    QStringList top;
    for (QAction* a : main.MainMenu->actions())
        top << a->text();
    EXPECT_EQ(top, QStringList({"文件(&F)", "资料(&I)", "业务(&B)", "查询(&L)", "报表(&R)", "工具(&T)", "帮助(&H)"}));

    const QList<QStringList> menus = {
        {"系统设置", "操作员及权限", "操作员与仓库权限", "操作日志", "更改我的密码", "设置我的个人桌面", "-", "备份设置与恢复",
         "初始化数据...", "从旧版本升级...", "数据库连接...", "迁移到服务器", "-", "重新登陆", "退出系统"},
        {"仓库", "货品", "供货商", "客户", "公司信息", "部门或外加工户", "员工", "-", "常用选项", "出入库类型"},
        {"入库登记", "出库登记", "仓库调拨", "库存盘点", "-", "库存结转"},
        {"入库汇总表", "入库明细表", "出库汇总表", "出库明细表", "调拨汇总表", "调拨明细表", "-", "分仓库存", "库存一览表"},
        {"仓库汇总", "仓库收发明细表", "-", "存货汇总", "存货明细账", "存货分类汇总", "-", "部门收发明细表"},
        {"计事本", "计算器", "-", "设置我的工具...", "-"},
        {"首次使用", "帮助文件", "每日一贴", "常见问题", "-", "自述文件", "最新功能", "-", "关于..."},
    };
    // Menu i of the menu bar is compared with menus[i]; a failure names the top-level caption it
    // belongs to.
    for (int i = 0; i < menus.size(); ++i)
        EXPECT_EQ(Captions(main.MainMenu->actions()[i]->menu()), menus[i]) << top[i].toStdString();
    // The operator's own tools are appended to ToolsMenu, so it must be the sixth top-level menu.
    EXPECT_EQ(main.ToolsMenu, main.MainMenu->actions()[5]->menu());

    QStringList buttons;
    for (QAction* a : main.ToolBar1->actions())
        buttons << a->text();
    EXPECT_EQ(buttons, QStringList({"帮助文件", "重新登陆", "桌面设置", "计算器", "常见问题", "退出系统"}));

    // what is provided now is enabled; the rest says that it is not there yet
    const QStringList provided = {"系统设置", "操作员及权限", "操作员与仓库权限", "操作日志", "更改我的密码", "设置我的个人桌面",
                                  "备份设置与恢复", "初始化数据...", "从旧版本升级...", "数据库连接...", "迁移到服务器", "重新登陆", "退出系统", "仓库", "货品", "供货商", "客户", "公司信息", "部门或外加工户", "员工", "常用选项", "出入库类型", "入库登记", "出库登记", "仓库调拨", "库存盘点", "入库汇总表", "入库明细表", "出库汇总表", "出库明细表", "调拨汇总表", "调拨明细表", "计事本", "计算器", "设置我的工具...", "首次使用",
                                  "库存结转", "分仓库存", "库存一览表", "仓库汇总", "仓库收发明细表", "存货汇总", "存货明细账", "存货分类汇总", "部门收发明细表",
                                  "帮助文件", "每日一贴", "常见问题", "自述文件", "最新功能", "关于..."};
    // Every non-separator caption has to resolve through CommandAction; it is enabled exactly when
    // listed in provided, and a disabled one carries the same text as tool tip and status tip.
    for (const QStringList& menu : menus) {
        for (const QString& caption : menu) {
            if (caption == QLatin1String("-"))
                continue;
            QAction* action = main.CommandAction(caption);
            ASSERT_TRUE(action) << caption.toStdString();
            EXPECT_EQ(action->isEnabled(), provided.contains(caption)) << caption.toStdString();
            if (!action->isEnabled()) {
                EXPECT_EQ(action->toolTip(), QStringLiteral("此功能尚未提供"));
                EXPECT_EQ(action->statusTip(), QStringLiteral("此功能尚未提供"));
            }
        }
    }
}

// Each list command runs twice; the second run must not open a second window, so exactly one
// visible top-level widget with the list's object name exists, owned by the main window and
// deleted on close.
TEST_P(MainWindowTest, EveryMasterDataEntryOpensItsListWindowOnce)
{
    Tmain1Frm main;
    const QList<std::pair<QString, QString>> cases{
        {"仓库", "HouseListFrm"},   {"货品", "WareListFrm"},           {"供货商", "SupplierListFrm"},
        {"客户", "ClientListFrm"},  {"部门或外加工户", "DeptListFrm"}, {"员工", "EmployeeListFrm"},
        {"出入库类型", "IotypeListFrm"}};
    for (const auto& [caption, name] : cases) {
        SCOPED_TRACE(caption.toStdString());
        EXPECT_TRUE(main.PerformCommand(caption));
        EXPECT_TRUE(main.PerformCommand(caption));   // the open window comes to the front
        QList<QWidget*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                open << w;
        // One visible window per name proves the second command raised the first window rather
        // than building another.
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open[0]->parentWidget(), &main);
        EXPECT_TRUE(open[0]->testAttribute(Qt::WA_DeleteOnClose));
        open[0]->close();
    }
    EXPECT_TRUE(prompts.Entries.isEmpty()) << prompts.Last().toStdString();
    // Called only after every list window has been closed.
    CloseMasterData();
}

// The report window's Entry tells which page it opened on: 0 for the summary entries, 1 for the
// detail entries.
TEST_P(MainWindowTest, QueryEntriesOpenTheirQueryWindowOnTheSummaryOrTheLines)
{
    Tmain1Frm main;
    const QList<std::tuple<QString, QString, int>> cases{
        {"入库汇总表", "PutinReportFrm", 0},   {"入库明细表", "PutinReportFrm", 1},
        {"出库汇总表", "TakeoutReportFrm", 0}, {"出库明细表", "TakeoutReportFrm", 1},
        {"调拨汇总表", "MoveReportFrm", 0},    {"调拨明细表", "MoveReportFrm", 1}};
    for (const auto& [caption, name, entry] : cases) {
        SCOPED_TRACE(caption.toStdString());
        EXPECT_TRUE(main.PerformCommand(caption));
        QList<TBillReportFrm*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TBillReportFrm*>(w); f && f->objectName() == name && f->isVisible())
                open << f;
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open[0]->parentWidget(), &main);
        // The entry number is the third value of each case, so a summary and a detail entry share
        // one window class but differ here.
        EXPECT_EQ(open[0]->Entry(), entry);
        open[0]->close();
    }
    EXPECT_TRUE(prompts.Entries.isEmpty()) << prompts.Last().toStdString();
}

// A link row in group 0 is appended to the tools menu after the fixed entries and their trailing
// separator, and its Note becomes the action's status tip.
TEST_P(MainWindowTest, OperatorsToolsFollowTheFixedEntriesAndOpenFromTheDesktop)
{
    Db().Execute(QStringLiteral("insert into link (GroupId, Title, lpFile, lpParameters, [Note]) "
                                "values (0, '对账单', '/bin/true', '', '月底对账')"));
    // The window is built after the insert, so its construction sees the new link row.
    Tmain1Frm main;
    EXPECT_EQ(Captions(main.ToolsMenu), QStringList({"计事本", "计算器", "-", "设置我的工具...", "-", "对账单"}));
    QAction* link = main.CommandAction(QStringLiteral("对账单"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->statusTip(), QStringLiteral("月底对账"));
}

// Resetting the captions right after construction shows that the menu keeps the caption it read
// when it was built.
TEST_P(MainWindowTest, ClientMenuEntryUsesItsConfiguredCaption)
{
    SetCaption(20, QStringLiteral("客户单位"));
    Tmain1Frm main;
    ResetCaptions();
    // Entry 3 of the 资料 menu is the client entry.
    EXPECT_EQ(Captions(main.MainMenu->actions()[1]->menu())[3], QStringLiteral("客户单位"));
    EXPECT_TRUE(main.CommandAction(QStringLiteral("客户单位")));
}

// ShowHeaderDates takes the date as an argument, so fixed dates can be checked without depending
// on today.
TEST_P(MainWindowTest, HeaderShowsTheGregorianAndLunarDates)
{
    Tmain1Frm main;
    const struct {
        QDate Date;
        QString Gregorian;
        QString Lunar;
    } cases[] = {
        // before the lunar new year the year text is already the Gregorian year's
        {QDate(2008, 1, 1), QStringLiteral("2008年01月01日 星期二"), QStringLiteral("戊子 鼠年 十一月廿三")},
        {QDate(2008, 2, 4), QStringLiteral("2008年02月04日 星期一"), QStringLiteral("戊子 鼠年 立 春")},
        {QDate(2008, 2, 7), QStringLiteral("2008年02月07日 星期四"), QStringLiteral("戊子 鼠年 正月初一")},
        // a leap month is named like its ordinary month
        {QDate(2020, 5, 23), QStringLiteral("2020年05月23日 星期六"), QStringLiteral("庚子 鼠年 四月初一")},
    };
    for (const auto& c : cases) {
        // Both labels are rewritten on each call; each case checks the texts set by its own date.
        main.ShowHeaderDates(c.Date);
        EXPECT_EQ(main.lblDate1->text(), c.Gregorian);
        EXPECT_EQ(main.lblLunar1->text(), c.Lunar);
    }
}

// Icons load in the order of their lines; "0,0" leaves an icon unplaced, so the desktop flows it
// while stored positions are kept, even after the window is shown and laid out.
TEST_P(MainWindowTest, DesktopPlacesIconsFromTheirLinesAndSavesTheirPlaces)
{
    SetMenus("sa", QStringLiteral("库存结转=0,0\r\n计算器=120,40\r\n关于...=300,200\r\n"));
    Tmain1Frm main;
    // true applies the stored positions; false, used further down, lets the desktop place every
    // icon.
    main.LoadDesktop(true);
    EXPECT_EQ(Icons(main), QStringList({"库存结转", "计算器", "关于..."}));
    EXPECT_EQ(main.ListView1->IconPos(Icon(main, "计算器")), QPoint(120, 40));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // showing the window lays the desktop out again: placed icons stay, the other flows
    EXPECT_EQ(main.ListView1->IconPos(Icon(main, "计算器")), QPoint(120, 40));
    EXPECT_EQ(main.ListView1->IconPos(Icon(main, "关于...")), QPoint(300, 200));
    const QPoint flowed = main.ListView1->IconPos(Icon(main, "库存结转"));

    main.ListView1->SetIconPos(Icon(main, "关于..."), QPoint(500, 260));
    // SaveDesktop writes every icon's current position in icon order, including the position the
    // flow gave to the icon stored as 0,0.
    main.SaveDesktop();
    EXPECT_EQ(Db().SelectValue("select Menus from [operator] where LoginId='sa'").toString(),
              QStringLiteral("库存结转=%1,%2\r\n计算器=120,40\r\n关于...=500,260\r\n").arg(flowed.x()).arg(flowed.y()));

    // without positions every icon goes where the desktop puts it
    main.LoadDesktop(false);
    // Only inequality is checked, because the flowed spot depends on the layout.
    EXPECT_NE(main.ListView1->IconPos(Icon(main, "关于...")), QPoint(500, 260));
    // Hidden so the shown window does not outlive the test.
    main.hide();
}

// Open needs exactly one selected icon, Remove needs at least one, the two align actions need two
// or more, and the desktop chooser and rearrange stay enabled in every case.
TEST_P(MainWindowTest, ContextMenuFollowsTheSelectionAndAlignsToTheFocusedIcon)
{
    SetMenus("sa", QStringLiteral("货品=10,10\r\n仓库=200,60\r\n员工=400,120\r\n"));
    Tmain1Frm main;
    main.LoadDesktop(true);
    TDesktopView* view = main.ListView1;

    const struct {
        QStringList Selected;
        bool Open, Remove, Align;
    } cases[] = {
        {{}, false, false, false},
        {{"货品"}, true, true, false},
        {{"货品", "仓库"}, false, true, true},
        {{"货品", "仓库", "员工"}, false, true, true},
    };
    for (const auto& c : cases) {
        view->clearSelection();
        for (const QString& caption : c.Selected)
            Icon(main, caption)->setSelected(true);
        // UpdateDesktopMenu recomputes the enabled states from the current selection, so each case
        // calls it after changing the selection.
        main.UpdateDesktopMenu();
        EXPECT_EQ(main.actOpen->isEnabled(), c.Open) << c.Selected.join(',').toStdString();
        EXPECT_EQ(main.actRemove->isEnabled(), c.Remove);
        EXPECT_EQ(main.actAlignTop->isEnabled(), c.Align);
        EXPECT_EQ(main.actAlignLeft->isEnabled(), c.Align);
        EXPECT_TRUE(main.actChooseDesktop->isEnabled());
        EXPECT_TRUE(main.actRearrange->isEnabled());
    }
    EXPECT_EQ(main.actSpaceHorizontal->text(), QStringLiteral("水平均距"));
    EXPECT_EQ(main.actSpaceVertical->text(), QStringLiteral("垂直均距"));

    // 仓库 has the focus: the others take its top, then its left
    view->clearSelection();
    // The current item is the reference icon and is not itself selected; the align actions move
    // the selected icons to it.
    view->setCurrentItem(Icon(main, "仓库"));
    Icon(main, "货品")->setSelected(true);
    Icon(main, "员工")->setSelected(true);
    // Aligning tops sets each selected icon's y to 60, the reference's y, and leaves x alone:
    // (10,10) becomes (10,60), (400,120) becomes (400,60).
    main.actAlignTop->trigger();
    EXPECT_EQ(view->IconPos(Icon(main, "货品")), QPoint(10, 60));
    EXPECT_EQ(view->IconPos(Icon(main, "员工")), QPoint(400, 60));
    // Aligning lefts then sets x to 200, so all three icons meet at (200,60).
    main.actAlignLeft->trigger();
    EXPECT_EQ(view->IconPos(Icon(main, "货品")), QPoint(200, 60));
    EXPECT_EQ(view->IconPos(Icon(main, "员工")), QPoint(200, 60));
    EXPECT_EQ(view->IconPos(Icon(main, "仓库")), QPoint(200, 60));
}

// Removing an icon leaves the others where they are, and DesktopText drops the removed line at
// once, but the Menus column only changes on the next save.
TEST_P(MainWindowTest, RemovingIconsKeepsTheOthersInPlaceUntilTheNextSave)
{
    SetMenus("sa", QStringLiteral("货品=10,10\r\n仓库=200,60\r\n员工=0,0\r\n"));
    Tmain1Frm main;
    main.LoadDesktop(true);
    // 员工 is stored as 0,0, so it sits where the flow put it; after the removal it must still be at
    // that spot.
    const QPoint flowed = main.ListView1->IconPos(Icon(main, "员工"));
    Icon(main, "仓库")->setSelected(true);
    main.actRemove->trigger();
    EXPECT_EQ(Icons(main), QStringList({"货品", "员工"}));
    EXPECT_EQ(main.ListView1->IconPos(Icon(main, "货品")), QPoint(10, 10));
    EXPECT_EQ(main.ListView1->IconPos(Icon(main, "员工")), flowed);
    // The unplaced icon is still written as 0,0 here, not as its flowed position.
    EXPECT_EQ(main.DesktopText(), QStringLiteral("货品=10,10\r\n员工=0,0\r\n"));
    // the stored text changes with the next save only
    EXPECT_TRUE(Db().SelectValue("select Menus from [operator] where LoginId='sa'").toString().contains(QStringLiteral("仓库")));

    main.actRearrange->trigger();   // saves, then lets the desktop place every icon
    EXPECT_FALSE(Db().SelectValue("select Menus from [operator] where LoginId='sa'").toString().contains(QStringLiteral("仓库")));
    EXPECT_EQ(Icons(main), QStringList({"货品", "员工"}));
}

// A known caption runs its command, an unknown caption gives an information box naming the
// shortcut as not found, and 库存结转 opens CarrierFrm.
TEST_P(MainWindowTest, DesktopItemsOpenTheFirstCommandOfTheirCaption)
{
    Tmain1Frm main;
    TModalScript script;
    QStringList opened;
    // The step records the dialog's object name and rejects it, so the modal call returns.
    script.Then([&](QDialog& d) { opened << d.objectName(); d.reject(); });
    main.OpenDesktopItem(QStringLiteral("关于..."));
    EXPECT_EQ(opened, QStringList({"aboutFrm"}));
    // Opening the about dialog must not add an information box.
    EXPECT_TRUE(prompts.Entries.isEmpty());

    main.OpenDesktopItem(QStringLiteral("旧版的功能"));
    // The whole text of the one box, framed by Info, is compared.
    EXPECT_EQ(prompts.Texts(), QStringList({Info("没有找到该功能, 请删除该快捷方式.")}));

    // an entry whose window came later is found and opens it
    script.Then([&](QDialog& d) { opened << d.objectName(); d.reject(); });
    // The second queued step answers this dialog; the first was used by the about dialog.
    main.OpenDesktopItem(QStringLiteral("库存结转"));
    EXPECT_EQ(opened, QStringList({"aboutFrm", "CarrierFrm"}));
}

// With the client entry renamed to the calculator's caption, the earlier entry in menu order wins;
// the counting program starter stays at zero and the client list opens instead.
TEST_P(MainWindowTest, TwoCommandsOfOneCaptionOpenTheEarlierInMenuOrder)
{
    // the client entry (资料) renamed like the calculator (工具): the desktop finds the client entry
    SetCaption(20, QStringLiteral("计算器"));
    Tmain1Frm main;
    ResetCaptions();
    int started = 0;
    // SetProgramStarter returns the starter in place before, which is put back right after the one
    // call that could use it.
    const TProgramStarter previous = SetProgramStarter([&](const QString&, const QStringList&) { return ++started, true; });
    main.OpenDesktopItem(QStringLiteral("计算器"));
    SetProgramStarter(previous);
    // The duplicate caption resolves to entry 3 of the 资料 menu, the client entry, not the tools
    // menu's calculator.
    EXPECT_EQ(main.CommandAction(QStringLiteral("计算器")), main.MainMenu->actions()[1]->menu()->actions()[3]);
    EXPECT_EQ(started, 0);
    // the client list opened instead of the calculator
    EXPECT_TRUE(prompts.Texts().isEmpty());
    QWidget* clients = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ClientListFrm") && w->isVisible())
            clients = w;
    ASSERT_TRUE(clients);
    // The list window is closed before the master data is released.
    clients->close();
    CloseMasterData();
}

// The chooser shows one page of check boxes per top-level menu; leaving a page applies its checks,
// and OK applies the page on screen, stores the text and reloads the desktop.
TEST_P(MainWindowTest, ChooserAppliesChecksPerMenuAndOkStoresAndReloads)
{
    SetMenus("sa", QStringLiteral("更改我的密码=0,0\r\n计算器=120,40\r\n"));
    Tmain1Frm main;
    main.LoadDesktop(true);
    TModalScript script;
    script.Then([&](QDialog& d) {
        auto& frm = dynamic_cast<TPickMenuFrm&>(d);
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("请选择您所常用的功能菜单"));
        // One page per top-level menu, seven in all; the page captions carry no "&".
        ASSERT_EQ(frm.lstMenus->count(), 7);
        EXPECT_EQ(frm.lstMenus->item(0)->text(), QStringLiteral("文件(F)"));
        // 文件: its fifteen entries less the two separators
        ASSERT_EQ(frm.lstCommands->count(), 13);
        // value(0) yields nullptr when no item matches.
        auto item = [&](const QString& caption) { return frm.lstCommands->findItems(caption, Qt::MatchExactly).value(0); };
        EXPECT_EQ(item("更改我的密码")->checkState(), Qt::Checked);
        EXPECT_EQ(item("系统设置")->checkState(), Qt::Unchecked);
        item("系统设置")->setCheckState(Qt::Checked);
        item("更改我的密码")->setCheckState(Qt::Unchecked);
        frm.lstMenus->setCurrentRow(5);   // 工具: switching applies 文件's checks
        // Switching pages has already dropped the unchecked entry from the chooser's text before
        // OK.
        EXPECT_FALSE(frm.DesktopText().contains(QStringLiteral("更改我的密码")));
        EXPECT_EQ(item("计算器")->checkState(), Qt::Checked);
        frm.lstMenus->setCurrentRow(6);   // 帮助
        item("关于...")->setCheckState(Qt::Checked);
        frm.BtnOk->click();               // OK applies the page shown
    });
    // ChooseDesktop runs the chooser; the queued step answers it, and the checks below see what OK
    // stored.
    main.ChooseDesktop();
    const QString stored = Db().SelectValue("select Menus from [operator] where LoginId='sa'").toString();
    // The surviving 计算器 keeps 120,40 and comes first; newly checked entries follow in menu order
    // at 0,0, and the unchecked entry is gone.
    EXPECT_EQ(stored, QStringLiteral("计算器=120,40\r\n系统设置=0,0\r\n关于...=0,0\r\n"));
    EXPECT_EQ(Icons(main), QStringList({"计算器", "系统设置", "关于..."}));
    EXPECT_EQ(main.ListView1->IconPos(Icon(main, "计算器")), QPoint(120, 40));
}

// Cancel keeps the icons and does not store the checked entry, but the stored text still holds the
// moved position.
TEST_P(MainWindowTest, ChooserCancelChangesNothingButTheSavedPlaces)
{
    SetMenus("sa", QStringLiteral("计算器=120,40\r\n"));
    Tmain1Frm main;
    main.LoadDesktop(true);
    main.ListView1->SetIconPos(Icon(main, "计算器"), QPoint(30, 30));
    TModalScript script;
    script.Then([](QDialog& d) {
        auto& frm = dynamic_cast<TPickMenuFrm&>(d);
        // Checking an entry and then cancelling must not add it.
        frm.lstCommands->item(0)->setCheckState(Qt::Checked);
        frm.BtnCancel->click();
    });
    main.PerformCommand(QStringLiteral("设置我的个人桌面"));
    // the chooser saves the desktop before it opens
    EXPECT_EQ(Db().SelectValue("select Menus from [operator] where LoginId='sa'").toString(), QStringLiteral("计算器=30,30\r\n"));
    EXPECT_EQ(Icons(main), QStringList({"计算器"}));
}

// A rejected login dialog leaves the operator, the label and an unsaved icon move as they were; an
// accepted login for another operator replaces the operator and loads that operator's desktop
// without saving the previous one.
TEST_P(MainWindowTest, ReloginReplacesOperatorAndDesktopOnlyOnSuccess)
{
    AddOperator("li", "123", ",13,", QStringLiteral("仓库=10,10\r\n"));
    SetMenus("sa", QStringLiteral("计算器=120,40\r\n"));
    Tmain1Frm main;
    // A login with the three command-line values opens no dialog.
    ASSERT_TRUE(main.Login(true, {"sa", "", "x"}));   // the command line: no window
    EXPECT_EQ(main.lblLoginId1->text(), QStringLiteral("sa"));
    EXPECT_EQ(Icons(main), QStringList({"计算器"}));
    main.ListView1->SetIconPos(Icon(main, "计算器"), QPoint(60, 60));   // not saved

    TModalScript script;
    // Rejecting the login dialog has to keep "sa" and the unsaved position of (60,60).
    script.Then([](QDialog& d) { d.reject(); });
    main.PerformCommand(QStringLiteral("重新登陆"));
    EXPECT_EQ(CurrentOperator().LoginId, QStringLiteral("sa"));
    EXPECT_EQ(main.lblLoginId1->text(), QStringLiteral("sa"));
    EXPECT_EQ(main.ListView1->IconPos(Icon(main, "计算器")), QPoint(60, 60));

    script.Then([](QDialog& d) {
        // The login dialog is filled in through its controls and accepted, so it checks the id and
        // password itself.
        auto& login = dynamic_cast<TLoginFrm&>(d);
        login.edtLoginId1->setCurrentText(QStringLiteral("li"));
        login.edtPassword1->setText(QStringLiteral("123"));
        login.accept();
    });
    main.PerformCommand(QStringLiteral("重新登陆"));
    EXPECT_EQ(CurrentOperator().LoginId, QStringLiteral("li"));
    EXPECT_EQ(main.lblLoginId1->text(), QStringLiteral("li"));
    EXPECT_EQ(Icons(main), QStringList({"仓库"}));
    // The new operator's stored position is applied right away.
    EXPECT_EQ(main.ListView1->IconPos(Icon(main, "仓库")), QPoint(10, 10));
    // the previous operator's unsaved move is not written
    EXPECT_EQ(Db().SelectValue("select Menus from [operator] where LoginId='sa'").toString(), QStringLiteral("计算器=120,40\r\n"));
}

// An operator with rights ",13," is refused each listed command with one information box carrying
// that case's number in parentheses, and no dialog opens; a command without a right opens.
TEST_P(MainWindowTest, RefusedRightEndsTheCommandWithItsMessage)
{
    AddOperator("li", "123", ",13,");
    ASSERT_TRUE(LoginOperator("li", "123"));
    Tmain1Frm main;
    TModalScript script;   // no window may open
    const struct {
        QString Caption;
        int Right;
    } cases[] = {{"系统设置", 8}, {"操作员及权限", 100001}, {"操作员与仓库权限", 30}, {"公司信息", 10000}};
    for (const auto& c : cases) {
        // Cleared on each case so the check sees only this command's box.
        prompts.Entries.clear();
        main.PerformCommand(c.Caption);
        EXPECT_EQ(prompts.Texts(), QStringList({Info(QStringLiteral("对不起,您没有该功能的操作权限,请与管理员联系(%1).").arg(c.Right))}))
            << c.Caption.toStdString();
    }
    EXPECT_EQ(script.Shown, 0);

    // commands without a right open for everyone
    script.Then([](QDialog& d) { d.reject(); });
    // The one queued step must be used by this command.
    main.PerformCommand(QStringLiteral("每日一贴"));
    EXPECT_EQ(script.Shown, 1);
}

// The stored program line is split into a program and arguments, with the quoted part kept as one
// argument and its semicolon passed as text, and both the menu entry and the tool bar button start
// the same line.
TEST_P(MainWindowTest, CalculatorAndEditorStartTheConfiguredProgramWithoutAShell)
{
    Tmain1Frm main;
    QList<QStringList> started;
    const TProgramStarter previous = SetProgramStarter([&](const QString& program, const QStringList& args) {
        started << (QStringList() << program << args);
        return true;
    });
    // Expected split: "/bin/echo", "--mode" and "a; rm -rf x", the last without its quotes.
    TKeyValue::SetValue(CalculatorProgramKey, QStringLiteral("/bin/echo --mode \"a; rm -rf x\""));
    TKeyValue::SetValue(TextEditorProgramKey, QStringLiteral("/bin/cat"));
    main.PerformCommand(QStringLiteral("计算器"));
    // Tool bar button 3 is 计算器, so it has to start the same program as the menu entry.
    main.ToolBar1->actions()[3]->trigger();   // the tool bar's 计算器
    main.PerformCommand(QStringLiteral("计事本"));
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started[0], QStringList({"/bin/echo", "--mode", "a; rm -rf x"}));
    EXPECT_EQ(started[1], started[0]);
    EXPECT_EQ(started[2], QStringList({"/bin/cat"}));
    EXPECT_TRUE(prompts.Entries.isEmpty());

    // A program path that does not exist never reaches the starter, so the count stays at 3, and
    // one information box says no calculator program was found.
    TKeyValue::SetValue(CalculatorProgramKey, QStringLiteral("/no/such/calculator"));
    main.PerformCommand(QStringLiteral("计算器"));
    SetProgramStarter(previous);
    EXPECT_EQ(started.size(), 3);
    ASSERT_EQ(prompts.Entries.size(), 1);
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("没有找到计算器程序")));
}

// 帮助文件 and the 常见问题 button go to the help handler with topics "main" and "faq"; the two text
// entries open files under the home folder, and without a desktop program for them the window
// shows the text itself.
TEST_P(MainWindowTest, HelpCommandsOpenTheirPagesAndTheShippedTexts)
{
    Tmain1Frm main;
    QStringList topics;
    // The handler only records topics, so no help window opens.
    const THelpHandler previous = SetHelpHandler([&](const QString& topic, QWidget*) { topics << topic; });
    main.PerformCommand(QStringLiteral("帮助文件"));
    main.ToolBar1->actions()[4]->trigger();   // 常见问题
    SetHelpHandler(previous);
    EXPECT_EQ(topics, QStringList({"main", "faq"}));

    MainUrlCatcher catcher;
    // Routes file URLs to catcher.Open by slot name, in place of the desktop's own handler.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    main.PerformCommand(QStringLiteral("自述文件"));
    main.PerformCommand(QStringLiteral("最新功能"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.Opened.size(), 2);
    // Both texts are opened as local files under the home folder.
    EXPECT_EQ(catcher.Opened[0].toLocalFile(), HomeFile("readme.txt"));
    EXPECT_EQ(catcher.Opened[1].toLocalFile(), HomeFile("whatsnew.txt"));
    QFile readme(HomeFile("readme.txt"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // The shipped readme has to contain the program name that the window title shows.
    EXPECT_TRUE(QString::fromUtf8(readme.readAll()).contains(QStringLiteral("泽诺仓库管理系统")));

    // a desktop without a program for text files: the program shows the text itself
    const TDocumentOpener previousOpener = SetDocumentOpener([](const QUrl&) { return false; });
    for (const char* name : {"readme.txt", "whatsnew.txt"}) {
        // The first name runs 自述文件, the second 最新功能.
        main.PerformCommand(QString::fromLatin1(name) == "readme.txt" ? QStringLiteral("自述文件") : QStringLiteral("最新功能"));
        auto* viewer = main.findChild<TTextViewerFrm*>();
        ASSERT_NE(viewer, nullptr) << name;
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_EQ(viewer->windowTitle(), QString::fromLatin1(name));
        EXPECT_TRUE(viewer->MemText->toPlainText().contains(QStringLiteral("泽诺仓库管理系统"))) << name;
        EXPECT_TRUE(viewer->MemText->isReadOnly());
        // Deleted so the next findChild finds the second viewer and not this one.
        delete viewer;
    }
    SetDocumentOpener(previousOpener);
    EXPECT_TRUE(prompts.Entries.isEmpty()) << prompts.Last().toStdString();
}

// ---------------------------------------------------------------------------------------------
// Closing

class ClosingTest : public MainWindowTest {
protected:
    // Installs a hook that records each close step and checks what it must find done: by Hide the
    // other top-level window is closed, by SaveDesktop the main window is hidden. close() runs the
    // steps before it returns, so the list is complete when returned.
    QList<TStep> closeAndRecord(Tmain1Frm& main)
    {
        QList<TStep> steps;
        main.CloseStepHook = [&](TStep s) {
            // what each step must find done
            if (s == TStep::Hide)
                EXPECT_FALSE(other.isVisible());
            if (s == TStep::SaveDesktop)
                EXPECT_FALSE(main.isVisible());
            steps << s;
        };
        main.close();
        return steps;
    }
    // A plain top-level widget that the CloseWindows step has to close.
    QWidget other;
};

// Closing runs close windows, hide, save desktop, save search fields, feedback, backup, close
// connection in that order, then compacts the file only on the engine that is not PostgreSQL.
TEST_P(ClosingTest, WorkRunsInItsOrderAndCompactsOnlyTheEmbeddedFile)
{
    SetMenus("sa", QStringLiteral("计算器=120,40\r\n"));
    // Key 0 true makes the feedback step open FeedbackFrm; the next test sets it false and expects
    // no feedback.
    TKeyValue::SetValue(0, true);
    if (!IsPg()) {
        // free pages for the compaction to remove
        Db().Execute("create table scratch(x text)");
        for (int i = 0; i < 200; ++i)
            Db().Execute("insert into scratch values (:x)", {MakeParam("x", QString(500, u'x'))});
        Db().Execute("drop table scratch");
        ASSERT_GT(Db().SelectValue("pragma freelist_count").toInt(), 0);
    }
    Tmain1Frm main;
    ASSERT_TRUE(main.Login(true, {"sa", "", "x"}));
    main.show();
    other.show();
    main.ListView1->SetIconPos(Icon(main, "计算器"), QPoint(64, 32));

    // The full step order; any reordering fails the comparison.
    QList<TStep> expected = {TStep::CloseWindows, TStep::Hide, TStep::SaveDesktop, TStep::SaveSearchFields,
                             TStep::Feedback, TStep::BackupOnExit, TStep::CloseConnection};
    if (!IsPg())
        expected << TStep::Compact;
    TModalScript script;
    QString feedback;
    script.Then([&](QDialog& d) { feedback = d.objectName(); d.reject(); });
    EXPECT_EQ(closeAndRecord(main), expected);
    EXPECT_EQ(feedback, QStringLiteral("FeedbackFrm"));
    // The connection is closed at the end of closing.
    EXPECT_FALSE(Db().Connected());
    EXPECT_TRUE(prompts.Entries.isEmpty());

    // the file is still a good database holding the saved desktop
    Db().Open(ConnectionString());
    EXPECT_EQ(Db().SelectValue("select Menus from [operator] where LoginId='sa'").toString(), QStringLiteral("计算器=64,32\r\n"));
    if (!IsPg()) {
        // The compacted file must pass its integrity check with no free pages left.
        EXPECT_EQ(Db().SelectValue("pragma integrity_check").toString(), QStringLiteral("ok"));
        EXPECT_EQ(Db().SelectValue("pragma freelist_count").toInt(), 0);
    }
}

// With backup set for every exit, closing writes "bak" plus today's date as yyyyMMdd plus ".bak"
// into the backup folder before the connection closes.
TEST_P(ClosingTest, ScheduledBackupWritesTheDaysFileBeforeTheConnectionCloses)
{
    TKeyValue::SetValue(0, false);
    SaveBackupSettings(Db(), {btEveryExit, home.File("bak")});
    // The backup folder is made before the window closes.
    QDir().mkpath(home.File("bak"));
    Tmain1Frm main;
    ASSERT_TRUE(main.Login(true, {"sa", "", "x"}));
    closeAndRecord(main);
    const QString file = home.File("bak/bak" + QDate::currentDate().toString("yyyyMMdd") + ".bak");
    EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    EXPECT_TRUE(prompts.Entries.isEmpty()) << prompts.Last().toStdString();
}

// With key 0 false the feedback step is left out and no dialog opens.
TEST_P(ClosingTest, NoFeedbackWhenTheSettingSaysNo)
{
    TKeyValue::SetValue(0, false);
    Tmain1Frm main;
    ASSERT_TRUE(main.Login(true, {"sa", "", "x"}));
    TModalScript script;   // no window may open
    EXPECT_FALSE(closeAndRecord(main).contains(TStep::Feedback));
    EXPECT_EQ(script.Shown, 0);
}

// A window that keeps unsaved work open when asked to close, as a bill window does on 取消.
class TKeepingWindow : public QWidget {
public:
    // Starts true, so the window refuses to close until a test sets it false.
    bool Keep = true;

protected:
    // Ignoring the event is how the window keeps its work open and stops the main window's close.
    void closeEvent(QCloseEvent* event) override
    {
        if (Keep)
            event->ignore();
        else
            event->accept();
    }
};

// A window that refuses to close stops closing after CloseWindows: the main window stays shown and
// the connection stays open. Once it allows closing, the full sequence runs up to closing the
// connection.
TEST_P(ClosingTest, AWindowKeepingItsWorkKeepsTheProgramOpen)
{
    Tmain1Frm main;
    ASSERT_TRUE(main.Login(true, {"sa", "", "x"}));
    main.show();
    TKeepingWindow bill;
    bill.show();

    QList<TStep> steps;
    main.CloseStepHook = [&](TStep s) { steps << s; };
    // close() returns false when the close is refused.
    EXPECT_FALSE(main.close());
    EXPECT_EQ(steps, QList<TStep>{TStep::CloseWindows});
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(bill.isVisible());
    EXPECT_TRUE(Db().Connected());

    // once the window lets go, the program closes as usual
    bill.Keep = false;
    // Cleared so the second close records only its own steps.
    steps.clear();
    EXPECT_TRUE(main.close());
    EXPECT_FALSE(bill.isVisible());
    EXPECT_TRUE(steps.contains(TStep::CloseConnection));
    EXPECT_FALSE(Db().Connected());
}

// ---------------------------------------------------------------------------------------------
// Start-up with the main window

class StartupWindowTest : public MainWindowTest {
protected:
    // The window is destroyed before the base teardown clears the operator.
    void TearDown() override
    {
        main.reset();
        MainWindowTest::TearDown();
    }
    // Held by pointer so each test decides when to build it and the teardown can destroy it first.
    std::unique_ptr<Tmain1Frm> main;
};

// With no company filled in and keys 1 and 2 true, a command-line login shows the window and then
// offers CompanyInfoFrm, WelcomeFrm and TipsFrm in that order, each after the window is visible.
TEST_P(StartupWindowTest, CommandLineLoginShowsTheWindowAndOffersCompanyThenFirstUseThenTips)
{
    Company().Load();
    ASSERT_FALSE(Company().IsFilled());
    TKeyValue::SetValue(1, true);
    TKeyValue::SetValue(2, true);
    // Cleared so that StartMainWindow has to log in with the command-line values itself.
    CurrentOperator().Clear();
    main = std::make_unique<Tmain1Frm>();
    TStartup startup({"sa", "", "x"});
    TModalScript script;
    QStringList opened;
    // One step for each of the three offered dialogs, each rejected.
    for (int i = 0; i < 3; ++i)
        script.Then([&](QDialog& d) {
            opened << d.objectName();
            EXPECT_TRUE(main->isVisible());   // offered after the window is shown
            d.reject();
        });
    ASSERT_TRUE(startup.StartMainWindow(*main));
    EXPECT_EQ(opened, QStringList({"CompanyInfoFrm", "WelcomeFrm", "TipsFrm"}));
    EXPECT_EQ(main->lblLoginId1->text(), QStringLiteral("sa"));
    EXPECT_TRUE(main->isVisible());

    // the window is live: a command runs offscreen
    script.Then([&](QDialog& d) { opened << d.objectName(); d.reject(); });
    // The window is live after start-up: a command still opens its dialog.
    main->PerformCommand(QStringLiteral("关于..."));
    EXPECT_EQ(opened.last(), QStringLiteral("aboutFrm"));
}

// Each case sets key 1 (tips) and key 2 (welcome) and the company name, then checks which start
// windows OfferStartWindows shows and in what order.
TEST_P(StartupWindowTest, OffersFollowTheRightAndTheSettings)
{
    AddOperator("li", "123", ",13,");
    const struct {
        QString LoginId;
        bool Welcome, Tips;
        QString CompanyName;
        QStringList Expected;
    } cases[] = {
        // without right 10000 the company window is not offered, even with no company name
        {"li", false, false, QString(), {}},
        {"li", true, true, QString(), {"WelcomeFrm", "TipsFrm"}},
        {"sa", false, false, QString(), {"CompanyInfoFrm"}},
        {"sa", false, true, QStringLiteral("深圳市华强电子贸易有限公司"), {"TipsFrm"}},
        {"sa", false, false, QStringLiteral("深圳市华强电子贸易有限公司"), {}},
    };
    for (const auto& c : cases) {
        TKeyValue::SetValue(1, c.Tips);
        TKeyValue::SetValue(2, c.Welcome);
        Company().CompanyName = c.CompanyName;
        // Only "li" has a password, "123".
        ASSERT_TRUE(LoginOperator(c.LoginId, c.LoginId == QLatin1String("li") ? "123" : ""));
        Tmain1Frm frm;
        TStartup startup({});
        TModalScript script;
        QStringList opened;
        // Queues exactly as many steps as windows are expected; script.Shown then proves no extra
        // window opened.
        for (int i = 0; i < c.Expected.size(); ++i)
            script.Then([&](QDialog& d) { opened << d.objectName(); d.reject(); });
        startup.OfferStartWindows(frm);
        EXPECT_EQ(opened, c.Expected) << c.LoginId.toStdString() << c.Welcome << c.Tips;
        EXPECT_EQ(script.Shown, c.Expected.size());
    }
}

// A failed command-line login shows the login dialog; rejecting it returns false, leaves the
// window unshown and no operator, and the close steps still run up to closing the connection.
TEST_P(StartupWindowTest, CancelledLoginClosesTheWindowUnshown)
{
    main = std::make_unique<Tmain1Frm>();
    QList<TStep> steps;
    main->CloseStepHook = [&](TStep s) { steps << s; };
    CurrentOperator().Clear();
    TStartup startup({"sa", "wrong", "x"});   // a failed command line shows the window
    TModalScript script;
    script.Then([](QDialog& d) { d.reject(); });
    EXPECT_FALSE(startup.StartMainWindow(*main));
    EXPECT_EQ(script.Shown, 1);
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(CurrentOperator().IsEmpty());
    EXPECT_TRUE(steps.contains(TStep::CloseConnection));
    EXPECT_FALSE(steps.contains(TStep::Feedback));   // the database holds key 0 false
}

// Each fixture is instantiated on both engines; IsPg and IsSkipped tell the tests which engine
// they run on.
ZNCK_ON_BOTH_ENGINES(MainWindowTest);
ZNCK_ON_BOTH_ENGINES(ClosingTest);
ZNCK_ON_BOTH_ENGINES(StartupWindowTest);

} // namespace

#include "MainWindowTest.moc"
