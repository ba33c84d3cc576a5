#pragma once

#include "base/ADlgFrm.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;

// "迁移到服务器": copies the single-user database onto an empty PostgreSQL database with
// progress and cancel; after a verified copy offers to switch the connection settings to the
// server and restart there. The current database is only read.
class TMigrateFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TMigrateFrm(QWidget* parent = nullptr);
    ~TMigrateFrm() override;

    QLineEdit* edtServer;
    QLineEdit* edtPort;
    QLineEdit* edtDb;
    QLineEdit* edtUser;
    QLineEdit* edtPassword;
    QCheckBox* chkSsl;
    QLabel* lblProgress;
    QProgressBar* pbProgress;

    // After the switch was accepted: closes the main window and starts the program again (tests
    // replace it).
    std::function<void()> Restart;

    // Shows the window (sa only, on an SQLite database).
    static void Run(QWidget* parent);

public slots:
    void accept() override;
    void reject() override;

private:
    bool m_running = false;
    bool m_cancel = false;
};
