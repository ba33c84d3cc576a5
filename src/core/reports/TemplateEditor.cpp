/*
 * Holds a layout being designed, together with the current selection, a clipboard, and undo and
 * redo stacks of steps, each step being one or more commands. Every change goes through Do, which
 * runs the command, moves the selection to what the command picks, empties the redo stack, and
 * either starts a new step or adds to the last one. Commands join in two ways: BeginStep and
 * EndStep (through TOneStep) gather the commands of one operation, and TJoin::Run merges repeated
 * edits until the selection changes. The editing methods clamp and snap their input to the page
 * and band, and issue no command when nothing would change; OnChanged follows each change, undo
 * and redo.
 */
#include "reports/TemplateEditor.h"

#include "base/Errors.h"
#include "data/DataSet.h"
#include "reports/ReportEngine.h"

#include <algorithm>
#include <cmath>

// This is the order band kinds take in a layout. BandKindRank is the index into this list, so
// PageFooter ranks last, after Summary.
const TRepBandKind BandKindOrder[7] = {TRepBandKind::ReportTitle, TRepBandKind::PageHeader, TRepBandKind::Header,
                                       TRepBandKind::MasterData,  TRepBandKind::DetailData, TRepBandKind::Summary,
                                       TRepBandKind::PageFooter};

double SnapToGrid(double mm)
{
    // A value exactly halfway between two grid points goes to the one farther from zero.
    return std::round(mm / TemplateSnap) * TemplateSnap;
}

int BandKindRank(TRepBandKind kind)
{
    const auto* at = std::find(std::begin(BandKindOrder), std::end(BandKindOrder), kind);
    // A kind that is not found ranks 0, the same as ReportTitle.
    return at == std::end(BandKindOrder) ? 0 : int(at - std::begin(BandKindOrder));
}

namespace {

// The commands of one operation (a paste of several things) as one step, unless a step is
// already open.
class TOneStep {
public:
    // With `open` false, nothing is begun or ended, so an enclosing step stays open and gathers
    // these commands.
    explicit TOneStep(TTemplateEditor& editor, bool open) : m_editor(open ? &editor : nullptr)
    {
        if (m_editor)
            m_editor->BeginStep();
    }
    // EndStep runs however the scope is left, including through an exception thrown by a command.
    ~TOneStep()
    {
        if (m_editor)
            m_editor->EndStep();
    }

private:
    TTemplateEditor* m_editor;
};

} // namespace

TTemplateEditor::TTemplateEditor(TRepTemplate layout, const TRepData* data) : m_layout(std::move(layout)), m_data(data)
{
}

TTemplateEditor::~TTemplateEditor() = default;

void TTemplateEditor::changed()
{
    if (OnChanged)
        OnChanged();
}

bool TTemplateEditor::valid(TTemplateSelection object) const
{
    // True only for an object: both the band and the object index must be in range, so a band-only
    // or page selection fails.
    return object.Band >= 0 && object.Band < int(m_layout.Bands.size()) && object.Object >= 0
           && object.Object < int(m_layout.Bands[object.Band].Objects.size());
}

// ---------------------------------------------------------------- selection

void TTemplateEditor::Select(TTemplateSelection selection)
{
    // An out-of-range band clears the selection; an out-of-range object falls back to the band
    // alone.
    if (selection.Band < 0 || selection.Band >= int(m_layout.Bands.size()))
        selection = {};
    else if (selection.Object < 0 || selection.Object >= int(m_layout.Bands[selection.Band].Objects.size()))
        selection.Object = -1;
    // Picking something else ends the open run, so the next Run edit starts a new undo step.
    if (selection != m_selection)
        m_runOpen = false;
    m_selection = selection;
}

const TRepObject* TTemplateEditor::SelectedObject() const
{
    return valid(m_selection) ? &m_layout.Bands[m_selection.Band].Objects[m_selection.Object] : nullptr;
}

