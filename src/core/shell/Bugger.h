#pragma once

#include "services/SettingKeys.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Settings key (table keyvalue, column Value) holding the web address that error reports and
// feedback are posted to; empty means sending is not configured.
constexpr int ReportAddressKey = SettingKey::ReportAddress;

// What an error report says about the program and the error.
struct TErrorReportInfo {
    QString ProductName;
    QString ProductVersion;
    QString OS;
    QString CompanyName;
    QString ActiveForm;
    QString ActiveControl;
    QString ExceptionClass;
    QString ExceptionDescribe;
    QDateTime ExceptionTime;
};

// The report about `message` with the product, this system, the company name (from the
// database when connected) and the current time filled in; the window names are left to the
// caller.
TErrorReportInfo CurrentErrorReportInfo(const QString& message, const QString& exceptionClass);

// The lines of the editable error report, without line ends.
QStringList ErrorReportLines(const TErrorReportInfo& info);
// The lines joined with "\n", as the report window's memo holds them.
QString ErrorReportText(const TErrorReportInfo& info);

// "<name> Version <version> Build <kernel>" of the running system, or "Unknown".
QString SystemDescription();

// The contact details and note of the feedback window.
struct TFeedbackInfo {
    QString Company;
    QString Address;
    QString Zip;
    QString Linkman;
    QString LinkTel;
    QString Email;
    QString Note;
};
// Every line ends with "\r\n".
QString FeedbackText(const TFeedbackInfo& info);

// The contact details the feedback window starts from: name, address, postcode, person in charge
// and telephone of company row 0 (empty when there is no row or no connection).
TFeedbackInfo CompanyContact();

// The text with every "Password=…" (and "Pwd=…") of a connection string removed, so that no
// report carries a database password.
QString StripPasswords(QString text);

// Line ends as the report service expects them ("\r\n"), whatever the memo holds.
QString WithCrLf(QString text);

// The configured report address (settings key 40), trimmed; empty when not configured or when
// no database is connected.
QString ReportAddress();
