#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;

enum class TFieldType { String, Memo, Integer, Float, Boolean, Date, DateTime, Blob };
enum class TFieldKind { Data, Calculated, Lookup };

// One column of a TDataSet. Data and calculated fields keep their values in the set; a lookup
// field shows a value of another set found by this set's key field.
class TField {
public:
    explicit TField(TFieldType type);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TFieldType DataType() const { return m_type; }
    TFieldKind FieldKind() const { return m_kind; }
    void SetFieldKind(TFieldKind kind);
    TDataSet* DataSet() const { return m_dataSet; }
    int Index() const;   // position among the set's fields

    QString FieldName;
    QString DisplayFormat;  // numbers: "#,0.00"; dates: Qt date format
    QString EditFormat;
    bool Visible = true;
    bool ReadOnly = false;
    bool Required = false;
    int Size = 0;           // characters of a text field
    int DisplayWidth = 0;   // 0: derived from the type and size
    Qt::Alignment Alignment = {};

    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? FieldName : m_displayLabel; }
    void SetDisplayLabel(const QString& label) { m_displayLabel = label; }
    int EffectiveDisplayWidth() const;
    Qt::Alignment EffectiveAlignment() const;
    bool IsNumeric() const { return m_type == TFieldType::Integer || m_type == TFieldType::Float; }
    bool IsDated() const { return m_type == TFieldType::Date || m_type == TFieldType::DateTime; }
    bool IsBlob() const { return m_type == TFieldType::Memo || m_type == TFieldType::Blob; }

    // Lookup fields: KeyFields of this set ("A;B") are matched with LookupKeyFields of LookupDataSet.
    QString KeyFields;
    TDataSet* LookupDataSet = nullptr;
    QString LookupKeyFields;
    QString LookupResultField;

    // Events. OnValidate may throw to refuse a value; OnGetText replaces the shown text.
    std::function<void(TField&)> OnChange;
    std::function<void(TField&, const QVariant&)> OnValidate;
    std::function<QString(const TField&, const QVariant& value, bool displayText)> OnGetText;
    std::function<void(TField&, const QString&)> OnSetText;

    // Value of the current row (the edit buffer while editing).
    QVariant Value() const;
    void SetValue(const QVariant& value);
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    void SetAsString(const QString& v);
    int AsInteger() const;
    void SetAsInteger(int v) { SetValue(v); }
    qint64 AsLargeInt() const;
    double AsFloat() const;
    void SetAsFloat(double v) { SetValue(v); }
    bool AsBoolean() const;
    void SetAsBoolean(bool v) { SetValue(v); }
    QDate AsDate() const;
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& v) { SetValue(v); }
    QByteArray AsBytes() const;

    QString DisplayText() const { return TextOf(Value(), true); }
    QString Text() const { return TextOf(Value(), false); }   // the text an editor starts from
    // Text typed by the operator, converted to the field's type (OnSetText when set).
    void SetText(const QString& text);

    // Value at a stored row (used by views, sorting and filtering; no cursor move).
    QVariant ValueAt(int row) const;
    QString DisplayTextAt(int row) const { return TextOf(ValueAt(row), true); }

    // The shown or edited text of a value of this field.
    virtual QString TextOf(const QVariant& value, bool displayText) const;
    // `value` converted to the field's type; throws EZnError when it cannot be.
    virtual QVariant Convert(const QVariant& value) const;

    virtual int DefaultSize() const { return 0; }

private:
    friend class TDataSet;
    TFieldType m_type;
    TFieldKind m_kind = TFieldKind::Data;
    TDataSet* m_dataSet = nullptr;
    QString m_displayLabel;
    int m_column = -1;   // storage column of data and calculated fields
    bool m_fromQuery = false;   // made by the set from a query's columns, not declared
};

class TStringField : public TField {
public:
    TStringField() : TField(TFieldType::String) { Size = 20; }
    int DefaultSize() const override { return 20; }
};
using TWideStringField = TStringField;

class TMemoField : public TField {
public:
    TMemoField() : TField(TFieldType::Memo) {}
};

class TIntegerField : public TField {
public:
    TIntegerField() : TField(TFieldType::Integer) {}
};
using TSmallintField = TIntegerField;
using TLargeintField = TIntegerField;
using TAutoIncField = TIntegerField;

class TFloatField : public TField {
public:
    TFloatField() : TField(TFieldType::Float) {}
};

class TCurrencyField : public TFloatField {
public:
    TCurrencyField() { DisplayFormat = QStringLiteral("#,0.00"); }
};

class TBooleanField : public TField {
public:
    TBooleanField() : TField(TFieldType::Boolean) {}
};

class TDateField : public TField {
public:
    TDateField() : TField(TFieldType::Date) {}
};

class TDateTimeField : public TField {
public:
    TDateTimeField() : TField(TFieldType::DateTime) {}
};

class TBlobField : public TField {
public:
    TBlobField() : TField(TFieldType::Blob) {}
};
