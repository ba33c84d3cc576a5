/*
 * Tests TTemplateEditor, the editing model behind the layout designer. Each edit changes the
 * TRepTemplate the editor holds, calls OnChanged and records a captioned undo step that restores
 * both layout and selection. A selection is a band and object pair, with -1 for the band itself.
 * Small edits made in a run with the same pick join into one step until something else is picked,
 * and BeginStep and EndStep bracket a drag into one step. Refused or empty edits record nothing,
 * and the history holds 100 steps. Every test starts from sample(), whose band indices and sizes
 * the expected numbers follow.
 */
#include "data/DataSet.h"
#include "reports/ReportEngine.h"
#include "reports/TemplateEditor.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

TRepObject object(TRepObjectKind kind, const QRectF& rect, const QString& text = QString())
{
    TRepObject o;
    o.Kind = kind;
    o.Rect = rect;
    o.Text = text;
    return o;
}

TRepBand band(TRepBandKind kind, double height, std::vector<TRepObject> objects = {}, const QString& dataSet = QString())
{
    TRepBand b;
    b.Kind = kind;
    b.Height = height;
    b.DataSet = dataSet;
    b.Objects = std::move(objects);
    return b;
}

// An A4 layout (180 × 273 mm inside the margins): a title, a column header, a data band of three
// objects and a summary.
TRepTemplate sample()
{
    // Band 0 is the title, 15 high; band 1 the header, 8; band 2 the data band on d0, 8 high,
    // holding text at x 0 to 30, a line at 30 and text at 40 to 90; band 3 the summary, 12.
    TRepTemplate t;
    t.Title = "货品清单";
    t.Bands = {band(TRepBandKind::ReportTitle, 15, {object(TRepObjectKind::Text, {60, 2, 60, 8}, "货品清单")}),
               band(TRepBandKind::Header, 8),
               band(TRepBandKind::MasterData, 8,
                    {object(TRepObjectKind::Text, {0, 1, 30, 6}, "[d0.Code]"), object(TRepObjectKind::Line, {30, 0, 0, 8}),
                     object(TRepObjectKind::Text, {40, 1, 50, 6}, "[d0.Name]")},
                    "d0"),
               band(TRepBandKind::Summary, 12, {object(TRepObjectKind::Text, {0, 2, 40, 6}, "合计")})};
    return t;
}

// One edit case: Pick is selected before Edit runs, and Caption is the undo caption expected from
// it.
struct TEditCase {
    const char* Name;
    TTemplateSelection Pick;
    std::function<void(TTemplateEditor&)> Edit;
    QString Caption;
    std::function<void(const TRepTemplate&)> Check;   // what the edit did
};

