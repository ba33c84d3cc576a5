/*
 * Builds the backup dialog, which holds a schedule choice, a backup folder, an immediate backup
 * and a restore. The constructor loads the stored settings into the controls. accept saves them
 * and keeps the dialog open if saving fails. Backup and Restore share StartFolder for their file
 * dialogs and TBusy for the wait box. After a restore, AfterRestore runs and the settings are
 * loaded again from the restored database.
 */
#include "FrmBackup.h"

#include "base/ActionGuard.h"
#include "base/FileDialogs.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "maintenance/Backup.h"
#include "base/Home.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString& BackupFilter()
{
    // The filter is built once, on first use, and shared by the save and open dialogs.
    static const QString filter = QStringLiteral("备份文件(*.bak);;所有文件(*)");
    return filter;
}

// A "please wait" box over the window while a backup or restore runs.
class TBusy {
public:
    // A range of 0 to 0 gives a busy bar with no percentage.
    TBusy(QWidget* parent, const QString& text) : m_box(text, QString(), 0, 0, parent)
    {
        m_box.setWindowTitle(QStringLiteral("请稍候"));
        m_box.setCancelButton(nullptr);
        // A minimum duration of 0 shows the box at once, and processEvents paints it before the
        // blocking work starts.
        m_box.setMinimumDuration(0);
        m_box.show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
    }
    // The box closes when the object is destroyed, together with the cursor restore, so each scope
    // that creates a TBusy gets a balanced override cursor.
    ~TBusy() { QApplication::restoreOverrideCursor(); }

private:
    QProgressDialog m_box;
};

} // namespace

