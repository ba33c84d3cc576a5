/*
 * Reads, writes, converts and formats the value of one column of a TDataSet. Every getter goes
 * through Value(), which asks the owning set for the current row's value (the edit buffer while
 * editing). Every setter goes through SetValue to the set's setFieldValue. A field with no set
 * reads as an invalid variant and refuses writes. Convert turns text, numbers and dates into the
 * field's own type and throws EZnError on what it cannot read. TextOf gives the shown or edited
 * text unless OnGetText replaces it.
 */
#include "Field.h"

#include "DataSet.h"
#include "base/Errors.h"
#include "Format.h"

#include <cmath>

TField::TField(TFieldType type) : m_type(type) {}
TField::~TField() = default;

void TField::SetFieldKind(TFieldKind kind)
{
    // The kind may change only while the set is closed; setting the same kind again is allowed
    // even when the set is open.
    if (m_dataSet && m_dataSet->Active() && kind != m_kind)
        throw EZnError(QStringLiteral("数据集打开时不能改变字段 %1 的类型").arg(FieldName));
    m_kind = kind;
}

int TField::Index() const
{
    if (!m_dataSet)
        return -1;
    // Searches the set's fields for this object by identity; the result is -1 when the field is
    // not among them, as it also is when the field has no set.
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        if (m_dataSet->Fields(i) == this)
            return i;
    return -1;
}

int TField::EffectiveDisplayWidth() const
{
    if (DisplayWidth > 0)
        return DisplayWidth;
    switch (m_type) {
    // A text field's width follows its Size clamped to 4..40 characters: Size 20 gives 20, Size 2
    // gives 4 and Size 100 gives 40.
    case TFieldType::String: return qBound(4, Size, 40);
    case TFieldType::Memo: return 30;
    case TFieldType::Date: return 10;
    case TFieldType::DateTime: return 19;
    case TFieldType::Boolean: return 4;
    default: return 10;
    }
}

Qt::Alignment TField::EffectiveAlignment() const
{
    if (Alignment != Qt::Alignment())
        return Alignment;
    // A lookup field shows a value of another set, so even a numeric lookup field is left-aligned.
    if (IsNumeric() && m_kind != TFieldKind::Lookup)
        return Qt::AlignRight | Qt::AlignVCenter;
    if (m_type == TFieldType::Boolean)
        return Qt::AlignCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QVariant TField::Value() const
{
    return m_dataSet ? m_dataSet->fieldValue(this) : QVariant();
}

void TField::SetValue(const QVariant& value)
{
    if (!m_dataSet)
        throw EZnError(QStringLiteral("字段 %1 不属于任何数据集").arg(FieldName));
    m_dataSet->setFieldValue(this, value);
}

bool TField::IsNull() const
{
    const QVariant v = Value();
    // An invalid variant (no set) and a typed null both count as null.
    return !v.isValid() || v.isNull();
}

QVariant TField::ValueAt(int row) const
{
    return m_dataSet ? m_dataSet->storedValue(this, row) : QVariant();
}

QString TField::AsString() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return {};
    switch (m_type) {
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3 rather than
    // 0.30000000000000004.
    case TFieldType::Float: return QString::number(v.toDouble(), 'g', 15);
    case TFieldType::Date: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case TFieldType::DateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Gives "True"/"False" here, unlike TextOf, which shows 是/否.
    case TFieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

void TField::SetAsString(const QString& v)
{
    // Empty text clears a non-text field to null, but stays an empty string in String and Memo
    // fields.
    if (v.isEmpty() && m_type != TFieldType::String && m_type != TFieldType::Memo)
        SetValue(QVariant());
    else
        SetValue(v);
}

int TField::AsInteger() const { return int(AsLargeInt()); }

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0;
    // A double is rounded half away from zero (2.5 gives 3, -2.5 gives -3) instead of truncated;
    // any other value must convert as a whole number or this throws.
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    bool ok = false;
    const qint64 r = v.toLongLong(&ok);
    if (!ok)
        throw EZnError(QStringLiteral("'%1' 不是有效的整数").arg(v.toString()));
    return r;
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0.0;
    // Null reads as 0.0; text that is not a number throws instead of giving 0.
    bool ok = false;
    const double r = v.toDouble(&ok);
    if (!ok)
        throw EZnError(QStringLiteral("'%1' 不是有效的数值").arg(v.toString()));
    return r;
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    return v.isValid() && !v.isNull() && v.toBool();
}

QDate TField::AsDate() const
{
    // The value goes through Convert first, so a date held as text is parsed by the field's type
    // rules, and unreadable text throws.
    const QVariant v = Convert(Value());
    if (!v.isValid() || v.isNull())
        return {};
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Convert(Value());
    if (!v.isValid() || v.isNull())
        return {};
    return v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
}

QByteArray TField::AsBytes() const { return Value().toByteArray(); }

// When OnSetText is set it takes over completely, so the handler must store the value itself.
void TField::SetText(const QString& text)
{
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

namespace {

// Tries the strictest form first: the first ten characters as yyyy-MM-dd, so "2008-02-01 10:30"
// gives 2008-02-01. It then tries unpadded dashes, slashes and eight bare digits, and returns an
// invalid QDate when none fits.
QDate parseDate(const QString& s)
{
    const QString t = s.trimmed();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy/M/d"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    return d;
}

QDateTime parseDateTime(const QString& s)
{
    const QString t = s.trimmed();
    // Forms with milliseconds come before shorter ones and the space forms before the ISO 'T'
    // forms; a bare date falls back to parseDate at the start of that day.
    for (const char* fmt : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                            "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-M-d H:m:s", "yyyy-M-d H:m"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(fmt));
        if (dt.isValid())
            return dt;
    }
    const QDate d = parseDate(t);
    return d.isValid() ? d.startOfDay() : QDateTime();
}

} // namespace

QVariant TField::Convert(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    // A text field takes any value as its text; a double gets 15 significant digits, as in
    // AsString.
    if (m_type == TFieldType::String || m_type == TFieldType::Memo) {
        if (isText)
            return value;
        if (value.typeId() == QMetaType::Double)
            return QString::number(value.toDouble(), 'g', 15);
        return value.toString();
    }
    // a number, a date or a flag typed as text: its blanks around do not count
    const QString text = isText ? value.toString().trimmed() : QString();
    // Blank text becomes null for every non-text type rather than an error.
    if (isText && text.isEmpty())
        return {};
    switch (m_type) {
    case TFieldType::String:
    case TFieldType::Memo:
        break;
    case TFieldType::Integer: {
        // A double given to an integer field is rounded, so 3.6 gives 4.
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            return qint64(std::llround(d));
        }
        bool ok = false;
        const qint64 r = isText ? text.toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok)
            throw EZnError(QStringLiteral("'%1' 不是有效的整数").arg(value.toString()));
        return r;
    }
    case TFieldType::Float: {
        bool ok = false;
        double r = 0;
        if (isText) {
            QString t = text;
            // Commas are dropped as thousand separators, so "1,234.5" gives 1234.5; infinities and
            // NaN are refused.
            t.remove(u',');
            r = t.toDouble(&ok);
        } else {
            r = value.toDouble(&ok);
        }
        if (!ok || !std::isfinite(r))
            throw EZnError(QStringLiteral("'%1' 不是有效的数值").arg(value.toString()));
        return r;
    }
    case TFieldType::Boolean:
        if (isText) {
            const QString t = text.toLower();
            // Text accepts true/false, 1/0, t/f, yes/no (any case) and 是/否; anything else throws.
            // A value that is not text uses QVariant's toBool.
            if (t == QLatin1String("true") || t == QLatin1String("1") || t == QStringLiteral("是") || t == QLatin1String("t") || t == QLatin1String("yes"))
                return true;
            if (t == QLatin1String("false") || t == QLatin1String("0") || t == QStringLiteral("否") || t == QLatin1String("f") || t == QLatin1String("no"))
                return false;
            throw EZnError(QStringLiteral("'%1' 不是有效的逻辑值").arg(text));
        }
        return value.toBool();
    case TFieldType::Date: {
        QDate d;
        if (value.typeId() == QMetaType::QDate) d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime) d = value.toDateTime().date();
        else d = parseDate(value.toString());
        if (!d.isValid())
            throw EZnError(QStringLiteral("'%1' 不是有效的日期").arg(value.toString()));
        return d;
    }
    case TFieldType::DateTime: {
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime) dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate) dt = value.toDate().startOfDay();
        else dt = parseDateTime(value.toString());
        if (!dt.isValid())
            throw EZnError(QStringLiteral("'%1' 不是有效的日期时间").arg(value.toString()));
        return dt;
    }
    case TFieldType::Blob:
        return value.toByteArray();
    }
    return value;
}