const TRepBand* TTemplateEditor::SelectedBand() const
{
    return m_selection.Band >= 0 && m_selection.Band < int(m_layout.Bands.size()) ? &m_layout.Bands[m_selection.Band] : nullptr;
}

// ---------------------------------------------------------------- steps

void TTemplateEditor::Do(std::unique_ptr<TTemplateCommand> command, TJoin join)
{
    // The selection from before the command is what the undo restores.
    const TTemplateSelection before = m_selection;
    command->Do(m_layout);
    m_selection = command->Selected();
    m_redo.clear();
    // Inside a step, the first command opens the step and the rest join it. Outside a step, a Run
    // edit joins only while the run left by the previous Run edit is still open.
    const bool joins = m_inStep ? m_stepStarted : join == TJoin::Run && m_runOpen;
    if (joins && !m_undo.empty()) {
        auto& commands = m_undo.back().Commands;
        // The last command may merge `command` into itself; otherwise `command` is added to the
        // step and is undone before the earlier ones.
        if (!commands.back()->Absorb(*command))
            commands.push_back(std::move(command));
    } else {
        TStep step;
        step.Before = before;
        step.Commands.push_back(std::move(command));
        m_undo.push_back(std::move(step));
        // The oldest step is dropped once the stack passes UndoDepth.
        if (m_undo.size() > UndoDepth)
            m_undo.erase(m_undo.begin());
        // A step begun inside BeginStep now counts as started. A Run edit made outside a step
        // opens a run for the next edit.
        m_stepStarted = m_inStep;
        m_runOpen = !m_inStep && join == TJoin::Run;
    }
    // This is set on every join, so a redo ends on the selection of the step's last command.
    m_undo.back().After = m_selection;
    changed();
}

void TTemplateEditor::BeginStep()
{
    m_inStep = true;
    m_stepStarted = false;
    // Any pending run is closed, so the step's first command does not merge into the previous
    // step.
    m_runOpen = false;
}

void TTemplateEditor::EndStep()
{
    m_inStep = false;
    m_stepStarted = false;
}

QString TTemplateEditor::UndoCaption() const
{
    // A step is named by its first command, so a paste of three bands shows one caption.
    return m_undo.empty() ? QString() : m_undo.back().Commands.front()->Caption();
}

QString TTemplateEditor::RedoCaption() const
{
    return m_redo.empty() ? QString() : m_redo.back().Commands.front()->Caption();
}

void TTemplateEditor::Undo()
{
    if (m_undo.empty())
        return;
    TStep step = std::move(m_undo.back());
    m_undo.pop_back();
    // Commands are undone last to first, because each later one was done on the layout the earlier
    // ones left.
    for (auto c = step.Commands.rbegin(); c != step.Commands.rend(); ++c)
        (*c)->Undo(m_layout);
    // Undo and redo close any run or step, so the next edit always starts a new step.
    m_runOpen = m_stepStarted = false;
    m_selection = {};
    // Select checks the saved selection against the restored layout.
    Select(step.Before);
    m_redo.push_back(std::move(step));
    changed();
}

void TTemplateEditor::Redo()
{
    if (m_redo.empty())
        return;
    TStep step = std::move(m_redo.back());
    m_redo.pop_back();
    // Commands are redone in their original order, and each reuses the state it saved on its first
    // Do.
    for (auto& c : step.Commands)
        c->Do(m_layout);
    m_runOpen = m_stepStarted = false;
    m_selection = {};
    Select(step.After);
    m_undo.push_back(std::move(step));
    changed();
}

// ---------------------------------------------------------------- bands

