/*
 * Shows the ware class tree in a dialog for picking one class, with a button that creates a sub
 * class in the tree. The label under the tree follows the current node. accept refuses the dialog
 * when no node is selected and, if RealClassOnly is set, when one of the two summary nodes is.
 * pick rebuilds the tree, selects the starting code, runs the dialog and writes back the chosen
 * code only on OK.
 */
#include "masterdata/ClassWareDlgFrm.h"

#include "base/ActionGuard.h"
#include "data/Prompt.h"
#include "masterdata/MasterData.h"
#include "masterdata/WareClassSet.h"
#include "masterdata/WareClassTree.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TClassWareDlgFrm::TClassWareDlgFrm(QWidget* parent) : QDialog(parent), TFrmCommon(this)
{
    setObjectName(QStringLiteral("ClassWareDlgFrm"));
    setWindowTitle(QStringLiteral("存货分类"));
    Tree = new TWareClassTree(this);
    edtBtn1 = new QPushButton(QStringLiteral("新建分类"), this);
    edtBtn1->setObjectName(QStringLiteral("edtBtn1"));
    // Only Button1 is the default button, so Enter in the dialog confirms instead of creating a
    // class.
    edtBtn1->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edtBtn1);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 30, 10);
    layout->addWidget(Tree, 1);
    lblCode = new QLabel(this);
    lblCode->setObjectName(QStringLiteral("lblCode"));
    layout->addWidget(lblCode);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    resize(320, 420);

    connect(edtBtn1, &QPushButton::clicked, this, [this] { RunAction([this] { Tree->CreateSubClick(); }); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    // The label is blank with no current node or for an empty or special code; otherwise it shows
    // the code and the path from ClassPathText.
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] {
        const QString code = Tree->currentItem() ? Tree->SelectedCode() : QString();
        lblCode->setText(code.isEmpty() || IsSpecialClassCode(code)
                             ? QString()
                             : QStringLiteral("编码: %1    %2").arg(code, ClassPathText(code)));
    });
}

void TClassWareDlgFrm::accept()
{
    // Without a current node the message is shown and the dialog stays open.
    if (!Tree->currentItem())
        return ShowInfo(QStringLiteral("请选择一个分类."));
    const QString code = Tree->SelectedCode();
    // This refusal applies only with RealClassOnly; PickWareClass accepts these codes.
    if (RealClassOnly && (code == SysAllClass || code == SysClassedClass))
        return ShowInfo(QStringLiteral("“全部”和“已分类”不是一个分类, 请选择一个具体的分类或“未分类”."));
    QDialog::accept();
}

namespace {
bool pick(QString& code, QWidget* owner, bool realOnly)
{
    TClassWareDlgFrm dlg(owner);
    dlg.RealClassOnly = realOnly;
    dlg.Tree->Rebuild();
    // The tree is rebuilt before selecting; an empty code in real-only mode preselects
    // SysNulledClass, which PickClassForWare turns back into the empty code.
    dlg.Tree->SelectCode(code.isEmpty() && realOnly ? SysNulledClass : code);
    if (owner)
        CenterOn(&dlg, owner->window());
    // On cancel code is left unchanged.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    code = dlg.Tree->SelectedCode();
    return true;
}
} // namespace

bool PickWareClass(QString& code, QWidget* owner) { return pick(code, owner, false); }

bool PickClassForWare(QString& code, QWidget* owner)
{
    if (!pick(code, owner, true))
        return false;
    if (code == SysNulledClass)
        code.clear();
    return true;
}
