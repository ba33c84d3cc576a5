/*
 * Runs the stock carry-forward from a fixed-size dialog. The operator picks a cut-off date, sees
 * which wares' values the run would change, confirms, and is offered a database backup; the carry
 * then runs on a worker thread with its own database connection. accept drives that order
 * (previewChanges, the question, offerBackup, start). start hands the worker copies of the
 * connection string, rounding and date, plus a shared TOutcome that finished reads back on the
 * window's thread. m_cancel is the one flag both threads share: reject and the destructor set it,
 * and the worker's lock wait and the carrier read it.
 */
#include "CarrierFrm.h"

#include "base/ActionGuard.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "maintenance/Backup.h"
#include "services/Operator.h"
#include "stock/StockCarrier.h"
#include "stock/ValueChangeSet.h"
#include "data/DataSetModel.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QEventLoop>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
#include <QScopeGuard>
#include <QThread>

namespace {

// The worker's connection waits for another program's lock until the operator cancels.
class TCancellableWait : public IBusyHandler {
public:
    // Holds a reference to the window's flag, so the window must outlive the connection that uses
    // it; the destructor's wait makes sure it does.
    explicit TCancellableWait(const std::atomic_bool& cancel) : m_cancel(cancel) {}
    // Returning true keeps waiting for the other program's lock; once the flag is set the wait
    // stops.
    bool StillBusy(qint64) override { return !m_cancel.load(); }
    void BusyOver() override {}

private:
    const std::atomic_bool& m_cancel;
};

} // namespace

// Four numbered points and a closing reminder to back up, shown read-only in memWarning.
QString TCarrierFrm::WarningText()
{
    return QStringLiteral("1.先根据截止日期统计库存及单价并作为期初数据；\n\n"
                          "2.然后删除截止日期前的所有单据；\n\n"
                          "3.适当的结转有助于加快库存及成本的核算速度；\n\n"
                          "4.建议根据实际业务量按每月、每季度或每年结转一次；\n\n"
                          "再次提醒，该操作将删除截止日期前的所有单据，建议操作前做好数据备份。");
}

