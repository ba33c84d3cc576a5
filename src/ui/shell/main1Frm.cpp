#include "main1Frm.h"

#include "ActionGuard.h"
#include "data/Database.h"
#include "shell/Product.h"
#include "services/LoginFrm.h"
#include "services/Operator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

Tmain1Frm::Tmain1Frm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main1Frm"));
    setWindowTitle(ProductTitle + QStringLiteral(" ") + ProductEdition);
    resize(1024, 700);

    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("退出(&X)"), this, &QWidget::close);

    auto* center = new QLabel(ProductTitle, this);
    center->setAlignment(Qt::AlignCenter);
    QFont f = center->font();
    f.setPixelSize(28);
    center->setFont(f);
    setCentralWidget(center);
    statusBar()->showMessage(QStringLiteral("数据地址: %1").arg(Db().GetDataSource()));
}

Tmain1Frm::~Tmain1Frm() = default;

bool Tmain1Frm::Login(bool startup, const QStringList& arguments)
{
    if (!LoginAtStart(startup, arguments, this))
        return false;
    statusBar()->showMessage(QStringLiteral("操作员: %1    数据地址: %2").arg(CurrentOperator().LoginId, Db().GetDataSource()));
    return true;
}

void Tmain1Frm::closeEvent(QCloseEvent* event)
{
    Db().Close();
    event->accept();
}
