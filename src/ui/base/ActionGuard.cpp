#include "base/ActionGuard.h"

#include "data/DatabaseError.h"
#include "base/Errors.h"
#include "data/Prompt.h"

#include <QDebug>
#include <exception>

namespace {

TUnhandledErrorHandler& InstalledHandler()
{
    static TUnhandledErrorHandler handler;
    return handler;
}

void ReportUnhandled(const QString& message)
{
    // The handler itself may fail (a box that cannot be shown, a report that cannot be sent);
    // that failure must not escape either.
    try {
        if (const auto& handler = InstalledHandler())
            handler(message);
        else
            Prompter().Prompt(TPromptKind::Error, message, TPromptButtons::Ok);
    } catch (...) {
        qCritical().noquote() << "unhandled error:" << message;
    }
}

} // namespace

TUnhandledErrorHandler SetUnhandledErrorHandler(TUnhandledErrorHandler handler)
{
    return std::exchange(InstalledHandler(), std::move(handler));
}

void RunAction(const std::function<void()>& action)
{
    try {
        try {
            action();
        } catch (const EAbort&) {
            // The action has already said what it had to say, or had nothing to say.
        } catch (const EDatabaseError& e) {
            // the clerk reads what happened; the database's words are the details to report
            ReportUnhandled(QStringLiteral("数据库操作失败, 本次操作没有完成.\r\n\r\n详细信息:\r\n") + e.Message());
        } catch (const EZnError& e) {
            ShowInfo(e.Message());
        }
    } catch (const EAbort&) {
        // ShowInfo's prompter may abort too; still silent.
    } catch (const std::exception& e) {
        ReportUnhandled(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportUnhandled(QStringLiteral("未知错误"));
    }
}
