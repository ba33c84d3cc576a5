/*
 * Tests the report preview window and the report designer. PreviewFrmTest renders 160 generated
 * wares with default template 101 and checks page turning, zoom and fit-to-width. Its printing
 * goes through a replaceable print-dialog function, and its PDF, PNG and Excel exports go through
 * TFileAnswers, which stands in for the file dialogs. DesignerTest runs on a database fixture with
 * two templates of kind 114 and edits the first by mouse, keys, property editors, drag and drop,
 * and undo and redo. It then checks what is saved to the report table and to files. Messages and
 * yes/no questions go to a TScriptedPrompter, whose Answers and Last are set and read by the
 * tests.
 */
#include "reports/PreviewFrm.h"
#include "reports/ReportDesignerFrm.h"

#include "../../core/reports/PdfText.h"
#include "DemoDb.h"
#include "ScriptedPrompter.h"
#include "TestDb.h"
#include "WareList.h"
#include "data/Database.h"
#include "data/DataSet.h"
#include "reports/Rep.h"
#include "reports/ReportEngine.h"
#include "services/Operator.h"
#include "base/FileDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QDropEvent>
#include <QApplication>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// File dialogs answered by the test: the name to return (empty: cancelled) and what was asked.
struct TFileAnswers {
    // Installs both dialog replacements and keeps the previous functions for the destructor. The
    // lambdas capture this, so the object must not be copied or moved while it is installed. Each
    // call records "caption|filter" and returns the next queued name. An empty queue returns an
    // empty name, which the tested code takes as a cancelled dialog.
    TFileAnswers()
    {
        oldSave = SetSaveFileNameFn([this](QWidget*, const QString& caption, const QString& suggested, const QString& filter) {
            Asked << caption + u'|' + filter;
            Suggested = suggested;
            return Next.isEmpty() ? QString() : Next.takeFirst();
        });
        oldOpen = SetOpenFileNameFn([this](QWidget*, const QString& caption, const QString&, const QString& filter) {
            Asked << caption + u'|' + filter;
            return Next.isEmpty() ? QString() : Next.takeFirst();
        });
    }
    ~TFileAnswers()
    {
        SetSaveFileNameFn(oldSave);
        SetOpenFileNameFn(oldOpen);
    }
    // Names handed out in order, one per dialog shown; entries are taken from the front.
    QStringList Next;
    QStringList Asked;
    // Only the save dialog records its suggested name, so this holds the last one suggested.
    QString Suggested;
    TSaveFileNameFn oldSave;
    TOpenFileNameFn oldOpen;
};

// Counts pixels whose gray level is below 100, as a measure of how much ink is drawn.
int darkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

class PreviewFrmTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With template 101, 160 wares give 5 pages, as the preview test asserts.
        fillWares(wares, 160);
        rep.AddDataSet("d0", &wares);
        rep.SetVariable("u_Company", "泽诺贸易有限公司");
        rep.Report() = DefaultTemplate(101);
        rep.Report().Title = "货品列表";
    }
    TDatabase unused;   // the preview reads nothing from a database
    TRep rep{&unused};
    TDataSet wares;
    TScriptedPrompter script;
    // Temporary folder for printed and exported files, removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(PreviewFrmTest, PagesAreTurnedAndZoomedAndFitTheWidth)
{
    TPreviewFrm w(rep);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), "预览 - 货品列表");
    EXPECT_EQ(w.PageCount(), 5);
    EXPECT_EQ(w.CurrentPage(), 1);
    EXPECT_EQ(w.PageLabel->text(), " 共 5 页 ");
    EXPECT_FALSE(w.ActPrior->isEnabled());
    EXPECT_FALSE(w.ActFirst->isEnabled());

    w.ActNext->trigger();
    EXPECT_EQ(w.CurrentPage(), 2);
    EXPECT_EQ(w.PageBox->value(), 2);
    // End goes to the last page, where the next and last actions are disabled.
    QTest::keyClick(&w, Qt::Key_End);
    EXPECT_EQ(w.CurrentPage(), 5);
    EXPECT_FALSE(w.ActNext->isEnabled());
    EXPECT_FALSE(w.ActLast->isEnabled());
    w.ActNext->trigger();   // nothing after the last page
    EXPECT_EQ(w.CurrentPage(), 5);
    w.PageBox->setValue(3);
    EXPECT_EQ(w.CurrentPage(), 3);
    QTest::keyClick(&w, Qt::Key_Home);
    EXPECT_EQ(w.CurrentPage(), 1);

    // the window opens fitted to its width and stays so when resized
    EXPECT_TRUE(w.FitsWidth());
    // The width a fitted page may take is the scroller's viewport less a vertical scroll bar; a
    // tolerance of 3 pixels allows for rounding.
    const int room = w.Scroller->maximumViewportSize().width() - w.Scroller->verticalScrollBar()->sizeHint().width();
    EXPECT_NEAR(w.PageView->width(), room, 3);
    w.resize(700, 600);
    const int room2 = w.Scroller->maximumViewportSize().width() - w.Scroller->verticalScrollBar()->sizeHint().width();
    EXPECT_NEAR(w.PageView->width(), room2, 3);

    w.SetZoom(1.0);
    EXPECT_FALSE(w.FitsWidth());
    // At 100% an A4 page is 210 mm wide plus a border on each side. At 96 dpi that is 3.78 pixels
    // per mm, so about 794 pixels plus borders.
    const double dpm = w.PageView->logicalDpiX() / 25.4;
    EXPECT_NEAR(w.PageView->width(), 210 * dpm + 2 * TPreviewPage::Border, 2);
    EXPECT_EQ(w.ZoomBox->currentText(), "100%");
    // Each step is 0.25: from 1.0 zooming in gives 1.25, then two steps out give 0.75.
    w.ActZoomIn->trigger();
    EXPECT_DOUBLE_EQ(w.Zoom(), 1.25);
    w.ActZoomOut->trigger();
    w.ActZoomOut->trigger();
    EXPECT_DOUBLE_EQ(w.Zoom(), 0.75);
    EXPECT_EQ(w.ZoomBox->currentText(), "75%");

    // what is shown is the page: dark text on white
    const QImage shown = w.PageView->grab().toImage();
    EXPECT_GT(darkPixels(shown), 500);
}

TEST_F(PreviewFrmTest, ThePrinterGetsThePagesAskedForAndExportsWriteTheirFiles)
{
    TPreviewFrm w(rep);
    const QString printed = dir.filePath("printed.pdf");
    int offered = 0;
    // The replacement is handed the page count and the printer to set up. It chooses PDF output
    // and pages 2 to 3, so the file gets 2 pages, the first of which holds W0037.
    auto old = TPreviewFrm::SetPrintDialogFn([&](QPrinter& printer, int count, QWidget*) {
        offered = count;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    });
    EXPECT_TRUE(w.PrintClick());
    EXPECT_EQ(offered, 5);
    EXPECT_EQ(PdfPages(printed), 2);
    EXPECT_TRUE(Squeezed(PdfText(printed, 1, 1)).contains("W0037 货品37"));
    EXPECT_TRUE(NoBlanks(PdfText(printed, 2, 2)).contains("第3页共5页"));

    // A dialog function returning false stands for a cancelled dialog, so PrintClick returns
    // false.
    TPreviewFrm::SetPrintDialogFn([](QPrinter&, int, QWidget*) { return false; });
    EXPECT_FALSE(w.PrintClick());
    TPreviewFrm::SetPrintDialogFn(old);

    TFileAnswers files;
    // Each of the three exports asks afterwards whether to open the file; all three are answered
    // no.
    script.Answers = {false, false, false};   // do not open the files afterwards
    files.Next = {dir.filePath("list"), dir.filePath("list.png"), dir.filePath("list.xlsx")};
    w.ActPdf->trigger();
    EXPECT_TRUE(files.Suggested.endsWith("/货品列表.pdf")) << files.Suggested.toStdString();
    EXPECT_EQ(PdfPages(dir.filePath("list.pdf")), 5);   // the suffix is added
    w.ActPng->trigger();
    // A PNG export writes one file per page, naming pages after the first with _2 up to _5.
    for (const char* name : {"list.png", "list_2.png", "list_5.png"})
        EXPECT_FALSE(QImage(dir.filePath(name)).isNull()) << name;
    EXPECT_EQ(script.Last(), "\r\n已导出 5 页图片: list.png 等.\t");
    w.ActXlsx->trigger();
    QFile xlsx(dir.filePath("list.xlsx"));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, so its first bytes are "PK".
    EXPECT_EQ(xlsx.read(2), "PK");
    EXPECT_EQ(files.Asked, (QStringList{"导出PDF|PDF文件 (*.pdf)", "导出图片|PNG图片 (*.png)", "导出Excel|Excel文件 (*.xlsx)"}));

    // a cancelled dialog writes nothing; an unwritable place is a Chinese message
    w.ActPdf->trigger();
    files.Next = {dir.filePath("no/such/folder/x.pdf")};
    w.ActPdf->trigger();
    EXPECT_TRUE(script.Last().startsWith("\r\n无法写入文件")) << script.Last().toStdString();
}

