/*
 * Builds a criteria panel from a list of items, one editor per item whose field exists in the
 * record set, and keeps those editors and that record in step in both directions. Edits write
 * straight into the record, putting it into edit mode first, and emit Changed with the field name;
 * a TDataSetWatch on the record calls ShowValues whenever the record changes. m_showing is set
 * while ShowValues pushes values into the editors, so their change signals do not write those
 * values back. Ware codes are not resolved here: typing emits WareTyped, the pick button emits
 * WarePickRequested, and Enter on the last editor emits Submitted.
 */
#include "StockCriteriaFra.h"

#include "base/ActionGuard.h"
#include "base/znComboBox.h"
#include "data/DataSet.h"
#include "data/DataSetWatch.h"
#include "data/Field.h"
#include "masterdata/IdFlds.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The lookup field that shows the names of the id field `idName`.
TField* lookupOf(TDataSet& ds, const QString& idName)
{
    // Returns the first lookup field keyed on idName, compared without case; null when there is
    // none.
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (TField* f = ds.Fields(i); f->FieldKind() == TFieldKind::Lookup && f->KeyFields.compare(idName, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

} // namespace

TStockCriteriaFra::TStockCriteriaFra(TDataSet& record, const QList<TStockCriteriaItem>& items, int columns, QWidget* parent)
    : QFrame(parent), m_record(record)
{
    setObjectName(QStringLiteral("CriteriaFra"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    int index = 0;
    for (const TStockCriteriaItem& item : items) {
        // Items whose field is not in the record are skipped and take no grid cell.
        TBound b{item, record.FindField(item.Field), nullptr};
        if (!b.Field)
            continue;
        // The editor's position in m_bound, captured by the signal handlers; it matches because
        // each placed item is appended in the same order.
        const int i = m_bound.size();
        QWidget* control = nullptr;
        QWidget* cell = nullptr;
        QToolButton* dots = nullptr;
        switch (item.Kind) {
        case TStockCriteriaItem::Lookup: {
            auto* combo = new TznComboBox(this);
            combo->setEditable(false);
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(8);
            TField* lookup = lookupOf(record, item.Field);
            combo->SetLookupField(lookup);   // typing finds by 助查码 and code too
            // The list is filled once, here, from the lookup set's rows with the key as item data;
            // an inactive or missing lookup set leaves the combo empty.
            if (lookup && lookup->LookupDataSet && lookup->LookupDataSet->Active()) {
                TDataSet* list = lookup->LookupDataSet;
                TField* name = list->FieldByName(lookup->LookupResultField);
                TField* key = list->FieldByName(lookup->LookupKeyFields);
                for (int row = 0; row < list->RecordCount(); ++row)
                    combo->addItem(name->DisplayTextAt(list->RowAt(row)), key->ValueAt(list->RowAt(row)));
            }
            // activated fires only on the operator's choice, not on ShowValues' setCurrentIndex.
            connect(combo, &QComboBox::activated, this, [this, combo, i] {
                if (!m_showing)
                    write(m_bound[i], combo->currentData());
            });
            control = combo;
            break;
        }
        case TStockCriteriaItem::Date: {
            auto* edit = new QDateEdit(this);
            edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            edit->setCalendarPopup(true);
            connect(edit, &QDateEdit::dateChanged, this, [this, i](const QDate& d) {
                if (!m_showing)
                    write(m_bound[i], d.startOfDay());
            });
            control = edit;
            break;
        }
        case TStockCriteriaItem::Check: {
            auto* check = new QCheckBox(item.Label, this);
            connect(check, &QCheckBox::toggled, this, [this, i](bool on) {
                if (!m_showing)
                    write(m_bound[i], on);
            });
            control = check;
            break;
        }
        case TStockCriteriaItem::Class:
        case TStockCriteriaItem::Ware: {
            auto* edit = new QLineEdit(this);
            // the ware's code box takes a typed code or 助查码; its other boxes only show the ware
            const bool typed = item.Kind == TStockCriteriaItem::Ware && item.Field.compare(QLatin1String("WareCode"), Qt::CaseInsensitive) == 0;
            edit->setReadOnly(!typed);
            if (typed) {
                edit->setPlaceholderText(QStringLiteral("货号或助查码"));
                connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
                    // editingFinished also fires on leaving the box; the modified flag limits
                    // WareTyped to text the operator changed, and clearing it stops a second emit
                    // for the same text.
                    if (m_showing || !edit->isModified())
                        return;
                    edit->setModified(false);
                    emit WareTyped(edit->text());
                });
            }
            control = edit;
            dots = new QToolButton(this);
            dots->setObjectName(QStringLiteral("btnPick") + item.Field);
            dots->setText(QStringLiteral("..."));
            dots->setFocusPolicy(Qt::NoFocus);
            if (item.Kind == TStockCriteriaItem::Ware) {
                connect(dots, &QToolButton::clicked, this, &TStockCriteriaFra::WarePickRequested);
            } else {
                connect(dots, &QToolButton::clicked, this, [this, i] {
                    RunAction([&] {
                        // Changed is emitted only when the pick returns true; the boxes are
                        // refreshed either way.
                        if (auto* cls = dynamic_cast<TClassCodeFld*>(m_bound[i].Field); cls && cls->Pick())
                            emit Changed(m_bound[i].Item.Field);
                        ShowValues();
                    });
                });
            }
            break;
        }
        case TStockCriteriaItem::Text: {
            auto* edit = new QLineEdit(this);
            // A positive field size limits the typed length.
            if (b.Field->Size > 0)
                edit->setMaxLength(b.Field->Size);
            connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                if (!m_showing)
                    write(m_bound[i], text.isEmpty() ? QVariant() : QVariant(text));
            });
            control = edit;
            break;
        }
        }
        control->setObjectName(QStringLiteral("edt") + item.Field);
        control->setMinimumWidth(item.Kind == TStockCriteriaItem::Check ? 0 : 100);
        // Each editor goes through eventFilter, so Enter moves on.
        control->installEventFilter(this);
        cell = control;
        if (dots) {
            cell = new QWidget(this);
            auto* h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(1);
            h->addWidget(control, 1);
            h->addWidget(dots);
        }
        // Each item takes two grid columns, label then editor, with `columns` items per row: with
        // 2 columns the fourth placed item (index 3) lands in row 1, columns 2 and 3. A check box
        // carries its own text and spans both.
        if (item.Kind == TStockCriteriaItem::Check) {
            grid->addWidget(cell, index / columns, (index % columns) * 2, 1, 2);
        } else {
            auto* label = new QLabel(item.Label.isEmpty() ? b.Field->DisplayLabel() : item.Label, this);
            label->setBuddy(control);
            grid->addWidget(label, index / columns, (index % columns) * 2);
            grid->addWidget(cell, index / columns, (index % columns) * 2 + 1);
        }
        // Tab follows the order the items were placed.
        if (!m_bound.isEmpty())
            setTabOrder(m_bound.last().Control, control);
        b.Control = control;
        m_bound.append(b);
        ++index;
    }
    // Created after all editors exist, so its ShowValues calls always meet the full list.
    m_watch = std::make_unique<TDataSetWatch>(&m_record, [this] { ShowValues(); });
    ShowValues();
}

