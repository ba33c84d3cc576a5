/*
 * Builds and runs the program's main window: a command table drives the menu bar, and the tool
 * bar, the desktop icons and other callers reach the same commands by caption through MenuTree,
 * CommandAction and PerformCommand. Every menu command goes through runCommand, which checks the
 * operator's right before calling its member handler. The header shows today's dates, kept current
 * by a one-minute timer, and the operator set by Login, which also loads the personal desktop
 * stored as text per login id. Closing runs ordered steps in closingWork, guarded by m_closing,
 * and the change watch reloads settings when shared tables change elsewhere.
 */
#include "shell/main1Frm.h"

#include "data/ChangeWatch.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "documents/BillFrm.h"
#include "documents/BillReportFrm.h"
#include "masterdata/MasterListFrm.h"
#include "masterdata/WareListFrm.h"
#include "services/Captions.h"
#include "services/Company.h"
#include "services/CompanyInfoFrm.h"
#include "services/HouseRightsFrm.h"
#include "services/KeyValue.h"
#include "services/LoginFrm.h"
#include "services/OpLogFrm.h"
#include "services/Operator.h"
#include "services/OperatorsFrm.h"
#include "services/OptionEdtFrm.h"
#include "services/ShownSettings.h"
#include "services/PasswordChangerFrm.h"
#include "services/PickListFrm.h"
#include "services/Rights.h"
#include "services/SettingKeys.h"
#include "services/StartValues.h"
#include "base/ActionGuard.h"
#include "stock/CarrierFrm.h"
#include "stock/StockReportFrm.h"
#include "base/TextViewerFrm.h"
#include "maintenance/Backup.h"
#include "maintenance/ClearDataFrm.h"
#include "maintenance/DBUpgradeFrm.h"
#include "maintenance/FrmBackup.h"
#include "maintenance/MigrateFrm.h"
#include "shell/DBConfigFrm.h"
#include "shell/AppInit.h"
#include "shell/Compaction.h"
#include "shell/Desktop.h"
#include "shell/DesktopPrograms.h"
#include "shell/DesktopView.h"
#include "base/Home.h"
#include "base/HelpViewerFrm.h"
#include "shell/LowStockNotice.h"
#include "shell/Lunar.h"
#include "shell/PickMenuFrm.h"
#include "base/Pictures.h"
#include "base/Product.h"
#include "shell/FeedbackFrm.h"
#include "shell/TipsFrm.h"
#include "shell/ToolsMenu.h"
#include "shell/WelcomeFrm.h"
#include "shell/aboutFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QStringList& TipTexts()
{
    // Built once on first call and shared by every tips window; the order here is the order the
    // tips are added.
    static const QStringList tips = {
        QStringLiteral("在所有录入和编辑界面中,敲回车可将焦点移到下一个框内"),
        QStringLiteral("在所有录入和编辑界面中,“Ctrl+回车”相当于按“确定”按纽"),
        QStringLiteral("编制单据时,在表格中可以按回车跳入下一个编辑框内,提高录入效率"),
        QStringLiteral("个人桌面上的功能图标可以自由拖动并具有记忆功能"),
        QStringLiteral("在所有窗体上按F1键可打开相应的帮助"),
        QStringLiteral("在所有模式窗体中,按ESC键相当于按“取消”按纽退出该窗体"),
        QStringLiteral("一般的表格都可以隐藏或显示某列,调整各列宽度及前后位置,并可以保存下来"),
        QStringLiteral("在正式试用时，可以点开“清除演示数据”来清空现有的数据，录入您公司的业务数据"),
        QStringLiteral("所有业务都可以自定义打印，请点开“打印设计”来操作"),
        QStringLiteral("所有业务数据都可以选择特定列来导出到文本文件、Excel、网页和CSV文件格式"),
    };
    return tips;
}

TMenuNode NodeOf(QAction* action)
{
    TMenuNode node;
    // Separators are kept as nodes so that each node's index matches the index of its action in
    // QMenu::actions(); CommandAction relies on that to walk back from a tree path to the action.
    node.Separator = action->isSeparator();
    // Captions are stored in PlainCaption's form, so caption lookups over the tree compare against
    // that form rather than the raw action text.
    node.Caption = PlainCaption(action->text());
    // Recurses into sub-menus, so the tree has one level per menu level.
    if (QMenu* menu = action->menu())
        for (QAction* child : menu->actions())
            node.Items << NodeOf(child);
    return node;
}

} // namespace

QString Tmain1Frm::NotProvidedText() { return QStringLiteral("此功能尚未提供"); }

