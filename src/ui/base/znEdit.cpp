/*
 * An edit box with a per-type key filter, backed by a validator for text that arrives other ways.
 * Its typed accessors read empty text as 0 or null and throw EZnError on text that does not parse.
 * PaintControlBackground sets the colours the other controls share.
 */
#include "base/znEdit.h"

#include "base/Errors.h"

#include <QDate>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

namespace {

bool IsDigit(QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); }

// Text that arrives other than by typing (paste, drop, input methods) is held to the same
// characters as the key filter: digits, and one "." in a number box.
class TNumericValidator : public QValidator {
public:
    TNumericValidator(TEditType type, QObject* parent) : QValidator(parent), m_type(type) {}

    // Dots are counted so that only the first passes, and only for etNumber. For example, "1.5" is
    // Acceptable, while "1.5.2" and "-3" are Invalid. Intermediate is never returned, so one bad
    // character rejects the whole change.
    State validate(QString& input, int&) const override
    {
        int dots = 0;
        for (QChar ch : input) {
            if (IsDigit(ch))
                continue;
            if (m_type == etNumber && ch == QLatin1Char('.') && ++dots == 1)
                continue;
            return Invalid;
        }
        return Acceptable;
    }

private:
    TEditType m_type;
};

// The 'g' format with 15 significant digits drops trailing zeros, so 2.50 shows as "2.5", and very
// large values appear in exponent form.
QString NumberText(double value) { return QString::number(value, 'g', 15); }

} // namespace

void PaintControlBackground(QWidget* control, const QColor& color)
{
    QPalette pal = control->palette();
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Button, color);
    // the text stays readable on the colour whatever the desktop's palette (a dark one has light text)
    const QColor text = color.lightness() > 127 ? Qt::black : Qt::white;
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::ButtonText, text);
    control->setPalette(pal);
}

TznEdit::TznEdit(QWidget* parent) : QLineEdit(parent) {}

void TznEdit::SetEditType(TEditType type)
{
    m_editType = type;
    // The old validator is deleted before the new one is set, since each is parented to this box.
    delete validator();
    setValidator(type == etFree ? nullptr : new TNumericValidator(type, this));
}

bool TznEdit::AcceptsKey(TEditType type, const QString& text, QChar ch)
{
    switch (type) {
    case etFree:
        return true;
    case etInteger:
        return IsDigit(ch);
    case etNumber:
        // A dot needs a digit before it and no dot yet: "" and "1." refuse it, while "12" takes
        // it.
        if (ch == QLatin1Char('.'))
            return !text.isEmpty() && !text.contains(QLatin1Char('.'));
        // For example, "0" refuses another 0 and "0." takes one, while an empty box takes a first
        // 0.
        if (ch == QLatin1Char('0'))
            // no leading zeros in front of the decimal point
            return text.contains(QLatin1Char('.')) || !text.startsWith(QLatin1Char('0'));
        return IsDigit(ch);
    }
    return false;
}

double TznEdit::AsDouble() const
{
    const QString t = text().trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        throw EZnError(QStringLiteral("\"%1\" 不是有效的数字.").arg(text()));
    return value;
}

// Setting 0 empties the box, and reading an empty box gives 0, so zero always shows as blank.
void TznEdit::SetAsDouble(double value) { setText(value == 0 ? QString() : NumberText(value)); }

int TznEdit::AsInteger() const
{
    const QString t = text().trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int value = t.toInt(&ok);
    if (!ok)
        throw EZnError(QStringLiteral("\"%1\" 不是有效的整数.").arg(text()));
    return value;
}

void TznEdit::SetAsInteger(int value) { setText(value == 0 ? QString() : QString::number(value)); }

QVariant TznEdit::AsDate() const
{
    const QString t = text().trimmed();
    if (t.isEmpty())
        return {};
    // "2008-2-1" is as good a date as "2008-02-01"
    const QDate date = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    if (!date.isValid())
        throw EZnError(QStringLiteral("\"%1\" 不是有效的日期.").arg(text()));
    return date;
}

void TznEdit::SetAsDate(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        clear();
        return;
    }
    setText(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
}

QVariant TznEdit::AsVariant() const
{
    if (text().trimmed().isEmpty())
        return {};
    // Non-empty text goes through AsDouble, so bad text throws the same number error.
    return AsDouble();
}

void TznEdit::SetAsVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        clear();
        return;
    }
    bool ok = false;
    // A value that does not convert to double, such as a non-numeric string, throws instead of
    // clearing the box.
    const double number = value.toDouble(&ok);
    if (!ok)
        throw EZnError(QStringLiteral("\"%1\" 不是有效的数字.").arg(value.toString()));
    setText(NumberText(number));
}

void TznEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // With TabOnEnter off, or when the box is its own window, Enter reaches QLineEdit, which emits
    // returnPressed.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_tabOnEnter && !isWindow()) {
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (m_editType != etFree && !shortcut) {
        // only typed characters are filtered; Backspace, arrows and shortcuts such as Ctrl+V pass
        const QString typed = event->text();
        for (QChar ch : typed) {
            // Each character of the key's text is checked against the current text, and one
            // refused character drops the whole key.
            if (ch.isPrint() && !AcceptsKey(m_editType, text(), ch)) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}
