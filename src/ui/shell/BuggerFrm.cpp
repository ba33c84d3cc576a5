/*
 * Holds the error report window and the handler for errors no window caught.
 * InstallErrorReportHandler registers HandleUnhandledError. The handler gathers the report info,
 * adding the class of the exception being handled and the object names of the active window and
 * the focused control, and asks the operator. On yes it opens TBuggerFrm, whose memo starts with
 * ErrorReportText. Its accept sends the text as edited through SendReportAndTell.
 */
#include "BuggerFrm.h"

#include "base/ActionGuard.h"
#include "ReportSender.h"
#include "data/Prompt.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#if defined(__GNUC__)
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#endif

TBuggerFrm::TBuggerFrm(const TErrorReportInfo& info, QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("BuggerFrm"));
    setWindowTitle(QStringLiteral("错误与缺陷报告"));
    resize(560, 520);

    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* welcome = new QLabel(QStringLiteral("欢迎"), ClientArea);
    QFont bold = welcome->font();
    bold.setBold(true);
    welcome->setFont(bold);
    layout->addWidget(welcome);
    layout->addWidget(new QLabel(QStringLiteral("使用在线报告工具！"), ClientArea));
    layout->addWidget(new QLabel(QStringLiteral("请将以下信息反馈给我们，以便能帮助我们解决此问题："), ClientArea));

    m_memo = new QPlainTextEdit(ClientArea);
    m_memo->setObjectName(QStringLiteral("Memo"));
    // The labels of the report line up only in a fixed-width font.
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_memo->setPlainText(ErrorReportText(info));
    layout->addWidget(m_memo, 1);

    layout->addWidget(new QLabel(QStringLiteral("请务必确定您已连上互联网."), ClientArea));
    layout->addWidget(new QLabel(QStringLiteral("谢谢您的支持！我们将做得更好！"), ClientArea));
}

QString TBuggerFrm::ReportText() const
{
    return m_memo->toPlainText();
}

void TBuggerFrm::accept()
{
    // The window closes only when SendReportAndTell returned true. Otherwise it stays open with
    // the text, for another try.
    bool done = false;
    RunAction([&] {
        done = SendReportAndTell(this, ReportText(), QStringLiteral("错误报告.txt"),
                                 QStringLiteral("报告成功！我们会尽快处理并与您联系，谢谢！"),
                                 [](const QString& text) { ShowInfo(text); });
    });
    if (done)
        TADlgFrm::accept();
}

QString CurrentExceptionClassName()
{
#if defined(__GNUC__)
    // Uses the GCC/Clang ABI call, which gives null when no exception is being handled; that
    // yields an empty name.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return {};
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, freed here through std::free. A nonzero status or
    // a null result falls back to the raw type name.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type->name());
#else
    return {};
#endif
}

void HandleUnhandledError(const QString& message)
{
    const QString exceptionClass = CurrentExceptionClassName();
    TErrorReportInfo info = CurrentErrorReportInfo(message, exceptionClass);
    // Read before the question box opens, so they name the window and control where the error came
    // up rather than the box.
    QWidget* active = QApplication::activeWindow();
    QWidget* focus = QApplication::focusWidget();
    info.ActiveForm = active ? active->objectName() : QString();
    info.ActiveControl = focus ? focus->objectName() : QString();

    // Only the password-stripped message is shown in the question, with \r\n line breaks.
    const QString question = QStringLiteral("\r\n非常抱歉,系统遇到如下异常:\r\n\r\n") + StripPasswords(message)
        + QStringLiteral("\r\n\r\n请参考相关异常说明,如果有必要点击\"是\"将此问题发送到我们的网站上!");
    if (!AskYesNo(question))
        return;
    // The report window is parented to the window that was active when the error came up.
    TBuggerFrm frm(info, active);
    frm.exec();
}

void InstallErrorReportHandler()
{
    SetUnhandledErrorHandler(&HandleUnhandledError);
}
