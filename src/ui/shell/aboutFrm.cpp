/*
 * Builds the about dialog: product name, version and code, the home folder as a link, and the
 * database's data source, each value selectable or clickable. Clicking the folder link asks the
 * desktop to open it and shows a message if it cannot. The "用户信息" button calls the dialog's
 * handler. Each new dialog copies the process-wide default handler in its constructor, and
 * SetUserInfoHandler can replace it per dialog. The button is enabled only while a handler is set.
 */
#include "shell/aboutFrm.h"

#include "data/Prompt.h"

#include "data/Database.h"
#include "base/ActionGuard.h"
#include "base/Home.h"
#include "base/Pictures.h"
#include "base/Product.h"

#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

// This is a function-local static, empty until SetDefaultUserInfoHandler fills it. Until then, new
// dialogs get a disabled button.
TaboutFrm::TUserInfoHandler& DefaultUserInfoHandler()
{
    static TaboutFrm::TUserInfoHandler handler;
    return handler;
}

} // namespace

// Only dialogs built after this call see the new default, because each dialog copies it in its
// constructor.
void TaboutFrm::SetDefaultUserInfoHandler(TUserInfoHandler handler) { DefaultUserInfoHandler() = std::move(handler); }

TaboutFrm::TaboutFrm(QWidget* parent) : TAInfoDlgFrm(parent)
{
    setObjectName(QStringLiteral("aboutFrm"));
    setWindowTitle(QStringLiteral("关于..."));

    auto* picture = new QLabel(ClientArea);
    picture->setPixmap(BoxesPicture(64));
    picture->setAlignment(Qt::AlignTop);

    auto value = [this](const QString& name, const QString& text) {
        auto* label = new QLabel(text, ClientArea);
        label->setObjectName(name);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    LblProductName = value(QStringLiteral("LblProductName"), ProductTitle);
    // The version text joins the edition and the build with one space.
    LblVersion = value(QStringLiteral("LblVersion"), QStringLiteral("%1 %2").arg(ProductEdition, ProductBuild));
    LblProductCode = value(QStringLiteral("LblProductCode"), ProductCode);
    const QString home = HomeFolder();
    // The href is the folder's file URL and the text is the plain path. Both are HTML-escaped, so
    // a path containing & or < cannot break the rich text.
    LblPath = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(QUrl::fromLocalFile(home).toString().toHtmlEscaped(), home.toHtmlEscaped()),
                         ClientArea);
    LblPath->setObjectName(QStringLiteral("LblPath"));
    LblPath->setTextFormat(Qt::RichText);
    LblPath->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The data source is read once, when the dialog is built.
    LblDataSource = value(QStringLiteral("LblDataSource"), Db().GetDataSource());

    auto* grid = new QGridLayout;
    const QStringList captions = {QStringLiteral("产品名称:"), QStringLiteral("产品版本:"), QStringLiteral("产品代码:"),
                                  QStringLiteral("安装路径:"), QStringLiteral("数据地址:")};
    const QList<QLabel*> values = {LblProductName, LblVersion, LblProductCode, LblPath, LblDataSource};
    // Captions and values are paired by index, giving five rows.
    for (int row = 0; row < captions.size(); ++row) {
        grid->addWidget(new QLabel(captions.at(row), ClientArea), row, 0);
        grid->addWidget(values.at(row), row, 1);
    }
    grid->setColumnStretch(1, 1);
    auto* layout = new QHBoxLayout(ClientArea);
    layout->addWidget(picture);
    layout->addLayout(grid, 1);

    connect(LblPath, &QLabel::linkActivated, this, [](const QString& link) {
        RunAction([&] {
            // On failure, the message shows the folder in native form, converted back from the
            // link's file URL.
            if (!QDesktopServices::openUrl(QUrl(link)))
                ShowInfo(QStringLiteral("无法打开文件夹 %1: 没有找到能打开它的文件管理器.")
                             .arg(QDir::toNativeSeparators(QUrl(link).toLocalFile())));
        });
    });

    BtnUserInfo = new QPushButton(QStringLiteral("用户信息"), this);
    BtnUserInfo->setObjectName(QStringLiteral("BtnUserInfo"));
    ButtonRow->insertWidget(1, BtnUserInfo);
    BtnClose->setText(QStringLiteral("确定"));
    BtnHelp->setVisible(false);
    connect(BtnUserInfo, &QPushButton::clicked, this, [this] {
        RunAction([this] {
            // An empty handler is never called, so no bad_function_call can arise even if the
            // button is reached.
            if (m_userInfo)
                m_userInfo(this);
        });
    });
    SetUserInfoHandler(DefaultUserInfoHandler());
}

void TaboutFrm::SetUserInfoHandler(TUserInfoHandler handler)
{
    m_userInfo = std::move(handler);
    // The button's enabled state tracks whether the std::function holds a target.
    BtnUserInfo->setEnabled(static_cast<bool>(m_userInfo));
}