TEST(TemplateEditor, EveryEditIsOneStepThatUndoesToTheSameLayoutAndRedoesToTheEditedOne)
{
    using K = TRepBandKind;
    // With data band 2 picked, a new header is inserted at index 2 and the data band moves to 3.
    // Band indices in the checks follow sample().
    const TEditCase cases[] = {
        {"a title band goes on top", {}, [](TTemplateEditor& e) { e.AddBand(K::ReportTitle); }, "添加栏目",
         [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[1].Kind, K::ReportTitle); }},
        {"a column header goes in front of the picked data band", {2, -1}, [](TTemplateEditor& e) { e.AddBand(K::Header); },
         "添加栏目", [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[2].Kind, K::Header); EXPECT_EQ(t.Bands[3].Kind, K::MasterData); }},
        {"a band goes with its objects", {2, -1}, [](TTemplateEditor& e) { e.DeleteSelection(); }, "删除栏目",
         [](const TRepTemplate& t) { ASSERT_EQ(t.Bands.size(), 3u); EXPECT_EQ(t.Bands[2].Kind, K::Summary); }},
        {"a band changes places with the one above", {}, [](TTemplateEditor& e) { EXPECT_TRUE(e.MoveBand(2, -1)); }, "移动栏目",
         [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[1].Kind, K::MasterData); }},
        {"a data band made a summary drops its data set", {2, -1},
         [](TTemplateEditor& e) { e.SetBand(2, band(K::Summary, 400, {}, "d0")); }, "栏目属性",
         [](const TRepTemplate& t) {
             EXPECT_EQ(t.Bands[2].Kind, K::Summary);
             // A summary drops the data set it was given; the band's objects are kept even though
             // the new band had none.
             EXPECT_EQ(t.Bands[2].DataSet, "");
             // 400 is clamped to 273, the height inside the A4 margins; a dragged height of 20.2
             // snaps to 20 in the next case.
             EXPECT_EQ(t.Bands[2].Height, 273);   // no taller than the page
             EXPECT_EQ(t.Bands[2].Objects.size(), 3u);
         }},
        {"a band's height is dragged in half millimetres", {}, [](TTemplateEditor& e) { e.SetBandHeight(1, 20.2); }, "栏目高度",
         [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[1].Height, 20); }},
        {"a band grows to hold a new bar code", {},
         [](TTemplateEditor& e) { EXPECT_EQ(e.AddObject(1, TRepObjectKind::Barcode, {0, 0, 36, 14}), 0); }, "添加对象",
         [](const TRepTemplate& t) {
             // A 14-high bar code grows the header from 8 to 14. Without report data the editor
             // gives it the text [d0.Code] and font size 7.
             EXPECT_EQ(t.Bands[1].Height, 14);
             EXPECT_EQ(t.Bands[1].Objects[0].Text, "[d0.Code]");
             EXPECT_EQ(t.Bands[1].Objects[0].FontSize, 7);
         }},
        {"a click draws a rectangle of the usual size", {},
         [](TTemplateEditor& e) { EXPECT_EQ(e.DrawObject(2, TRepObjectKind::Rect, {10, 1}, {10.5, 1}), 3); }, "添加对象",
         [](const TRepTemplate& t) {
             // From (10, 1) to (10.5, 1) is barely a drag, so the rectangle gets 30 × 12, and band
             // 2 grows from 8 to 1 + 12 = 13.
             EXPECT_EQ(t.Bands[2].Objects[3].Rect, QRectF(10, 1, 30, 12));
             EXPECT_EQ(t.Bands[2].Height, 13);
         }},
        {"a line drawn upwards keeps its direction", {},
         [](TTemplateEditor& e) { e.DrawObject(3, TRepObjectKind::Line, {50, 10}, {80, 2}); }, "添加对象",
         [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[3].Objects[1].Rect, QRectF(QPointF(50, 10), QPointF(80, 2))); }},
        {"a dropped field lands where it is dropped, inside the band", {},
         [](TTemplateEditor& e) { e.DropExpression(2, {170, 5}, "[u_Company]"); }, "添加对象",
         [](const TRepTemplate& t) {
             // The default 35 × 6 text at (170, 5) would end at 205 and 11; it is moved to x 180 −
             // 35 = 145 and y 8 − 6 = 2 so it stays inside.
             EXPECT_EQ(t.Bands[2].Objects[3].Rect, QRectF(145, 2, 35, 6));
             EXPECT_EQ(t.Bands[2].Objects[3].Text, "[u_Company]");
         }},
        {"an object in the middle goes", {2, 1}, [](TTemplateEditor& e) { e.DeleteSelection(); }, "删除对象",
         [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[2].Objects[1].Text, "[d0.Name]"); }},
        {"an object is cut", {2, 1}, [](TTemplateEditor& e) { EXPECT_TRUE(e.CutSelection()); }, "删除对象",
         [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[2].Objects.size(), 2u); }},
        {"an object's properties, its band grown to hold it", {},
         [](TTemplateEditor& e) {
             // Top 1 plus height 11 ends at 12, so band 2 grows from 8 to 12.
             TRepObject o = e.Layout().Bands[2].Objects[0];
             o.Bold = true;
             o.Rect.setHeight(11);
             e.SetObject({2, 0}, o);
         },
         "对象属性", [](const TRepTemplate& t) { EXPECT_TRUE(t.Bands[2].Objects[0].Bold); EXPECT_EQ(t.Bands[2].Height, 12); }},
        {"an object dragged into another band", {}, [](TTemplateEditor& e) { e.PlaceObject({0, 0}, 2, {100.2, 3}); }, "移动对象",
         [](const TRepTemplate& t) {
             EXPECT_TRUE(t.Bands[0].Objects.empty());
             // The 60 × 8 title text dropped at (100.2, 3) snaps to x 100; 3 + 8 would pass the
             // band's 8, so it moves up to 0. It becomes object 3, and the title band is left
             // empty.
             EXPECT_EQ(t.Bands[2].Objects[3].Rect, QRectF(100, 0, 60, 8));   // kept on the band
         }},
        {"an object resized by a corner", {},
         [](TTemplateEditor& e) { e.ResizeObject({2, 2}, {40, 1, 50, 6}, Qt::RightEdge | Qt::BottomEdge, {5.1, 1}); }, "改变大小",
         [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[2].Objects[2].Rect, QRectF(40, 1, 55, 7)); }},
        {"arrow keys, moving and sizing, are one step", {2, 0},
         [](TTemplateEditor& e) {
             // Two half-millimetre moves take x from 0 to 1 and the sizing nudge takes the height
             // from 6 to 6.5, all under one step.
             e.NudgeSelection({0.5, 0}, false);
             e.NudgeSelection({0.5, 0}, false);
             e.NudgeSelection({0, 0.5}, true);
         },
         "移动对象", [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[2].Objects[0].Rect, QRectF(1, 1, 30, 6.5)); }},
        {"margins leaving 10 mm cut the taller bands", {},
         [](TTemplateEditor& e) {
             TRepPageSetup page = TRepPageSetup::Of(e.Layout());
             page.MarginTop = 275;
             // The title band is cut from 15 to the 10 mm left; the 8 mm data band still fits.
             e.SetPage(page);
         },
         "页面设置",
         [](const TRepTemplate& t) {
             EXPECT_EQ(t.Bands[0].Height, 10);
             EXPECT_EQ(t.Bands[2].Height, 8);
         }},
        {"another layout opened", {2, 0},
         [](TTemplateEditor& e) {
             TRepTemplate other;
             other.Bands = {band(K::PageFooter, 6)};
             // Replace makes the whole new layout one step under the caption given; the old pick
             // {2, 0} has no object in it.
             e.Replace(other, "打开");
         },
         "打开", [](const TRepTemplate& t) { EXPECT_EQ(t.Bands.size(), 1u); }},
        {"a copied object pasted", {3, -1},
         [](TTemplateEditor& e) {
             // The title text is copied and pasted into the picked summary as its second object.
             e.Select({0, 0});
             e.CopySelection();
             e.Select({3, -1});
             EXPECT_TRUE(e.Paste());
         },
         "粘贴", [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[3].Objects[1].Text, "货品清单"); }},
        {"a copied band pasted after the picked one", {2, -1},
         [](TTemplateEditor& e) {
             // A copied band pastes right after the picked band, equal to it.
             e.CopySelection();
             EXPECT_TRUE(e.Paste());
         },
         "粘贴", [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[3], t.Bands[2]); }},
        {"an expression becomes a text object after the top line's last", {2, -1},
         [](TTemplateEditor& e) { e.AddExpression("[Page]"); }, "添加对象",
         [](const TRepTemplate& t) { EXPECT_EQ(t.Bands[2].Objects[3].Rect, QRectF(90, 0, 35, 6)); }},
    };
    // Every case starts from a fresh sample(); ASSERT_NE catches an edit that silently did
    // nothing.
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTemplateEditor e(sample());
        e.Select(c.Pick);
        int changes = 0;
        e.OnChanged = [&] { ++changes; };
        c.Edit(e);
        const TRepTemplate edited = e.Layout();
        const TTemplateSelection after = e.Selection();
        ASSERT_NE(edited, sample());
        c.Check(edited);
        EXPECT_GT(changes, 0);
        EXPECT_EQ(e.UndoCaption(), c.Caption);

        // One undo restores both the layout and the pick made before the edit, and leaves nothing
        // more to undo.
        e.Undo();
        EXPECT_EQ(e.Layout(), sample());
        EXPECT_EQ(e.Selection(), c.Pick);
        EXPECT_FALSE(e.CanUndo());   // the edit was one step
        EXPECT_EQ(e.RedoCaption(), c.Caption);

        // Redo restores the edited layout and the selection the edit left.
        e.Redo();
        EXPECT_EQ(e.Layout(), edited);
        EXPECT_EQ(e.Selection(), after);
        EXPECT_FALSE(e.CanRedo());
    }
}