TFrmBackup::TFrmBackup(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("FrmBackup"));
    setWindowTitle(QStringLiteral("备份设置与恢复"));
    SetHelpTopic(QStringLiteral("Backup"));

    auto* plan = new QGroupBox(QStringLiteral("备份计划"), ClientArea);
    plan->setObjectName(QStringLiteral("rgType"));
    rgType = new QButtonGroup(this);
    auto* planLayout = new QVBoxLayout(plan);
    const QStringList captions = {QStringLiteral("不备份"), QStringLiteral("每次系统退出时备份"),
                                  QStringLiteral("每周星期一备份"), QStringLiteral("每月一号备份")};
    // Each button id equals its caption index, 0 to 3, which is the number stored as TypeId.
    for (int i = 0; i < captions.size(); ++i) {
        auto* r = new QRadioButton(captions[i], plan);
        r->setObjectName(QStringLiteral("rbType%1").arg(i));
        rgType->addButton(r, i);
        planLayout->addWidget(r);
    }

    auto* folder = new QGroupBox(QStringLiteral("备份目录"), ClientArea);
    edtDir = new QLineEdit(folder);
    edtDir->setObjectName(QStringLiteral("edtDir"));
    // what an empty folder means: the backup folder in the program's home folder
    edtDir->setPlaceholderText(QDir::toNativeSeparators(HomeFolder() + QStringLiteral("/backup")));
    btnDir = new QPushButton(QStringLiteral("..."), folder);
    btnDir->setObjectName(QStringLiteral("btnDir"));
    btnDir->setFixedWidth(32);
    btnDir->setAutoDefault(false);
    // both engines' backups are written here, on this computer (pg_dump runs locally)
    lblNote = new QLabel(QStringLiteral("注意：这里指的是运行本程序的电脑上的目录."), folder);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->addWidget(edtDir, 1);
    row->addWidget(btnDir);
    auto* folderLayout = new QVBoxLayout(folder);
    folderLayout->addLayout(row);
    folderLayout->addWidget(lblNote);

    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plan);
    layout->addWidget(folder);

    btnRestore = new QPushButton(QStringLiteral("恢复"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnRestore->setAutoDefault(false);
    btnBackup = new QPushButton(QStringLiteral("备份"), this);
    btnBackup->setObjectName(QStringLiteral("btnBackup"));
    btnBackup->setAutoDefault(false);
    ButtonRow->insertWidget(0, btnRestore);
    ButtonRow->insertWidget(1, btnBackup);
    BtnOk->setDefault(true);

    connect(btnDir, &QPushButton::clicked, this, [this] { RunAction([this] { PickFolder(); }); });
    connect(btnBackup, &QPushButton::clicked, this, [this] { RunAction([this] { Backup(); }); });
    connect(btnRestore, &QPushButton::clicked, this, [this] { RunAction([this] { Restore(); }); });
    // Enter in the folder moves on to the OK button instead of closing at once
    connect(edtDir, &QLineEdit::returnPressed, this, [this] { BtnOk->setFocus(); });

    // If loading goes wrong, s keeps its default values.
    TBackupSettings s;
    RunAction([&] { s = LoadBackupSettings(Db()); });
    QAbstractButton* checked = rgType->button(s.TypeId);
    (checked ? checked : rgType->button(btNone))->setChecked(true);
    edtDir->setText(s.BackDir);
}

TFrmBackup::~TFrmBackup() = default;

QString TFrmBackup::StartFolder() const
{
    QString folder;
    // The text is passed as typed, and an empty edit gives BackupFolder the default folder; if the
    // action fails, an empty string is returned.
    RunAction([&] { folder = BackupFolder(edtDir->text()); });
    return folder;
}

void TFrmBackup::PickFolder()
{
    const QString chosen = AskFolderName(this, QStringLiteral("请选择备份目录"), StartFolder());
    // Cancelling the folder dialog returns an empty string and leaves the edit unchanged.
    if (!chosen.isEmpty())
        edtDir->setText(NormalizeBackupDir(chosen));
}

void TFrmBackup::Backup()
{
    // The suggested name has the form bakYYYYMMDD.bak, built from today's date and appended to
    // StartFolder.
    const QString suggested = StartFolder() + QStringLiteral("bak%1.bak").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    QString file = AskSaveFileName(this, QStringLiteral("备份"), suggested, BackupFilter());
    if (file.isEmpty())
        return;
    // A name typed without an extension gets .bak, so "data" becomes "data.bak", while "data.zip"
    // stays as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".bak");
    try {
        // The wait box lives inside the try, so it is gone before either the error or the success
        // message shows.
        TBusy busy(this, QStringLiteral("正在备份数据,请稍候..."));
        BackupDatabase(Db(), file);
    } catch (const EZnError& e) {
        ShowInfo(e.Message());
        return;
    }
    ShowInfo(QStringLiteral("备份操作执行成功!"));
}

void TFrmBackup::Restore()
{
    const QString file = AskOpenFileName(this, QStringLiteral("恢复"), StartFolder(), BackupFilter());
    if (file.isEmpty())
        return;
    // other programs on the same database would go on with data that is no longer there
    if (!Prompter().Prompt(TPromptKind::Warning,
                           QStringLiteral("\r\n您确定要进行数据恢复操作吗?\t\r\n\r\n"
                                          "恢复前请确认其他用户都已退出本程序,恢复后当前的数据将被备份文件中的数据替换."),
                           TPromptButtons::OkCancel))
        return;
    try {
        TBusy busy(this, QStringLiteral("正在恢复数据,请稍候..."));
        RestoreDatabase(Db(), file);
    } catch (const EZnError& e) {
        ShowInfo(e.Message());
        return;
    }
    // AfterRestore runs before the settings are reloaded and may be empty.
    if (AfterRestore)
        RunAction(AfterRestore);
    // the restored database has its own settings
    RunAction([this] {
        const TBackupSettings s = LoadBackupSettings(Db());
        // Unlike the constructor, an unknown TypeId here keeps the current choice rather than
        // falling back to btNone.
        if (QAbstractButton* b = rgType->button(s.TypeId))
            b->setChecked(true);
        edtDir->setText(s.BackDir);
    });
    ShowInfo(QStringLiteral("恢复操作执行成功!"));
}

void TFrmBackup::accept()
{
    try {
        // checkedId is -1 when no button is checked, and that is saved as 0.
        SaveBackupSettings(Db(), {rgType->checkedId() < 0 ? 0 : rgType->checkedId(), edtDir->text()});
    } catch (const EZnError& e) {
        ShowInfo(e.Message());
        return;
    }
    TADlgFrm::accept();
}
