/*
 * Provides the bill-query criteria for four kinds of bill and the frame that edits a criteria
 * record. CreateBillCriteria picks an implementation by kind; each one exposes its record, its
 * bill list and, where the kind has them, line and ware-sum sets with their queries.
 * TBillCriteriaFra builds one labelled control per item and writes each edit straight into the
 * record. It redraws from the record through a TDataSetWatch, and m_showing keeps writes and
 * redraws from feeding back into each other.
 */
#include "BillCriteria.h"

#include "base/ActionGuard.h"
#include "base/znComboBox.h"
#include "base/znEdit.h"

#include "data/DataSet.h"
#include "data/DataSetWatch.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "data/QuerySet.h"
#include "documents/BillQuery.h"
#include "masterdata/IdFlds.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QToolButton>

// ---------------------------------------------------------------- criteria of the four kinds

int TBillCriteria::StepFound(bool next)
{
    // Moves the bill list's cursor one row and returns the new row's id. It returns 0 when the
    // list is closed or empty, or when RecNo, counted from 1, is already at the end. For example,
    // with 5 rows at RecNo 5, next gives 0.
    TDataSet& list = *Bills().DataSet();
    if (!list.Active() || list.IsEmpty())
        return 0;
    if (next ? list.RecNo() >= list.RecordCount() : list.RecNo() <= 1)
        return 0;
    next ? list.Next() : list.Prior();
    return Bills().IdFld->AsInteger();
}

namespace {

// Put-in and take-out: the criteria record owns all three answers.
template <class Report>
class TIoCriteria : public TBillCriteria {
public:
    // The kind number is stored because put-in (0) and take-out (1) share this template.
    explicit TIoCriteria(int kind) : m_kind(kind) {}
    int Kind() const override { return m_kind; }
    TZnClientDataSet& Record() override { return m_report; }
    void Reset() override { m_report.Reset(); }
    TBillMaster& Bills() override { return *m_report.BillSet; }
    int QueryBills() override { return m_report.QueryBills(); }
    TDataSet* Lines() override { return m_report.WareBizrecordSet->DataSet(); }
    int QueryLines() override { return m_report.QueryLines(); }
    TDataSet* WareSum() override { return m_report.WareSumSet->DataSet(); }
    int QueryWareSum() override { return m_report.QueryWareSum(); }
    TField* LineBillIdFld() override { return m_report.WareBizrecordSet->BillIdFld; }
    TLineQuery LineQuery() override { return m_report.LineQuery(); }
    std::unique_ptr<TLinePages> NewLinePages() override { return std::make_unique<TLinePages>(*m_report.WareBizrecordSet); }

private:
    int m_kind;
    Report m_report;
};

// Move: the criteria record with result sets of its own.
class TMoveCriteria : public TBillCriteria {
public:
    int Kind() const override { return 2; }
    // Kind 2 keeps the criteria record apart from its result sets, and each query of m_where is
    // handed the set it fills.
    TZnClientDataSet& Record() override { return m_where; }
    void Reset() override { m_where.Reset(); }
    TBillMaster& Bills() override { return m_bills; }
    int QueryBills() override { return m_where.QueryBills(m_bills); }
    TDataSet* Lines() override { return m_lines.DataSet(); }
    int QueryLines() override { return m_where.QueryLines(m_lines); }
    TDataSet* WareSum() override { return m_sum.DataSet(); }
    int QueryWareSum() override { return m_where.QueryWareSum(m_sum); }
    TField* LineBillIdFld() override { return m_lines.BillIdFld; }
    TLineQuery LineQuery() override { return m_where.LineQuery(); }
    std::unique_ptr<TLinePages> NewLinePages() override { return std::make_unique<TLinePages>(m_lines); }

private:
    TMoveWhere m_where;
    TMoveMaster m_bills;
    TMoveWareQrySet m_lines;
    TMoveWareSumSet m_sum;
};

// Stocktake: a bill list only.
class TRegulateCriteria : public TBillCriteria {
public:
    int Kind() const override { return 3; }
    TZnClientDataSet& Record() override { return m_fndr; }
    void Reset() override { m_fndr.Reset(); }
    TBillMaster& Bills() override { return *m_fndr.ResultSet; }
    int QueryBills() override { return m_fndr.QueryBills(); }

private:
    TRegulateFndr m_fndr;
};

} // namespace

std::unique_ptr<TBillCriteria> CreateBillCriteria(int kind)
{
    // Any kind other than 0, 1 or 2 gets the stocktake criteria, for example 7 or -1.
    switch (kind) {
    case 0: return std::make_unique<TIoCriteria<TPutinReport>>(0);
    case 1: return std::make_unique<TIoCriteria<TTakeoutReport>>(1);
    case 2: return std::make_unique<TMoveCriteria>();
    default: return std::make_unique<TRegulateCriteria>();
    }
}

// ---------------------------------------------------------------- criteria controls

