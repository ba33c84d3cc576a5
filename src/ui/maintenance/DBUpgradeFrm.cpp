/*
 * Builds the database upgrade dialog: the operator picks the release the data comes from, and
 * accept runs TDBUpgrade for that row. Progress reports from the run resize and fill the bar while
 * both buttons stay disabled. Only a Committed result closes the dialog, and Run then restarts the
 * program. Folder tells TDBUpgrade where to read its scripts and defaults to HomeFolder.
 */
#include "DBUpgradeFrm.h"

#include "ClearDataFrm.h"
#include "data/Database.h"
#include "maintenance/DBUpgrade.h"
#include "base/Home.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TDBUpgradeFrm::TDBUpgradeFrm(QWidget* parent) : TADlgFrm(parent), Folder(HomeFolder())
{
    setObjectName(QStringLiteral("DBUpgradeFrm"));
    setWindowTitle(QStringLiteral("数据升级"));
    // no title-bar buttons: the run ends by itself or through "取消"
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* versions = new QGroupBox(QStringLiteral("选择升级版本"), ClientArea);
    lstVersion = new QListWidget(versions);
    lstVersion->setObjectName(QStringLiteral("lstVersion"));
    // Rows follow the order of UpgradeVersions, because accept passes the row index and not the
    // text.
    for (const TUpgradeVersion& v : UpgradeVersions())
        lstVersion->addItem(v.Text);
    auto* versionsLayout = new QVBoxLayout(versions);
    versionsLayout->addWidget(lstVersion);

    auto* progress = new QGroupBox(QStringLiteral("升级进度"), ClientArea);
    pbProgress = new QProgressBar(progress);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    // A range of 0 to 1 with value 0 shows an empty bar until the first report arrives.
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->addWidget(pbProgress);

    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(versions, 1);
    layout->addWidget(progress);

    BtnOk->setText(QStringLiteral("确定"));
    BtnHelp->hide();
    BtnOk->setDefault(true);
    // Enter on a chosen version starts the upgrade
    connect(lstVersion, &QListWidget::itemActivated, this, [this] { BtnOk->click(); });
    lstVersion->setFocus();
}

TDBUpgradeFrm::~TDBUpgradeFrm() = default;

void TDBUpgradeFrm::accept()
{
    TDBUpgrade upgrade(Db());
    upgrade.Folder = Folder;
    // Each report sets a new range, so totals may change between steps; user input is excluded so
    // clicks during the run are not handled, but the bar still repaints.
    upgrade.Progress = [this](int done, int total) {
        pbProgress->setRange(0, total);
        pbProgress->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    BtnOk->setEnabled(false);
    BtnCancel->setEnabled(false);
    // currentRow is -1 when no row is selected.
    const TUpgradeResult result = upgrade.Run(lstVersion->currentRow());
    BtnOk->setEnabled(true);
    BtnCancel->setEnabled(true);
    // Any result other than Committed leaves the dialog open with its buttons enabled again, so
    // another version can be tried.
    if (result != TUpgradeResult::Committed)
        return;
    hide();
    TADlgFrm::accept();
}

bool TDBUpgradeFrm::Run(QWidget* parent, const QString& folder)
{
    TDBUpgradeFrm frm(parent);
    // An empty folder keeps the HomeFolder default set by the constructor.
    if (!folder.isEmpty())
        frm.Folder = folder;
    if (frm.exec() != QDialog::Accepted)
        return false;
    CloseMainWindowAndRestart();
    return true;
}