TCarrierFrm::TCarrierFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("CarrierFrm"));
    setWindowTitle(QStringLiteral("结转"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    BtnHelp->hide();
    BtnOk->setText(QStringLiteral("结转"));
    BtnCancel->setText(QStringLiteral("取消"));
    // deleting bills is never what Enter does by accident
    BtnOk->setAutoDefault(false);
    BtnOk->setDefault(false);

    // A bold red heading above the explanation box; Tab moves on from that box instead of typing a
    // tab.
    auto* warning = new QLabel(QStringLiteral("警告："), ClientArea);
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    warning->setStyleSheet(QStringLiteral("color: #c00000;"));
    memWarning = new QPlainTextEdit(WarningText(), ClientArea);
    memWarning->setObjectName(QStringLiteral("memWarning"));
    memWarning->setReadOnly(true);
    memWarning->setTabChangesFocus(true);
    memWarning->setMinimumHeight(170);

    // Defaults to today; the preview and the run both read this date when 结转 is pressed.
    dtpEndDate = new QDateEdit(QDate::currentDate(), ClientArea);
    dtpEndDate->setObjectName(QStringLiteral("dtpEndDate"));
    dtpEndDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpEndDate->setCalendarPopup(true);
    auto* dateLabel = new QLabel(QStringLiteral("截止日期"), ClientArea);
    dateLabel->setBuddy(dtpEndDate);

    // Starts empty with no text; previewChanges and the worker drive it, and a range of 0..0 shows
    // the busy animation.
    pbProgress = new QProgressBar(ClientArea);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setValue(0);
    pbProgress->setTextVisible(false);
    lblStep = new QLabel(ClientArea);
    lblStep->setObjectName(QStringLiteral("lblStep"));

    // The change set and its grid model are made once and refilled by each preview; the list stays
    // hidden until a preview has run.
    m_changes = std::make_unique<TValueChangeSet>();
    lblChanges = new QLabel(ClientArea);
    lblChanges->setObjectName(QStringLiteral("lblChanges"));
    lblChanges->setWordWrap(true);
    grdChanges = new QTableView(ClientArea);
    grdChanges->setObjectName(QStringLiteral("grdChanges"));
    grdChanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdChanges->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdChanges->verticalHeader()->setVisible(false);
    grdChanges->horizontalHeader()->setStretchLastSection(true);
    m_changesModel = new TDataSetModel(m_changes->DataSet(), this);
    grdChanges->setModel(m_changesModel);
    lblChanges->hide();
    grdChanges->hide();

    auto* grid = new QGridLayout(ClientArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(warning, 0, 0, 1, 2);
    grid->addWidget(memWarning, 1, 0, 1, 2);
    grid->addWidget(dateLabel, 2, 0);
    grid->addWidget(dtpEndDate, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("进度"), ClientArea), 3, 0);
    grid->addWidget(pbProgress, 3, 1);
    grid->addWidget(lblStep, 4, 1);
    grid->addWidget(lblChanges, 5, 0, 1, 2);
    grid->addWidget(grdChanges, 6, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    dtpEndDate->setFocus();
    // Width 460 until a preview with changes widens the window to at least 640.
    resize(460, sizeHint().height());
}

TCarrierFrm::~TCarrierFrm()
{
    if (m_thread) {
        // the run rolls back; the window waits for it, never leaving a transaction behind
        m_cancel = true;
        // Joining here keeps m_cancel, which the worker reads through `this`, alive until the
        // worker has returned.
        m_thread->wait();
    }
}

bool TCarrierFrm::offerBackup()
{
    if (CurrentOperator().LoginId != QStringLiteral("sa")) {
        // only sa may back up: everyone else is reminded before the bills go
        return AskOkCancel(QStringLiteral("结转将删除截止日期前的所有单据.\r\n请确认系统用户(sa)已经备份了数据库, 是否继续?"));
    }
    // BackupFile, when set, is used as given; otherwise the name is built in the configured backup
    // folder as bak, the current time as yyyyMMddHHmmss, then -carry.bak.
    QString file = BackupFile;
    if (file.isEmpty())
        file = BackupFolder(LoadBackupSettings(Db()).BackDir)
               + QStringLiteral("bak%1-carry.bak").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    // Answering No skips the backup but still lets the carry-forward go ahead.
    if (!AskYesNo(QStringLiteral("结转前先备份数据库吗?\r\n备份文件: %1").arg(file)))
        return true;
    lblStep->setText(QStringLiteral("正在备份数据库..."));
    // The backup runs on the window's thread, so the wait cursor is its only feedback; the cursor
    // is restored on both the failure and the success path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        BackupDatabase(Db(), file);
    } catch (const EZnError& e) {
        QApplication::restoreOverrideCursor();
        lblStep->clear();
        // A failed backup returns false, so the bills are not deleted without the backup the
        // operator asked for.
        ShowInfo(QStringLiteral("备份失败, 没有结转:\r\n%1").arg(e.Message()));
        return false;
    }
    QApplication::restoreOverrideCursor();
    lblStep->setText(QStringLiteral("已备份到 %1").arg(file));
    return true;
}

void TCarrierFrm::accept()
{
    // A second press while a worker runs is ignored.
    if (m_thread)
        return;
    RunAction([this] {
        // The date is read once as text, so the question shows exactly the date the preview and
        // the run use.
        const QString text = dtpEndDate->date().toString(QStringLiteral("yyyy-MM-dd"));
        previewChanges(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")));
        QString question = QStringLiteral("确定要结转至 %1 吗?").arg(text);
        // With changes, the question is prefixed by their count and total difference at two
        // decimals; 3 wares differing by -12.5 in all read as 3 and -12.50.
        if (const int n = m_changes->DataSet()->RecordCount(); n > 0)
            question = QStringLiteral("结转将改变 %1 项货品的结存金额, 差额合计 %2 (见窗口中的列表).\r\n")
                           .arg(n)
                           .arg(QString::number(m_changes->TotalDifference(), 'f', 2))
                       + question;
        // The run starts only after OK here and a true result from offerBackup.
        if (!AskOkCancel(question))
            return;
        if (!offerBackup())
            return;
        start(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")));
    });
}

void TCarrierFrm::previewChanges(const QDate& endDate)
{
    lblStep->setText(QStringLiteral("正在核对结转前后的结存金额..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor, the bar and the step text on every exit, including when Open
    // throws.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        pbProgress->setRange(0, 1);
        pbProgress->setValue(0);
        lblStep->clear();
    });
    // Open reports progress on this thread; handling only non-input events lets the bar repaint
    // without acting on clicks or keys meanwhile.
    m_changes->CalcProgressEvent = [this](int count, int position) {
        showProgress(count, position);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    m_changes->Open(endDate);
    const int n = m_changes->DataSet()->RecordCount();
    // No changed wares: a single line says so and the grid stays hidden.
    if (n == 0) {
        lblChanges->setText(QStringLiteral("结转不改变任何货品的结存数量和金额."));
        lblChanges->show();
        grdChanges->hide();
        return;
    }
    lblChanges->setText(QStringLiteral("以下 %1 项货品的结存金额将由按单据金额改为按成本计价 (手工输入的单价、"
                                       "月末一次加权平均法的月中出库等会造成差额), 结转前请核对:")
                            .arg(n));
    lblChanges->show();
    grdChanges->show();
    grdChanges->resizeColumnsToContents();
    // Widens to at least 640 and adds 200 pixels of height for the grid.
    resize(std::max(width(), 640), sizeHint().height() + 200);
}

void TCarrierFrm::reject()
{
    // While running, cancel only asks the worker to stop; the window stays open until finished
    // reports the outcome, and the disabled button keeps the request to a single press.
    if (m_thread) {
        m_cancel = true;
        BtnCancel->setEnabled(false);
        lblStep->setText(QStringLiteral("正在取消, 所有改动将撤销..."));
        return;
    }
    TADlgFrm::reject();
}

void TCarrierFrm::showProgress(int count, int position)
{
    // A position equal to count means a pass is done, so the bar goes back to empty; (200, 200)
    // shows 0 while (200, 50) shows a quarter.
    if (count == position) {
        pbProgress->setValue(0);
        return;
    }
    pbProgress->setMaximum(count);
    pbProgress->setValue(position);
}

void TCarrierFrm::start(const QDate& endDate)
{
    // Cleared so a cancel left from an earlier run does not stop this one.
    m_cancel = false;
    // A fresh outcome for each run, shared so the worker writes it and finished reads it after the
    // thread ends.
    m_outcome = std::make_shared<TOutcome>();
    // The worker opens its own connection from this string instead of using the window's database
    // object.
    const QString connection = Db().ConnectionString();
    const TRounding rounding;
    BtnOk->setEnabled(false);
    dtpEndDate->setEnabled(false);
    pbProgress->setRange(0, 0);   // busy until the first ware is done

    auto outcome = m_outcome;
    // Queued UI updates go through this guarded pointer and are dropped if the window is gone by
    // the time they run.
    QPointer<TCarrierFrm> self(this);
    m_thread = QThread::create([this, self, outcome, connection, rounding, endDate] {
        try {
            // The database object is created, used and destroyed entirely inside the worker
            // thread.
            TDatabase db;
            db.Open(connection);
            // While another program holds a lock, this connection keeps waiting until m_cancel is
            // set.
            TCancellableWait wait(m_cancel);
            db.SetBusyHandler(&wait);
            TStockCarrier carrier(&db);
            carrier.Rounding = rounding;
            carrier.CancelRequested = [this] { return m_cancel.load(); };
            carrier.OnStep = [self](const QString& step) {
                QMetaObject::invokeMethod(self, [self, step] { if (self) self->lblStep->setText(step); }, Qt::QueuedConnection);
            };
            // The last position sent to the window; -1 lets the first report through whatever its
            // position.
            int shown = -1;
            carrier.CalcProgressEvent = [self, &shown](int count, int position) {
                // a few hundred updates are enough for the bar, whatever the number of wares
                const int step = count > 500 ? count / 500 : 1;
                if (position != 0 && position % step != 0 && shown >= 0)
                    return;
                shown = position;
                QMetaObject::invokeMethod(self, [self, count, position] { if (self) self->showProgress(count, position); },
                                          Qt::QueuedConnection);
            };
            carrier.Carry(endDate);
            // Set only when Carry returns without throwing; each caught exception leaves Ok false.
            outcome->Ok = true;
        } catch (const ECarryCancelled& e) {
            // A cancel is kept apart from failures, so finished shows its message as it is rather
            // than as a failure.
            outcome->Cancelled = true;
            outcome->Message = e.Message();
        } catch (const EZnError& e) {
            outcome->Message = e.Message();
        } catch (const EAbort&) {
            // EAbort is caught without its contents, so a fixed message is used.
            outcome->Message = QStringLiteral("结转没有完成.");
        } catch (const std::exception& e) {
            outcome->Message = QString::fromUtf8(e.what());
        }
    });
    // The connection to this window runs finished on the window's thread, where the thread object
    // can be deleted and widgets touched.
    connect(m_thread, &QThread::finished, this, &TCarrierFrm::finished);
    m_thread->start();
}

void TCarrierFrm::finished()
{
    // Waiting first makes the deletion happen only after the thread has fully stopped.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    BtnOk->setEnabled(true);
    BtnCancel->setEnabled(true);
    dtpEndDate->setEnabled(true);
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    lblStep->clear();
    // Copied before the message boxes below, which run their own event loops.
    const TOutcome outcome = *m_outcome;
    // Raised before any message box, with ok true only on success.
    emit CarryFinished(outcome.Ok);
    if (outcome.Ok) {
        ShowInfo(QStringLiteral("结转操作成功!"));
        // Only success closes the window as accepted; a cancel or a failure leaves it open for
        // another try.
        TADlgFrm::accept();
    } else if (outcome.Cancelled) {
        ShowInfo(outcome.Message);
    } else {
        ShowInfo(QStringLiteral("结转失败, 数据库保持原样:\r\n%1").arg(outcome.Message));
    }
}

bool TCarrierFrm::Run(QWidget* parent)
{
    // exec returns Accepted only after a successful run, since finished is the only caller of the
    // base accept.
    TCarrierFrm frm(parent);
    return frm.exec() == QDialog::Accepted;
}
