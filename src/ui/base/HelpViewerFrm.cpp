/*
 * Finds help pages among the HTML files in the ":/help" resource folder and shows them in one
 * shared viewer window. OpenHelp passes a topic to the installed handler, or to
 * THelpViewerFrm::Open when none is installed; Open reuses or creates the viewer and calls
 * ShowTopic. HelpPageUrl matches the topic against the folder's file names, ignoring letter case.
 * ShowTopic falls back to the index page with a red note when nothing matches. The browser's
 * history signals enable the back and forward buttons, and each page change hides the note and
 * retitles the window.
 */
#include "base/HelpViewerFrm.h"

#include "base/FrmCommon.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

// The pages live in the window library, which is linked statically: register them explicitly.
static void LoadHelpResources() { Q_INIT_RESOURCE(help); }

namespace {

const QString kHelpFolder = QStringLiteral(":/help");
const QString kIndexTopic = QStringLiteral("index");

// A function-local static: it is built on first use, and OpenHelp and SetHelpHandler share this
// one instance, which starts empty.
THelpHandler& InstalledHelpHandler()
{
    static THelpHandler handler;
    return handler;
}

QDir HelpFolder()
{
    // The comma expression runs LoadHelpResources once, on the first call, before any listing of
    // the folder; later calls only build the QDir.
    static const bool loaded = (LoadHelpResources(), true);
    Q_UNUSED(loaded);
    return QDir(kHelpFolder);
}

// The icon comes from the parent's style, so `parent` must not be null.
QToolButton* ToolButton(QWidget* parent, const QString& text, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

void OpenHelp(const QString& topic, QWidget* from)
{
    // Testing a std::function in a condition checks that it holds a callable, so an empty handler
    // falls through to the viewer.
    if (const auto& handler = InstalledHelpHandler())
        handler(topic, from);
    else
        THelpViewerFrm::Open(topic);
}

THelpHandler SetHelpHandler(THelpHandler handler)
{
    // std::exchange stores the new handler and returns the old one, so a caller can put it back
    // later by passing it in again.
    return std::exchange(InstalledHelpHandler(), std::move(handler));
}

QUrl HelpPageUrl(const QString& topic)
{
    // An empty topic never has a page; ShowTopic relies on this to show the index without the
    // note.
    if (topic.isEmpty())
        return {};
    const QDir folder = HelpFolder();
    // Example: topic "ware" becomes "ware.htm", which matches a resource named "Ware.htm"; the URL
    // keeps the file's own spelling, giving "qrc:/help/Ware.htm".
    const QString wanted = topic + QStringLiteral(".htm");
    // Topics come from window names, whose letter case does not always match the page's.
    for (const QString& name : folder.entryList(QDir::Files)) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return QUrl(QStringLiteral("qrc") + kHelpFolder + QLatin1Char('/') + name);
    }
    // No file matched: the empty URL is what HelpPageExists and ShowTopic read as "no page".
    return {};
}

bool HelpPageExists(const QString& topic) { return !HelpPageUrl(topic).isEmpty(); }

THelpViewerFrm::THelpViewerFrm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewerFrm"));
    // Closing destroys the window, and the QPointer in Open then becomes null, so the next Open
    // builds a new viewer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("帮助"));
    setFont(ProgramFont());
    resize(760, 560);

    BtnBack = ToolButton(this, QStringLiteral("后退"), QStyle::SP_ArrowBack);
    BtnForward = ToolButton(this, QStringLiteral("前进"), QStyle::SP_ArrowForward);
    BtnHome = ToolButton(this, QStringLiteral("目录"), QStyle::SP_DirHomeIcon);
    BtnBack->setEnabled(false);
    BtnForward->setEnabled(false);

    LblNote = new QLabel(QStringLiteral("没有找到该主题的帮助"), this);
    LblNote->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold;"));
    LblNote->setVisible(false);

    Browser = new QTextBrowser(this);
    Browser->setOpenExternalLinks(true);
    // Relative links and images in the pages resolve inside the help folder, while external links
    // go to the system browser.
    Browser->setSearchPaths({kHelpFolder});

    auto* tools = new QHBoxLayout;
    tools->addWidget(BtnBack);
    tools->addWidget(BtnForward);
    tools->addWidget(BtnHome);
    tools->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(LblNote);
    layout->addWidget(Browser, 1);

    connect(BtnBack, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(BtnForward, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(BtnHome, &QToolButton::clicked, this, &THelpViewerFrm::ShowIndex);
    // Each button is enabled only while the browser has history in its direction; both start
    // disabled because a new browser has none.
    connect(Browser, &QTextBrowser::backwardAvailable, BtnBack, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, BtnForward, &QToolButton::setEnabled);
    // The note belongs to the page it came with; moving on takes it away.
    connect(Browser, &QTextBrowser::sourceChanged, LblNote, &QLabel::hide);
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("帮助") : QStringLiteral("帮助 - ") + title);
    });
}

// The note is set after ShowIndex because the index's page change hides it. Example: "abc" without
// a page shows the index with the note and returns false; an empty topic shows the index without
// the note and returns true.
bool THelpViewerFrm::ShowTopic(const QString& topic)
{
    const QUrl url = HelpPageUrl(topic);
    if (url.isEmpty()) {
        ShowIndex();
        LblNote->setVisible(!topic.isEmpty());
        return topic.isEmpty();
    }
    Browser->setSource(url);
    return true;
}

void THelpViewerFrm::ShowIndex() { Browser->setSource(HelpPageUrl(kIndexTopic)); }

THelpViewerFrm* THelpViewerFrm::Open(const QString& topic)
{
    static QPointer<THelpViewerFrm> shared;
    // A modal dialog blocks every other window, so help asked from inside one opens as a
    // window of that dialog, where it can be read and closed.
    QWidget* modal = QApplication::activeModalWidget();
    // A new viewer is made when none exists, or when a modal widget is active and the viewer is
    // not its child. The old viewer is left open. With no modal widget, a new viewer has no parent
    // and is a top-level window.
    if (!shared || (modal && shared->parentWidget() != modal))
        shared = new THelpViewerFrm(modal);
    shared->ShowTopic(topic);
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared;
}
