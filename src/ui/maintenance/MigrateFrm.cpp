/*
 * Builds the dialog that copies the current SQLite database into an empty PostgreSQL database. Run
 * checks the operator and the source before opening it. accept validates the server fields, builds
 * a connection string and runs TMigration. While the copy runs, the progress callback keeps events
 * flowing, so a reject call during the copy sets m_cancel instead of closing the dialog. After a
 * successful copy, the operator may switch the saved connection to the server, and then Restart is
 * called.
 */
#include "MigrateFrm.h"

#include "ClearDataFrm.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "maintenance/Migration.h"
#include "services/Operator.h"
#include "shell/DBConfiger.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TMigrateFrm::TMigrateFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("MigrateFrm"));
    setWindowTitle(QStringLiteral("迁移到服务器"));
    // Restart starts as the real restart and can be replaced before exec.
    Restart = [] { CloseMainWindowAndRestart(); };

    auto* notice = new QLabel(QStringLiteral("把当前的单机版数据库全部复制到 PostgreSQL 服务器上一个空的数据库中, "
                                             "以便多台电脑共用. 当前数据库只被读取, 不会改变.\n"
                                             "请先请数据库管理员在服务器上建立登陆名和一个空的数据库 (见自述文件)."),
                              ClientArea);
    notice->setWordWrap(true);

    auto* server = new QGroupBox(QStringLiteral("服务器"), ClientArea);
    auto* form = new QFormLayout(server);
    const auto edit = [server](const char* name) {
        auto* e = new QLineEdit(server);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtServer = edit("edtServer");
    edtPort = edit("edtPort");
    edtDb = edit("edtDb");
    edtUser = edit("edtUser");
    edtPassword = edit("edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    chkSsl = new QCheckBox(QStringLiteral("SSL 加密连接 (服务器必须支持 SSL)"), server);
    chkSsl->setObjectName(QStringLiteral("chkSsl"));
    form->addRow(QStringLiteral("服务器"), edtServer);
    form->addRow(QStringLiteral("端口"), edtPort);
    form->addRow(QStringLiteral("数据库名"), edtDb);
    form->addRow(QStringLiteral("登陆名"), edtUser);
    form->addRow(QStringLiteral("密 码"), edtPassword);
    form->addRow(QStringLiteral("SSL"), chkSsl);

    // the server settings the connection window last saved, if any
    const TDBConfiger saved;
    edtServer->setText(saved.MssqlServer);
    edtPort->setText(QString::number(saved.MssqlPort));
    edtDb->setText(saved.MssqlDb);
    edtUser->setText(saved.MssqlUser);
    chkSsl->setChecked(saved.MssqlSsl);

    auto* progress = new QGroupBox(QStringLiteral("迁移进度"), ClientArea);
    lblProgress = new QLabel(QStringLiteral("尚未开始"), progress);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    pbProgress = new QProgressBar(progress);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->addWidget(lblProgress);
    progressLayout->addWidget(pbProgress);

    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(notice);
    layout->addWidget(server);
    layout->addWidget(progress);

    BtnOk->setText(QStringLiteral("开始迁移"));
    BtnHelp->hide();
    edtServer->setFocus();
    resize(460, sizeHint().height());
}

TMigrateFrm::~TMigrateFrm() = default;

void TMigrateFrm::Run(QWidget* parent)
{
    // RequireSa is called before the source is checked.
    CurrentOperator().RequireSa();
    try {
        // If the current database is not a valid source, the message is shown and the dialog never
        // opens.
        TMigration::RequireFileSource(Db());
    } catch (const EZnError& e) {
        ShowInfo(e.Message());
        return;
    }
    TMigrateFrm frm(parent);
    frm.exec();
}

void TMigrateFrm::reject()
{
    // during the copy "取消" (or closing the window) stops it; the server is rolled back
    if (m_running) {
        m_cancel = true;
        lblProgress->setText(QStringLiteral("正在取消..."));
        return;
    }
    TADlgFrm::reject();
}

void TMigrateFrm::accept()
{
    // processEvents in the progress callback can deliver another accept while the copy runs, and
    // this guard ignores it.
    if (m_running)
        return;
    TDBConfiger settings;
    bool portOk = false;
    // toInt fails on text such as "abc", and the range check also rejects "0" and "70000"; the
    // port is checked before the required fields.
    settings.MssqlPort = edtPort->text().trimmed().toInt(&portOk);
    if (!portOk || settings.MssqlPort <= 0 || settings.MssqlPort > 65535) {
        ShowInfo(QStringLiteral("\"%1\" 不是有效的端口号.").arg(edtPort->text()));
        edtPort->setFocus();
        edtPort->selectAll();
        return;
    }
    settings.MssqlServer = edtServer->text().trimmed();
    settings.MssqlDb = edtDb->text().trimmed();
    settings.MssqlUser = edtUser->text().trimmed();
    // The password is taken as typed, without trimming.
    settings.MssqlPw = edtPassword->text();
    settings.MssqlSsl = chkSsl->isChecked();
    for (QLineEdit* required : {edtServer, edtDb, edtUser})
        if (required->text().trimmed().isEmpty()) {
            ShowInfo(QStringLiteral("请填写服务器、数据库名和登陆名."));
            required->setFocus();
            return;
        }
    QString target;
    try {
        // Building the connection string can throw, and its message is shown as is.
        target = settings.ServerConnectionString();
    } catch (const EZnError& e) {
        ShowInfo(e.Message());
        return;
    }

    TMigration migration(Db(), target);
    migration.Progress = [this](const TMigrationProgress& p) {
        // With a known total the bar runs from 0 to 1000; for example, 3 of 7 rows gives 3000 / 7
        // = 428. A total of 0 shows a full bar.
        pbProgress->setRange(0, p.Total > 0 ? 1000 : 1);
        pbProgress->setValue(p.Total > 0 ? int(p.Done * 1000 / p.Total) : 1);
        lblProgress->setText(p.Table.isEmpty() ? QStringLiteral("正在核对并提交...")
                                               : QStringLiteral("正在复制数据表 %1 (%2/%3), 已复制 %4 / %5 行")
                                                     .arg(p.Table).arg(p.TableNo).arg(p.Tables)
                                                     .arg(QLocale().toString(p.Done), QLocale().toString(p.Total)));
        // the operator's "取消" is heard between rows
        QCoreApplication::processEvents();
        // The return value carries the cancel request back to the migration.
        return !m_cancel;
    };
    m_running = true;
    m_cancel = false;
    // BtnCancel stays enabled because it is the way to cancel; BtnOk is disabled so the copy
    // cannot be started twice.
    for (QWidget* w : std::initializer_list<QWidget*>{edtServer, edtPort, edtDb, edtUser, edtPassword, chkSsl, BtnOk})
        w->setEnabled(false);
    QList<TMigratedTable> tables;
    QString failure;
    try {
        tables = migration.Run();
    } catch (const EMigrationCancelled& e) {
        // A cancel shows the exception's own message, while any other error is wrapped in the text
        // saying that neither database changed.
        failure = e.Message();
    } catch (const EZnError& e) {
        failure = QStringLiteral("迁移没有成功, 服务器上的数据库没有任何改变, 当前数据库也没有改变:\r\n%1").arg(e.Message());
    }
    m_running = false;
    for (QWidget* w : std::initializer_list<QWidget*>{edtServer, edtPort, edtDb, edtUser, edtPassword, chkSsl, BtnOk})
        w->setEnabled(true);
    // On failure the fields are enabled again and the dialog stays open for another attempt.
    if (!failure.isEmpty()) {
        lblProgress->setText(QStringLiteral("没有迁移"));
        pbProgress->setValue(0);
        ShowInfo(failure);
        return;
    }

    qint64 rows = 0;
    // The total shown is the sum of the TargetRows of each table.
    for (const TMigratedTable& t : tables)
        rows += t.TargetRows;
    lblProgress->setText(QStringLiteral("迁移完成"));
    ShowInfo(QStringLiteral("迁移完成: %1 个数据表, 共 %2 行, 每个数据表的行数和校验和在两边一致.")
                 .arg(tables.size()).arg(QLocale().toString(rows)));
    // Answering no leaves the local settings unchanged and the dialog open.
    if (!AskYesNo(QStringLiteral("是否把本机的连接设置改为该服务器上的数据库?\r\n选择 \"是\" 后程序将重新启动并连接服务器; "
                                 "其他电脑请在 \"数据库连接\" 窗口中填写同样的服务器设置.")))
        return;
    // A fresh TDBConfiger with the PostgreSQL provider receives the fields validated above and is
    // saved.
    TDBConfiger config;
    config.ProviderIdx = TDBConfiger::pvPostgres;
    config.MssqlServer = settings.MssqlServer;
    config.MssqlPort = settings.MssqlPort;
    config.MssqlDb = settings.MssqlDb;
    config.MssqlUser = settings.MssqlUser;
    config.MssqlPw = settings.MssqlPw;
    config.MssqlSsl = settings.MssqlSsl;
    config.Save();
    // The dialog closes before Restart, so exec has returned when the main window is closed.
    TADlgFrm::accept();
    if (Restart)
        Restart();
}
