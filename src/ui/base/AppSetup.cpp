/*
 * Prepares the application before its first window: its name, the Chinese default locale, Qt's
 * Chinese translations, an application-wide key filter for dialogs and the focus colour rule. Each
 * installer keeps what it installed in a static, so repeated calls do not install twice.
 */
#include "base/AppSetup.h"

#include "base/FocusColour.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTranslator>

bool LoadQtTranslations()
{
    // A translator that loaded stays in this static, so later calls return true without loading
    // again. A failed load is deleted, and the next call tries again.
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Tries file names built from "qtbase", "_" and the Chinese locale in Qt's own translations
    // folder.
    if (!t->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

namespace {

// The button that confirms a dialog: its default button, else its 确定 button.
QPushButton* confirmButton(QDialog* dialog)
{
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    // A visible default button wins first, even over a button named BtnOk.
    for (QPushButton* b : buttons)
        if (b->isDefault() && b->isVisibleTo(dialog))
            return b;
    // Otherwise the first visible button of this dialog itself, not of a window nested in it, that
    // is named BtnOk, reads 确定…, or has the accept role in a button box.
    for (QPushButton* b : buttons) {
        if (!b->isVisibleTo(dialog) || b->window() != dialog)
            continue;
        if (b->objectName() == QLatin1String("BtnOk") || b->text().startsWith(QStringLiteral("确定")))
            return b;
        if (auto* box = qobject_cast<QDialogButtonBox*>(b->parentWidget()); box && box->buttonRole(b) == QDialogButtonBox::AcceptRole)
            return b;
    }
    return nullptr;
}

class TDialogKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each focus-in of any widget passes this application-wide filter. A multi-line editor
        // gets Tab-changes-focus as it takes the focus, and the event still goes on to it.
        if (event->type() == QEvent::FocusIn) {
            if (auto* plain = qobject_cast<QPlainTextEdit*>(watched))
                plain->setTabChangesFocus(true);
            else if (auto* rich = qobject_cast<QTextEdit*>(watched))
                rich->setTabChangesFocus(true);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Return or Enter held with Ctrl is taken; other modifiers may be held as well.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !(key->modifiers() & Qt::ControlModifier))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* dialog = widget ? qobject_cast<QDialog*>(widget->window()) : nullptr;
        QPushButton* ok = dialog ? confirmButton(dialog) : nullptr;
        if (!ok)
            return false;
        // A disabled confirm button still swallows the key, so Ctrl+Enter never reaches the
        // focused control of a dialog that has such a button.
        if (ok->isEnabled())
            ok->click();
        return true;
    }
};

} // namespace

void InstallDialogKeys()
{
    // The QPointer reads null once the filter is gone, letting a later call install a new one.
    // Without an application object nothing is installed.
    static QPointer<TDialogKeys> keys;
    if (!keys && qApp) {
        keys = new TDialogKeys(qApp);
        qApp->installEventFilter(keys);
    }
}

void PrepareApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("znck"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    LoadQtTranslations();
    InstallDialogKeys();
    InstallFocusColour();
}