class DesignerTest : public SaDbTest {
protected:
    void SetUp() override
    {
        SaDbTest::SetUp();
        if (IsSkipped())
            return;
        // The prompter is made after the base SetUp and dropped in TearDown before the base
        // TearDown.
        script = std::make_unique<TScriptedPrompter>();
        fillWares(wares, 3);
        rep = std::make_unique<TProjRep>();
        rep->AddDataSet("d0", &wares);
        // Both templates are of kind 114, but only the first is loaded. The report table therefore
        // holds two rows, which the file test counts later.
        id = rep->NewTemplate("货品清单", 114);
        rep->NewTemplate("另一个", 114);
        rep->LoadTemplate(id);
    }
    void TearDown() override
    {
        rep.reset();
        script.reset();
        SaDbTest::TearDown();
    }
    // Raw bytes of the stored layout of the loaded template. They are compared before and after an
    // action to show whether the database copy changed.
    QByteArray Stored() const
    {
        return Db().SelectValue("select Fr3File from report where Id=:Id", {MakeParam("Id", id)}).toByteArray();
    }
    // Presses at `from`, drags to `to` and lets go, in canvas pixels.
    static void Drag(QWidget* canvas, QPointF from, QPointF to)
    {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from.toPoint());
        QTest::mouseMove(canvas, ((from + to) / 2).toPoint());
        QTest::mouseMove(canvas, to.toPoint());
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to.toPoint());
    }

    std::unique_ptr<TScriptedPrompter> script;
    std::unique_ptr<TProjRep> rep;
    TDataSet wares;
    int id = 0;
    QTemporaryDir dir;
};

