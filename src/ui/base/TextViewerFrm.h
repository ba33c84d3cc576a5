#pragma once

#include "base/AInfoDlgFrm.h"

#include <functional>

class QPlainTextEdit;
class QUrl;

// A text file shown in the program's own window, for when the desktop has no program to open it.
class TTextViewerFrm : public TAInfoDlgFrm {
    Q_OBJECT
public:
    explicit TTextViewerFrm(QWidget* parent = nullptr);

    // Reads `path` (UTF-8); false when it cannot be read.
    bool LoadFile(const QString& path);
    QPlainTextEdit* MemText;
};

// Opens `path` with the desktop's program for it, or else in a TTextViewerFrm titled `title`
// (which closes itself). Shows "无法打开文件 %1." when neither can.
void OpenTextFile(const QString& path, const QString& title, QWidget* parent);

// Tests replace the desktop's opener (QDesktopServices::openUrl). Returns the previous one; an
// empty function restores the desktop's.
using TDocumentOpener = std::function<bool(const QUrl&)>;
TDocumentOpener SetDocumentOpener(TDocumentOpener opener);
