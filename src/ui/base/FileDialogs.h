#pragma once

#include <QString>
#include <functional>

class QWidget;

// The file dialogs of the shell windows go through these, so that tests can answer them.
using TSaveFileNameFn = std::function<QString(QWidget* parent, const QString& caption,
                                              const QString& suggestedPath, const QString& filter)>;
using TOpenFileNameFn = std::function<QString(QWidget* parent, const QString& caption,
                                              const QString& startPath, const QString& filter)>;

// The chosen path; empty when the operator cancelled.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                        const QString& filter);
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& startPath,
                        const QString& filter);

// Replace the dialogs; an empty function restores QFileDialog. Return the previous one.
TSaveFileNameFn SetSaveFileNameFn(TSaveFileNameFn fn);
TOpenFileNameFn SetOpenFileNameFn(TOpenFileNameFn fn);
