/*
 * Builds the first-use page: a heading, five boxed steps (a bold blue title over wrapped text),
 * and a check box. The step labels are kept in StepTitles and StepTexts in step order. The help
 * button is hidden. The check box shows the inverse of settings key 2, and each click stores the
 * inverse at once.
 */
#include "shell/WelcomeFrm.h"

#include "services/KeyValue.h"
#include "base/ActionGuard.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kShowWelcomeKey = 2;
}

TWelcomeFrm::TWelcomeFrm(QWidget* parent) : TAInfoDlgFrm(parent)
{
    setObjectName(QStringLiteral("WelcomeFrm"));
    setWindowTitle(QStringLiteral("首次使用"));

    LblHeading = new QLabel(QStringLiteral("快速使用本软件"), ClientArea);
    QFont headingFont = LblHeading->font();
    headingFont.setBold(true);
    headingFont.setPixelSize(18);
    LblHeading->setFont(headingFont);

    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LblHeading);

    // Each pair holds a step's title and its text; the loop builds the boxes in this order.
    const QList<std::pair<QString, QString>> steps = {
        {QStringLiteral("1.了解学习"), QStringLiteral("通过演示数据快速了解软件功能及界面，并理解设计思路")},
        {QStringLiteral("2.初始化演示数据,准备试用"), QStringLiteral("文件 -> 初始化数据")},
        {QStringLiteral("3.设置必要的基础资料"), QStringLiteral("在资料菜单下的仓库、货品、客户、供应商、部门及员工")},
        {QStringLiteral("4.初始库存及价格"), QStringLiteral("分别为各个仓库做盘点单(盘盈)来初始化库存及价格")},
        {QStringLiteral("5.库存查询校正,开始日常业务操作"), QStringLiteral("库存初始完成后,即可开始正常的出入库工作")},
    };
    // Each step gets its own framed box with its own layout, and both labels are children of that
    // box.
    for (const auto& [title, text] : steps) {
        auto* box = new QFrame(ClientArea);
        box->setFrameShape(QFrame::Box);
        auto* titleLabel = new QLabel(title, box);
        QFont bold = titleLabel->font();
        bold.setBold(true);
        titleLabel->setFont(bold);
        QPalette pal = titleLabel->palette();
        pal.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
        titleLabel->setPalette(pal);
        auto* textLabel = new QLabel(text, box);
        textLabel->setWordWrap(true);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(titleLabel);
        boxLayout->addWidget(textLabel);
        layout->addWidget(box);
        // The same index in StepTitles and StepTexts refers to the same step.
        StepTitles.append(titleLabel);
        StepTexts.append(textLabel);
    }

    ChkSeen = new QCheckBox(QStringLiteral("我已经看过了，以后请不要再显示此页面"), ClientArea);
    ChkSeen->setObjectName(QStringLiteral("ChkSeen"));
    layout->addWidget(ChkSeen);
    // only "关闭" belongs to this page; F1 still opens its help
    BtnHelp->setVisible(false);

    // GetBool is given true as its second argument, so the box starts unchecked unless key 2 reads
    // false.
    RunAction([this] { ChkSeen->setChecked(!TKeyValue::GetBool(kShowWelcomeKey, true)); });
    connect(ChkSeen, &QCheckBox::clicked, this, [](bool checked) {
        // Checking the box stores false, which the start-up code reads to skip this page.
        RunAction([checked] { TKeyValue::SetValue(kShowWelcomeKey, !checked); });
    });
}
