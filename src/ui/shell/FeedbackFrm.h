#pragma once

#include "shell/Bugger.h"

#include "base/ADlgFrm.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// The feedback form: the operator's opinion and contact details, sent with "提交(&S)".
class TFeedbackFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TFeedbackFrm(QWidget* parent = nullptr);

    TFeedbackInfo Info() const;

public slots:
    // Sends the feedback; closes on success (or after it was saved to a file).
    void accept() override;

private:
    QLineEdit* m_company;
    QLineEdit* m_address;
    QLineEdit* m_zip;
    QLineEdit* m_linkman;
    QLineEdit* m_tel;
    QLineEdit* m_email;
    QPlainTextEdit* m_note;
    QCheckBox* m_showOnExit;
};

// For the main window's close: shows the feedback form when settings key 0 says so.
// Returns whether it was shown.
bool OfferFeedbackOnClose(QWidget* parent = nullptr);
