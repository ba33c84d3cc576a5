/*
 * Builds the three-button box of a dialog, parented to the dialog. Accept and reject are wired to
 * the dialog. The help button's signal is left for the caller to connect.
 */
#include "DlgButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

TDlgButtons MakeDlgButtons(QDialog* dialog)
{
    auto* box = new QDialogButtonBox(dialog);
    auto* ok = box->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    auto* cancel = box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    auto* help = box->addButton(QStringLiteral("帮助"), QDialogButtonBox::HelpRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    help->setObjectName(QStringLiteral("btnHelp"));
    ok->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return {box, ok, cancel, help};
}
