/*
 * Builds the texts of error reports and feedback. A report is filled from the product constants,
 * the running system, the company row and the current time, then laid out as fixed lines, with
 * StripPasswords applied to the exception description. The feedback window's contact details are
 * formatted as well. Database reads go through CompanyContact and ReportAddress, which give empty
 * values instead of throwing when there is no connection or the read fails.
 */
#include "Bugger.h"

#include "base/Product.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "services/Company.h"
#include "services/KeyValue.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace {

const QString DoubleLine = QString(41, QLatin1Char('='));
const QString DashLine = QString(41, QLatin1Char('-'));

// Reads the company row afresh through CompanyContact each time a report is made, so the name is
// empty without a connection.
QString CompanyName()
{
    return CompanyContact().Company;
}

} // namespace

QString SystemDescription()
{
    const QString name = QSysInfo::prettyProductName();
    // An empty or "unknown" product name, in any letter case, gives just "Unknown" instead of a
    // line of empty versions.
    if (name.isEmpty() || name.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Unknown");
    return QStringLiteral("%1 Version %2 Build %3")
        .arg(name, QSysInfo::productVersion(), QSysInfo::kernelVersion());
}

TErrorReportInfo CurrentErrorReportInfo(const QString& message, const QString& exceptionClass)
{
    TErrorReportInfo info;
    info.ProductName = ProductTitle;
    info.ProductVersion = ProductEdition + QLatin1Char(' ') + ProductBuild;
    info.OS = SystemDescription();
    info.CompanyName = CompanyName();
    info.ExceptionClass = exceptionClass;
    info.ExceptionDescribe = message;
    info.ExceptionTime = QDateTime::currentDateTime();
    return info;
}

QStringList ErrorReportLines(const TErrorReportInfo& info)
{
    // The labels line up in a fixed-width font: 19 columns, the full-width colon taking two.
    QStringList lines{
        QStringLiteral("运行期异常："),
        DoubleLine,
        QStringLiteral("ProductName：      ") + info.ProductName,
        QStringLiteral("ProductVersion：   ") + info.ProductVersion,
        QStringLiteral("OS：               ") + info.OS,
        QStringLiteral("CompanyName：      ") + info.CompanyName,
        QStringLiteral("ActiveForm：       ") + info.ActiveForm,
        QStringLiteral("ActiveControl：    ") + info.ActiveControl,
        QStringLiteral("ExceptionClass：   ") + info.ExceptionClass,
        QStringLiteral("ExceptionDescribe：") + StripPasswords(info.ExceptionDescribe),
        QStringLiteral("ExceptionTime：    ") + info.ExceptionTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
        DoubleLine,
        QString(),
        QStringLiteral("请您选择描述以下问题："),
        DashLine,
        QStringLiteral("1.出现以异常时,您曾做过哪些操作?"),
        QStringLiteral("2.您认为是什么原因导致此异常的发生?"),
        QStringLiteral("3.此异常是否经常发生,是否有规律性?"),
        QStringLiteral("4.以及其他您需要描述的问题："),
        QString(),
        QStringLiteral("请留下联系方式,以便我们能及时与您联系并请教："),
        DashLine,
        QStringLiteral("电话："),
        QStringLiteral("电子邮件："),
        QStringLiteral("QQ："),
        QStringLiteral("MSN："),
    };
    return lines;
}

QString ErrorReportText(const TErrorReportInfo& info)
{
    return ErrorReportLines(info).join(QLatin1Char('\n'));
}

// Each label is right-aligned to 15 characters, so the values start in one column; the note
// follows on its own lines between two 45-dash rules.
QString FeedbackText(const TFeedbackInfo& info)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString dashes(45, QLatin1Char('-'));
    QString text;
    text += QStringLiteral("      Company: ") + info.Company + crlf;
    text += QStringLiteral("      Address: ") + info.Address + crlf;
    text += QStringLiteral("          Zip: ") + info.Zip + crlf;
    text += QStringLiteral("      Linkman: ") + info.Linkman + crlf;
    text += QStringLiteral("      LinkTel: ") + info.LinkTel + crlf;
    text += QStringLiteral("        Email: ") + info.Email + crlf;
    text += QStringLiteral("         Note: ") + crlf;
    text += dashes + crlf;
    text += info.Note + crlf;
    text += dashes + crlf;
    return text;
}

TFeedbackInfo CompanyContact()
{
    TFeedbackInfo contact;
    if (!Db().Connected())
        return contact;
    // Only EZnError is caught here; any other exception from the load reaches the caller.
    try {
        // A fresh copy: the row may have changed since the program loaded it.
        TCompany company;
        company.Load();
        contact.Company = company.CompanyName;
        contact.Address = company.Address;
        contact.Zip = company.Zip;
        contact.Linkman = company.Manager;
        contact.LinkTel = company.Tel;
    } catch (const EZnError&) {
        // A report about a broken database must still be possible without the company row.
    }
    return contact;
}

QString StripPasswords(QString text)
{
    // "Password=secret;" inside a connection string, with or without the closing ";" (a quoted
    // value may itself hold ";"), and the other ways a password is written down: the
    // environment's PGPASSWORD=..., "password: ..." and "密码=..." or "密码：...".
    static const QRegularExpression password(
        QStringLiteral(R"((?:(?<![\w])(?:pgpassword|password|passwd|pwd)|密码)\s*[=:：]\s*(?:"[^"]*"|'[^']*'|[^;\r\n]*);?)"),
        QRegularExpression::CaseInsensitiveOption);
    // Each match is removed with its value and an optional ";". For example,
    // "Host=x;Password=abc;Port=5" becomes "Host=x;Port=5". The look-behind keeps a word that
    // merely ends in "password", such as "UserPassword=", from matching.
    return text.remove(password);
}

QString WithCrLf(QString text)
{
    // CRLF is first turned into LF so that the next step does not double it: "a\r\nb\nc" becomes
    // "a\nb\nc", then "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString ReportAddress()
{
    if (!Db().Connected())
        return {};
    try {
        // A missing key gives the empty default, and trimming means an address made only of spaces
        // also counts as unset.
        return TKeyValue::GetString(ReportAddressKey, QString()).trimmed();
    } catch (const EZnError&) {
        return {};
    } catch (const EAbort&) {
        // OpenSql shows its own message and aborts; an unreadable setting is simply unset.
        return {};
    }
}