int TTemplateEditor::AddBand(TRepBandKind kind)
{
    TRepBand band;
    band.Kind = kind;
    // Default heights are 15 mm for a report title, 12 for a summary and 8 for the rest, then cut
    // to the room inside the margins.
    band.Height = kind == TRepBandKind::ReportTitle ? 15 : kind == TRepBandKind::Summary ? 12 : 8;
    const QStringList sets = m_data ? m_data->DataSetNames() : QStringList();
    if (kind == TRepBandKind::MasterData)
        band.DataSet = QStringLiteral("d0");
    else if (kind == TRepBandKind::DetailData)
        band.DataSet = sets.size() > 1 ? sets[1] : QStringLiteral("d1");
    band.Height = std::min(band.Height, m_layout.ContentRect().height());
    int at = 0;
    const TRepBand* selected = SelectedBand();
    // A header added while a data band is selected goes in at that band's index, directly above
    // it.
    if (kind == TRepBandKind::Header && selected && selected->IsData()) {
        at = m_selection.Band;
    } else {
        // Otherwise the band goes after the last band ranked no higher. Example: with PageHeader,
        // MasterData, Summary, an added DetailData gets at = 2.
        for (int i = 0; i < int(m_layout.Bands.size()); ++i)
            if (BandKindRank(m_layout.Bands[i].Kind) <= BandKindRank(kind))
                at = i + 1;
    }
    Do(std::make_unique<TAddBandCommand>(at, std::move(band)));
    return at;
}

bool TTemplateEditor::MoveBand(int band, int delta)
{
    const int to = band + delta;
    if (band < 0 || band >= int(m_layout.Bands.size()) || to < 0 || to >= int(m_layout.Bands.size()) || to == band)
        return false;
    Do(std::make_unique<TMoveBandCommand>(band, to));
    return true;
}

void TTemplateEditor::SetBand(int band, const TRepBand& properties, TJoin join)
{
    if (band < 0 || band >= int(m_layout.Bands.size()))
        return;
    // The copy starts from the band itself so its objects stay; only the four properties come from
    // `properties`.
    TRepBand p = m_layout.Bands[band];
    p.Kind = properties.Kind;
    p.Height = std::min(properties.Height, m_layout.ContentRect().height());
    // Non-data bands carry no data set and no automatic columns, whatever `properties` says.
    p.DataSet = p.IsData() ? properties.DataSet.trimmed() : QString();
    p.AutoColumns = p.IsData() && properties.AutoColumns;
    // If nothing is left to change after normalising, no command and no undo step are made.
    if (p == m_layout.Bands[band])
        return;
    Do(std::make_unique<TChangeBandCommand>(band, p), join);
}

void TTemplateEditor::SetBandHeight(int band, double height)
{
    if (band < 0 || band >= int(m_layout.Bands.size()))
        return;
    TRepBand p = m_layout.Bands[band];
    // The height is snapped, then kept between 1 mm and the room. std::max keeps the upper bound
    // at 1 or more, as std::clamp needs.
    p.Height = std::clamp(SnapToGrid(height), 1.0, std::max(1.0, m_layout.ContentRect().height()));
    if (p.Height != m_layout.Bands[band].Height)
        Do(std::make_unique<TChangeBandCommand>(band, p, QStringLiteral("栏目高度")));
}

// ---------------------------------------------------------------- objects

QString TTemplateEditor::BarcodeExpression(const QString& dataSet) const
{
    // what a label scans best: the ware's scan code, its bar code, or its code
    const QString set = dataSet.isEmpty() ? QStringLiteral("d0") : dataSet;
    // The first field found, in this order, wins. Example: a d0 with Barcode and Code fields gives
    // "[d0.Barcode]"; with no data or no match the result is "[d0.Code]".
    if (TDataSet* ds = m_data ? m_data->DataSetByName(set) : nullptr)
        for (const char* name : {"ScanCode", "Barcode", "WareBarcode", "Code", "WareCode"})
            if (TField* f = ds->FindField(QLatin1String(name)))
                return QStringLiteral("[%1.%2]").arg(set, f->FieldName);
    return QStringLiteral("[%1.Code]").arg(set);
}