TStockCriteriaFra::~TStockCriteriaFra() = default;

// Matches the field name without case and returns the first match, or null.
QWidget* TStockCriteriaFra::Control(const QString& field) const
{
    for (const TBound& b : m_bound)
        if (b.Item.Field.compare(field, Qt::CaseInsensitive) == 0)
            return b.Control;
    return nullptr;
}

QList<QWidget*> TStockCriteriaFra::Controls() const
{
    QList<QWidget*> out;
    for (const TBound& b : m_bound)
        out << b.Control;
    return out;
}

void TStockCriteriaFra::write(const TBound& b, const QVariant& value)
{
    RunAction([&] {
        // Edit is called only when the record is not already being edited.
        if (!InEditMode(m_record))
            m_record.Edit();
        b.Field->SetValue(value);
    });
    emit Changed(b.Item.Field);
}

void TStockCriteriaFra::ShowValues()
{
    // Returns at once when re-entered, as when the watch fires while values are being shown, or
    // when the record set has no row.
    if (m_showing || m_record.RecordCount() == 0)
        return;
    m_showing = true;
    for (const TBound& b : m_bound) {
        switch (b.Item.Kind) {
        case TStockCriteriaItem::Lookup: {
            auto* combo = static_cast<QComboBox*>(b.Control);
            // findData gives -1 when the value has no item, which leaves the combo with no
            // selection.
            combo->setCurrentIndex(combo->findData(b.Field->Value()));
            break;
        }
        case TStockCriteriaItem::Date: {
            const QDate d = b.Field->AsDate();
            // An empty or invalid date shows today, without writing today into the record.
            static_cast<QDateEdit*>(b.Control)->setDate(d.isValid() ? d : QDate::currentDate());
            break;
        }
        case TStockCriteriaItem::Check:
            static_cast<QCheckBox*>(b.Control)->setChecked(b.Field->AsBoolean());
            break;
        case TStockCriteriaItem::Class: {
            auto* cls = dynamic_cast<TClassCodeFld*>(b.Field);
            // A class shows its path, else its name, else the field's own text.
            QString text = cls && cls->PathFld() ? cls->PathFld()->DisplayText() : QString();
            if (text.isEmpty() && cls && cls->NameFld())
                text = cls->NameFld()->DisplayText();
            static_cast<QLineEdit*>(b.Control)->setText(text.isEmpty() ? b.Field->DisplayText() : text);
            break;
        }
        case TStockCriteriaItem::Ware:
        case TStockCriteriaItem::Text:
            static_cast<QLineEdit*>(b.Control)->setText(b.Field->DisplayText());
            break;
        }
    }
    m_showing = false;
}

bool TStockCriteriaFra::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare Enter or Return counts: on the last editor it submits, on any other it moves
        // focus like Tab, and the key is consumed either way.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (!m_bound.isEmpty() && watched == m_bound.last().Control)
                emit Submitted();
            else
                focusNextChild();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