TEST_P(DesignerTest, ObjectsAreDrawnMovedAndResizedWithTheMouseAndUndone)
{
    TReportDesignerFrm d(*rep);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(d.Layout().IsEmpty());
    ASSERT_EQ(d.AddBand(TRepBandKind::MasterData), 0);
    // A title band is inserted at index 0, so the master data band moves to index 1.
    ASSERT_EQ(d.AddBand(TRepBandKind::ReportTitle), 0);   // a title goes on top
    EXPECT_EQ(d.Layout().Bands[1].DataSet, "d0");
    EXPECT_EQ(d.Layout().Bands[0].Height, 15);

    // Scale converts layout units to canvas pixels; the drag points below are layout offsets times
    // s from a band's top left.
    const double s = d.Canvas->Scale();
    const QPointF band0 = d.Canvas->BandRect(0).topLeft();
    d.ActText->trigger();
    EXPECT_TRUE(d.Inserting());
    // Dragging from (10,2) to (50,10) inserts a text object with rect (10,2,40,8) and default text
    // 文本, selects it, and ends insert mode.
    Drag(d.Canvas, band0 + QPointF(10, 2) * s, band0 + QPointF(50, 10) * s);
    EXPECT_FALSE(d.Inserting());
    ASSERT_EQ(d.Layout().Bands[0].Objects.size(), 1u);
    const TRepObject& ob = d.Layout().Bands[0].Objects[0];
    EXPECT_EQ(ob.Kind, TRepObjectKind::Text);
    EXPECT_EQ(ob.Rect, QRectF(10, 2, 40, 8));
    EXPECT_EQ(ob.Text, "文本");
    EXPECT_EQ(d.Selection(), (TDesignSelection{0, 0}));
    EXPECT_EQ(d.ObjW->value(), 40);

    // moved by its middle, in half millimetres
    Drag(d.Canvas, d.Canvas->ObjectRect(0, 0).center(), d.Canvas->ObjectRect(0, 0).center() + QPointF(20.1, 1) * s);
    EXPECT_EQ(d.Layout().Bands[0].Objects[0].Rect, QRectF(30, 3, 40, 8));
    // resized by its lower right handle
    Drag(d.Canvas, d.Canvas->ObjectRect(0, 0).bottomRight(), d.Canvas->ObjectRect(0, 0).bottomRight() + QPointF(10, 2) * s);
    EXPECT_EQ(d.Layout().Bands[0].Objects[0].Rect, QRectF(30, 3, 50, 10));
    // the band's lower edge changes its height
    const QRectF area = d.Canvas->BandRect(0);
    // Dragging the band's lower edge 5 units down makes its height 20 from 15 and selects the band
    // alone, object index -1.
    Drag(d.Canvas, QPointF(area.right() - 20, area.bottom()), QPointF(area.right() - 20, area.bottom() + 5 * s));
    EXPECT_EQ(d.Layout().Bands[0].Height, 20);
    EXPECT_EQ(d.Selection(), (TDesignSelection{0, -1}));
    // dragged into the data band, the object belongs to it
    d.Select({0, 0});
    const QPointF into = d.Canvas->BandRect(1).topLeft() + QPointF(33, 3) * s;
    // The grab point is (3,3) inside the object and the drop point is (33,3) in band 1, so the
    // object's top left lands at (30,0). Band 1 grows to the object's height of 10.
    Drag(d.Canvas, d.Canvas->ObjectRect(0, 0).topLeft() + QPointF(3, 3) * s, into);
    EXPECT_TRUE(d.Layout().Bands[0].Objects.empty());
    ASSERT_EQ(d.Layout().Bands[1].Objects.size(), 1u);
    EXPECT_EQ(d.Selection(), (TDesignSelection{1, 0}));
    EXPECT_EQ(d.Layout().Bands[1].Objects[0].Rect, QRectF(30, 0, 50, 10));
    EXPECT_EQ(d.Layout().Bands[1].Height, 10);   // grown to hold it

    // keys: arrows move, Shift with arrows resizes, Delete removes
    d.Canvas->setFocus();
    const QRectF before = d.Layout().Bands[1].Objects[0].Rect;
    QTest::keyClick(d.Canvas, Qt::Key_Right);
    QTest::keyClick(d.Canvas, Qt::Key_Down, Qt::ShiftModifier);
    // Each arrow step is 0.5: Right moves the object, and Shift+Down makes it taller. The two
    // steps are undone as one later.
    EXPECT_EQ(d.Layout().Bands[1].Objects[0].Rect, before.translated(0.5, 0).adjusted(0, 0, 0, 0.5));
    QTest::keyClick(d.Canvas, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(d.Canvas, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(d.Layout().Bands[1].Objects.size(), 2u);
    // The pasted copy sits 2.5 to the right of the original, stays in the same band, and becomes
    // the selection.
    EXPECT_EQ(d.Layout().Bands[1].Objects[1].Rect.topLeft(), before.topLeft() + QPointF(2.5, 0));   // set off, kept in the band
    EXPECT_EQ(d.Selection(), (TDesignSelection{1, 1}));
    QTest::keyClick(d.Canvas, Qt::Key_Delete);
    EXPECT_EQ(d.Selection(), (TDesignSelection{1, -1}));
    d.Select({1, 0});
    QTest::keyClick(d.Canvas, Qt::Key_Delete);
    EXPECT_TRUE(d.Layout().Bands[1].Objects.empty());

    // every step is taken back in turn: the deletes, the paste, the two key steps (one), the
    // move to the band
    d.ActUndo->trigger();
    d.ActUndo->trigger();
    d.ActUndo->trigger();
    // Three undos bring back both deleted objects and then remove the pasted copy, leaving one
    // object.
    EXPECT_EQ(d.Layout().Bands[1].Objects.size(), 1u);
    d.ActUndo->trigger();
    EXPECT_EQ(d.Layout().Bands[1].Objects[0].Rect, before);
    d.ActUndo->trigger();
    EXPECT_EQ(d.Layout().Bands[0].Objects.size(), 1u);
    d.ActUndo->trigger();
    EXPECT_EQ(d.Layout().Bands[0].Height, 15);
    EXPECT_TRUE(d.Modified());
}

TEST_P(DesignerTest, RedoCutAndABandsCopyFromTheToolBarAndTheKeys)
{
    TReportDesignerFrm d(*rep);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Redo starts disabled because nothing has been undone.
    EXPECT_FALSE(d.ActRedo->isEnabled());
    const int band = d.AddBand(TRepBandKind::MasterData);
    d.InsertExpression("[d0.Code]");
    d.Select({band, -1});
    // With the band selected rather than a text object, the second expression becomes a second
    // object and is not inserted into the first.
    d.InsertExpression("[d0.Name]");

    // a band copied with its objects and pasted after it
    d.Select({band, -1});
    d.Canvas->setFocus();
    // Ctrl+C with only a band selected copies the band with its objects; Ctrl+V puts an equal band
    // after it.
    QTest::keyClick(d.Canvas, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(d.Canvas, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(d.Layout().Bands.size(), 2u);
    EXPECT_EQ(d.Layout().Bands[1], d.Layout().Bands[0]);
    EXPECT_TRUE(d.ActUndo->toolTip().startsWith("撤销: 粘贴")) << d.ActUndo->toolTip().toStdString();
    d.ActUndo->trigger();
    EXPECT_EQ(d.Layout().Bands.size(), 1u);
    EXPECT_TRUE(d.ActRedo->isEnabled());
    d.ActRedo->trigger();
    EXPECT_EQ(d.Layout().Bands.size(), 2u);
    // Redo is disabled again once the one undone step has been redone.
    EXPECT_FALSE(d.ActRedo->isEnabled());

    // an object cut from one band and pasted into the other
    d.Select({1, 0});
    // Cutting [d0.Code] from band 1 leaves one object there. Pasting with band 0 selected appends
    // it as that band's third object, selects it, and shows its text in the property editor.
    QTest::keyClick(d.Canvas, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(d.Layout().Bands[1].Objects.size(), 1u);
    d.Select({0, -1});
    QTest::keyClick(d.Canvas, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(d.Layout().Bands[0].Objects.size(), 3u);
    EXPECT_EQ(d.Layout().Bands[0].Objects[2].Text, "[d0.Code]");
    EXPECT_EQ(d.Selection(), (TDesignSelection{0, 2}));
    EXPECT_EQ(d.ObjText->text(), "[d0.Code]");
}

TEST_P(DesignerTest, PropertiesExpressionsAndLivePreviewAndTheSaveShowsAtTheNextPreview)
{
    TReportDesignerFrm d(*rep);
    // the preview's ink is counted at the designer's own size, not maximized on the small
    // offscreen screen
    d.setWindowState(Qt::WindowNoState);
    d.resize(1280, 800);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QStringList offered = d.Expressions();
    // The offer includes fields, aggregates, variables and page values; SUM is not offered over
    // the Name field.
    for (const char* e : {"[d0.Code]", "[d0.Name]", "[SUM(d0.Fund)]", "[AmountInCapitals(SUM(d0.Fund))]", "[COUNT(d0)]",
                          "[u_Company]", "[u_Operator]", "[Page]", "[TotalPages]", "[Date]"})
        EXPECT_TRUE(offered.contains(e)) << e;
    EXPECT_FALSE(offered.contains("[SUM(d0.Name)]"));

    const int band = d.AddBand(TRepBandKind::MasterData);
    // with the band selected, a picked field becomes a text object of its own
    QTreeWidgetItem* code = d.FieldTree->findItems("编号 (Code)", Qt::MatchRecursive).value(0);
    ASSERT_NE(code, nullptr);
    emit d.FieldTree->itemActivated(code, 0);
    ASSERT_EQ(d.Layout().Bands[band].Objects.size(), 1u);
    EXPECT_EQ(d.Layout().Bands[band].Objects[0].Text, "[d0.Code]");
    // dragged onto a band, it lands where it is dropped
    QMimeData* dragged = d.FieldTree->mimeData({d.FieldTree->findItems("u_Company", Qt::MatchContains | Qt::MatchRecursive).value(0)});
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->text(), "[u_Company]");
    const QPointF at = d.Canvas->BandRect(band).topLeft() + QPointF(60, 1) * d.Canvas->Scale();
    // The events are sent directly to the canvas. The drag move has to be accepted for the drop to
    // be taken.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, dragged, Qt::LeftButton, {});
    QApplication::sendEvent(d.Canvas, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, dragged, Qt::LeftButton, {});
    QApplication::sendEvent(d.Canvas, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, dragged, Qt::LeftButton, {});
    QApplication::sendEvent(d.Canvas, &drop);
    delete dragged;
    ASSERT_EQ(d.Layout().Bands[band].Objects.size(), 2u);
    EXPECT_EQ(d.Layout().Bands[band].Objects[1].Text, "[u_Company]");
    EXPECT_EQ(d.Layout().Bands[band].Objects[1].Rect.topLeft(), QPointF(60, 1));
    d.Select({band, 0});

    // in a selected text object it goes in at the cursor
    d.ObjText->setFocus();
    // With the cursor at the start, "No:" is typed there, and InsertExpression then inserts at the
    // cursor, giving "No:[Line][d0.Code]".
    d.ObjText->setCursorPosition(0);
    QTest::keyClicks(d.ObjText, "No:");
    d.InsertExpression("[Line]");
    EXPECT_EQ(d.Layout().Bands[band].Objects[0].Text, "No:[Line][d0.Code]");

    // Enter moves through the property editor
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.ObjX->setFocus();
    QTest::keyClick(d.ObjX, Qt::Key_Return);
    EXPECT_TRUE(d.ObjY->hasFocus());

    // the property editor writes through
    d.ObjW->setValue(60);
    d.ObjFontSize->setValue(14);
    d.ObjBold->setChecked(true);
    d.ObjHAlign->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, so the signal is emitted here so the editor
    // writes index 2, right alignment, into the object.
    emit d.ObjHAlign->activated(2);
    d.ObjFrame[3]->setChecked(true);
    d.ObjFormat->setEditText("#,0.00");
    const TRepObject& ob = d.Layout().Bands[band].Objects[0];
    EXPECT_EQ(ob.Rect.width(), 60);
    EXPECT_EQ(ob.FontSize, 14);
    EXPECT_TRUE(ob.Bold);
    EXPECT_EQ(ob.Align, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(ob.Frame, frBottom);
    EXPECT_EQ(ob.Format, "#,0.00");
    d.Select({band, -1});
    d.BandHeight->setValue(9);
    EXPECT_EQ(d.Layout().Bands[band].Height, 9);
    d.Select({});
    d.Landscape->setChecked(true);
    EXPECT_TRUE(d.Layout().Landscape);
    // Margin 195 leaves no room on the paper, so it is refused with a message and the top margin
    // stays 12.
    d.Margins[1]->setValue(195);   // no room left on the paper: refused
    EXPECT_EQ(d.Layout().MarginTop, 12);
    EXPECT_TRUE(script->Last().contains("页边距太大")) << script->Last().toStdString();

    // the live preview draws the rows as the layout changes
    d.SetPreviewVisible(true);
    // Ink of the preview before the font grows, as a baseline. The increase is then waited for up
    // to 3000 ms instead of checked at once.
    const int blank = darkPixels(d.PreviewPage->grab().toImage());
    d.Select({band, 0});
    d.ObjFontSize->setValue(28);
    EXPECT_TRUE(QTest::qWaitFor([&] { return darkPixels(d.PreviewPage->grab().toImage()) > blank + 200; }, 3000));

    d.ActSave->trigger();
    EXPECT_FALSE(d.Modified());
    EXPECT_EQ(d.StatusLabel->text(), "已保存到“货品清单”.");
    // A fresh TRep loads the template from the database, so the comparison shows what the save
    // stored.
    TRep next;
    next.LoadTemplate(id);
    EXPECT_EQ(next.Report().Bands, d.Layout().Bands);
    EXPECT_TRUE(next.Report().Landscape);
    TReportRenderer r(next.Report(), rep->Data());
    TRepObject probe = next.Report().Bands[0].Objects[0];
    // On the first ware [d0.Code] is W0001, and [Line] is shown through the object's #,0.00
    // format.
    wares.First();
    EXPECT_EQ(r.TextOf(probe), "No:0.00W0001");   // the format reaches the line number too
}

TEST_P(DesignerTest, FilesAreWrittenAndReadAndAFileNotOursIsRefusedKeepingTheStoredTemplate)
{
    // The loaded template is replaced by default layout 114 under its own title and saved, giving
    // the baseline bytes.
    TRepTemplate list = DefaultTemplate(114);
    list.Title = rep->Report().Title;
    rep->Report() = list;
    rep->SaveTemplate();
    const QByteArray stored = Stored();
    TReportDesignerFrm d(*rep);
    TFileAnswers files;

    files.Next = {dir.filePath("样式")};
    // The name has no suffix, and .fr3 is added. Saving as a file leaves the database copy
    // unchanged.
    EXPECT_TRUE(d.SaveAsClick());
    EXPECT_EQ(files.Asked.value(0), "另存为|Fr3文件 (*.Fr3 *.fr3);;所有文件 (*)");
    EXPECT_EQ(TRepTemplate::FromFile(dir.filePath("样式.fr3")).Bands, DefaultTemplate(114).Bands);
    EXPECT_EQ(Stored(), stored);

    // another layout read from a file is stored under this template by a plain save
    TRepTemplate other = DefaultTemplate(4);
    other.SaveToFile(dir.filePath("送货单.fr3"));
    files.Next = {dir.filePath("送货单.fr3")};
    // Opening replaces the bands but keeps this template's title. The plain save stores the layout
    // under this template, so the report table still holds two rows.
    EXPECT_TRUE(d.OpenClick());
    EXPECT_EQ(d.Layout().Bands, other.Bands);
    EXPECT_EQ(d.Layout().Title, "货品清单");
    d.SaveClick();
    const int count = Db().SelectValue("select count(*) from report").toInt();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(TRepTemplate::FromJson(Stored()).Bands, other.Bands);

    // cancelled: nothing loaded; a file that is not a layout: refused, nothing changes
    files.Next.clear();
    EXPECT_FALSE(d.OpenClick());
    EXPECT_EQ(d.StatusLabel->text(), "没有打开文件.");
    const QByteArray before = Stored();
    // An XML document and the first bytes of a PNG file are each refused. The layout, the modified
    // flag and the stored bytes all stay as they were.
    for (const QByteArray& bytes : {QByteArray("<?xml version=\"1.0\"?><TfrxReport/>"), QByteArray("\x89PNG\r\n", 6)}) {
        QFile bad(dir.filePath("bad.fr3"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(bytes);
        bad.close();
        files.Next = {bad.fileName()};
        d.ActOpen->trigger();
        EXPECT_EQ(script->Last(), "\r\n这不是本系统的报表样式文件.\t");
        EXPECT_EQ(d.Layout().Bands, other.Bands);
        EXPECT_FALSE(d.Modified());
    }
    EXPECT_EQ(Stored(), before);

    // closing with changes asks to save them
    d.AddBand(TRepBandKind::Summary);
    // Adding a band marks the layout modified, so closing asks whether to save; answering yes
    // stores the layout with one more band and closes the window.
    script->Answers = {true};
    d.show();
    d.ActClose->trigger();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(script->Last(), "\r报表样式已修改, 是否保存?");
    EXPECT_EQ(TRepTemplate::FromJson(Stored()).Bands.size(), other.Bands.size() + 1);
}

ZNCK_ON_BOTH_ENGINES(DesignerTest);

} // namespace
