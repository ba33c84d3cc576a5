#pragma once

#include <QString>
#include <vector>

// One grid column as a saved layout sees it.
struct TLayoutColumn {
    QString FieldName;
    bool Visible = true;
    int Width = 0;   // pixels

    bool operator==(const TLayoutColumn&) const = default;
};

// Layout texts are one "WareName=True120" line per column in display order, joined by CR LF:
// the field name, "True" or "False" for visibility, then the width in pixels.
QString LayoutTextOf(const std::vector<TLayoutColumn>& columns);

// Widths read from a layout text are kept in this range: a stored 0 or a huge number would hide
// a column or push the others out of sight.
constexpr int MinLayoutColumnWidth = 16;
constexpr int MaxLayoutColumnWidth = 2000;

// Applies a layout text to `columns` (display order, the default columns on entry): first the
// visibility and width of every column named in the text, then, from the last line to the first,
// each named column moves to its line's position. Unnamed lines are skipped; columns without a
// line keep their default place. "True" and "False" are read in any case. A line that cannot be read (a width that is no number) stops
// the application there, keeping what was applied: the result is false then.
bool ApplyLayoutText(std::vector<TLayoutColumn>& columns, const QString& text);

// The layout text stored under `layoutId` in syscols; empty when there is none.
QString LoadLayoutText(int layoutId);
// Stores `text` under `layoutId`: updates the row when one exists, otherwise inserts it.
// True when one row was written.
bool SaveLayoutText(int layoutId, const QString& text);
