#pragma once

#include "base/ADlgFrm.h"

#include <QDate>
#include <QString>
#include <atomic>
#include <memory>

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QThread;
class QTableView;
class TDataSetModel;
class TValueChangeSet;

// The carry-forward window: a warning, the cut-off date, a backup offer before the run, and the
// run itself on a connection of its own in a worker thread, so the window keeps showing its
// progress and "取消" stops the run, which then rolls back.
class TCarrierFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TCarrierFrm(QWidget* parent = nullptr);
    ~TCarrierFrm() override;

    QPlainTextEdit* memWarning;
    QDateEdit* dtpEndDate;
    QProgressBar* pbProgress;
    QLabel* lblStep;
    // Before a run: the wares whose value the run will change, both values and the difference.
    QLabel* lblChanges;
    QTableView* grdChanges;
    TValueChangeSet& Changes() const { return *m_changes; }

    bool Running() const { return m_thread != nullptr; }
    // Where the backup before a run goes (the backup folder unless set).
    QString BackupFile;

    // Shows the window modally; whether a carry-forward ran to its end.
    static bool Run(QWidget* parent);

    // The warning the window shows.
    static QString WarningText();

public slots:
    void accept() override;   // "结转"
    void reject() override;   // "取消": closes, or stops a running carry-forward

signals:
    // Raised in the window's thread when a run has ended, successfully or not.
    void CarryFinished(bool ok);

private:
    // Offers the backup before the run; false when the run should not start.
    bool offerBackup();
    // Fills and shows (or hides) the list of value changes a run to `endDate` would make.
    void previewChanges(const QDate& endDate);
    void start(const QDate& endDate);
    void finished();
    void showProgress(int count, int position);

    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    // what the worker hands back; read after the thread has finished
    struct TOutcome {
        bool Ok = false;
        bool Cancelled = false;
        QString Message;
    };
    std::shared_ptr<TOutcome> m_outcome;
    std::unique_ptr<TValueChangeSet> m_changes;
    TDataSetModel* m_changesModel = nullptr;
};
