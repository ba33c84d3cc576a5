#include "Startup.h"

#include "DBConfigFrm.h"
#include "SplashFrm.h"
#include "main1Frm.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "services/Company.h"
#include "services/KeyValue.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "base/ActionGuard.h"
#include "shell/AppInit.h"
#include "shell/DBConfiger.h"
#include "base/Home.h"
#include "shell/Install.h"
#include "services/SettingKeys.h"
#include "shell/BuggerFrm.h"
#include "stock/StockNotEnoughDlgFrm.h"
#include "reports/ReporterFrm.h"
#include "masterdata/PickerFrm.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>

TStartup::TStartup(QStringList arguments) : m_arguments(std::move(arguments))
{
    ShowConfigWindow = [](QWidget& window) {
        auto* dialog = qobject_cast<QDialog*>(&window);
        return dialog && dialog->exec() == QDialog::Accepted;
    };
}

TStartup::~TStartup() = default;

void TStartup::hint(const QString& text)
{
    if (m_splash)
        m_splash->ShowHint(text);
}

void TStartup::PrepareHome()
{
    try {
        InstallHomeIfNew();
    } catch (const EZnError& e) {
        // the connection window that follows lets the operator choose another database
        ShowInfo(QStringLiteral("无法创建默认数据库:\r\n%1").arg(e.Message()));
    }
}

bool TStartup::ConnectLoop(bool askFirst)
{
    TDBConfigFrm config;   // reads cfg.ini now
    if (!config.Configer().LoadError.isEmpty()) {
        ShowInfo(config.Configer().LoadError);
        askFirst = true;
    }
    for (;;) {
        if (askFirst) {
            askFirst = false;
            if (!ShowConfigWindow(config))
                return false;
            QCoreApplication::processEvents();
        }
        const QString connection = config.ConnectionString();
        // no connection saved (or none handed out): the window comes first, as at a first start
        if (connection.isEmpty()) {
            askFirst = true;
            continue;
        }
        // a database file that is not there is offered new, the default one or a chosen one
        if (config.Configer().ProviderIdx == TDBConfiger::pvSqliteFile) {
            const QString file = TDatabase::ConnectionValue(connection, QStringLiteral("Data Source"));
            if (!file.isEmpty() && !QFileInfo::exists(file))
                RunAction([&] { OfferNewDefaultDatabase(file); });
        }
        if (Db().Connect(connection)) {
            // an empty database is offered the program's tables; one of other tables is refused
            bool usable = false;
            RunAction([&] { usable = OfferDatabaseStart(Db()); });
            if (usable)
                return true;
            Db().Close();
        }
        if (!ShowConfigWindow(config))
            return false;
        QCoreApplication::processEvents();
    }
}

bool TStartup::ConnectAndInitialize()
{
    for (bool askFirst = false;; askFirst = true) {
        if (!ConnectLoop(askFirst))
            return false;
        hint(QStringLiteral("正在初始化程序,请稍候..."));
        try {
            InitializeProgram();
            return true;
        } catch (const EZnError& e) {
            Db().Close();
            ShowInfo(QStringLiteral("无法使用该数据库,提示如下:\r\n%1").arg(e.Message()));
        }
        hint(QStringLiteral("正在连接数据库,请稍候..."));
    }
}

void TStartup::InitializeProgram()
{
    ::InitializeProgram();
}

int TStartup::Run()
{
    PrepareHome();
    m_splash = std::make_unique<TSplashFrm>();
    m_splash->show();
    hint(QStringLiteral("正在连接数据库,请稍候..."));
    if (!ConnectAndInitialize())
        return 0;

    hint(QStringLiteral("正在创建主界面,请稍候..."));
    // the shared handler for errors no window handled, in place before any window exists
    InstallErrorReportHandler();
    auto main = std::make_unique<Tmain1Frm>();

    hint(QStringLiteral("装载完成! 开始登陆系统..."));
    m_splash.reset();

    if (!StartMainWindow(*main))
        return 0;
    return QApplication::exec();
}

bool TStartup::StartMainWindow(Tmain1Frm& main)
{
    if (!main.Login(true, m_arguments)) {
        main.close();
        return false;
    }
    // without a window manager "maximised" means nothing: fill the screen's work area ourselves
    if (QScreen* screen = main.screen())
        main.setGeometry(screen->availableGeometry());
    main.showMaximized();
    OfferStartWindows(main);
    return true;
}

void TStartup::OfferStartWindows(Tmain1Frm& main)
{
    // a setting that cannot be read offers nothing
    bool company = false, welcome = false, tips = false;
    RunAction([&] { company = CurrentOperator().HasRight(rtCompany) && !Company().IsFilled(); });
    if (company)
        main.PerformCommand(QStringLiteral("公司信息"));
    RunAction([&] { welcome = TKeyValue::GetBool(SettingKey::ShowWelcome, false); });
    if (welcome)
        main.PerformCommand(QStringLiteral("首次使用"));
    RunAction([&] { tips = TKeyValue::GetBool(SettingKey::ShowTips, false); });
    if (tips)
        main.PerformCommand(QStringLiteral("每日一贴"));
}
