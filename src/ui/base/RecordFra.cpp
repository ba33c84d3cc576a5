/*
 * Builds a grid of editing controls bound to the fields of one TDataSet record and keeps the two
 * in step. The constructor turns each TRecordItem into a TBound entry holding the item, its field,
 * an optional lookup field and its control, and skips items whose field is missing. User edits go
 * through write, which puts the record into edit mode, sets the field and emits Changed. A
 * TDataSetWatch calls ShowValues whenever the record changes, and m_showing stops the controls'
 * own signals from writing back while ShowValues or fillList fills them. The event filter moves
 * between controls on Enter, steps dates with Up and Down, and refills lists on focus.
 */
#include "RecordFra.h"

#include "base/ActionGuard.h"
#include "base/znComboBox.h"
#include "base/znEdit.h"

#include "data/DataSet.h"
#include "data/DataSetWatch.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "masterdata/IdFlds.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QScopedValueRollback>
#include <QToolButton>
#include <algorithm>

namespace {

// The lookup field an id field adds beside itself.
TField* lookupOf(TDataSet& ds, const QString& idName)
{
    // Matches KeyFields against the id name ignoring case, and the first match wins. Null means
    // the combo gets no master rows, only the blank row when the item is optional.
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (TField* f = ds.Fields(i); f->FieldKind() == TFieldKind::Lookup && f->KeyFields.compare(idName, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

// Dates are typed as 2008-02-01; 2008-2-1 is taken too.
QDate parseDate(const QString& text)
{
    // Example: "2008-2-1" fails the strict format and parses with the second as 1 Feb 2008;
    // "2008-13-1" fails both and yields an invalid date.
    QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    return d;
}

QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

} // namespace

TRecordFra::TRecordFra(TDataSet& record, const QList<TRecordItem>& items, int columns, QWidget* parent)
    : QFrame(parent), m_record(record)
{
    setObjectName(QStringLiteral("CriteriaFra"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    QWidget* previous = nullptr;
    for (const TRecordItem& item : items) {
        // Items naming a field the record lacks are dropped, so indexes and grid positions count
        // only bound items.
        TBound b{item, record.FindField(item.Field), nullptr, nullptr};
        if (!b.Field)
            continue;
        if (item.Kind == TRecordItem::Lookup)
            b.Lookup = lookupOf(record, item.Field);
        // Taken before the append, this is the new entry's position. The handlers capture this
        // index rather than references into m_bound, which a later append may move.
        const int index = m_bound.size();
        m_bound.append(b);
        QWidget* cell = nullptr;
        QWidget* control = makeControl(index, cell);
        control->setObjectName(QStringLiteral("edt") + item.Field);
        control->installEventFilter(this);
        m_bound[index].Control = control;
        // Example: with 2 columns, index 3 lands in row 1 with its label in grid column 2 and its
        // control in column 3. Check items span both columns.
        const int row = index / columns;
        const int col = (index % columns) * 2;
        if (item.Kind == TRecordItem::Check) {
            grid->addWidget(cell, row, col, 1, 2);
        } else {
            auto* label = new QLabel(item.Label.isEmpty() ? b.Field->DisplayLabel() : item.Label, this);
            label->setBuddy(control);
            grid->addWidget(label, row, col);
            grid->addWidget(cell, row, col + 1);
        }
        // Tab order follows item order and skips controls that take no focus, such as ReadOnly
        // boxes.
        if (control->focusPolicy() != Qt::NoFocus) {
            if (previous)
                setTabOrder(previous, control);
            previous = control;
        }
    }
    // Only the control columns (odd numbers) stretch, so the labels keep their natural width.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
    // The watch is made once every control exists, and lists are filled before ShowValues so the
    // combos have rows to select.
    m_watch = std::make_unique<TDataSetWatch>(&m_record, [this] { ShowValues(); });
    for (const TBound& b : m_bound)
        fillList(b);
    ShowValues();
}

TRecordFra::~TRecordFra() = default;

QWidget* TRecordFra::makeControl(int index, QWidget*& cell)
{
    const TRecordItem item = m_bound[index].Item;
    TField* field = m_bound[index].Field;
    QWidget* control = nullptr;
    bool dots = false;
    switch (item.Kind) {
    case TRecordItem::Lookup: {
        auto* combo = new TznComboBox(this);
        combo->setEditable(false);
        // long names must not push the other fields out of sight
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(8);
        combo->SetLookupField(m_bound[index].Lookup);   // typing finds by 助查码 and code too
        // activated fires only on a user's choice, not on setCurrentIndex. The blank row's data is
        // an invalid QVariant, so choosing it writes null.
        connect(combo, &QComboBox::activated, this, [this, combo, index] {
            if (!m_showing)
                write(index, combo->currentData());
        });
        control = combo;
        dots = item.Pick;
        break;
    }
    case TRecordItem::Check: {
        auto* check = new QCheckBox(item.Label.isEmpty() ? field->DisplayLabel() : item.Label, this);
        connect(check, &QCheckBox::toggled, this, [this, index](bool on) {
            if (!m_showing)
                write(index, on);
        });
        control = check;
        break;
    }
    case TRecordItem::Class:
    case TRecordItem::Ware:
    case TRecordItem::ReadOnly: {
        auto* edit = new TznEdit(this);
        // the ware's code box takes a typed code or 助查码; its other boxes only show the ware
        const bool typed = item.Kind == TRecordItem::Ware && item.Field.compare(QLatin1String("WareCode"), Qt::CaseInsensitive) == 0;
        edit->setReadOnly(!typed);
        if (typed) {
            edit->setPlaceholderText(QStringLiteral("货号或助查码"));
            connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
                if (m_showing || !edit->isModified())
                    return;
                edit->setModified(false);
                emit WareTyped(edit->text());
            });
        }
        if (item.Kind == TRecordItem::ReadOnly)
            edit->setFocusPolicy(Qt::NoFocus);
        control = edit;
        dots = item.Kind != TRecordItem::ReadOnly;
        break;
    }
    case TRecordItem::Date:
    case TRecordItem::Text: {
        auto* edit = new TznEdit(this);
        if (item.Kind == TRecordItem::Date) {
            edit->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
            edit->setMaxLength(10);
            dots = true;
        } else if (field->Size > 0) {
            edit->setMaxLength(field->Size);
        }
        // Text: an empty box writes null. Date: a blank optional box writes null, a parseable date
        // is written, and half-typed text writes nothing; Store checks that text later.
        connect(edit, &QLineEdit::textEdited, this, [this, index](const QString& text) {
            if (m_showing)
                return;
            const TBound& b = m_bound[index];
            if (b.Item.Kind != TRecordItem::Date)
                write(index, text.isEmpty() ? QVariant() : QVariant(text));
            else if (const QString t = text.trimmed(); t.isEmpty() && !b.Item.Required)
                write(index, QVariant());
            else if (const QDate d = parseDate(t); d.isValid())
                write(index, dateValue(b, d));
        });
        control = edit;
        break;
    }
    }
    control->setMinimumWidth(item.Kind == TRecordItem::Check ? 0 : 100);
    cell = control;
    // With a "..." button, the control is moved into a cell widget. The cell goes into the grid,
    // while the control is returned for binding.
    if (dots) {
        cell = new QWidget(this);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(1);
        control->setParent(cell);
        h->addWidget(control, 1);
        auto* button = new QToolButton(cell);
        button->setObjectName(QStringLiteral("btnPick") + item.Field);
        button->setText(QStringLiteral("..."));
        button->setFocusPolicy(Qt::NoFocus);
        h->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, index] {
            if (m_bound[index].Item.Kind == TRecordItem::Date)
                showCalendar(index);
            else
                pick(index);
        });
    }
    return control;
}

void TRecordFra::pick(int index)
{
    const TBound& b = m_bound[index];
    // Picking a ware is left to the owner through PickRequested. The other kinds use the field's
    // own Pick, and ShowValues afterwards shows whatever it stored.
    if (b.Item.Kind == TRecordItem::Ware) {
        emit PickRequested(b.Item.Field);
        return;
    }
    bool changed = false;
    RunAction([&] {
        if (auto* supplier = dynamic_cast<TSupplierIdFld*>(b.Field))
            changed = supplier->Pick();
        else if (auto* client = dynamic_cast<TClientIdFld*>(b.Field))
            changed = client->Pick();
        else if (auto* cls = dynamic_cast<TClassCodeFld*>(b.Field))
            changed = cls->Pick();
    });
    if (changed)
        emit Changed(b.Item.Field);
    ShowValues();
}

void TRecordFra::showCalendar(int index)
{
    auto* edit = qobject_cast<QLineEdit*>(m_bound[index].Control);
    auto* calendar = new QCalendarWidget(this);
    // As a popup it closes on an outside click, and WA_DeleteOnClose deletes it then, so each
    // click builds a fresh calendar starting at the typed date or today.
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    const QDate typed = parseDate(edit->text().trimmed());
    calendar->setSelectedDate(typed.isValid() ? typed : QDate::currentDate());
    connect(calendar, &QCalendarWidget::activated, this, [this, calendar, edit, index](const QDate& d) {
        calendar->close();
        edit->setText(dateText(d));
        write(index, dateValue(m_bound[index], d));
        edit->setFocus();
    });
    calendar->move(edit->mapToGlobal(QPoint(0, edit->height())));
    calendar->show();
    calendar->setFocus();
}

QVariant TRecordFra::dateValue(const TBound& b, const QDate& date) const
{
    // DateTime fields get midnight of the date; other fields get a plain QDate.
    return b.Field->DataType() == TFieldType::DateTime ? QVariant(date.startOfDay()) : QVariant(date);
}

void TRecordFra::fillList(const TBound& b)
{
    auto* combo = qobject_cast<QComboBox*>(b.Control);
    if (!combo)
        return;
    // The rollback restores m_showing's earlier value, so this works both alone and from inside
    // ShowValues.
    const QScopedValueRollback guard(m_showing, true);
    const QVariant chosen = combo->currentData();
    combo->clear();
    if (!b.Item.Required)
        combo->addItem(QString(), QVariant());
    // the names of the master rows as they are now, the id kept with each
    if (TDataSet* list = b.Lookup ? b.Lookup->LookupDataSet : nullptr; list && list->Active()) {
        TField* name = list->FieldByName(b.Lookup->LookupResultField);
        TField* key = list->FieldByName(b.Lookup->LookupKeyFields);
        for (int row = 0; row < list->RecordCount(); ++row)
            combo->addItem(name->DisplayTextAt(list->RowAt(row)), key->ValueAt(list->RowAt(row)));
    }
    // The previous id is found again by its data, and an id no longer listed gives -1. With
    // nothing chosen, an optional list selects its blank row 0 and a required one selects nothing.
    combo->setCurrentIndex(chosen.isValid() ? combo->findData(chosen) : (b.Item.Required ? -1 : 0));
}

QWidget* TRecordFra::Control(const QString& field) const
{
    for (const TBound& b : m_bound)
        if (b.Item.Field.compare(field, Qt::CaseInsensitive) == 0)
            return b.Control;
    return nullptr;
}

QList<QWidget*> TRecordFra::Controls() const
{
    QList<QWidget*> out;
    for (const TBound& b : m_bound)
        out << b.Control;
    return out;
}

void TRecordFra::write(int index, const QVariant& value)
{
    const TBound& b = m_bound[index];
    bool written = false;
    RunAction([&] {
        // With no row to edit nothing is written, and written stays false whenever the action does
        // not reach its end.
        if (!m_record.Active() || m_record.IsEmpty())
            return;
        if (!InEditMode(m_record))
            m_record.Edit();
        b.Field->SetValue(value);
        written = true;
    });
    if (written)
        emit Changed(b.Item.Field);
    else
        ShowValues();   // a refused value: the control shows the record again
}

// Date boxes may hold text that was never written because it did not parse, so this checks every
// enabled one. It stops at the first refusal, focusing and selecting that box.
bool TRecordFra::Store()
{
    for (int i = 0; i < m_bound.size(); ++i) {
        const TBound& b = m_bound[i];
        auto* edit = qobject_cast<QLineEdit*>(b.Control);
        if (!edit || b.Item.Kind != TRecordItem::Date || !edit->isEnabled())
            continue;
        const QString text = edit->text().trimmed();
        const QDate d = parseDate(text);
        QString refusal;
        if (!text.isEmpty() && !d.isValid())
            refusal = QStringLiteral("\"%1\" 不是有效的日期.").arg(text);
        else if (text.isEmpty() && b.Item.Required) {
            // "请填写日期." for a box labelled 日期, "请填写日期 (至)." for one labelled 至
            const QString label = b.Item.Label.isEmpty() ? b.Field->DisplayLabel() : b.Item.Label;
            refusal = label.contains(QStringLiteral("日期")) ? QStringLiteral("请填写%1.").arg(label) : QStringLiteral("请填写日期 (%1).").arg(label);
        }
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        const QVariant value = text.isEmpty() ? QVariant() : dateValue(b, d);
        // Writes only on a real difference. Example: the field holds 2008-02-01 and the box says
        // "2008-2-1", so nothing is written.
        if (b.Field->IsNull() != text.isEmpty() || (d.isValid() && b.Field->AsDate() != d))
            write(i, value);
    }
    return true;
}

void TRecordFra::ShowValues()
{
    if (m_showing)
        return;
    const QScopedValueRollback guard(m_showing, true);
    const bool has = m_record.Active() && !m_record.IsEmpty();
    for (const TBound& b : m_bound) {
        const QVariant v = has ? b.Field->Value() : QVariant();
        const bool empty = v.isNull() || !v.isValid();
        switch (b.Item.Kind) {
        case TRecordItem::Lookup: {
            auto* combo = static_cast<QComboBox*>(b.Control);
            // An empty optional value selects the blank row, and an empty required value selects
            // nothing.
            int at = empty ? (b.Item.Required ? -1 : 0) : combo->findData(v);
            if (at < 0 && !empty) {
                // a master row added since the list was filled (a picker may have added it)
                fillList(b);
                at = combo->findData(v);
            }
            // An optional list shows its blank row when the id is still not listed after a refill.
            combo->setCurrentIndex(b.Item.Required ? at : std::max(0, at));
            break;
        }
        case TRecordItem::Check:
            static_cast<QCheckBox*>(b.Control)->setChecked(has && b.Field->AsBoolean());
            break;
        case TRecordItem::Date: {
            // a date keeps the way it was typed while it means the stored date
            auto* edit = static_cast<QLineEdit*>(b.Control);
            const QString typed = edit->text().trimmed();
            // Text that parses to the stored date is left as typed, so "2008-2-1" is not
            // reformatted to "2008-02-01".
            const bool same = has && (empty ? typed.isEmpty() : parseDate(typed) == b.Field->AsDate());
            if (!same)
                edit->setText(has && !empty ? dateText(b.Field->AsDate()) : QString());
            break;
        }
        case TRecordItem::Class: {
            auto* cls = dynamic_cast<TClassCodeFld*>(b.Field);
            // Shows the class path, else the class name, else the field's own display text.
            QString text = has && cls && cls->PathFld() ? cls->PathFld()->DisplayText() : QString();
            if (text.isEmpty() && has && cls && cls->NameFld())
                text = cls->NameFld()->DisplayText();
            static_cast<QLineEdit*>(b.Control)->setText(text.isEmpty() && has ? b.Field->DisplayText() : text);
            break;
        }
        case TRecordItem::Text:
        case TRecordItem::Ware:
        case TRecordItem::ReadOnly: {
            auto* edit = static_cast<QLineEdit*>(b.Control);
            const QString text = has ? b.Field->DisplayText() : QString();
            // setText only on a difference, because setText also clears the edit's modified flag,
            // which the ware box checks before emitting WareTyped.
            if (edit->text() != text)
                edit->setText(text);
            break;
        }
        }
    }
}

void TRecordFra::SetEditable(bool editable, const QColor& readOnly)
{
    // Disabling the frame disables every control in it; the colour only marks the state.
    setEnabled(editable);
    for (const TBound& b : m_bound)
        PaintControlBackground(b.Control, editable ? QColor(Qt::white) : readOnly);
}

bool TRecordFra::eventFilter(QObject* watched, QEvent* event)
{
    // Events of objects that are not bound controls pass through unchanged.
    const auto at = std::find_if(m_bound.cbegin(), m_bound.cend(), [watched](const TBound& b) { return b.Control == watched; });
    if (at == m_bound.cend())
        return QFrame::eventFilter(watched, event);
    // a list shows the master rows added or renamed since the window opened
    if (event->type() == QEvent::FocusIn)
        fillList(*at);
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter with no modifier other than Shift or keypad is consumed. On the last control, with
    // Submitted connected, it submits; otherwise it moves focus forward, or back with Shift.
    if (isEnter(key) && !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        const bool back = key->modifiers() & Qt::ShiftModifier;
        if (!back && at == m_bound.cend() - 1 && isSignalConnected(QMetaMethod::fromSignal(&TRecordFra::Submitted)))
            emit Submitted();
        else
            focusNextPrevChild(!back);
        return true;
    }
    // Up and Down step the date a day
    if (at->Item.Kind == TRecordItem::Date && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier) {
        auto* edit = static_cast<QLineEdit*>(at->Control);
        const QDate typed = parseDate(edit->text().trimmed());
        // Up adds a day and Down takes one away; unparseable text jumps to today. The new date is
        // written at once.
        const QDate d = typed.isValid() ? typed.addDays(key->key() == Qt::Key_Up ? 1 : -1) : QDate::currentDate();
        edit->setText(dateText(d));
        write(int(at - m_bound.cbegin()), dateValue(*at, d));
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
