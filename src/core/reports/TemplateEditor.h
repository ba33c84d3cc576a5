#pragma once

#include "reports/TemplateCommands.h"

#include <QPointF>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TRepData;

// Objects and bands move in half millimetres.
constexpr double TemplateSnap = 0.5;
double SnapToGrid(double mm);

// The band kinds in the order they stand on a page.
extern const TRepBandKind BandKindOrder[7];
int BandKindRank(TRepBandKind kind);

// What "复制" puts aside: whole bands (pasted as bands, objects and all), or objects alone
// (pasted into the band picked at the time).
struct TTemplateFragment {
    std::vector<TRepBand> Bands;
    std::vector<TRepObject> Objects;
    bool IsEmpty() const { return Bands.empty() && Objects.empty(); }
};

// A layout being edited: it owns the layout, what is picked in it, the clipboard and the steps
// that undo and redo take back and do again. Every change is a command (TemplateCommands.h); a
// view turns the operator's mouse, keys and menus into the operations below and redraws from
// Layout() when told of a change.
class TTemplateEditor {
public:
    static constexpr std::size_t UndoDepth = 100;

    // `data` (may be null) names the data sets and fields new bands and bar codes start with.
    explicit TTemplateEditor(TRepTemplate layout = {}, const TRepData* data = nullptr);
    ~TTemplateEditor();

    const TRepTemplate& Layout() const { return m_layout; }
    // Called after every change of the layout (a command done, undone or redone).
    std::function<void()> OnChanged;

    TTemplateSelection Selection() const { return m_selection; }
    // Picks something; what is not there is not picked. Picking something else ends a run of
    // small edits (see Run below).
    void Select(TTemplateSelection selection);
    const TRepObject* SelectedObject() const;
    const TRepBand* SelectedBand() const;

    // ---- steps
    // How a command joins the steps: a step of its own; or a run of small edits of one thing
    // (arrow keys, typing into a property), one step until something else is picked or done.
    enum class TJoin { Step, Run };
    void Do(std::unique_ptr<TTemplateCommand> command, TJoin join = TJoin::Step);
    // Everything done between the two (a drag of the mouse) is one step.
    void BeginStep();
    void EndStep();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    QString UndoCaption() const;
    QString RedoCaption() const;
    void Undo();
    void Redo();

    // ---- bands
    // Adds a band of a kind where that kind belongs (a column header in front of the picked data
    // band, the rest after the last band of the same or an earlier kind); returns its index.
    int AddBand(TRepBandKind kind);
    // Swaps a band with its neighbour `delta` (±1) away; false when there is none.
    bool MoveBand(int band, int delta);
    // Sets a band's kind, height (kept inside the page), data set and automatic columns (data
    // bands only); its objects stay.
    void SetBand(int band, const TRepBand& properties, TJoin join = TJoin::Run);
    void SetBandHeight(int band, double height);

    // ---- objects
    // Adds an object to a band, which grows to hold it, and picks it; returns its index (-1 when
    // there is no such band). A bar code without text encodes the band's best scan field.
    int AddObject(int band, TRepObjectKind kind, const QRectF& rect, const QString& text = QString());
    // An object drawn with the mouse from `from` to `to` (mm inside the band): a click gives an
    // object of a usual size, a line keeps its direction, a text object starts as "文本".
    int DrawObject(int band, TRepObjectKind kind, QPointF from, QPointF to);
    // A text object holding an expression, put after what stands on the top line of the picked
    // band. Throws EZnError when no band is picked.
    int AddExpression(const QString& expression);
    // A field or variable dropped on a band at `at` (mm): a text object there, inside the band.
    int DropExpression(int band, QPointF at, const QString& expression);
    // Replaces an object by a changed copy; its band grows to hold it.
    void SetObject(TTemplateSelection object, const TRepObject& changed, TJoin join = TJoin::Run);
    // Moves an object to a top left (mm) inside `toBand`, snapped and kept on the band; another
    // band takes the object, and grows to hold it.
    void PlaceObject(TTemplateSelection object, int toBand, QPointF topLeft);
    // Resizes an object from its rectangle `start` by `delta` mm at the `edges` dragged, snapped;
    // lines may be flat, everything else keeps a millimetre.
    void ResizeObject(TTemplateSelection object, const QRectF& start, Qt::Edges edges, QPointF delta);
    // The arrow keys: moves the picked object by `step` mm, or with `resize` changes its size.
    void NudgeSelection(QPointF step, bool resize);

    // ---- page and whole layout
    // Throws EZnError, changing nothing, when no room is left inside the margins or the labels do
    // not fit on their sheet.
    void SetPage(const TRepPageSetup& page);
    // Another layout in place of this one (a file opened, the shipped layout), as one step.
    void Replace(TRepTemplate layout, const QString& caption);

    // ---- the picked thing
    void DeleteSelection();
    // The picked object, or the picked band with its objects, onto the clipboard.
    bool CopySelection();
    bool CutSelection();
    // Bands on the clipboard go in after the picked band (where their kind belongs when none is
    // picked); objects go into the picked band, set off from where they were copied so that both
    // can be seen, and the clipboard keeps the pasted copies, so the next paste sets off again.
    bool Paste();
    const TTemplateFragment& Clipboard() const { return m_clipboard; }

    // The expression a new bar code object starts with for a band over `dataSet`: the scan
    // code, bar code or code of the ware.
    QString BarcodeExpression(const QString& dataSet) const;

private:
    struct TStep {
        std::vector<std::unique_ptr<TTemplateCommand>> Commands;
        TTemplateSelection Before, After;
    };
    void changed();
    bool valid(TTemplateSelection object) const;

    TRepTemplate m_layout;
    const TRepData* m_data;
    TTemplateSelection m_selection;
    std::vector<TStep> m_undo, m_redo;
    bool m_runOpen = false;
    bool m_inStep = false;        // between BeginStep and EndStep
    bool m_stepStarted = false;   // … and the step has a command
    TTemplateFragment m_clipboard;
};
