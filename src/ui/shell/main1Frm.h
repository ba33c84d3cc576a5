#pragma once

#include "shell/MenuTree.h"
#include "base/aFrm.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QIcon>
#include <QList>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;
class QToolBar;
class TDesktopView;
class TLowStockNotice;

// The program's main window: the menus that reach every function, a header with today's date
// (Gregorian and lunar) and the operator, and the operator's personal desktop of shortcut
// icons. It logs operators in and does the program's closing work.
class Tmain1Frm : public TaFrm {
    Q_OBJECT
public:
    explicit Tmain1Frm(QWidget* parent = nullptr);
    ~Tmain1Frm() override;

    // Logs an operator in; `startup` allows the command-line login. On success the header shows
    // the login id and the operator's desktop is loaded. False when nobody logged in (a cancelled
    // re-login keeps the previous operator and desktop).
    bool Login(bool startup, const QStringList& arguments);

    void ShowHeaderDates(const QDate& today);

    // The menu as plain data, and the command entry of the first command with `caption` in
    // menu order (each level first, then its sub-menus); null when there is none.
    QList<TMenuNode> MenuTree() const;
    QAction* CommandAction(const QString& caption) const;
    // Performs the command as its menu entry does; a command not provided yet says so.
    // False when there is no such command.
    bool PerformCommand(const QString& caption);

    // Personal desktop.
    void LoadDesktop(bool withPositions);
    void SaveDesktop();
    // The operator's desktop text as last loaded, less the icons removed since.
    QString DesktopText() const { return m_desktopText; }
    // Double-click or "打开": the menu command of that caption, or
    // "没有找到该功能, 请删除该快捷方式." when there is none.
    void OpenDesktopItem(const QString& caption);
    // "设置我的个人桌面": saves the desktop, lets the operator choose, stores and reloads.
    void ChooseDesktop();
    // Enabled states of the desktop's context menu for the current selection.
    void UpdateDesktopMenu();
    void RemoveSelectedIcons();
    void AlignSelectedTop();
    void AlignSelectedLeft();
    void RearrangeDesktop();

    // The steps of the closing work, in their order. A test hook sees each one as it is done.
    enum class TCloseStep { CloseWindows, Hide, SaveDesktop, SaveSearchFields, Feedback, BackupOnExit, CloseConnection, Compact };
    std::function<void(TCloseStep)> CloseStepHook;

    static QString NotProvidedText();

    QMenuBar* MainMenu;
    QMenu* ToolsMenu = nullptr;
    QToolBar* ToolBar1;
    QLabel* lblDate1;
    QLabel* lblLunar1;
    QLabel* lblLoginId1;
    TDesktopView* ListView1;
    QMenu* DesktopMenu;
    QStatusBar* StatusBar1;
    TLowStockNotice* LowStock;   // "N 种货品低于库存下限" in the status bar

    QAction* actOpen;
    QAction* actChooseDesktop;
    QAction* actRemove;
    QAction* actAlignTop;
    QAction* actAlignLeft;
    QAction* actSpaceHorizontal;
    QAction* actSpaceVertical;
    QAction* actRearrange;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct TCommand {
        QString Caption;
        int Check;                  // a right number, SaOnly, or 0 for none
        void (Tmain1Frm::*Run)();   // null: not provided yet
    };
    struct TMenuDef {
        QString Caption;
        QList<TCommand> Commands;   // an empty caption is a separator
    };
    static constexpr int SaOnly = -1;

    QList<TMenuDef> commandTable();
    void buildMenus();
    void buildToolBar();
    QWidget* buildHeader();
    void buildDesktopMenu();
    void runCommand(const TCommand& command);
    // False when another window stays open (its owner kept unsaved work): the program stays open.
    bool closingWork();
    bool closeOtherWindows();
    void step(TCloseStep which, const std::function<void()>& work);
    void refreshDate();
    void runBackupOnExit();

    // menu commands
    void cmdOptions();
    void cmdOperators();
    void cmdHouseRights();
    void cmdOpLog();
    void cmdChangePassword();
    void cmdChooseDesktop();
    void cmdBackup();
    void cmdClearData();
    void cmdUpgrade();
    void cmdMigrate();
    void cmdDBConfig();
    void cmdRelogin();
    void cmdExit();
    void cmdCompany();
    void cmdPickLists();
    void cmdHouses();
    void cmdWares();
    void cmdSuppliers();
    void cmdClients();
    void cmdDepts();
    void cmdEmployees();
    void cmdIoTypes();
    void cmdPutinBill();
    void cmdTakeoutBill();
    void cmdMoveBill();
    void cmdRegulateBill();
    void cmdPutinSum();
    void cmdPutinLines();
    void cmdTakeoutSum();
    void cmdTakeoutLines();
    void cmdMoveSum();
    void cmdMoveLines();
    void cmdCarry();
    void cmdWareStockH();
    void cmdWareStock();
    void cmdHouseTotal();
    void cmdHouseDetail();
    void cmdWareTotal();
    void cmdWareDetail();
    void cmdWclassTotal();
    void cmdDeptDetail();
    // Shows the list window of `key`, made by `make` unless one is open already.
    void openListWindow(const QString& key, const std::function<QWidget*()>& make);
    void cmdTextEditor();
    void cmdCalculator();
    void cmdToolsSettings();
    void cmdWelcome();
    void cmdHelp();
    void cmdTips();
    void cmdFaq();
    void cmdReadme();
    void cmdWhatsNew();
    void cmdAbout();
    void openShippedDocument(const QString& name);

    QIcon m_iconImage;
    QString m_desktopText;
    QDate m_shownDate;
    QTimer* m_dateTimer;
    bool m_closing = false;
    QHash<QString, QPointer<QWidget>> m_listWindows;
};