int TTemplateEditor::AddObject(int band, TRepObjectKind kind, const QRectF& rect, const QString& text)
{
    if (band < 0 || band >= int(m_layout.Bands.size()))
        return -1;
    TRepObject ob;
    ob.Kind = kind;
    ob.Rect = rect;
    ob.Text = text;
    if (kind == TRepObjectKind::Barcode) {
        // Bar codes get a 7 pt font, and an empty text is filled with an expression from the
        // band's data set.
        ob.FontSize = 7;
        if (ob.Text.isEmpty())
            ob.Text = BarcodeExpression(m_layout.Bands[band].DataSet);
    }
    // The band grows to hold the object, and the return value is the index the command selected.
    Do(std::make_unique<TAddObjectCommand>(band, std::move(ob), true));
    return m_selection.Object;
}

int TTemplateEditor::AddExpression(const QString& expression)
{
    // With no band picked, the user is asked to pick one and nothing is added.
    if (m_selection.Band < 0)
        throw EZnError(QStringLiteral("请先在设计区选中一个栏目或文本对象, 再插入表达式."));
    const TRepBand& band = m_layout.Bands[m_selection.Band];
    double x = 0;
    // The new object goes to the right of the first row, taking x as the rightmost right edge
    // among objects that start in the top 6 mm.
    for (const TRepObject& o : band.Objects)
        if (o.Rect.y() < 6)
            x = std::max(x, o.Rect.right());
    const double w = 35;
    const double contentW = m_layout.ContentRect().width();
    // Example: with a content width of 180 and x of 160, 160 + 35 > 180, so x becomes 145 and the
    // object overlaps the row instead of leaving the page.
    if (x + w > contentW)
        x = std::max(0.0, contentW - w);
    // The height is 6 mm, or the band's height when that is lower, but never under 1 mm.
    return AddObject(m_selection.Band, TRepObjectKind::Text, QRectF(x, 0, w, std::min(6.0, std::max(1.0, band.Height))),
                     expression);
}

int TTemplateEditor::DrawObject(int band, TRepObjectKind kind, QPointF from, QPointF to)
{
    QRectF r = QRectF(from, to).normalized();
    // A click, or a drag under 2 mm both ways, gets the kind's default size at the clicked point.
    if (r.width() < 2 && r.height() < 2) {
        switch (kind) {
        case TRepObjectKind::Text: r.setSize(QSizeF(30, 6)); break;
        case TRepObjectKind::Line: r.setSize(QSizeF(40, 0)); break;
        case TRepObjectKind::Rect: r.setSize(QSizeF(30, 12)); break;
        case TRepObjectKind::Picture: r.setSize(QSizeF(25, 20)); break;
        case TRepObjectKind::Barcode: r.setSize(QSizeF(36, 14)); break;
        }
    } else if (kind != TRepObjectKind::Line) {
        // Other shapes keep at least 1 mm each way.
        r.setWidth(std::max(1.0, r.width()));
        r.setHeight(std::max(1.0, r.height()));
    } else {
        // A line keeps from and to as drawn, without normalising, so its width or height may be
        // negative.
        r = QRectF(from, to);
    }
    // Text objects start with placeholder text. Other kinds start empty, and AddObject fills bar
    // codes.
    return AddObject(band, kind, r, kind == TRepObjectKind::Text ? QStringLiteral("文本") : QString());
}

int TTemplateEditor::DropExpression(int band, QPointF at, const QString& expression)
{
    if (band < 0 || band >= int(m_layout.Bands.size()))
        return -1;
    const double bandH = m_layout.Bands[band].Height;
    const double w = 35, h = std::min(6.0, bandH);
    // The 35 mm object is kept inside the content width and the band, then snapped. std::max keeps
    // each upper bound at 0 or more for std::clamp.
    const double x = SnapToGrid(std::clamp(at.x(), 0.0, std::max(0.0, m_layout.ContentRect().width() - w)));
    const double y = SnapToGrid(std::clamp(at.y(), 0.0, std::max(0.0, bandH - h)));
    return AddObject(band, TRepObjectKind::Text, QRectF(x, y, w, h), expression);
}

void TTemplateEditor::SetObject(TTemplateSelection object, const TRepObject& changed, TJoin join)
{
    if (!valid(object) || m_layout.Bands[object.Band].Objects[object.Object] == changed)
        return;
    // The band grows to the object's bottom. With `join` set to Run, successive edits of this
    // object merge through Absorb.
    Do(std::make_unique<TChangeObjectCommand>(object, object.Band, changed, true), join);
}

