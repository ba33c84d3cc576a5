/*
 * Sends report and feedback texts to the configured address by HTTP POST or, when no address is
 * set, offers to save them to a text file. SendReportAndTell turns the outcome into a message and
 * a decision on whether the window may close.
 */
#include "ReportSender.h"

#include "base/FileDialogs.h"
#include "data/Prompt.h"
#include "shell/Bugger.h"
#include "shell/Httper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Shared by every send; SetReportSendTimeout changes it for all later sends.
int g_timeoutMs = 30000;

// The hourglass for as long as the object lives, also when the send throws.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool SaveText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    // A short write or a failed flush counts as failure, just as a failed open does.
    return file.write(bytes) == bytes.size() && file.flush();
}

TSendResult OfferToSave(QWidget* parent, const QString& text, const QString& suggestedFileName)
{
    TSendResult result;
    // Declining, cancelling the file dialog or a failed write each return the default NotSent.
    if (!AskYesNo(NotConfiguredQuestion()))
        return result;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = AskSaveFileName(parent, QStringLiteral("保存为文本文件"),
                                   QDir(folder).filePath(suggestedFileName),
                                   QStringLiteral("文本文件 (*.txt)"));
    if (path.isEmpty())
        return result;
    // A name without a suffix gets .txt, so notes becomes notes.txt, while notes.log is kept as
    // typed.
    if (!path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) && QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".txt");
    if (!SaveText(path, text)) {
        ShowInfo(QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path)));
        return result;
    }
    ShowInfo(QStringLiteral("内容已保存到文件:\r\n%1").arg(QDir::toNativeSeparators(path)));
    result.Outcome = TSendOutcome::Saved;
    return result;
}

} // namespace

QString SendFailureText()
{
    return QStringLiteral("发送失败,请检查网络连接是否正常后重试;\r\n如果仍然失败,请与软件供应商联系.");
}

QString NotConfiguredQuestion()
{
    return QStringLiteral("尚未设置反馈地址,无法在线发送.\r\n\r\n是否将内容保存为文本文件,以便您通过其他方式转交给我们?");
}

void SetReportSendTimeout(int milliseconds)
{
    g_timeoutMs = milliseconds;
}

TSendResult SendReportText(QWidget* parent, const QString& text, const QString& suggestedFileName)
{
    // Passwords are stripped before the line endings are made CRLF, and the cleaned text is what
    // gets sent or saved.
    const QString clean = WithCrLf(StripPasswords(text));
    const QString address = ReportAddress();
    if (address.isEmpty())
        return OfferToSave(parent, clean, suggestedFileName);

    TSendResult result;
    THttper http;
    http.SetTimeout(g_timeoutMs);
    http.AddField(QStringLiteral("Data"), clean);
    THttper::TResult reply;
    {
        TWaitCursor wait;
        reply = http.Post(QUrl::fromUserInput(address));
    }
    result.Outcome = reply.Success ? TSendOutcome::Sent : TSendOutcome::Failed;
    result.Reply = reply.Reply;
    return result;
}

bool SendReportAndTell(QWidget* parent, const QString& text, const QString& suggestedFileName,
                       const QString& sentText, const std::function<void(const QString&)>& show)
{
    const TSendResult r = SendReportText(parent, text, suggestedFileName);
    switch (r.Outcome) {
    case TSendOutcome::Sent:
        show(sentText);
        return true;
    case TSendOutcome::Saved:
        // No message here, because OfferToSave has already said where the file went.
        return true;
    case TSendOutcome::Failed:
        show(r.Reply.isEmpty() ? SendFailureText() : r.Reply);
        return false;
    case TSendOutcome::NotSent:
        return false;
    }
    // Reached only for a value outside the four outcomes.
    return false;
}
