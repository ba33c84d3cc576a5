/*
 * Opens a file with the desktop's program, or with a replacement opener set through
 * SetDocumentOpener. When that fails, it falls back to a read-only viewer window that loads the
 * file as UTF-8.
 */
#include "base/TextViewerFrm.h"

#include "data/Prompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {
TDocumentOpener& Opener()
{
    // This is a function-local static, so the opener stays empty until something replaces it;
    // while it is empty, QDesktopServices opens the file.
    static TDocumentOpener opener;
    return opener;
}
} // namespace

// std::exchange stores the new opener and hands back the old one, so a test can put it back
// afterwards.
TDocumentOpener SetDocumentOpener(TDocumentOpener opener) { return std::exchange(Opener(), std::move(opener)); }

TTextViewerFrm::TTextViewerFrm(QWidget* parent) : TAInfoDlgFrm(parent)
{
    setObjectName(QStringLiteral("TextViewerFrm"));
    SetHelpTopic(QStringLiteral("main"));
    MemText = new QPlainTextEdit(ClientArea);
    MemText->setObjectName(QStringLiteral("MemText"));
    MemText->setReadOnly(true);
    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MemText);
    resize(640, 480);
}

bool TTextViewerFrm::LoadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    MemText->setPlainText(QString::fromUtf8(file.readAll()));
    return true;
}

void OpenTextFile(const QString& path, const QString& title, QWidget* parent)
{
    const QUrl url = QUrl::fromLocalFile(path);
    // An empty path skips both openers and ends in the message, which names the title instead of a
    // path.
    if (!path.isEmpty() && (Opener() ? Opener()(url) : QDesktopServices::openUrl(url)))
        return;
    // no program of the desktop took it: the program shows it itself
    auto* viewer = new TTextViewerFrm(parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // A viewer that cannot load was never shown, so it is deleted here rather than by closing.
    if (path.isEmpty() || !viewer->LoadFile(path)) {
        delete viewer;
        ShowInfo(QStringLiteral("无法打开文件 %1.").arg(path.isEmpty() ? title : QDir::toNativeSeparators(path)));
        return;
    }
    viewer->setWindowTitle(title);
    viewer->show();
}