TEST(TemplateEditor, UndoAndRedoWalkTheStepsBothWaysAndANewEditDropsWhatCouldBeRedone)
{
    TTemplateEditor e(sample());
    std::vector<TRepTemplate> states{e.Layout()};
    e.AddBand(TRepBandKind::PageFooter);
    states.push_back(e.Layout());
    e.AddObject(4, TRepObjectKind::Text, {0, 0, 30, 6}, "[Page]");
    states.push_back(e.Layout());
    e.Select({2, -1});
    e.DeleteSelection();
    states.push_back(e.Layout());
    e.MoveBand(0, 1);
    states.push_back(e.Layout());

    // Walks back through every recorded state, then forward again.
    for (int i = int(states.size()) - 2; i >= 0; --i) {
        e.Undo();
        EXPECT_EQ(e.Layout(), states[i]) << i;
    }
    EXPECT_FALSE(e.CanUndo());
    e.Undo();   // nothing left: nothing happens
    EXPECT_EQ(e.Layout(), states[0]);
    for (std::size_t i = 1; i < states.size(); ++i) {
        e.Redo();
        EXPECT_EQ(e.Layout(), states[i]) << i;
    }
    EXPECT_FALSE(e.CanRedo());

    // Two undos go back to before the band delete, and the band picked then is picked again.
    e.Undo();
    e.Undo();
    EXPECT_EQ(e.Selection(), (TTemplateSelection{2, -1}));   // picked as it was before the delete
    // A new edit after undoing drops the redo history; undoing it lands on the layout before the
    // delete.
    e.AddBand(TRepBandKind::Summary);
    EXPECT_FALSE(e.CanRedo());
    e.Undo();
    EXPECT_EQ(e.Layout(), states[2]);
}