Tmain1Frm::Tmain1Frm(QWidget* parent) : TaFrm(parent)
{
    setObjectName(QStringLiteral("main1Frm"));
    SetHelpTopic(QStringLiteral("main"));
    // Registers this window as the program's main window; the destructor clears it only if it is
    // still this one.
    SetMainWindow(this);
    setWindowTitle(QStringLiteral("%1 - %2").arg(ProductTitle, ProductEdition));
    setWindowIcon(QIcon(BoxesPicture(48)));
    resize(1024, 700);
    m_iconImage = QIcon(BoxesPicture(32));

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // The menus must exist before the tool bar and desktop, whose buttons and icons find their
    // commands in the menu by caption.
    buildMenus();

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    buildToolBar();

    ListView1 = new TDesktopView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setStyleSheet(QStringLiteral("QListWidget#ListView1 { background: #f4f8fc; color: #1d2733; border: none; }"));
    buildDesktopMenu();
    // A double-click goes through the same caption lookup as the tool bar, so an icon whose
    // caption is no longer a menu command reports that instead of doing nothing.
    connect(ListView1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenDesktopItem(item->text()); });
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Enabled states follow the selection at the moment the menu opens, not when it was built.
        UpdateDesktopMenu();
        DesktopMenu->popup(ListView1->viewport()->mapToGlobal(pos));
    });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto* dataSource = new QLabel(StatusBar1);
    dataSource->setObjectName(QStringLiteral("lblDataSource"));
    // Read once at construction; a changed connection shows here only after the restart that
    // cmdDBConfig offers.
    dataSource->setText(QStringLiteral("数据地址: %1").arg(Db().GetDataSource()));
    StatusBar1->addPermanentWidget(dataSource);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu);
    layout->addWidget(ToolBar1);
    layout->addWidget(buildHeader());
    layout->addWidget(ListView1, 1);
    layout->addWidget(StatusBar1);

    // Records the shown date in m_shownDate, which refreshDate compares against on each tick.
    ShowHeaderDates(QDate::currentDate());
    // the header follows the calendar when the program runs past midnight
    m_dateTimer = new QTimer(this);
    // A one-minute tick means the header changes at most about a minute after midnight.
    m_dateTimer->setInterval(60 * 1000);
    connect(m_dateTimer, &QTimer::timeout, this, &Tmain1Frm::refreshDate);
    m_dateTimer->start();

    LowStock = new TLowStockNotice(this, StatusBar1);
    // settings changed by another program reach this one
    connect(&ChangeWatch(), &TChangeWatch::Changed, this, [](const QStringList& tables) {
        // Only changes to the keyvalue, company or options tables trigger a reload; other tables
        // are ignored here.
        if (TChangeWatch::Concerns(tables, {QStringLiteral("keyvalue"), QStringLiteral("company"), QStringLiteral("options")}))
            RunAction([] {
                // Constructed before ReloadSettings, so it is made from the settings in force
                // before the reload; ApplyToOpenWindows runs after the reload.
                const TShownSettings shown;
                ReloadSettings();
                shown.ApplyToOpenWindows();
            });
    });

    // the about window's "用户信息" shows the company read-only
    TaboutFrm::SetDefaultUserInfoHandler([](QWidget* parent) {
        // The parent is the about window that asked, so the company window opens over it; true
        // passed here opens it read-only, as against cmdCompany which passes false.
        RunAction([parent] { TCompanyInfoFrm::Edit(Company(), true, parent); });
    });
}

