/*
 * Builds the data clearing dialog, which empties either the bills only or the bills and all master
 * data, and then restarts the program. The constructor lays out two mutually exclusive choices
 * with warnings. accept asks for a second confirmation, calls ClearData with the chosen scope and
 * reports the outcome. Run opens the dialog modally and calls CloseMainWindowAndRestart only when
 * accept finished.
 */
#include "ClearDataFrm.h"

#include "base/FrmCommon.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "maintenance/ClearData.h"
#include "data/WindowHost.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// If MainWindow returns null, the restart happens straight away.
void CloseMainWindowAndRestart()
{
    // a window that keeps unsaved work open stops the closing: then there is no restart either
    if (QWidget* main = MainWindow(); main && !main->close())
        return;
    WindowHost().Restart();
}

TClearDataFrm::TClearDataFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("ClearDataFrm"));
    setWindowTitle(QStringLiteral("数据清理"));

    // Every label is parented to ClientArea and wraps its text; only the warning lines get object
    // names.
    auto label = [this](const QString& text, const char* name = nullptr) {
        auto* l = new QLabel(text, ClientArea);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        return l;
    };
    // Both radio buttons share ClientArea as parent, so Qt's auto-exclusivity lets only one be
    // checked; the narrower scope starts checked.
    rbBills = new QRadioButton(QStringLiteral("清除所有业务单据"), ClientArea);
    rbBills->setObjectName(QStringLiteral("rbBills"));
    rbBills->setChecked(true);
    rbAll = new QRadioButton(QStringLiteral("清除所有业务单据及基础资料"), ClientArea);
    rbAll->setObjectName(QStringLiteral("rbAll"));

    auto* warning = label(QStringLiteral("警告："));
    warning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label(QStringLiteral("请选择清除范围:")));
    layout->addWidget(rbBills);
    auto* explainBills = label(QStringLiteral("入库、出库、调拨、盘点及结转数据"));
    // The indent of 24 sets each explanation under its own radio button.
    explainBills->setIndent(24);
    layout->addWidget(explainBills);
    layout->addWidget(rbAll);
    auto* explainAll = label(QStringLiteral("除以上的各类单据外，还包括清除所有的基础资料数据，初次使用时可选用此项来初始化"));
    explainAll->setIndent(24);
    layout->addWidget(explainAll);
    layout->addSpacing(8);
    layout->addWidget(warning);
    layout->addWidget(label(QStringLiteral("数据清除之后将不可恢复！"), "lblWarning1"));
    layout->addWidget(label(QStringLiteral("清除后请重新启动本软件！"), "lblWarning2"));

    // a destructive action is never the button that Enter presses by accident
    BtnOk->setAutoDefault(false);
    BtnCancel->setDefault(true);
    rbBills->setFocus();
    // The width is fixed at 420 and the height follows the wrapped labels.
    resize(420, sizeHint().height());
}

TClearDataFrm::~TClearDataFrm() = default;

void TClearDataFrm::accept()
{
    // Declining here leaves the dialog open and nothing deleted.
    if (!ConfirmDelete(QStringLiteral("所选中项目的数据")))
        return;
    try {
        // The flag is true only for the choice that includes master data.
        ClearData(Db(), rbAll->isChecked());
    } catch (const EZnError& e) {
        // On failure the dialog stays open and Run does not restart.
        ShowInfo(QStringLiteral("数据清除失败,所有数据保持原样:\r\n%1").arg(e.Message()));
        return;
    }
    ShowInfo(QStringLiteral("恭喜! 数据库清除成功,软件需要重新启动!"));
    // Hiding first removes the dialog from the screen before exec returns and Run starts closing
    // the main window.
    hide();
    TADlgFrm::accept();
}

bool TClearDataFrm::Run(QWidget* parent)
{
    TClearDataFrm frm(parent);
    if (frm.exec() != QDialog::Accepted)
        return false;
    CloseMainWindowAndRestart();
    return true;
}