TEST(TemplateEditor, ARunOfSmallEditsIsOneStepUntilSomethingElseIsPickedAndRedoesAsItWasDone)
{
    TTemplateEditor e(sample());
    e.Select({2, 0});
    // typing into a property, then arrow keys: one step; the band grew and the object moved up
    // again, and the band keeps the height it grew to
    TRepObject o = e.Layout().Bands[2].Objects[0];
    // A top of 4 with height 6 needs 10, so band 2 grows from 8 to 10. The text change and the
    // nudge up to 3.5 join the same step, and the band keeps 10.
    o.Rect.moveTop(4);
    e.SetObject({2, 0}, o);
    o.Text = "[d0.Code]!";
    e.SetObject({2, 0}, o);
    e.NudgeSelection({0, -0.5}, false);
    EXPECT_EQ(e.Layout().Bands[2].Height, 10);
    EXPECT_EQ(e.Layout().Bands[2].Objects[0].Rect.top(), 3.5);
    const TRepTemplate run = e.Layout();

    // A new pick starts a new step, so two undos reach sample() and one redo brings back the run
    // as it was.
    e.Select({2, 2});   // something else picked: a new step
    e.NudgeSelection({0.5, 0}, false);
    e.Undo();
    EXPECT_EQ(e.Layout(), run);
    e.Undo();
    EXPECT_EQ(e.Layout(), sample());
    e.Redo();
    EXPECT_EQ(e.Layout(), run);

    // the page: margins made larger then smaller in one run give the bands back what the run
    // took, and the redo cuts them as the run did
    TTemplateEditor page(sample());
    TRepPageSetup p = TRepPageSetup::Of(sample());
    // Three margin changes in one run. The 275 pass cuts the title to 10, and one undo returns to
    // sample().
    for (double top : {265.0, 275.0, 255.0}) {
        p.MarginTop = top;
        page.SetPage(p);
    }
    const TRepTemplate paged = page.Layout();
    EXPECT_EQ(paged.Bands[0].Height, 10);
    page.Undo();
    EXPECT_FALSE(page.CanUndo());
    EXPECT_EQ(page.Layout(), sample());
    page.Redo();
    EXPECT_EQ(page.Layout(), paged);
}

