#pragma once

#include "base/ADlgFrm.h"

class QListWidget;
class QProgressBar;

// The upgrade window: the operator picks the older release, the matching script runs in one
// transaction with its progress shown, and the program restarts after a success.
class TDBUpgradeFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TDBUpgradeFrm(QWidget* parent = nullptr);
    ~TDBUpgradeFrm() override;

    QListWidget* lstVersion;
    QProgressBar* pbProgress;
    // The program's folder the scripts are read from (tests point it elsewhere).
    QString Folder;

    // Shows the window; after a successful upgrade closes the main window and restarts the
    // program. Whether the database was upgraded.
    static bool Run(QWidget* parent, const QString& folder = QString());

public slots:
    void accept() override;
};