namespace {

// The lookup field an id field adds beside itself.
TField* lookupOf(TDataSet& ds, const QString& idName)
{
    // Returns the first lookup field whose KeyFields equals the id name, ignoring case. A lookup
    // keyed on several fields never matches.
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (TField* f = ds.Fields(i); f->FieldKind() == TFieldKind::Lookup && f->KeyFields.compare(idName, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

// Dates are typed as 2008-02-01; 2008-2-1 is taken too.
QDate parseDate(const QString& text)
{
    // The strict form is tried first, then the loose one. For example, "2008-2-1" fails yyyy-MM-dd
    // and parses with yyyy-M-d. Empty or bad text gives an invalid date.
    QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    return d;
}

} // namespace

TBillCriteriaFra::TBillCriteriaFra(TDataSet& record, const QList<TCriteriaItem>& items, int columns, QWidget* parent)
    : QFrame(parent), m_record(record)
{
    setObjectName(QStringLiteral("CriteriaFra"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    int index = 0;
    for (const TCriteriaItem& item : items) {
        // An item naming a field the record lacks gets no control and no grid cell, so later items
        // move up.
        TBound b{item, record.FindField(item.Field), nullptr};
        if (!b.Field)
            continue;
        QWidget* control = nullptr;
        QWidget* cell = nullptr;
        // The index each slot captures is the control's place in m_bound, which skipped items do
        // not advance.
        const int i = m_bound.size();
        if (item.Kind == TCriteriaItem::Lookup) {
            auto* combo = new TznComboBox(this);
            combo->setEditable(false);
            // long names must not push the other fields out of sight
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(8);
            b.Lookup = lookupOf(record, item.Field);
            combo->SetLookupField(b.Lookup);   // typing finds by 助查码 and code too
            // Only user choices, including those found by typed search, emit activated. Refills
            // and redraws use setCurrentIndex, which does not, and m_showing blocks any echo
            // anyway.
            connect(combo, &QComboBox::activated, this, [this, combo, i] {
                if (!m_showing)
                    write(m_bound[i], combo->currentData());
            });
            control = combo;
        } else {
            auto* edit = new TznEdit(this);
            if (item.Kind == TCriteriaItem::Date) {
                edit->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
                edit->setMaxLength(10);
            } else if (b.Field->Size > 0) {
                edit->setMaxLength(b.Field->Size);
            }
            // textEdited fires only for user edits. A date is written only when it is empty or
            // parses, so a half-typed "2008-0" leaves the record's date as it was until Store
            // checks it.
            connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                if (m_showing)
                    return;
                const TBound& bound = m_bound[i];
                if (bound.Item.Kind != TCriteriaItem::Date)
                    write(bound, text.isEmpty() ? QVariant() : QVariant(text));
                else if (text.trimmed().isEmpty())
                    write(bound, QVariant());
                else if (const QDate d = parseDate(text.trimmed()); d.isValid())
                    write(bound, QDateTime(d, QTime(0, 0)));
            });
            control = edit;
        }
        control->setObjectName(QStringLiteral("edt") + item.Field);
        control->setMinimumWidth(100);
        control->installEventFilter(this);
        cell = control;
        if (item.Pick) {
            cell = new QWidget(this);
            auto* h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(1);
            h->addWidget(control, 1);
            auto* dots = new QToolButton(cell);
            dots->setObjectName(QStringLiteral("btnPick") + item.Field);
            dots->setText(QStringLiteral("..."));
            dots->setFocusPolicy(Qt::NoFocus);
            h->addWidget(dots);
            connect(dots, &QToolButton::clicked, this, [this, i] {
                // The picker runs inside the action guard, and the controls are redrawn from the
                // record once it returns.
                RunAction([&] {
                    TField* f = m_bound[i].Field;
                    // Only supplier and client id fields have a picker here; for any other field,
                    // the button only redraws.
                    if (auto* supplier = dynamic_cast<TSupplierIdFld*>(f))
                        supplier->Pick();
                    else if (auto* client = dynamic_cast<TClientIdFld*>(f))
                        client->Pick();
                    showValues();
                });
            });
        }
        auto* label = new QLabel(item.Label.isEmpty() ? b.Field->DisplayLabel() : item.Label, this);
        label->setBuddy(control);
        // Item n goes to row n / columns, with its label in grid column 2·(n % columns) and its
        // control one column to the right. For example, with 3 columns, item 4 sits in row 1, grid
        // columns 2 and 3.
        grid->addWidget(label, index / columns, (index % columns) * 2);
        grid->addWidget(cell, index / columns, (index % columns) * 2 + 1);
        if (!m_bound.isEmpty())
            setTabOrder(m_bound.last().Control, control);
        b.Control = control;
        m_bound.append(b);
        ++index;
    }
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
    m_watch = std::make_unique<TDataSetWatch>(&m_record, [this] { showValues(); });
    for (const TBound& b : m_bound)
        fillList(b);
    showValues();
}

void TBillCriteriaFra::fillList(const TBound& b)
{
    auto* combo = qobject_cast<QComboBox*>(b.Control);
    if (!combo)
        return;
    // m_showing is held for the rebuild and restored on return, so any redraw asked for meanwhile
    // is skipped.
    const QScopedValueRollback guard(m_showing, true);
    const QVariant chosen = combo->currentData();
    combo->clear();
    // Entry 0 is always the empty choice with a null id, which means no limit.
    combo->addItem(QString(), QVariant());
    // the names of the master rows as they are now, the id kept with each
    if (TDataSet* list = b.Lookup ? b.Lookup->LookupDataSet : nullptr; list && list->Active()) {
        // A missing lookup, or a list that is not active, leaves only the empty entry.
        TField* name = list->FieldByName(b.Lookup->LookupResultField);
        TField* key = list->FieldByName(b.Lookup->LookupKeyFields);
        for (int row = 0; row < list->RecordCount(); ++row)
            combo->addItem(name->DisplayTextAt(list->RowAt(row)), key->ValueAt(list->RowAt(row)));
    }
    // The previous id is chosen again while it still exists; otherwise index 0 is chosen. For
    // example, a chosen supplier since deleted from the master list falls back to the empty entry.
    combo->setCurrentIndex(std::max(0, chosen.isValid() ? combo->findData(chosen) : 0));
}

TBillCriteriaFra::~TBillCriteriaFra() = default;

QWidget* TBillCriteriaFra::Control(const QString& field) const
{
    for (const TBound& b : m_bound)
        if (b.Item.Field.compare(field, Qt::CaseInsensitive) == 0)
            return b.Control;
    return nullptr;
}

QList<QWidget*> TBillCriteriaFra::Controls() const
{
    QList<QWidget*> out;
    for (const TBound& b : m_bound)
        out << b.Control;
    return out;
}

void TBillCriteriaFra::write(const TBound& b, const QVariant& value)
{
    RunAction([&] {
        // A closed or empty record takes no write, and the control keeps its text.
        if (!m_record.Active() || m_record.IsEmpty())
            return;
        // m_showing is held during SetValue so that the record's change notice does not redraw the
        // control being typed in.
        const QScopedValueRollback guard(m_showing, true);
        if (!InEditMode(m_record))
            m_record.Edit();
        b.Field->SetValue(value);
    });
}

bool TBillCriteriaFra::Store()
{
    for (const TBound& b : m_bound) {
        auto* edit = qobject_cast<QLineEdit*>(b.Control);
        if (!edit || b.Item.Kind != TCriteriaItem::Date)
            continue;
        const QString text = edit->text().trimmed();
        const QDate d = parseDate(text);
        // The first bad date stops the loop, so dates before it are already written and those
        // after it are not.
        if (!text.isEmpty() && !d.isValid()) {
            ShowInfo(QStringLiteral("\"%1\" 不是有效的日期.").arg(text));
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        write(b, text.isEmpty() ? QVariant() : QVariant(QDateTime(d, QTime(0, 0))));
    }
    return true;
}

void TBillCriteriaFra::showValues()
{
    if (m_showing)
        return;
    const QScopedValueRollback guard(m_showing, true);
    const bool has = m_record.Active() && !m_record.IsEmpty();
    for (const TBound& b : m_bound) {
        const QVariant v = has ? b.Field->Value() : QVariant();
        if (auto* combo = qobject_cast<QComboBox*>(b.Control)) {
            // A null or missing value, or an id not in the list, shows the empty entry.
            const int at = v.isNull() || !v.isValid() ? 0 : combo->findData(v);
            combo->setCurrentIndex(std::max(0, at));
        } else if (auto* edit = qobject_cast<QLineEdit*>(b.Control)) {
            if (b.Item.Kind != TCriteriaItem::Date) {
                const QString text = has ? b.Field->AsString() : QString();
                // Text is set only when it differs, so an unchanged box keeps its cursor and
                // selection.
                if (edit->text() != text)
                    edit->setText(text);
                continue;
            }
            // a date keeps the way it was typed while it means the stored date
            const QString typed = edit->text().trimmed();
            // For example, "2008-2-1" typed for a stored 2008-02-01 stays as typed, and an empty
            // box with a stored null also stays. Anything else is replaced with the yyyy-MM-dd
            // text.
            const bool same = has && (b.Field->IsNull() ? typed.isEmpty() : parseDate(typed) == b.Field->AsDate());
            if (!same)
                edit->setText(has && !b.Field->IsNull() ? b.Field->AsDate().toString(QStringLiteral("yyyy-MM-dd")) : QString());
        }
    }
}

bool TBillCriteriaFra::eventFilter(QObject* watched, QEvent* event)
{
    // a list shows the master rows added or renamed since the window opened
    if (event->type() == QEvent::FocusIn)
        for (const TBound& b : m_bound)
            if (b.Control == watched)
                fillList(b);
    // Enter without Shift on the last control emits Submitted and is consumed, so focus does not
    // move. Shift+Enter and other keys still reach the control.
    if (event->type() == QEvent::KeyPress && !m_bound.isEmpty() && watched == m_bound.last().Control) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            emit Submitted();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