TEST(TemplateEditor, ADragIsOneStepAndEveryBandItCrossedGetsItsHeightBack)
{
    TTemplateEditor e(sample());
    e.Select({2, 2});
    // BeginStep and EndStep make each pair of drags one step. The selection follows the object
    // into the header as {1, 0}.
    e.BeginStep();
    e.PlaceObject({2, 2}, 2, {45, 1});
    e.PlaceObject(e.Selection(), 1, {45, 0});   // into the header
    EXPECT_EQ(e.Selection(), (TTemplateSelection{1, 0}));
    TRepObject tall = e.Layout().Bands[1].Objects[0];
    e.EndStep();
    e.BeginStep();
    tall.Rect.setHeight(14);
    // The header grows from 8 to 14 for the taller object, and the title, already 15 high, takes
    // it without growing. The header stays 14 until undone.
    e.SetObject(e.Selection(), tall);   // the header grows to 14
    e.PlaceObject(e.Selection(), 0, {45, 0});   // and the title takes it, 15 high already
    e.EndStep();
    EXPECT_EQ(e.Layout().Bands[1].Height, 14);
    EXPECT_EQ(e.Layout().Bands[0].Objects.size(), 2u);
    EXPECT_EQ(e.Layout().Bands[2].Objects.size(), 2u);

    e.Undo();
    EXPECT_EQ(e.Layout().Bands[1].Height, 8);
    EXPECT_EQ(e.Layout().Bands[1].Objects.size(), 1u);
    e.Undo();
    EXPECT_EQ(e.Layout(), sample());
    EXPECT_EQ(e.Selection(), (TTemplateSelection{2, 2}));
    EXPECT_FALSE(e.CanUndo());
}

