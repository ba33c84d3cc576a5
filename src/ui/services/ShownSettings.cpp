/*
 * Takes the number formats and captions when constructed. ApplyToOpenWindows compares them with
 * the values in force after the settings change and walks every widget of the application. A label
 * whose text is an old caption gets the new one. Each grid's data set, visited once, gets its
 * numeric display formats and its field titles moved to the new values, and FieldsChanged is
 * called only for a set in which something changed.
 */
#include "services/ShownSettings.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "grid/znDBGrid.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"

#include <QApplication>
#include <QLabel>
#include <QSet>

TShownSettings::TShownSettings()
    : m_quantity(QuantityFormat()), m_price(PriceFormat())
{
    for (int key : CaptionKeys())
        m_captions.insert(key, CaptionOf(key));
}

void TShownSettings::ApplyToOpenWindows() const
{
    // Maps old caption text to new text, only for keys whose caption changed. For example, a key
    // renamed from "品名" to "名称" gives the entry "品名" → "名称".
    QHash<QString, QString> captions;
    for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it)
        if (const QString now = CaptionOf(it.key()); now != it.value())
            captions.insert(it.value(), now);
    // "城东仓|品名" keeps its group and renames its title
    const auto renamed = [&](const QString& label) {
        // With no bar, lastIndexOf gives -1. The title is then the whole label and left(0) is
        // empty, so a plain title is renamed whole.
        const qsizetype bar = label.lastIndexOf(u'|');
        const QString title = label.mid(bar + 1);
        return captions.contains(title) ? label.left(bar + 1) + captions.value(title) : label;
    };

    QSet<TDataSet*> done;
    for (QWidget* w : QApplication::allWidgets()) {
        // a field's label beside its box in an open window ("批号", "规格:")
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = label->text();
            // Both the ASCII and the full-width colon are accepted and kept. For example, "规格：" is
            // looked up as "规格" and gets "：" back after the new caption.
            const bool colon = text.endsWith(u':') || text.endsWith(u'：');
            const QString bare = colon ? text.chopped(1) : text;
            if (captions.contains(bare))
                label->setText(captions.value(bare) + (colon ? text.right(1) : QString()));
            continue;
        }
        auto* grid = qobject_cast<TznDBGrid*>(w);
        TDataSet* ds = grid ? grid->DataSet() : nullptr;
        // Several grids can show one data set; done makes each set go through this only once.
        if (!ds || done.contains(ds))
            continue;
        done.insert(ds);
        bool changed = false;
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* f = ds->Fields(i);
            if (f->IsNumeric() && !f->DisplayFormat.isEmpty()) {
                // Compared by data pointer, not by text: only a format that still shares the
                // stored copy's data is taken for a quantity or a price.
                const QString now = f->DisplayFormat.constData() == m_quantity.constData() ? QuantityFormat()
                                    : f->DisplayFormat.constData() == m_price.constData()  ? PriceFormat()
                                                                                           : f->DisplayFormat;
                // the same text again is taken too, so that the next change still finds the field
                changed = changed || now != f->DisplayFormat;
                f->DisplayFormat = now;
            }
            if (const QString label = renamed(f->DisplayLabel()); label != f->DisplayLabel()) {
                f->SetDisplayLabel(label);
                changed = true;
            }
        }
        // Sets with no change are not told.
        if (changed)
            ds->FieldsChanged();
    }
}