void TTemplateEditor::PlaceObject(TTemplateSelection object, int toBand, QPointF topLeft)
{
    if (!valid(object) || toBand < 0 || toBand >= int(m_layout.Bands.size()))
        return;
    TRepObject ob = m_layout.Bands[object.Band].Objects[object.Object];
    const double contentW = m_layout.ContentRect().width();
    const double bandH = m_layout.Bands[toBand].Height;
    // The top left is clamped so the object fits the content width and the target band's height,
    // then snapped.
    ob.Rect.moveTo(SnapToGrid(std::clamp(topLeft.x(), 0.0, std::max(0.0, contentW - ob.Rect.width()))),
                   SnapToGrid(std::clamp(topLeft.y(), 0.0, std::max(0.0, bandH - ob.Rect.height()))));
    // Dropping the object where it already was in its own band makes no command.
    if (toBand == object.Band && ob == m_layout.Bands[object.Band].Objects[object.Object])
        return;
    Do(std::make_unique<TChangeObjectCommand>(object, toBand, std::move(ob), true, QStringLiteral("移动对象")));
}

void TTemplateEditor::ResizeObject(TTemplateSelection object, const QRectF& start, Qt::Edges edges, QPointF delta)
{
    if (!valid(object))
        return;
    TRepObject ob = m_layout.Bands[object.Band].Objects[object.Object];
    QRectF r = start;
    // lines may be flat; everything else keeps a millimetre
    const double minSize = ob.Kind == TRepObjectKind::Line ? 0 : 1;
    // Each dragged edge is snapped and stopped minSize short of the opposite edge. For example, a
    // left edge dragged past a right edge at 20 stops at 19.
    if (edges & Qt::LeftEdge) r.setLeft(std::min(SnapToGrid(r.left() + delta.x()), r.right() - minSize));
    if (edges & Qt::RightEdge) r.setRight(std::max(SnapToGrid(r.right() + delta.x()), r.left() + minSize));
    if (edges & Qt::TopEdge) r.setTop(std::min(SnapToGrid(r.top() + delta.y()), r.bottom() - minSize));
    if (edges & Qt::BottomEdge) r.setBottom(std::max(SnapToGrid(r.bottom() + delta.y()), r.top() + minSize));
    // Left and top stay at 0 or more. No growing is asked for, so the band keeps its height.
    if (r.left() < 0) r.setLeft(0);
    if (r.top() < 0) r.setTop(0);
    if (r == ob.Rect)
        return;
    ob.Rect = r;
    Do(std::make_unique<TChangeObjectCommand>(object, object.Band, std::move(ob), false, QStringLiteral("改变大小")));
}

void TTemplateEditor::NudgeSelection(QPointF step, bool resize)
{
    const TRepObject* current = SelectedObject();
    if (!current)
        return;
    TRepObject ob = *current;
    if (resize) {
        const double minSize = ob.Kind == TRepObjectKind::Line ? 0 : 1;
        // Width and height change by the step without snapping and never go below the kind's
        // minimum.
        ob.Rect.setWidth(std::max(minSize, ob.Rect.width() + step.x()));
        ob.Rect.setHeight(std::max(minSize, ob.Rect.height() + step.y()));
    } else {
        // A move keeps x and y at 0 or more, without snapping.
        ob.Rect.moveTo(std::max(0.0, ob.Rect.x() + step.x()), std::max(0.0, ob.Rect.y() + step.y()));
    }
    if (ob == *current)
        return;
    // The Run join turns repeated arrow-key steps on one object into one undo step.
    Do(std::make_unique<TChangeObjectCommand>(m_selection, m_selection.Band, std::move(ob), false,
                                              resize ? QStringLiteral("改变大小") : QStringLiteral("移动对象")),
       TJoin::Run);
}

// ---------------------------------------------------------------- page and layout