TEST(TemplateEditor, PastedCopiesAreObjectsOfTheirOwnSetOffInsideTheBand)
{
    TTemplateEditor e(sample());
    // The clipboard holds its own copy, so the pastes below still read 合计 after the source
    // changes.
    e.Select({3, 0});   // "合计" at 0, 2, 40 × 6 in a band 12 high
    ASSERT_TRUE(e.CopySelection());
    TRepObject source = e.Layout().Bands[3].Objects[0];
    source.Text = "改过的";
    e.SetObject({3, 0}, source, TTemplateEditor::TJoin::Step);   // the copy does not follow the source

    ASSERT_TRUE(e.Paste());
    ASSERT_TRUE(e.Paste());
    ASSERT_TRUE(e.Paste());
    const auto& objects = e.Layout().Bands[3].Objects;
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[1].Text, "合计");
    // Each paste sets off 2 mm right and down from the last: (2, 4), (4, 6). The third would be at
    // y 8 and end at 14, past the band's 12, so it stays at 6. The newest paste is picked and the
    // band does not grow.
    EXPECT_EQ(objects[1].Rect, QRectF(2, 4, 40, 6));
    EXPECT_EQ(objects[2].Rect, QRectF(4, 6, 40, 6));   // each paste sets off from the last
    EXPECT_EQ(objects[3].Rect, QRectF(6, 6, 40, 6));   // kept inside the band
    EXPECT_EQ(e.Selection(), (TTemplateSelection{3, 3}));
    EXPECT_EQ(e.Layout().Bands[3].Height, 12);

    // to the right edge and into a lower band: still inside
    e.Select({0, 0});
    e.CopySelection();
    e.Select({1, -1});
    e.Paste();
    // The 60 × 8 title text pasted at (62, 4) would end at 12 in the 8-high header, so it moves up
    // to 0.
    EXPECT_EQ(e.Layout().Bands[1].Objects[0].Rect, QRectF(62, 0, 60, 8));   // up to fit the band
    TRepObject wide = e.Layout().Bands[0].Objects[0];
    // An object ending at 180, the right edge, can't move right on paste, so only its y changes,
    // from 0 to 2.
    wide.Rect = QRectF(130, 0, 50, 8);
    e.SetObject({0, 0}, wide);
    e.Select({0, 0});
    e.CopySelection();
    e.Paste();   // into the band of the picked object
    EXPECT_EQ(e.Layout().Bands[0].Objects[1].Rect, QRectF(130, 2, 50, 8));

    // nothing picked: objects have nowhere to go; a band goes where its kind belongs
    e.Select({});
    EXPECT_FALSE(e.Paste());
    e.Select({2, -1});
    e.CopySelection();
    const TRepBand data = e.Layout().Bands[2];
    e.Select({});
    EXPECT_TRUE(e.Paste());
    EXPECT_EQ(e.Layout().Bands[3], data);
    EXPECT_EQ(e.Selection(), (TTemplateSelection{3, -1}));
    EXPECT_EQ(e.Clipboard().Bands.size(), 1u);
    EXPECT_TRUE(e.Clipboard().Objects.empty());

    // A new editor has an empty clipboard: paste fails and records no step.
    TTemplateEditor empty(sample());
    empty.Select({2, -1});
    EXPECT_FALSE(empty.Paste());
    EXPECT_FALSE(empty.CanUndo());
}

TEST(TemplateEditor, RefusedAndEmptyEditsChangeNothingAndLeaveNoStep)
{
    TTemplateEditor e(sample());
    int changes = 0;
    e.OnChanged = [&] { ++changes; };

    TRepPageSetup page = TRepPageSetup::Of(sample());
    // A top margin of 280 leaves no printable room and is refused with this message; two A4 labels
    // on an A4 sheet are refused too.
    page.MarginTop = 280;
    try {
        e.SetPage(page);
        ADD_FAILURE() << "no room left on the paper";
    } catch (const EZnError& err) {
        EXPECT_EQ(err.Message(), "页边距太大, 纸上没有可以打印的地方了.");
    }
    page = TRepPageSetup::Of(sample());
    page.Sheet.On = true;
    page.Sheet.Columns = 2;   // two A4 labels side by side on an A4 sheet
    EXPECT_THROW(e.SetPage(page), EZnError);
    try {
        e.AddExpression("[Page]");   // nothing picked
        ADD_FAILURE();
    } catch (const EZnError& err) {
        EXPECT_EQ(err.Message(), "请先在设计区选中一个栏目或文本对象, 再插入表达式.");
    }
    // Band 4 does not exist in sample(), so no object is added and -1 is returned. The band moves
    // off either end fail too.
    EXPECT_EQ(e.AddObject(4, TRepObjectKind::Text, {0, 0, 10, 5}), -1);
    EXPECT_FALSE(e.MoveBand(3, 1));
    EXPECT_FALSE(e.MoveBand(0, -1));
    // Edits that change nothing: the same object, band and page, a place the object already has,
    // and 8.1 snapping to the 8 the band already has.
    e.SetObject({2, 0}, e.Layout().Bands[2].Objects[0]);
    e.SetBand(2, e.Layout().Bands[2]);
    e.SetPage(TRepPageSetup::Of(sample()));
    e.PlaceObject({2, 0}, 2, {0, 1});
    e.SetBandHeight(2, 8.1);
    e.NudgeSelection({0.5, 0}, false);   // nothing picked
    e.DeleteSelection();
    EXPECT_FALSE(e.CopySelection());
    // A band out of range clears the pick; an object out of range falls back to its band.
    e.Select({7, 3});
    EXPECT_EQ(e.Selection(), TTemplateSelection{});
    e.Select({2, 9});
    EXPECT_EQ(e.Selection(), (TTemplateSelection{2, -1}));

    // None of the above changed the layout, recorded a step or called OnChanged.
    EXPECT_EQ(e.Layout(), sample());
    EXPECT_FALSE(e.CanUndo());
    EXPECT_EQ(changes, 0);
}

