#pragma once

#include <QString>
#include <functional>

class QWidget;

// The file dialogs of the shell windows go through these, so that tests can answer them.
using TSaveFileNameFn = std::function<QString(QWidget* parent, const QString& caption,
                                              const QString& suggestedPath, const QString& filter)>;
using TOpenFileNameFn = std::function<QString(QWidget* parent, const QString& caption,
                                              const QString& startPath, const QString& filter)>;

using TFolderNameFn = std::function<QString(QWidget* parent, const QString& caption, const QString& startFolder)>;

// Where a file dialog opens for `path`: the path itself when absolute, otherwise that name in the
// folder last chosen in a file dialog, or in the home folder before any was chosen.
QString FileDialogStart(const QString& path);
// Remembers the folder of a chosen file for the next dialog.
void RememberFileDialogFolder(const QString& chosenPath);

// The chosen path; empty when the operator cancelled. The dialog opens where FileDialogStart says.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                        const QString& filter);
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& startPath,
                        const QString& filter);

// The chosen folder (the system's folder dialog); empty when the operator cancelled.
QString AskFolderName(QWidget* parent, const QString& caption, const QString& startFolder);

// Replace the dialogs; an empty function restores QFileDialog. Return the previous one.
TSaveFileNameFn SetSaveFileNameFn(TSaveFileNameFn fn);
TOpenFileNameFn SetOpenFileNameFn(TOpenFileNameFn fn);
TFolderNameFn SetFolderNameFn(TFolderNameFn fn);
