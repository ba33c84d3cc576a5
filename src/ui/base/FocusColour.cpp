#include "base/FocusColour.h"

#include "base/FrmCommon.h"
#include "base/znComboBox.h"
#include "base/znEdit.h"
#include "base/znMemo.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

const QColor Aqua(0x00, 0xFF, 0xFF);
const QColor Yellow(0xFF, 0xFF, 0x00);

// The field a focused widget belongs to: the line inside a list or date box is that box.
QWidget* fieldOf(QWidget* w)
{
    if (!w)
        return nullptr;
    if (QWidget* p = w->parentWidget(); p && (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)))
        w = p;
    return FocusColourOf(w).isValid() ? w : nullptr;
}

class TFocusColour : public QObject {
public:
    explicit TFocusColour(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, &TFocusColour::changed);
    }

private:
    void changed(QWidget* old, QWidget* now)
    {
        QWidget* from = fieldOf(old);
        QWidget* to = fieldOf(now);
        // a list box's drop-down or a context menu is still the field's own
        const bool popup = now && (now->window()->windowFlags() & Qt::Popup) == Qt::Popup;
        if (from && from != to && !popup)
            restore(from);
        if (to)
            paint(to);
    }

    static void paint(QWidget* field)
    {
        if (!field->property(SavedKey).isValid()) {
            // its own colours, to go back to; a field that follows its window's colours goes
            // back to following them
            field->setProperty(SavedKey, QVariant::fromValue(field->palette()));
            field->setProperty(OwnKey, field->testAttribute(Qt::WA_SetPalette));
        }
        PaintControlBackground(field, FocusColourOf(field));
    }

    static void restore(QWidget* field)
    {
        const QVariant saved = field->property(SavedKey);
        if (!saved.isValid())
            return;
        field->setPalette(field->property(OwnKey).toBool() ? saved.value<QPalette>() : QPalette());
        field->setProperty(SavedKey, QVariant());
        field->setProperty(OwnKey, QVariant());
    }

    static constexpr const char* SavedKey = "znPaletteBeforeFocus";
    static constexpr const char* OwnKey = "znOwnPaletteBeforeFocus";
};

} // namespace

QColor FocusColourOf(const QWidget* w)
{
    if (!w || !w->isEnabled())
        return {};
    // the editors of a grid are drawn by the grid
    for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(a))
            return {};
    if (auto* e = qobject_cast<const TznEdit*>(w))
        return e->isReadOnly() ? QColor() : e->ColorOnEnter();
    if (auto* m = qobject_cast<const TznMemo*>(w))
        return m->isReadOnly() ? Yellow : Aqua;
    if (qobject_cast<const TznComboBox*>(w))
        return Aqua;
    // Qt's own boxes, in the program's windows (not in Qt's file and input dialogs)
    if (!dynamic_cast<const TFrmCommon*>(w->window()))
        return {};
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->isReadOnly() ? QColor() : Aqua;
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->isReadOnly() ? QColor() : Aqua;
    if (auto* e = qobject_cast<const QTextEdit*>(w))
        return e->isReadOnly() ? QColor() : Aqua;
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return Aqua;
    return {};
}

void InstallFocusColour()
{
    static QPointer<TFocusColour> rule;
    if (!rule && qApp)
        rule = new TFocusColour(qApp);
}