TEST(TemplateEditor, KeepsTheLastHundredSteps)
{
    TTemplateEditor e(sample());
    for (int i = 0; i < 105; ++i)
        e.AddBand(TRepBandKind::PageFooter);
    int undone = 0;
    while (e.CanUndo()) {
        e.Undo();
        ++undone;
    }
    // 105 steps were made but only the last 100 undo, so 5 of the added footers remain.
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(e.Layout().Bands.size(), sample().Bands.size() + 5);
}

TEST(TemplateEditor, NewBandsAndBarCodesStartFromTheReportsData)
{
    TDataSet wares, lines;
    wares.AddField<TStringField>("Code", "编号");
    wares.AddField<TStringField>("ScanCode", "条码");
    wares.CreateDataSet();
    lines.AddField<TStringField>("WareCode", "货号");
    lines.CreateDataSet();
    TRepData data;
    data.AddDataSet("d0", &wares);
    data.AddDataSet("lines", &lines);

    // With report data, new data bands take a data set from it: a detail band takes lines, a
    // master band d0.
    TTemplateEditor e(TRepTemplate{}, &data);
    EXPECT_EQ(e.AddBand(TRepBandKind::DetailData), 0);
    EXPECT_EQ(e.Layout().Bands[0].DataSet, "lines");
    // The master band goes in front of its detail, at 0. A footer goes after both, at 2, and a
    // later summary also takes index 2, 12 high, pushing the footer to 3.
    EXPECT_EQ(e.AddBand(TRepBandKind::MasterData), 0);   // a master band goes in front of its detail
    EXPECT_EQ(e.Layout().Bands[0].DataSet, "d0");
    EXPECT_EQ(e.AddBand(TRepBandKind::PageFooter), 2);
    EXPECT_EQ(e.AddBand(TRepBandKind::Summary), 2);   // the page footer stays last
    EXPECT_EQ(e.Layout().Bands[2].Height, 12);

    e.AddObject(0, TRepObjectKind::Barcode, {0, 0, 36, 14});
    e.AddObject(1, TRepObjectKind::Barcode, {0, 0, 36, 14});
    e.AddObject(2, TRepObjectKind::Barcode, {0, 0, 36, 14}, "[d0.Code]");
    // Bar codes without text take a field from their band's data set: d0's ScanCode on the master
    // band and lines' WareCode on the detail band. Text given is kept as it is.
    EXPECT_EQ(e.Layout().Bands[0].Objects[0].Text, "[d0.ScanCode]");
    EXPECT_EQ(e.Layout().Bands[1].Objects[0].Text, "[lines.WareCode]");
    EXPECT_EQ(e.Layout().Bands[2].Objects[0].Text, "[d0.Code]");   // given text kept
}

} // namespace
