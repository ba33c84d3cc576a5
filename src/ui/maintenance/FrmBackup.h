#pragma once

#include "base/ADlgFrm.h"

#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

// The backup window: the schedule of the backup on exit, the backup folder, a backup at once
// and a restore. Opened by "备份设置与恢复" for "sa" only.
class TFrmBackup : public TADlgFrm {
    Q_OBJECT
public:
    explicit TFrmBackup(QWidget* parent = nullptr);
    ~TFrmBackup() override;

    QButtonGroup* rgType;
    QLineEdit* edtDir;
    QPushButton* btnDir;
    QLabel* lblNote;
    QPushButton* btnBackup;
    QPushButton* btnRestore;

    // The folder the file dialogs start in: the edit's folder, or the default backup folder.
    QString StartFolder() const;

    // Called after a restore replaced the data, so the program reloads what it keeps in memory.
    std::function<void()> AfterRestore;

public slots:
    void accept() override;
    void PickFolder();
    void Backup();
    void Restore();
};
