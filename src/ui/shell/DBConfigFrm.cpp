/*
 * Shows a connection dialog with a notice that the database could not be reached. A combo picks
 * one of three providers, and a stacked widget holds one page per provider in the same order.
 * fillControls copies m_configer into the controls at construction. ok copies the controls into a
 * copy, saves that copy, and only then replaces m_configer and closes. Enter moves focus between
 * fields, as a Tab would.
 */
#include "shell/DBConfigFrm.h"

#include "base/ActionGuard.h"
#include "base/FileDialogs.h"
#include "base/Errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same widget with its own type, so construction and
// naming fit in one expression.
template <class W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit* Edit(QWidget* parent, const char* name, bool masked = false)
{
    auto* edit = Named(new QLineEdit(parent), name);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

TDBConfigFrm::TDBConfigFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DBConfigFrm"));
    setWindowTitle(QStringLiteral("数据库连接"));

    auto* root = new QVBoxLayout(this);

    auto* notice = new QHBoxLayout;
    auto* picture = Named(new QLabel(this), "Image1");
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    notice->addWidget(picture);
    auto* lines = new QVBoxLayout;
    // The literals are UTF-8 source text, hence fromUtf8.
    for (const char* text : {"注意，程序无法正常连接到指定的数据库。",
                             "1.单机版用户，请检查数据库文件是否存在或者已被破坏；",
                             "2.网络版用户，请检查网络是否畅通以及数据库服务器是否启动。",
                             "另外，请检查以下连接参数是否正确："})
        lines->addWidget(new QLabel(QString::fromUtf8(text), this));
    notice->addLayout(lines, 1);
    root->addLayout(notice);

    auto* providerRow = new QHBoxLayout;
    // The item order must match the page order: 0 server page, 1 file page, 2 directory page. The
    // combo index picks the page through the connection below and is stored as ProviderIdx.
    ComboBox1 = Named(new QComboBox(this), "ComboBox1");
    ComboBox1->addItems({QStringLiteral("PostgreSQL 数据库服务器"), QStringLiteral("SQLite 数据库文件"),
                         QStringLiteral("ZnSoft Dip Provider for PostgreSQL")});
    auto* providerLabel = new QLabel(QStringLiteral("提供者"), this);
    providerLabel->setBuddy(ComboBox1);
    providerRow->addWidget(providerLabel);
    providerRow->addWidget(ComboBox1, 1);
    root->addLayout(providerRow);

    auto* group = Named(new QGroupBox(QStringLiteral("参数"), this), "GroupBox1");
    auto* groupLayout = new QVBoxLayout(group);
    Pages = Named(new QStackedWidget(group), "PageControl1");
    groupLayout->addWidget(Pages);
    root->addWidget(group, 1);

    // Server page
    auto* mssql = Named(new QWidget(Pages), "mssql");
    auto* mssqlForm = new QFormLayout(mssql);
    mssqlServerEdit1 = Edit(mssql, "mssqlServerEdit1");
    mssqlPortEdit1 = Edit(mssql, "mssqlPortEdit1");
    // This port is replaced by fillControls with the stored MssqlPort.
    mssqlPortEdit1->setText(QStringLiteral("5432"));
    mssqlDbEdit1 = Edit(mssql, "mssqlDbEdit1");
    mssqlUserEdit1 = Edit(mssql, "mssqlUserEdit1");
    mssqlPwEdit1 = Edit(mssql, "mssqlPwEdit1", true);
    CheckBox1 = Named(new QCheckBox(QStringLiteral("采用智能连接"), mssql), "CheckBox1");
    sslCheckBox1 = Named(new QCheckBox(QStringLiteral("SSL 加密连接 (服务器必须支持 SSL)"), mssql), "sslCheckBox1");
    mssqlForm->addRow(QStringLiteral("服务器"), mssqlServerEdit1);
    mssqlForm->addRow(QStringLiteral("端口"), mssqlPortEdit1);
    mssqlForm->addRow(QStringLiteral("数据库名"), mssqlDbEdit1);
    mssqlForm->addRow(QStringLiteral("登陆名"), mssqlUserEdit1);
    mssqlForm->addRow(QStringLiteral("密 码"), mssqlPwEdit1);
    // fillControls fills this with where the password is kept, plus a note when an older cfg.ini
    // still holds it.
    lblPasswordPlace = Named(new QLabel(mssql), "lblPasswordPlace");
    lblPasswordPlace->setWordWrap(true);
    // Rows with an empty label keep these widgets in the field column.
    mssqlForm->addRow(QString(), lblPasswordPlace);
    mssqlForm->addRow(QString(), CheckBox1);
    mssqlForm->addRow(QStringLiteral("SSL"), sslCheckBox1);
    Pages->addWidget(mssql);

    // File page
    auto* jet4 = Named(new QWidget(Pages), "jet4");
    auto* jetForm = new QFormLayout(jet4);
    jetDefaultCheckBox1 = Named(new QCheckBox(QStringLiteral("使用默认连接"), jet4), "jetDefaultCheckBox1");
    jetfileEdit1 = Edit(jet4, "jetfileEdit1");
    jetFileButton1 = Named(new QPushButton(QStringLiteral("..."), jet4), "jetFileButton1");
    // Not auto-default, so the button does not become the dialog's default button when it takes
    // focus.
    jetFileButton1->setAutoDefault(false);
    jetFileButton1->setFixedWidth(32);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(jetfileEdit1, 1);
    fileRow->addWidget(jetFileButton1);
    jetUserEdit1 = Edit(jet4, "jetUserEdit1");
    jetPwEdit1 = Edit(jet4, "jetPwEdit1", true);
    jetForm->addRow(QString(), jetDefaultCheckBox1);
    jetForm->addRow(QStringLiteral("数据库文件:"), fileRow);
    jetForm->addRow(QStringLiteral("用户名:"), jetUserEdit1);
    jetForm->addRow(QStringLiteral("密码:"), jetPwEdit1);
    Pages->addWidget(jet4);

    // Directory service page
    auto* zndip = Named(new QWidget(Pages), "zndip");
    auto* dipForm = new QFormLayout(zndip);
    edtDipUrl1 = Edit(zndip, "edtDipUrl1");
    edtDipUser1 = Edit(zndip, "edtDipUser1");
    dipForm->addRow(QStringLiteral("DIP地址"), edtDipUrl1);
    dipForm->addRow(QStringLiteral("DIP用户"), edtDipUser1);
    Pages->addWidget(zndip);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = Named(new QPushButton(QStringLiteral("确定(&Y)"), this), "Button1");
    Button2 = Named(new QPushButton(QStringLiteral("取消"), this), "Button2");
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    root->addLayout(buttons);

    // A combo change only switches the page; the provider is read from the combo on OK.
    connect(ComboBox1, &QComboBox::currentIndexChanged, Pages, &QStackedWidget::setCurrentIndex);
    connect(jetDefaultCheckBox1, &QCheckBox::toggled, this, &TDBConfigFrm::jetDefaultChanged);
    // File choosing and OK run through RunAction. copyControlsTo can throw from inside it on a bad
    // port.
    connect(jetFileButton1, &QPushButton::clicked, this, [this] { RunAction([this] { chooseJetFile(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunAction([this] { ok(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    fillControls();
    // one size for every kind of connection: room for the largest page (the server's), whatever the font
    setFixedSize(QSize(516, 368).expandedTo(minimumSizeHint()));
}

void TDBConfigFrm::fillControls()
{
    const TDBConfiger& c = m_configer;
    mssqlServerEdit1->setText(c.MssqlServer);
    // The port edit holds text; copyControlsTo parses it back and refuses anything that is not an
    // integer.
    mssqlPortEdit1->setText(QString::number(c.MssqlPort));
    mssqlDbEdit1->setText(c.MssqlDb);
    mssqlUserEdit1->setText(c.MssqlUser);
    mssqlPwEdit1->setText(c.MssqlPw);
    lblPasswordPlace->setText(c.PasswordPlace()
                              + (c.PasswordInFile ? QStringLiteral("\n以前的版本把密码保存在 cfg.ini 中, 按“确定”后将移到这里并从 cfg.ini 中删除.")
                                                  : QString()));
    // Smart connect always starts unchecked; it is not read from the stored settings.
    CheckBox1->setChecked(false);
    sslCheckBox1->setChecked(c.MssqlSsl);
    jetfileEdit1->setText(c.JetFile);
    jetUserEdit1->setText(c.JetUser);
    jetPwEdit1->setText(c.JetPw);
    edtDipUrl1->setText(c.DipUrl);
    edtDipUser1->setText(c.DipUser);
    jetDefaultCheckBox1->setChecked(c.DefaultCon);
    jetDefaultChanged();   // toggled() does not fire when the box already had this state
    // A hand-edited kind outside the list opens on the first page.
    const int kind = c.ProviderIdx >= 0 && c.ProviderIdx < ComboBox1->count() ? c.ProviderIdx : 0;
    ComboBox1->setCurrentIndex(kind);
    // The page is set directly as well: the combo already sits at 0 after addItems, so kind 0
    // would emit no currentIndexChanged.
    Pages->setCurrentIndex(kind);
}

void TDBConfigFrm::jetDefaultChanged()
{
    const bool useDefault = jetDefaultCheckBox1->isChecked();
    // Disabled edits take the button-face colour so the page shows at a glance what is unused.
    const QColor base = useDefault ? palette().color(QPalette::Button) : palette().color(QPalette::Base);
    for (QWidget* w : std::initializer_list<QWidget*>{jetfileEdit1, jetFileButton1, jetUserEdit1, jetPwEdit1}) {
        w->setEnabled(!useDefault);
        // The button is only disabled; it has no Base colour to change.
        if (w == jetFileButton1)
            continue;
        QPalette p = w->palette();
        p.setColor(QPalette::All, QPalette::Base, base);
        w->setPalette(p);
    }
}

void TDBConfigFrm::chooseJetFile()
{
    // An empty edit starts the chooser with no folder; otherwise it starts in the folder of the
    // typed path, for example "/data/zn.db" → "/data".
    const QString start = jetfileEdit1->text().isEmpty() ? QString() : QFileInfo(jetfileEdit1->text()).absolutePath();
    const QString file = AskOpenFileName(
        this, QStringLiteral("打开"), start,
        QStringLiteral("SQLite 数据库文件 (*.db);;所有文件 (*)"));
    // A cancelled chooser returns an empty name, which leaves the edit as it was.
    if (!file.isEmpty())
        jetfileEdit1->setText(file);
}

void TDBConfigFrm::copyControlsTo(TDBConfiger& target) const
{
    bool ok = false;
    // Parsed after trimming, so " 5432 " passes, while "54x" or an empty edit fails. The check
    // comes before any assignment, so target is untouched when it throws.
    const int port = mssqlPortEdit1->text().trimmed().toInt(&ok);
    if (!ok) {
        // Focus and selection are set before the throw, so the refused text is ready to be retyped
        // once the error is shown.
        mssqlPortEdit1->setFocus();
        mssqlPortEdit1->selectAll();
        throw EZnError(QStringLiteral("\"%1\" 不是有效的整数.").arg(mssqlPortEdit1->text()));
    }
    target.MssqlServer = mssqlServerEdit1->text();
    target.MssqlPort = port;
    target.MssqlDb = mssqlDbEdit1->text();
    target.MssqlUser = mssqlUserEdit1->text();
    target.MssqlPw = mssqlPwEdit1->text();
    target.SmartConnect = CheckBox1->isChecked();
    target.MssqlSsl = sslCheckBox1->isChecked();
    target.JetFile = jetfileEdit1->text();
    target.JetUser = jetUserEdit1->text();
    target.JetPw = jetPwEdit1->text();
    target.DipUrl = edtDipUrl1->text();
    target.DipUser = edtDipUser1->text();
    // The combo index is stored as the provider kind that fillControls reads back next time.
    target.ProviderIdx = ComboBox1->currentIndex();
    target.DefaultCon = jetDefaultCheckBox1->isChecked();
}

void TDBConfigFrm::ok()
{
    // Work on a copy: a refused value leaves both the file and the holder as they were.
    TDBConfiger next = m_configer;
    copyControlsTo(next);
    next.Save();
    // m_configer takes the new values only after copyControlsTo and Save have both returned.
    m_configer = next;
    accept();
}

void TDBConfigFrm::keyPressEvent(QKeyEvent* event)
{
    // Enter moves on to the next control, as in the program's other forms; a focused button
    // still takes Enter as its click.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        event->accept();
        return;
    }
    // Every other key, Escape among them, keeps the dialog's usual handling.
    QDialog::keyPressEvent(event);
}