QString TField::TextOf(const QVariant& value, bool displayText) const
{
    // OnGetText sees every value, nulls included, before any formatting.
    if (OnGetText)
        return OnGetText(*this, value, displayText);
    if (!value.isValid() || value.isNull())
        return {};
    switch (m_type) {
    case TFieldType::Float: {
        // Shown text uses DisplayFormat and edited text uses EditFormat; an empty format is passed
        // to FormatFloat as it is.
        const QString& fmt = displayText ? DisplayFormat : (EditFormat.isEmpty() ? QString() : EditFormat);
        return FormatFloat(fmt, value.toDouble());
    }
    case TFieldType::Integer:
        // For an integer field, DisplayFormat applies only to shown text; an editor always starts
        // from the plain number.
        if (displayText && !DisplayFormat.isEmpty())
            return FormatFloat(DisplayFormat, double(value.toLongLong()));
        return QString::number(value.toLongLong());
    case TFieldType::Boolean:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case TFieldType::Date: {
        // A date stored as text is converted first, and Convert throws when the text is
        // unreadable.
        const QDate d = value.typeId() == QMetaType::QDate ? value.toDate() : Convert(value).toDate();
        return d.toString(displayText && !DisplayFormat.isEmpty() ? DisplayFormat : QStringLiteral("yyyy-MM-dd"));
    }
    case TFieldType::DateTime: {
        const QDateTime dt = value.typeId() == QMetaType::QDateTime ? value.toDateTime() : Convert(value).toDateTime();
        return dt.toString(displayText && !DisplayFormat.isEmpty() ? DisplayFormat : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case TFieldType::Blob:
        return QStringLiteral("(二进制数据)");
    case TFieldType::Memo:
        // Shown memo text is its first line, trimmed, with an ellipsis when more lines follow: "a
        // \nb" shows "a…". Edited text is the whole memo.
        if (displayText) {
            const QString s = value.toString();
            const int nl = s.indexOf(u'\n');
            return nl < 0 ? s : s.left(nl).trimmed() + QStringLiteral("…");
        }
        return value.toString();
    default:
        return value.toString();
    }
}
