/*
 * Keeps a low-stock count for the logged-in operator and shows it as a status bar link and a
 * window shortcut, both of which open the filtered stock list. Change notices for bill tables or
 * the keyvalue table restart a single-shot timer, so a burst of saves leads to one recount. A
 * recount may also send a desktop notification, at most once per day, with the last day kept in
 * notice.ini in the home folder.
 */
#include "shell/LowStockNotice.h"

#include "base/ActionGuard.h"
#include "base/LiveView.h"
#include "data/ChangeWatch.h"
#include "data/Database.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "services/KeyValue.h"
#include "services/Operator.h"
#include "services/Rights.h"
#include "services/SettingKeys.h"
#include "base/Home.h"
#include "base/Product.h"
#include "stock/LowStock.h"
#include "stock/StockReportFrm.h"
#include "stock/StockSets.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

TLowStockNotice::TLowStockNotice(QWidget* mainWindow, QStatusBar* statusBar)
    : QObject(mainWindow), m_main(mainWindow), m_label(new QLabel(statusBar)), m_open(new QAction(mainWindow)),
      m_soon(new QTimer(this))
{
    m_label->setObjectName(QStringLiteral("lblLowStock"));
    m_label->setTextFormat(Qt::RichText);
    m_label->setToolTip(QStringLiteral("打开库存一览表, 只列出不在安全库存内的货品 (Ctrl+Shift+L)"));
    m_label->hide();
    statusBar->addWidget(m_label);
    connect(m_label, &QLabel::linkActivated, this, [this] { RunAction([this] { OpenList(); }); });

    m_open->setObjectName(QStringLiteral("actLowStock"));
    m_open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    m_open->setShortcutContext(Qt::WindowShortcut);
    m_open->setEnabled(false);
    mainWindow->addAction(m_open);
    connect(m_open, &QAction::triggered, this, [this] { RunAction([this] { OpenList(); }); });

    // several saves in a row are counted once
    m_soon->setSingleShot(true);
    // Each new change restarts the 1.5 s wait, so the count runs 1.5 s after the last of several
    // quick saves.
    m_soon->setInterval(1500);
    connect(m_soon, &QTimer::timeout, this, [this] { RunAction([this] { Recount(); }); });
    connect(&ChangeWatch(), &TChangeWatch::Changed, this, [this](const QStringList& tables) {
        // Changes to the keyvalue table also trigger a recount, since Recount reads its two
        // switches through TKeyValue.
        if (TChangeWatch::Concerns(tables, TLiveView::BillTables()) || TChangeWatch::Concerns(tables, {QStringLiteral("keyvalue")}))
            RecountSoon();
    });
}

void TLowStockNotice::RecountSoon() { m_soon->start(); }

void TLowStockNotice::Recount()
{
    // Stopping the timer keeps a pending delayed recount from repeating this immediate one.
    m_soon->stop();
    const TOperator& op = CurrentOperator();
    // stock figures only for whoever may look at them
    const bool shown = !op.LoginId.isEmpty() && op.HasRight(rtStockQuery) && Db().Connected()
        && TKeyValue::GetBool(SettingKey::LowStockStatus, true);
    // When the notice is not to be shown the count is forced to 0, which hides the label and
    // disables the shortcut below.
    m_count = shown ? CountLowStock(Db(), op.LoginId) : 0;
    const QString text = LowStockText(m_count);
    // The text is escaped and wrapped in a link so that a click fires linkActivated; the link's
    // target itself is never used.
    m_label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    m_label->setVisible(m_count > 0);
    m_open->setEnabled(m_count > 0);
    // The day is recorded only after the service answered, so a failed notification is tried again
    // at the next recount that same day.
    if (m_count > 0 && TKeyValue::GetBool(SettingKey::LowStockDesktop, true) && LastDesktopDay() != QDate::currentDate()
        && NotifyDesktop(ProductTitle, text))
        SetLastDesktopDay(QDate::currentDate());
}

void TLowStockNotice::OpenList()
{
    TStockReportFrm* frm = OpenStockReport(TStockReport::WareStock, m_main);
    auto& where = static_cast<TWareStockSetHWhere&>(frm->Criteria());
    TDataSet& ds = *where.DataSet();
    // The criteria record must be in edit mode before its warning field can be set.
    if (!InEditMode(ds))
        ds.Edit();
    where.WarningFld->SetValue(true);
    frm->QueryClick();
}

namespace {
QString noticeFile() { return HomeFile(QStringLiteral("notice.ini")); }
} // namespace

QDate TLowStockNotice::LastDesktopDay()
{
    // A missing or unreadable entry gives an invalid date, which never equals today, so the
    // notification goes out.
    return QDate::fromString(QSettings(noticeFile(), QSettings::IniFormat).value(QStringLiteral("LowStock/Day")).toString(),
                             Qt::ISODate);
}

void TLowStockNotice::SetLastDesktopDay(const QDate& day)
{
    QSettings(noticeFile(), QSettings::IniFormat).setValue(QStringLiteral("LowStock/Day"), day.toString(Qt::ISODate));
}

bool TLowStockNotice::NotifyDesktop(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                      QStringLiteral("/org/freedesktop/Notifications"),
                                                      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << ProductTitle << uint(0) << QStringLiteral("znck") << summary << body << QStringList() << QVariantMap()
         << int(-1);
    // a desktop without the service answers at once with an error; a slow one is not waited for long
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    // Only a proper method reply counts as delivered; error replies and time-outs give false.
    return reply.type() == QDBusMessage::ReplyMessage;
}
