#pragma once

#include "shell/Bugger.h"

#include "base/ADlgFrm.h"

class QPlainTextEdit;
class QPushButton;

// The error report window: the report text, editable, sent when the operator presses OK.
class TBuggerFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TBuggerFrm(const TErrorReportInfo& info, QWidget* parent = nullptr);

    QString ReportText() const;

public slots:
    // Sends the memo; closes on success (or after the text was saved to a file), stays open
    // after a failure with its message.
    void accept() override;

private:
    QPlainTextEdit* m_memo;
};

// The application-wide handler for errors no window handled: explains the error and, when the
// operator agrees, opens the error report window. The report names the class of the exception
// being handled when called from inside a catch block.
void HandleUnhandledError(const QString& message);

// Installs HandleUnhandledError as the action guard's handler for unexpected errors.
void InstallErrorReportHandler();

// The readable class name of the exception being handled; empty outside a catch block.
QString CurrentExceptionClassName();