void TTemplateEditor::SetPage(const TRepPageSetup& page)
{
    // The page is tried on a blank layout first, so a bad setup throws before the layout or undo
    // stack is touched.
    TRepTemplate probe;
    page.ApplyTo(probe);
    // At least 10 mm must remain each way inside the margins.
    if (probe.ContentRect().width() < 10 || probe.ContentRect().height() < 10)
        throw EZnError(QStringLiteral("页边距太大, 纸上没有可以打印的地方了."));
    if (const QString problem = probe.SheetProblem(); !problem.isEmpty())
        throw EZnError(problem);
    if (page == TRepPageSetup::Of(m_layout))
        return;
    // The Run join merges successive page edits into one page step.
    Do(std::make_unique<TChangePageCommand>(page), TJoin::Run);
}

void TTemplateEditor::Replace(TRepTemplate layout, const QString& caption)
{
    // The command keeps the displaced layout, so Undo swaps it back.
    Do(std::make_unique<TReplaceTemplateCommand>(std::move(layout), caption));
}

// ---------------------------------------------------------------- the picked thing

void TTemplateEditor::DeleteSelection()
{
    // A picked object deletes the object, a band picked alone deletes the band with its objects,
    // and a page selection does nothing.
    if (valid(m_selection))
        Do(std::make_unique<TDeleteObjectCommand>(m_selection.Band, m_selection.Object));
    else if (SelectedBand())
        Do(std::make_unique<TDeleteBandCommand>(m_selection.Band));
}

bool TTemplateEditor::CopySelection()
{
    // The clipboard now holds just this object or band.
    if (const TRepObject* ob = SelectedObject())
        m_clipboard = {{}, {*ob}};
    else if (const TRepBand* band = SelectedBand())
        m_clipboard = {{*band}, {}};
    else
        return false;
    return true;
}

bool TTemplateEditor::CutSelection()
{
    if (!CopySelection())
        return false;
    // What was just copied is deleted, as its own undo step.
    DeleteSelection();
    return true;
}

bool TTemplateEditor::Paste()
{
    if (m_clipboard.IsEmpty())
        return false;
    const double room = m_layout.ContentRect().height();
    if (!m_clipboard.Bands.empty()) {
        int at = 0;
        // Bands go after the selected band. With none selected, they go after the last band ranked
        // no higher than the first pasted band.
        if (m_selection.Band >= 0)
            at = m_selection.Band + 1;
        else
            for (int i = 0; i < int(m_layout.Bands.size()); ++i)
                if (BandKindRank(m_layout.Bands[i].Kind) <= BandKindRank(m_clipboard.Bands.front().Kind))
                    at = i + 1;
        // The whole paste is one undo step, unless the caller already has a step open.
        TOneStep step(*this, !m_inStep);
        for (TRepBand band : m_clipboard.Bands) {
            // Each band is cut to the room inside this layout's margins.
            band.Height = std::min(band.Height, room);
            Do(std::make_unique<TAddBandCommand>(at++, std::move(band), QStringLiteral("粘贴")));
        }
        return true;
    }
    if (m_selection.Band < 0)
        return false;
    const int band = m_selection.Band;
    const double contentW = m_layout.ContentRect().width();
    TOneStep step(*this, !m_inStep);
    for (TRepObject& ob : m_clipboard.Objects) {
        // set off from where it was copied, and kept inside the band
        ob.Rect.moveTo(std::min(ob.Rect.x() + 2, std::max(0.0, contentW - ob.Rect.width())), ob.Rect.y() + 2);
        const double bandH = m_layout.Bands[band].Height;
        // An object reaching below the band is pulled up to end at the band's bottom, or to its
        // top if taller, and the band does not grow.
        if (ob.Rect.bottom() > bandH)
            ob.Rect.moveTop(std::max(0.0, bandH - ob.Rect.height()));
        Do(std::make_unique<TAddObjectCommand>(band, ob, false, QStringLiteral("粘贴")));
    }
    return true;
}
