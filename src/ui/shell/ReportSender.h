#pragma once

#include <QString>
#include <functional>

class QWidget;

// How sending a report or a feedback ended.
enum class TSendOutcome {
    Sent,       // the service answered "ok"
    Failed,     // no answer, or an answer other than "ok" (in Reply)
    Saved,      // no address configured; the operator saved the text to a file instead
    NotSent,    // no address configured and nothing saved
};

struct TSendResult {
    TSendOutcome Outcome = TSendOutcome::NotSent;
    QString Reply;
};

// Posts `text` as the form field "Data" to the configured report address, showing the
// hourglass meanwhile. Passwords are stripped first. With no address configured the operator
// is told so and offered to save the text as a UTF-8 .txt file (suggested under
// `suggestedFileName` in the documents folder).
TSendResult SendReportText(QWidget* parent, const QString& text, const QString& suggestedFileName);

// Sends as SendReportText and tells the outcome through `show`: `sentText` on success, the
// service's reply or SendFailureText() on failure. True when the window may close (sent or saved).
bool SendReportAndTell(QWidget* parent, const QString& text, const QString& suggestedFileName,
                       const QString& sentText, const std::function<void(const QString&)>& show);

// Shown when sending failed without a reply.
QString SendFailureText();
// Asked when no report address is configured.
QString NotConfiguredQuestion();

// The time-out of one send, in milliseconds (30 s unless changed).
void SetReportSendTimeout(int milliseconds);
