#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <memory>

class QLineEdit;
class TDataSet;
class TDataSetWatch;
class TField;

// One control of a record form: its label and the field of the record it edits.
struct TRecordItem {
    enum TKind {
        Text,       // a text box
        Date,       // a date typed as 2008-02-01 (Up and Down step a day; "..." shows a calendar)
        Lookup,     // an id field chosen by the names of its master rows
        Class,      // a class code shown by its path, chosen with "..."
        Ware,       // the chosen ware's text, read-only but for the code box, which takes a typed
                    // code or 助查码 (WareTyped); "..." asks the window (PickRequested)
        Check,      // a check box
        ReadOnly,   // shown only, never focused
    };
    QString Label;           // empty: the field's display label
    QString Field;           // for Lookup the id field, named through its lookup field
    TKind Kind = Text;
    bool Pick = false;       // a Lookup with "..." that runs the field's own picker
    bool Required = false;   // a date or list that may not be empty; else empty means no limit
};

// The controls of one record (a bill's header, a query's criteria) in rows of `columns` label and
// control pairs. The form writes each change into the record at once (putting it into edit mode)
// and shows the record whatever changed it; lists show the master rows as they are when the
// control takes the focus. Enter moves to the next control and, where the window listens to
// Submitted, from the last one asks for the query; Shift+Enter moves back.
class TRecordFra : public QFrame {
    Q_OBJECT
public:
    TRecordFra(TDataSet& record, const QList<TRecordItem>& items, int columns, QWidget* parent = nullptr);
    ~TRecordFra() override;

    // The control editing `field` (for a Lookup its id field), null when none.
    QWidget* Control(const QString& field) const;
    QList<QWidget*> Controls() const;
    // Writes what the date boxes hold into the record; a date that is not one, or a required one
    // left empty, is refused with its message and focused, and false returned.
    bool Store();
    // Shows the record's values again.
    void ShowValues();
    // Enables the controls and paints them white, or disables them and paints them `readOnly`.
    void SetEditable(bool editable, const QColor& readOnly);

signals:
    void Submitted();
    // A control changed the record's `field`.
    void Changed(const QString& field);
    // "..." of a Ware item.
    void PickRequested(const QString& field);
    // A code or 助查码 typed into the ware's code box (empty: the ware cleared).
    void WareTyped(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TBound {
        TRecordItem Item;
        TField* Field = nullptr;    // the field edited
        QWidget* Control = nullptr;
        TField* Lookup = nullptr;   // the names a Lookup shows
    };
    QWidget* makeControl(int index, QWidget*& cell);
    void pick(int index);
    void showCalendar(int index);
    void fillList(const TBound& b);
    void write(int index, const QVariant& value);
    QVariant dateValue(const TBound& b, const QDate& date) const;

    TDataSet& m_record;
    QList<TBound> m_bound;
    bool m_showing = false;
    std::unique_ptr<TDataSetWatch> m_watch;
};