Tmain1Frm::~Tmain1Frm()
{
    // Stops the watch before the window goes, so no Changed signal arrives for a destroyed
    // receiver.
    ChangeWatch().Stop();
    // Clears the handler, so an about window created afterwards keeps its 用户信息 button disabled.
    TaboutFrm::SetDefaultUserInfoHandler({});
    // Another main window may have registered itself meanwhile; only this window's own
    // registration is removed.
    if (MainWindow() == this)
        SetMainWindow(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Menus

// Every menu and command in menu order, with the right checked before it runs. A command whose
// window is not part of the program yet has no handler: it shows disabled with "此功能尚未提供".
QList<Tmain1Frm::TMenuDef> Tmain1Frm::commandTable()
{
    using M = Tmain1Frm;
    // Built afresh on each call; the client caption comes from CaptionOf, so it follows the
    // caption configured at the time the menus are built. A Check of 0 means no check, SaOnly (-1)
    // means the system administrator only, and any positive value is a right number.
    return {
        {QStringLiteral("文件(&F)"),
         {{QStringLiteral("系统设置"), rtOptions, &M::cmdOptions},
          {QStringLiteral("操作员及权限"), rtOperators, &M::cmdOperators},
          {QStringLiteral("操作员与仓库权限"), rtHouseLimits, &M::cmdHouseRights},
          {QStringLiteral("操作日志"), rtViewOpLog, &M::cmdOpLog},
          {QStringLiteral("更改我的密码"), 0, &M::cmdChangePassword},
          {QStringLiteral("设置我的个人桌面"), 0, &M::cmdChooseDesktop},
          {QString(), 0, nullptr},
          {QStringLiteral("备份设置与恢复"), SaOnly, &M::cmdBackup},
          {QStringLiteral("初始化数据..."), SaOnly, &M::cmdClearData},
          {QStringLiteral("从旧版本升级..."), SaOnly, &M::cmdUpgrade},
          {QStringLiteral("数据库连接..."), SaOnly, &M::cmdDBConfig},
          {QStringLiteral("迁移到服务器"), SaOnly, &M::cmdMigrate},
          {QString(), 0, nullptr},
          {QStringLiteral("重新登陆"), 0, &M::cmdRelogin},
          {QStringLiteral("退出系统"), 0, &M::cmdExit}}},
        {QStringLiteral("资料(&I)"),
         {{QStringLiteral("仓库"), rtHouses, &M::cmdHouses},
          {QStringLiteral("货品"), rtWares, &M::cmdWares},
          {QStringLiteral("供货商"), rtSuppliers, &M::cmdSuppliers},
          {CaptionOf(CaptionKey::Client), rtClients, &M::cmdClients},
          {QStringLiteral("公司信息"), rtCompany, &M::cmdCompany},
          {QStringLiteral("部门或外加工户"), rtDepts, &M::cmdDepts},
          {QStringLiteral("员工"), rtEmployees, &M::cmdEmployees},
          {QString(), 0, nullptr},
          {QStringLiteral("常用选项"), 0, &M::cmdPickLists},
          {QStringLiteral("出入库类型"), rtIoTypes, &M::cmdIoTypes}}},
        {QStringLiteral("业务(&B)"),
         {{QStringLiteral("入库登记"), 0, &M::cmdPutinBill},
          {QStringLiteral("出库登记"), 0, &M::cmdTakeoutBill},
          {QStringLiteral("仓库调拨"), 0, &M::cmdMoveBill},
          {QStringLiteral("库存盘点"), 0, &M::cmdRegulateBill},
          {QString(), 0, nullptr},
          {QStringLiteral("库存结转"), rtCarryForward, &M::cmdCarry}}},
        {QStringLiteral("查询(&L)"),
         {{QStringLiteral("入库汇总表"), 0, &M::cmdPutinSum},
          {QStringLiteral("入库明细表"), 0, &M::cmdPutinLines},
          {QStringLiteral("出库汇总表"), 0, &M::cmdTakeoutSum},
          {QStringLiteral("出库明细表"), 0, &M::cmdTakeoutLines},
          {QStringLiteral("调拨汇总表"), 0, &M::cmdMoveSum},
          {QStringLiteral("调拨明细表"), 0, &M::cmdMoveLines},
          {QString(), 0, nullptr},
          {QStringLiteral("分仓库存"), 0, &M::cmdWareStockH},
          {QStringLiteral("库存一览表"), 0, &M::cmdWareStock}}},
        {QStringLiteral("报表(&R)"),
         {{QStringLiteral("仓库汇总"), 0, &M::cmdHouseTotal},
          {QStringLiteral("仓库收发明细表"), rtDetailReports, &M::cmdHouseDetail},
          {QString(), 0, nullptr},
          {QStringLiteral("存货汇总"), 0, &M::cmdWareTotal},
          {QStringLiteral("存货明细账"), rtDetailReports, &M::cmdWareDetail},
          {QStringLiteral("存货分类汇总"), 0, &M::cmdWclassTotal},
          {QString(), 0, nullptr},
          {QStringLiteral("部门收发明细表"), rtDetailReports, &M::cmdDeptDetail}}},
        // the first five entries are fixed; the operator's own tools follow them
        {QStringLiteral("工具(&T)"),
         {{QStringLiteral("计事本"), 0, &M::cmdTextEditor},
          {QStringLiteral("计算器"), 0, &M::cmdCalculator},
          {QString(), 0, nullptr},
          {QStringLiteral("设置我的工具..."), rtToolsMenu, &M::cmdToolsSettings},
          {QString(), 0, nullptr}}},
        {QStringLiteral("帮助(&H)"),
         {{QStringLiteral("首次使用"), 0, &M::cmdWelcome},
          {QStringLiteral("帮助文件"), 0, &M::cmdHelp},
          {QStringLiteral("每日一贴"), 0, &M::cmdTips},
          {QStringLiteral("常见问题"), 0, &M::cmdFaq},
          {QString(), 0, nullptr},
          {QStringLiteral("自述文件"), 0, &M::cmdReadme},
          {QStringLiteral("最新功能"), 0, &M::cmdWhatsNew},
          {QString(), 0, nullptr},
          {QStringLiteral("关于..."), 0, &M::cmdAbout}}},
    };
}

void Tmain1Frm::buildMenus()
{
    for (const TMenuDef& def : commandTable()) {
        // Captions keep their & accelerator marks here; NodeOf strips them through PlainCaption
        // for the caption lookups.
        QMenu* menu = MainMenu->addMenu(def.Caption);
        menu->setToolTipsVisible(true);
        for (const TCommand& command : def.Commands) {
            // An empty caption marks a separator, which has neither a right nor a handler.
            if (command.Caption.isEmpty()) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(command.Caption);
            // Entries without a handler stay visible but disabled, and PerformCommand reports
            // NotProvidedText for them instead of treating them as missing.
            if (!command.Run) {
                action->setEnabled(false);
                action->setToolTip(NotProvidedText());
                action->setStatusTip(NotProvidedText());
                continue;
            }
            // The command is captured by value, so the lambda holds its own copy after
            // commandTable's temporary list is gone.
            connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        }
        // The tools menu is found by its caption, so renaming that menu in commandTable also needs
        // changing here.
        if (def.Caption == QStringLiteral("工具(&T)"))
            ToolsMenu = menu;
    }
    // The operator's own tools are appended after the five fixed entries once the whole menu bar
    // exists.
    RunAction([this] { RebuildToolsMenu(ToolsMenu); });
}

void Tmain1Frm::runCommand(const TCommand& command)
{
    // The right is checked each time the command runs, not when the menu is built, so after a
    // re-login the same entry passes or fails for the new operator without rebuilding menus.
    RunAction([&] {
        if (command.Check == SaOnly)
            CurrentOperator().RequireSa();
        else if (command.Check > 0)
            CurrentOperator().CheckRight(command.Check);
        (this->*command.Run)();
    });
}

void Tmain1Frm::buildToolBar()
{
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setMovable(false);
    const struct {
        QString Text;
        QString Command;
        QStyle::StandardPixmap Icon;
    } buttons[] = {
        {QStringLiteral("帮助文件"), QStringLiteral("帮助文件"), QStyle::SP_DialogHelpButton},
        {QStringLiteral("重新登陆"), QStringLiteral("重新登陆"), QStyle::SP_BrowserReload},
        {QStringLiteral("桌面设置"), QStringLiteral("设置我的个人桌面"), QStyle::SP_DesktopIcon},
        {QStringLiteral("计算器"), QStringLiteral("计算器"), QStyle::SP_ComputerIcon},
        {QStringLiteral("常见问题"), QStringLiteral("常见问题"), QStyle::SP_MessageBoxQuestion},
        {QStringLiteral("退出系统"), QStringLiteral("退出系统"), QStyle::SP_DialogCloseButton},
    };
    for (const auto& b : buttons) {
        // some themes draw these only small: scale them so the buttons line up
        const QPixmap pixmap = style()->standardIcon(b.Icon).pixmap(32, 32).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QAction* action = ToolBar1->addAction(QIcon(pixmap), b.Text);
        const QString command = b.Command;
        // Going through PerformCommand gives the button the same right check and not-provided
        // message as the menu entry.
        connect(action, &QAction::triggered, this, [this, command] { PerformCommand(command); });
    }
}

QList<TMenuNode> Tmain1Frm::MenuTree() const
{
    QList<TMenuNode> tree;
    // Top-level entries are the menus themselves, so the tree's roots are the seven menus in bar
    // order.
    for (QAction* action : MainMenu->actions())
        tree << NodeOf(action);
    return tree;
}

QAction* Tmain1Frm::CommandAction(const QString& caption) const
{
    // The path holds one index per level, for example {0, 3}: menu 0 (文件) and its fourth action,
    // 操作日志, counting separators.
    const QList<int> path = FindMenuCommand(MenuTree(), caption);
    if (path.isEmpty())
        return nullptr;
    QList<QAction*> level = MainMenu->actions();
    QAction* action = nullptr;
    for (int index : path) {
        action = level.at(index);
        // Descends only when the action has a sub-menu; the last index picks the command action
        // itself.
        if (QMenu* menu = action->menu())
            level = menu->actions();
    }
    return action;
}

bool Tmain1Frm::PerformCommand(const QString& caption)
{
    QAction* action = CommandAction(caption);
    if (!action)
        return false;
    // A found but disabled entry still returns true, so a desktop icon of a not-provided command
    // shows NotProvidedText rather than the not-found message.
    if (action->isEnabled())
        action->trigger();
    else
        ShowInfo(NotProvidedText());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Header

QWidget* Tmain1Frm::buildHeader()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setStyleSheet(QStringLiteral(
        "QFrame#Panel1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #dbe8f6, stop:1 #ffffff);"
        " border-top: 1px solid #b8c9de; border-bottom: 1px solid #b8c9de; }"
        "QFrame#Panel1 QLabel { background: transparent; color: #1d2733; }"));
    // Both header fonts derive from the program font, set to 14 pixels; the values use the bold
    // copy.
    QFont big = ProgramFont();
    big.setPixelSize(14);
    QFont bold = big;
    bold.setBold(true);

    auto caption = [&](const QString& text) {
        auto* l = new QLabel(text, panel);
        l->setFont(big);
        return l;
    };
    auto value = [&](const QString& name) {
        auto* l = new QLabel(panel);
        l->setObjectName(name);
        l->setFont(bold);
        l->setStyleSheet(QStringLiteral("color: #1c4f8a;"));
        return l;
    };
    // Object names let these labels be found by name; their texts are set later by ShowHeaderDates
    // and Login.
    lblDate1 = value(QStringLiteral("lblDate1"));
    lblLunar1 = value(QStringLiteral("lblLunar1"));
    lblLoginId1 = value(QStringLiteral("lblLoginId1"));
    auto* hint1 = new QLabel(QStringLiteral("双击项目打开该窗体。"), panel);
    auto* hint2 = new QLabel(QStringLiteral("更多的信息请查阅帮助。"), panel);
    for (QLabel* hint : {hint1, hint2})
        hint->setStyleSheet(QStringLiteral("color: #5b6b7c;"));

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->addWidget(caption(QStringLiteral("今天是:")), 0, 0);
    grid->addWidget(lblDate1, 0, 1);
    grid->addWidget(caption(QStringLiteral("农  历:")), 1, 0);
    grid->addWidget(lblLunar1, 1, 1);
    // Column 2 stays empty as a gap of at least 40 pixels between the dates and the operator.
    grid->setColumnMinimumWidth(2, 40);
    grid->addWidget(caption(QStringLiteral("操作员:")), 0, 3);
    grid->addWidget(lblLoginId1, 0, 4);
    // The stretch in column 5 pushes the two hints to the right edge as the window widens.
    grid->setColumnStretch(5, 1);
    grid->addWidget(hint1, 0, 6, Qt::AlignRight);
    grid->addWidget(hint2, 1, 6, Qt::AlignRight);
    return panel;
}

void Tmain1Frm::ShowHeaderDates(const QDate& today)
{
    m_shownDate = today;
    lblDate1->setText(GregorianHeaderText(today));
    lblLunar1->setText(LunarDateText(today));
}

void Tmain1Frm::refreshDate()
{
    // Compares whole dates, so ticks during the same day change nothing; for example a tick at
    // 00:00:40 after a date shown the day before updates both labels.
    if (QDate::currentDate() != m_shownDate)
        ShowHeaderDates(QDate::currentDate());
}

bool Tmain1Frm::event(QEvent* event)
{
    // menus and tool bar report their status tips to the window, as to a main window
    if (event->type() == QEvent::StatusTip) {
        // This window is not a QMainWindow, so it shows the tips itself; returning true keeps the
        // event from going further.
        StatusBar1->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return TaFrm::event(event);
}

// ---------------------------------------------------------------------------------------------
// Login

bool Tmain1Frm::Login(bool startup, const QStringList& arguments)
{
    // On failure nothing below runs, so the header, desktop and watch keep the previous operator's
    // state.
    if (!LoginAtStart(startup, arguments, this))
        return false;
    lblLoginId1->setText(CurrentOperator().LoginId);
    // Loads the new operator's desktop with stored positions; each following step runs in its own
    // RunAction, as closingWork does with step.
    RunAction([this] { LoadDesktop(true); });
    // open windows follow what other programs save; without the watch they just do not
    if (!ChangeWatch().Active())
        RunAction([] { ChangeWatch().Start(Db().ConnectionString()); });
    // Counts the low-stock wares for the status bar after each login.
    RunAction([this] { LowStock->Recount(); });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Personal desktop

void Tmain1Frm::LoadDesktop(bool withPositions)
{
    // Clearing first means a load replaces the desktop rather than adding to it.
    ListView1->clear();
    m_desktopText = LoadDesktopText(CurrentOperator().LoginId);
    for (const TDesktopItem& item : ParseDesktopText(m_desktopText)) {
        QListWidgetItem* icon = ListView1->AddIcon(m_iconImage, item.Caption);
        // Stored positions are applied only when asked and only where the text has one; PlaceIcons
        // then lays out the view.
        if (withPositions && item.Pos)
            ListView1->SetIconPos(icon, *item.Pos);
    }
    ListView1->PlaceIcons();
}

void Tmain1Frm::SaveDesktop()
{
    // Without a logged-in operator there is no login id to store under, so nothing is saved.
    if (CurrentOperator().IsEmpty())
        return;
    QList<QPair<QString, QPoint>> icons;
    // The text is rebuilt from the view, so it records current positions and any icons removed
    // since loading.
    for (int i = 0; i < ListView1->count(); ++i)
        icons.append({ListView1->item(i)->text(), ListView1->IconPos(ListView1->item(i))});
    m_desktopText = BuildDesktopText(icons);
    SaveDesktopText(CurrentOperator().LoginId, m_desktopText);
}

void Tmain1Frm::OpenDesktopItem(const QString& caption)
{
    if (!PerformCommand(caption))
        ShowInfo(QStringLiteral("没有找到该功能, 请删除该快捷方式."));
}

void Tmain1Frm::ChooseDesktop()
{
    // Saves first, so the chooser starts from the current icons and positions.
    SaveDesktop();
    TPickMenuFrm chooser(MenuTree(), m_desktopText, this);
    // Cancelling leaves the desktop as it was just saved.
    if (chooser.exec() != QDialog::Accepted)
        return;
    // The chooser's text is stored before reloading, since LoadDesktop reads the stored text, not
    // the chooser.
    SaveDesktopText(CurrentOperator().LoginId, chooser.DesktopText());
    LoadDesktop(true);
}

void Tmain1Frm::buildDesktopMenu()
{
    DesktopMenu = new QMenu(this);
    DesktopMenu->setObjectName(QStringLiteral("DesktopMenu"));
    actOpen = DesktopMenu->addAction(QStringLiteral("打开"), this, [this] {
        // Opens only when exactly one icon is selected, matching the enabled state set in
        // UpdateDesktopMenu.
        const auto selected = ListView1->SelectedIcons();
        if (selected.size() == 1)
            OpenDesktopItem(selected.first()->text());
    });
    actChooseDesktop = DesktopMenu->addAction(QStringLiteral("设置我的桌面"), this, [this] { RunAction([this] { ChooseDesktop(); }); });
    actRemove = DesktopMenu->addAction(QStringLiteral("从我的桌面中删除"), this, &Tmain1Frm::RemoveSelectedIcons);
    DesktopMenu->addSeparator();
    actAlignTop = DesktopMenu->addAction(QStringLiteral("顶对齐"), this, &Tmain1Frm::AlignSelectedTop);
    actAlignLeft = DesktopMenu->addAction(QStringLiteral("左对齐"), this, &Tmain1Frm::AlignSelectedLeft);
    // offered as on every desktop, but spacing icons evenly is left to the operator's hand
    actSpaceHorizontal = DesktopMenu->addAction(QStringLiteral("水平均距"));
    actSpaceVertical = DesktopMenu->addAction(QStringLiteral("垂直均距"));
    DesktopMenu->addSeparator();
    actRearrange = DesktopMenu->addAction(QStringLiteral("重新排列我的桌面"), this, [this] { RunAction([this] { RearrangeDesktop(); }); });
}

void Tmain1Frm::UpdateDesktopMenu()
{
    const qsizetype selected = ListView1->SelectedIcons().size();
    // Open needs exactly one icon, remove at least one, and aligning two or more; choosing and
    // rearranging are always enabled.
    actOpen->setEnabled(selected == 1);
    actRemove->setEnabled(selected >= 1);
    actAlignTop->setEnabled(selected > 1);
    actAlignLeft->setEnabled(selected > 1);
}

void Tmain1Frm::RemoveSelectedIcons()
{
    const auto selected = ListView1->SelectedIcons();
    // With nothing selected the desktop text and view stay untouched.
    if (selected.isEmpty())
        return;
    QStringList captions;
    // Captions are collected before the items are deleted, since the text edit needs them
    // afterwards.
    for (QListWidgetItem* item : selected)
        captions << item->text();
    // the view lays itself out anew when rows go: keep the others where they are
    ListView1->PinAll();
    // The edited text is not stored here; it is written when SaveDesktop next runs, for example
    // while closing.
    m_desktopText = RemoveDesktopLines(m_desktopText, captions);
    qDeleteAll(selected);
    ListView1->PlaceIcons();
}

namespace {
// The icon the alignment follows: the focused one when it is selected, else the first selected.
QListWidgetItem* AlignmentAnchor(TDesktopView* view)
{
    // The focused icon counts only if it is also part of the selection.
    QListWidgetItem* current = view->currentItem();
    if (current && current->isSelected())
        return current;
    const auto selected = view->SelectedIcons();
    return selected.isEmpty() ? nullptr : selected.first();
}
} // namespace

void Tmain1Frm::AlignSelectedTop()
{
    QListWidgetItem* anchor = AlignmentAnchor(ListView1);
    if (!anchor)
        return;
    // For example an anchor at y 120 moves every selected icon to y 120 while each keeps its own
    // x.
    const int top = ListView1->IconPos(anchor).y();
    for (QListWidgetItem* item : ListView1->SelectedIcons())
        ListView1->SetIconPos(item, QPoint(ListView1->IconPos(item).x(), top));
}

void Tmain1Frm::AlignSelectedLeft()
{
    QListWidgetItem* anchor = AlignmentAnchor(ListView1);
    if (!anchor)
        return;
    // The same as AlignSelectedTop with the axes swapped: every selected icon takes the anchor's x
    // and keeps its y.
    const int left = ListView1->IconPos(anchor).x();
    for (QListWidgetItem* item : ListView1->SelectedIcons())
        ListView1->SetIconPos(item, QPoint(left, ListView1->IconPos(item).y()));
}

void Tmain1Frm::RearrangeDesktop()
{
    // Saves the current icon list first, then reloads it without positions, so the set of icons
    // stays and only their placement is renewed.
    SaveDesktop();
    LoadDesktop(false);
}

// ---------------------------------------------------------------------------------------------
// Commands

void Tmain1Frm::cmdOptions()
{
    // Modal: the options dialog runs and returns before the command finishes.
    TOptionEdtFrm frm(this);
    frm.exec();
}

// The window restarts the program after clearing, so the master data is read afresh there.
void Tmain1Frm::cmdClearData() { TClearDataFrm::Run(this); }
void Tmain1Frm::cmdUpgrade() { TDBUpgradeFrm::Run(this); }
void Tmain1Frm::cmdMigrate() { TMigrateFrm::Run(this); }
// Another database (a server, say) takes effect at the next start, which is offered at once.
void Tmain1Frm::cmdDBConfig()
{
    // A restart is offered only when the dialog was accepted and the operator answers yes;
    // otherwise the new settings wait for the next start.
    TDBConfigFrm frm(this);
    if (frm.exec() == QDialog::Accepted
        && AskYesNo(QStringLiteral("连接设置已保存.\r\n是否现在重新启动程序, 连接新的数据库?")))
        CloseMainWindowAndRestart();
}

void Tmain1Frm::cmdOperators() { OpenOperatorsFrm(this); }
void Tmain1Frm::cmdHouseRights() { OpenHouseRightsFrm(this); }
void Tmain1Frm::cmdOpLog() { OpenOpLog(this); }
void Tmain1Frm::cmdChangePassword() { ChangeMyPassword(this); }
void Tmain1Frm::cmdChooseDesktop() { ChooseDesktop(); }
// False for startup, so a re-login never uses the command-line login.
void Tmain1Frm::cmdRelogin() { Login(false, {}); }

void Tmain1Frm::cmdBackup()
{
    TFrmBackup frm(this);
    // settings, captions and master data in memory belong to the data that was replaced
    frm.AfterRestore = [] { InitializeProgram(); };
    frm.exec();
}
// Goes through closeEvent, so the full closing work runs.
void Tmain1Frm::cmdExit() { close(); }
// False opens the company window for editing, unlike the about window's read-only handler.
void Tmain1Frm::cmdCompany() { TCompanyInfoFrm::Edit(Company(), false, this); }

void Tmain1Frm::cmdPickLists()
{
    TPickListFrm frm(this);
    frm.exec();
}

void Tmain1Frm::openListWindow(const QString& key, const std::function<QWidget*()>& make)
{
    // QPointer becomes null when the window is deleted, so a deleted list window is made again,
    // while a hidden one is shown again as it was.
    QPointer<QWidget>& window = m_listWindows[key];
    // One window per key: for example a second 货品 command raises the existing wares window instead
    // of opening another.
    if (!window)
        window = make();
    window->show();
    window->raise();
    window->activateWindow();
}

void Tmain1Frm::cmdHouses() { openListWindow(QStringLiteral("houses"), [this] { return new THouseListFrm(this); }); }
void Tmain1Frm::cmdWares() { openListWindow(QStringLiteral("wares"), [this] { return new TWareListFrm(this); }); }
void Tmain1Frm::cmdSuppliers()
{
    openListWindow(QStringLiteral("suppliers"), [this] { return new TSupplierListFrm(this); });
}
void Tmain1Frm::cmdClients() { openListWindow(QStringLiteral("clients"), [this] { return new TClientListFrm(this); }); }
void Tmain1Frm::cmdDepts() { openListWindow(QStringLiteral("depts"), [this] { return new TDeptListFrm(this); }); }
void Tmain1Frm::cmdEmployees()
{
    openListWindow(QStringLiteral("employees"), [this] { return new TEmployeeListFrm(this); });
}
void Tmain1Frm::cmdIoTypes() { openListWindow(QStringLiteral("iotypes"), [this] { return new TIotypeListFrm(this); }); }

// Each bill window opens on the newest bill of its kind; several may be open at once.
void Tmain1Frm::cmdPutinBill() { OpenBillWindow(0, this, -1); }
// The first argument is the bill kind, numbered in menu order: 0 入库, 1 出库, 2 调拨, 3 盘点.
void Tmain1Frm::cmdTakeoutBill() { OpenBillWindow(1, this, -1); }
void Tmain1Frm::cmdMoveBill() { OpenBillWindow(2, this, -1); }
void Tmain1Frm::cmdRegulateBill() { OpenBillWindow(3, this, -1); }
void Tmain1Frm::cmdCarry() { TCarrierFrm::Run(this); }
void Tmain1Frm::cmdWareStockH() { OpenStockReport(TStockReport::WareStockH, this); }
void Tmain1Frm::cmdWareStock() { OpenStockReport(TStockReport::WareStock, this); }
void Tmain1Frm::cmdHouseTotal() { OpenStockReport(TStockReport::HouseTotal, this); }
void Tmain1Frm::cmdHouseDetail() { OpenStockReport(TStockReport::HouseDetail, this); }
void Tmain1Frm::cmdWareTotal() { OpenStockReport(TStockReport::WareTotal, this); }
void Tmain1Frm::cmdWareDetail() { OpenStockReport(TStockReport::WareDetail, this); }
void Tmain1Frm::cmdWclassTotal() { OpenStockReport(TStockReport::WclassTotal, this); }
void Tmain1Frm::cmdDeptDetail() { OpenStockReport(TStockReport::DeptDetail, this); }

// The query windows check the right to detail reports themselves; the line entries open on the lines.
void Tmain1Frm::cmdPutinSum() { OpenBillReport(0, 0, this); }
// The first argument follows the bill kind numbers of the bill windows, and the second chooses 0
// for the summary and 1 for the lines.
void Tmain1Frm::cmdPutinLines() { OpenBillReport(0, 1, this); }
void Tmain1Frm::cmdTakeoutSum() { OpenBillReport(1, 0, this); }
void Tmain1Frm::cmdTakeoutLines() { OpenBillReport(1, 1, this); }
void Tmain1Frm::cmdMoveSum() { OpenBillReport(2, 0, this); }
void Tmain1Frm::cmdMoveLines() { OpenBillReport(2, 1, this); }

void Tmain1Frm::cmdTextEditor() { StartDesktopProgram(TDesktopProgram::TextEditor); }
void Tmain1Frm::cmdCalculator() { StartDesktopProgram(TDesktopProgram::Calculator); }
// Passes the tools menu so the settings window can rebuild it after a change.
void Tmain1Frm::cmdToolsSettings() { OpenToolsSettings(this, ToolsMenu); }

void Tmain1Frm::cmdWelcome()
{
    TWelcomeFrm frm(this);
    frm.exec();
}

void Tmain1Frm::cmdHelp() { OpenHelp(QStringLiteral("main"), this); }

void Tmain1Frm::cmdTips()
{
    TTipsFrm frm(this);
    // Tips are added in TipTexts order each time the window opens.
    for (const QString& tip : TipTexts())
        frm.AddTip(tip);
    frm.exec();
}

void Tmain1Frm::cmdFaq() { OpenHelp(QStringLiteral("faq"), this); }
void Tmain1Frm::cmdReadme() { openShippedDocument(QStringLiteral("readme.txt")); }
void Tmain1Frm::cmdWhatsNew() { openShippedDocument(QStringLiteral("whatsnew.txt")); }

void Tmain1Frm::openShippedDocument(const QString& name)
{
    const QString path = ShippedDocumentPath(name);
    // An empty path means the document could not be provided; the message names the home folder in
    // native separators.
    if (path.isEmpty()) {
        ShowInfo(QStringLiteral("无法打开文件 %1: 程序没有带这个文件, 或无法写入程序主目录 %2.")
                     .arg(name, QDir::toNativeSeparators(HomeFolder())));
        return;
    }
    OpenTextFile(path, name, this);
}

void Tmain1Frm::cmdAbout()
{
    // The about window's 用户信息 button uses the handler installed by the constructor.
    TaboutFrm frm(this);
    frm.exec();
}

// ---------------------------------------------------------------------------------------------
// Closing

void Tmain1Frm::step(TCloseStep which, const std::function<void()>& work)
{
    // one failing step must not keep the others from running
    RunAction(work);
    // The hook is called after the work whether or not it failed, so a test sees every step that
    // was reached.
    if (CloseStepHook)
        CloseStepHook(which);
}

bool Tmain1Frm::closeOtherWindows()
{
    bool all = true;
    // Menus are skipped, since open popup menus are top-level widgets too; a window that refuses
    // to close makes the result false but the others are still asked.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !qobject_cast<QMenu*>(w) && !w->close())
            all = false;
    // Lets the closed windows' pending events run before the main window hides.
    QCoreApplication::processEvents();
    return all;
}

bool Tmain1Frm::closingWork()
{
    // a bill window whose operator answers 取消 to saving keeps its bill, and so the program
    bool closed = true;
    step(TCloseStep::CloseWindows, [&] { closed = closeOtherWindows(); });
    // Stops before hiding when a window stayed open, so the program remains usable.
    if (!closed)
        return false;
    step(TCloseStep::Hide, [this] { hide(); });
    // Read once, so the saving and feedback steps and the final connection steps all follow the
    // state before closing started.
    const bool connected = Db().Connected();
    if (connected) {
        step(TCloseStep::SaveDesktop, [this] { SaveDesktop(); });
        step(TCloseStep::SaveSearchFields, [] { SaveListSearchFields(); });
        bool feedback = false;
        // Read inside RunAction so a failed read leaves feedback false and closing goes on.
        RunAction([&] { feedback = TKeyValue::GetBool(SettingKey::ShowFeedback, false); });
        if (feedback)
            step(TCloseStep::Feedback, [this] { OfferFeedbackOnClose(this); });
    }
    // Not limited to a connected database here; runBackupOnExit checks the connection itself.
    step(TCloseStep::BackupOnExit, [this] { runBackupOnExit(); });
    if (!connected)
        return true;
    // Both values are read before Db().Close(), so the compaction step still has them once the
    // connection is gone.
    const QString connection = Db().ConnectionString();
    const bool compacts = Db().Dialect().CompactsOnClose();
    step(TCloseStep::CloseConnection, [] {
        // The watch stops before the database closes.
        ChangeWatch().Stop();
        Db().Close();
    });
    if (compacts)
        step(TCloseStep::Compact, [connection] { CompactDatabase(connection); });
    return true;
}

// By the schedule of the backup settings, into the day's file; a failure is shown and closing
// goes on.
void Tmain1Frm::runBackupOnExit()
{
    // Without a connection there is nothing to back up, so closing simply goes on.
    if (Db().Connected())
        BackupOnExit(Db());
}

void Tmain1Frm::closeEvent(QCloseEvent* event)
{
    // A close that arrives while the closing work is running, or after it has finished, is
    // accepted without running the work again.
    if (!m_closing) {
        m_closing = true;
        if (!closingWork()) {
            // Resetting the flag lets a later close try the whole closing work again.
            m_closing = false;
            event->ignore();
            return;
        }
    }
    event->accept();
}
