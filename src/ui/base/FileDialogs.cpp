#include "FileDialogs.h"

#include <QFileDialog>

namespace {

TSaveFileNameFn& SaveFn()
{
    static TSaveFileNameFn fn;
    return fn;
}

TOpenFileNameFn& OpenFn()
{
    static TOpenFileNameFn fn;
    return fn;
}

} // namespace

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                        const QString& filter)
{
    if (SaveFn())
        return SaveFn()(parent, caption, suggestedPath, filter);
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& startPath,
                        const QString& filter)
{
    if (OpenFn())
        return OpenFn()(parent, caption, startPath, filter);
    return QFileDialog::getOpenFileName(parent, caption, startPath, filter);
}

TSaveFileNameFn SetSaveFileNameFn(TSaveFileNameFn fn)
{
    return std::exchange(SaveFn(), std::move(fn));
}

TOpenFileNameFn SetOpenFileNameFn(TOpenFileNameFn fn)
{
    return std::exchange(OpenFn(), std::move(fn));
}
