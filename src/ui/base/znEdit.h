#pragma once

#include <QColor>
#include <QLineEdit>
#include <QVariant>

// What a TznEdit accepts from the keyboard: anything, a number without sign, or a whole number
// without sign.
enum TEditType { etFree, etNumber, etInteger };

// The program's edit box: coloured while focused, Enter moves on, and an optional numeric key
// filter with value accessors that raise EZnError for text that is not a value.
class TznEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TznEdit(QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment alignment) { setAlignment(alignment); }
    QColor ColorOnEnter() const { return m_colorOnEnter; }
    void SetColorOnEnter(const QColor& color) { m_colorOnEnter = color; }
    bool TabOnEnter() const { return m_tabOnEnter; }
    void SetTabOnEnter(bool on) { m_tabOnEnter = on; }
    TEditType EditType() const { return m_editType; }
    void SetEditType(TEditType type);

    // Empty text is 0; setting 0 empties the box.
    double AsDouble() const;
    void SetAsDouble(double value);
    int AsInteger() const;
    void SetAsInteger(int value);
    // Dates as "yyyy-MM-dd"; empty text is null, setting null empties the box.
    QVariant AsDate() const;
    void SetAsDate(const QVariant& value);
    // Empty text is null, other text a floating-point number.
    QVariant AsVariant() const;
    void SetAsVariant(const QVariant& value);

    // Whether the key filter of `type` lets the typed character `ch` into a box holding `text`.
    static bool AcceptsKey(TEditType type, const QString& text, QChar ch);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor m_colorOnEnter = QColor(0x00, 0xFF, 0xFF);   // drawn by the program's focus colour rule
    bool m_tabOnEnter = true;
    TEditType m_editType = etFree;
};

// Paints the background of an entry control (its base and button colours) with text that reads
// on it.
void PaintControlBackground(QWidget* control, const QColor& color);
