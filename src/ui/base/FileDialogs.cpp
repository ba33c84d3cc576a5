/*
 * Routes the shell's open, save and folder dialogs through replaceable functions, falling back on
 * QFileDialog when none is set. It also remembers the folder of the last chosen file, where the
 * next open or save dialog starts. The three functions and the folder each live in a
 * function-local static.
 */
#include "FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

TSaveFileNameFn& SaveFn()
{
    static TSaveFileNameFn fn;
    return fn;
}

TFolderNameFn& FolderFn()
{
    static TFolderNameFn fn;
    return fn;
}

TOpenFileNameFn& OpenFn()
{
    static TOpenFileNameFn fn;
    return fn;
}

QString& LastFolder()
{
    static QString folder;
    return folder;
}

QString Remembered(const QString& chosen)
{
    // An empty result (a cancelled dialog) leaves the remembered folder as it was.
    RememberFileDialogFolder(chosen);
    return chosen;
}

} // namespace

QString FileDialogStart(const QString& path)
{
    // With /data/out remembered, "report.csv" starts at /data/out/report.csv and an empty path at
    // /data/out itself. A remembered folder that no longer exists falls back on the home folder.
    if (!path.isEmpty() && QFileInfo(path).isAbsolute())
        return path;
    // never the working folder, which is wherever the program happened to be started from
    const QString folder = !LastFolder().isEmpty() && QFileInfo(LastFolder()).isDir() ? LastFolder() : QDir::homePath();
    return path.isEmpty() ? folder : QDir(folder).filePath(path);
}

void RememberFileDialogFolder(const QString& chosenPath)
{
    if (!chosenPath.isEmpty())
        LastFolder() = QFileInfo(chosenPath).absolutePath();
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                        const QString& filter)
{
    const QString start = FileDialogStart(suggestedPath);
    // A replacement function also gets the resolved start path, and its answer is remembered like
    // the real dialog's.
    if (SaveFn())
        return Remembered(SaveFn()(parent, caption, start, filter));
    return Remembered(QFileDialog::getSaveFileName(parent, caption, start, filter));
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& startPath,
                        const QString& filter)
{
    const QString start = FileDialogStart(startPath);
    if (OpenFn())
        return Remembered(OpenFn()(parent, caption, start, filter));
    return Remembered(QFileDialog::getOpenFileName(parent, caption, start, filter));
}

TSaveFileNameFn SetSaveFileNameFn(TSaveFileNameFn fn)
{
    return std::exchange(SaveFn(), std::move(fn));
}

TOpenFileNameFn SetOpenFileNameFn(TOpenFileNameFn fn)
{
    return std::exchange(OpenFn(), std::move(fn));
}

QString AskFolderName(QWidget* parent, const QString& caption, const QString& startFolder)
{
    // The folder dialog neither goes through FileDialogStart nor updates the remembered folder;
    // startFolder is passed on as given.
    if (FolderFn())
        return FolderFn()(parent, caption, startFolder);
    return QFileDialog::getExistingDirectory(parent, caption, startFolder);
}

TFolderNameFn SetFolderNameFn(TFolderNameFn fn)
{
    return std::exchange(FolderFn(), std::move(fn));
}
