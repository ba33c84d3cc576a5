/*
 * Tests the stock report windows against the demonstration database, once for each engine the
 * closing macro names. The fixture initialises the program after the database base class is set
 * up, closes any window still showing on teardown, and its helpers set the period and the
 * warehouse criteria the way a user would. Each test opens windows through OpenStockReport or
 * OpenWareLedger, clicks Query and then checks naming, drill-downs, the ware ledger's code box,
 * the per-warehouse result sets, the charts and printing. Printing runs through TModalScript,
 * which handles each modal dialog in turn, while the save-file function is swapped for one that
 * returns a temporary path. Messages and yes/no answers go through the scripted prompter.
 */
#include "stock/StockReportFrm.h"
#include "shell/DesktopHost.h"
#include "TestHost.h"

#include "../../core/reports/PdfText.h"
#include "../services/DriveWindows.h"
#include "../services/ModalScript.h"
#include "ScriptedPrompter.h"
#include "DemoDb.h"
#include "base/FileDialogs.h"
#include "base/HelpViewerFrm.h"
#include "base/Title1Fra.h"
#include "data/DataSet.h"
#include "data/Database.h"
#include "data/Field.h"
#include "documents/BillFrm.h"
#include "grid/znDBGrid.h"
#include "reports/PreviewFrm.h"
#include "reports/ReporterFrm.h"
#include "services/Operator.h"
#include "shell/AppInit.h"
#include "shell/Install.h"
#include "reports/Rep.h"
#include "stock/StockChart.h"
#include "stock/Totals.h"
#include "base/RecordFra.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QDate kBegin(2026, 1, 1);
const QDate kEnd(2026, 12, 31);

// Enters edit mode only if the set is not already in it, so successive calls fill fields of the
// same pending edit.
void setField(TDataSet& ds, const QString& name, const QVariant& value)
{
    if (!InEditMode(ds))
        ds.Edit();
    ds.FieldByName(name)->SetValue(value);
}

class StockReportFrmTest : public DemoDbTest {
protected:
    TDesktopHost m_windows;
    TTestHost m_host{&m_windows};

    void SetUp() override
    {
        DemoDbTest::SetUp();
        // When the demonstration database is unavailable the test is skipped, and the program is
        // then not initialised.
        if (IsSkipped())
            return;
        InitializeProgram();
    }
    void TearDown() override
    {
        // Drill-downs leave report and bill windows open, so every visible top-level window is
        // closed and the resulting events are processed before the database is torn down.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        QApplication::processEvents();
        DemoDbTest::TearDown();
    }
    // The whole demonstration year, or the stock at its end.
    void Period(TStockReportFrm& frm)
    {
        // Criteria for stock at a date have no BeginDate field, so only EndDate is set on them.
        TDataSet& ds = *frm.Criteria().DataSet();
        if (ds.FindField(QStringLiteral("BeginDate")))
            setField(ds, QStringLiteral("BeginDate"), kBegin.startOfDay());
        setField(ds, QStringLiteral("EndDate"), kEnd.startOfDay());
    }
    void SetHouse2(TStockReportFrm& frm, int house)
    {
        auto* combo = qobject_cast<QComboBox*>(frm.CriteriaFra->Control(QStringLiteral("HouseId2")));
        ASSERT_TRUE(combo);
        // findData gives -1 for an unknown house, which clears the selection instead of failing
        // here.
        combo->setCurrentIndex(combo->findData(house));
        // setCurrentIndex does not emit activated, because Qt sends that signal only on user
        // interaction, so the test emits it itself to run the form's handler.
        emit combo->activated(combo->currentIndex());
    }
    // The lowest ware id with a line in putindl, so the ware ledger for it has movements to show.
    int FirstWare() { return Db().SelectValue("select min(WareId) from putindl").toInt(); }

    TScriptedPrompter prompts;
};

// Layout is the result grid's LayoutId and Group the print template group, both read right after
// the window opens.
struct Case {
    TStockReport Kind;
    const char* Class;
    const char* Title;   // the title banner and the window's caption
    int Layout;
    int Group;
};
const Case kCases[] = {
    {TStockReport::HouseTotal, "HouseTotalReportFrm", "仓库汇总", 311, 305},
    {TStockReport::WareTotal, "WareTotalReportFrm", "存货汇总", 313, 307},
    {TStockReport::WclassTotal, "WclassTotalReportFrm", "存货分类汇总", 321, 315},
    {TStockReport::WareDetail, "WareDetailReportFrm", "存货明细账", 107, 107},
    {TStockReport::HouseDetail, "HouseDetailReportFrm", "仓库收发明细账", 315, 309},
    {TStockReport::DeptDetail, "DeptDetailReportFrm", "部门收发明细账", 319, 313},
    {TStockReport::WareStock, "WareStockReportFrm", "库存一览表", 128, 128},
    {TStockReport::WareStockH, "WareStockReportHFrm", "分仓库存", 103, 103},
};

// Each window opens, queries the demonstration data and prints it to PDF through the print and
// preview windows with its own template group.
TEST_P(StockReportFrmTest, EachWindowQueriesTheDemonstrationDataAndPrintsToPdf)
{
    QTemporaryDir dir;
    QString pdf;
    // The lambda captures pdf by reference, so each report's save dialog returns the path set for
    // that report; the previous function is put back after the loop.
    const TSaveFileNameFn previous = SetSaveFileNameFn([&](QWidget*, const QString&, const QString&, const QString&) { return pdf; });
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Title);
        // A QPointer reads as null once the window is deleted, rather than dangling.
        QPointer<TStockReportFrm> frm = OpenStockReport(c.Kind, nullptr);
        ASSERT_TRUE(frm);
        EXPECT_EQ(frm->objectName(), QLatin1String(c.Class));
        EXPECT_EQ(frm->windowTitle(), QString::fromUtf8(c.Title));
        EXPECT_EQ(frm->Title1->LblTitle1->text(), QString::fromUtf8(c.Title));
        EXPECT_EQ(frm->DBGrid()->LayoutId(), c.Layout);
        EXPECT_EQ(frm->TemplateGroup(), c.Group);
        EXPECT_TRUE(HelpPageExists(frm->HelpTopic()));
        Period(*frm);
        // The ware ledger refuses to query until a ware is chosen, as the code-box test shows, so
        // one is taken first.
        if (c.Kind == TStockReport::WareDetail)
            static_cast<TPeriodWhere&>(frm->Criteria()).TakeWare(FirstWare());
        frm->BtnQuery->click();
        TDataSet* ds = frm->ResultSet();
        ASSERT_TRUE(ds->Active());
        EXPECT_GT(ds->RecordCount(), 0);
        EXPECT_EQ(frm->DBGrid()->DataSet(), ds);
        // The elapsed-time label is checked only on windows that show it.
        if (frm->LblTime->isVisibleTo(frm))
            EXPECT_TRUE(frm->LblTime->text().startsWith(QStringLiteral("用时 "))) << frm->LblTime->text().toStdString();

        pdf = dir.filePath(QString::fromUtf8(c.Class) + QStringLiteral(".pdf"));
        // The single scripted answer declines the offer to open the exported file.
        prompts.Answers = {false};   // do not open the file afterwards
        {
            // The two steps run in order on the next two modal dialogs: the print window checks
            // that d0 is the result and d1 the criteria, then opens the preview, which exports the
            // PDF and closes. The script goes out of scope before the file is checked.
            TModalScript script;
            script.Then([&](QDialog& d) {
                auto& reporter = dynamic_cast<TReporterFrm&>(d);
                EXPECT_EQ(reporter.GroupId(), c.Group);
                EXPECT_EQ(reporter.Reper()->Data().DataSetByName("d0"), ds);
                EXPECT_EQ(reporter.Reper()->Data().DataSetByName("d1"), frm->Criteria().DataSet());
                reporter.PreviewClick();
            });
            script.Then([&](QDialog& d) {
                auto& preview = dynamic_cast<TPreviewFrm&>(d);
                preview.ActPdf->trigger();
                preview.reject();
            });
            frm->PrintClick();
        }
        EXPECT_GT(QFileInfo(pdf).size(), 0);
        EXPECT_FALSE(PdfText(pdf).isEmpty());
        frm->close();
    }
    SetSaveFileNameFn(previous);
}

// Summaries lead to ledgers, ledgers to bills, stock lists to the ware ledger.
TEST_P(StockReportFrmTest, RowsDrillDownIntoLedgersAndBills)
{
    QPointer<TStockReportFrm> houses = OpenStockReport(TStockReport::HouseTotal, nullptr);
    Period(*houses);
    houses->BtnQuery->click();
    TDataSet* rows = houses->ResultSet();
    ASSERT_GT(rows->RecordCount(), 0);
    // After a query the set is on its first record, and that row is the one the detail command
    // drills into.
    const int house = rows->FieldByName("HouseId")->AsInteger();
    ASSERT_TRUE(houses->Command(QStringLiteral("明细")));
    houses->Command(QStringLiteral("明细"))->trigger();
    auto ledgers = ShownWindows<TStockReportFrm>();
    TStockReportFrm* houseLedger = nullptr;
    // The house ledger is found among all shown report windows by its kind, keeping the last
    // match.
    for (TStockReportFrm* w : ledgers)
        if (w->Kind() == TStockReport::HouseDetail)
            houseLedger = w;
    ASSERT_TRUE(houseLedger) << prompts.Texts().join("|").toStdString();
    EXPECT_EQ(static_cast<TPeriodWhere&>(houseLedger->Criteria()).HouseId(), house);
    EXPECT_TRUE(houseLedger->ResultSet()->Active()) << "queried at once";

    // an operator without the right to detail reports gets its message and no ledger
    CurrentOperator().LoginId = QStringLiteral("clerk");
    // A rights list without 23, the number the refusal message is expected to carry.
    CurrentOperator().Rights = QStringLiteral(",21,24,");
    const int windows = ShownWindows<TStockReportFrm>().size();
    houses->Command(QStringLiteral("明细"))->trigger();
    EXPECT_EQ(ShownWindows<TStockReportFrm>().size(), windows);
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("(23)"))) << prompts.Last().toStdString();
    CurrentOperator().LoginId = QStringLiteral("sa");

    // the stock list leads to the ware ledger over all warehouses, which leads to a bill
    QPointer<TStockReportFrm> stock = OpenStockReport(TStockReport::WareStock, nullptr);
    Period(*stock);
    stock->BtnQuery->click();
    ASSERT_GT(stock->ResultSet()->RecordCount(), 0);
    const int ware = stock->ResultSet()->FieldByName("WareId")->AsInteger();
    stock->Command(QStringLiteral("存货明细帐"))->trigger();
    TStockReportFrm* wareLedger = nullptr;
    for (TStockReportFrm* w : ShownWindows<TStockReportFrm>())
        if (w->Kind() == TStockReport::WareDetail)
            wareLedger = w;
    ASSERT_TRUE(wareLedger);
    auto& where = static_cast<TPeriodWhere&>(wareLedger->Criteria());
    EXPECT_EQ(where.WareId(), ware);
    // The drill-down from the stock list asks for all warehouses, which the criteria hold as -1.
    EXPECT_EQ(where.HouseId2(), -1);
    TDataSet* lines = wareLedger->ResultSet();
    ASSERT_TRUE(lines->Active()) << "queried at once";
    // The ledger was queried with the criteria it opened with; the full year is set and it is
    // queried again so that it holds more than one line.
    Period(*wareLedger);
    wareLedger->QueryClick();
    ASSERT_GT(lines->RecordCount(), 1);

    // the first row with a bill opens it; a row without one opens nothing
    bool opened = false;
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const QVariant type = lines->FieldByName("TypeId")->Value();
        // Rows with a null or negative TypeId carry no bill, and asking to view one opens no bill
        // window.
        if (type.isNull() || type.toInt() < 0) {
            wareLedger->ViewBillClick();
            EXPECT_TRUE(ShownWindows<TBillFrm>().isEmpty());
            continue;
        }
        wareLedger->ViewBillClick();
        opened = !ShownWindows<TBillFrm>().isEmpty();
        break;
    }
    EXPECT_TRUE(opened);

    // nothing to open on a closed result: the message, and no window
    QPointer<TStockReportFrm> fresh = OpenStockReport(TStockReport::WareStockH, nullptr);
    const int before = ShownWindows<TStockReportFrm>().size();
    fresh->Command(QStringLiteral("存货明细帐"))->trigger();
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("系统提示：请先打开数据集再操作.")));
    EXPECT_EQ(ShownWindows<TStockReportFrm>().size(), before);
}

// A warehouse chosen in the ware and class summaries picks the "H" set with its own grid; the
// old results close, so printing needs a new query.
// The ware ledger's code box takes a typed code or 助查码; no ware, or an unknown one, is said
// before any query and the typed text stays to be mended.
TEST_P(StockReportFrmTest, WareLedgerCodeBoxFindsTheWareAndAQueryNeedsOne)
{
    // Two wares share one look-up code and a third has its own, so the code box meets an
    // ambiguous, a unique and an unknown text.
    Db().Execute("insert into ware(Id,Code,Name,LookId) values(9901,'Z9901','甲','zzsame'),(9902,'Z9902','乙','zzsame'),"
                 "(9903,'Z9903','丙','zzone')");
    QPointer<TStockReportFrm> frm = OpenStockReport(TStockReport::WareDetail, nullptr);
    frm->show();
    frm->activateWindow();
    // Focus and key clicks reach the code box only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
    Period(*frm);
    auto& where = static_cast<TPeriodWhere&>(frm->Criteria());

    frm->BtnQuery->click();
    EXPECT_TRUE(prompts.Last().contains(QStringLiteral("请先选择货品"))) << prompts.Last().toStdString();
    EXPECT_FALSE(frm->ResultSet()->Active());

    auto* box = qobject_cast<QLineEdit*>(frm->CriteriaFra->Control(QStringLiteral("WareCode")));
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isReadOnly());
    const int ware = FirstWare();
    const QString code = Db().SelectValue("select Code from ware where Id=:Id", {MakeParam("Id", ware)}).toString();
    const struct {
        QString Typed;
        int Ware;               // the ware taken; 0: the one before stays
        const char* Message;    // what a refusal says
    } cases[] = {
        {code, ware, nullptr},
        {QStringLiteral("ZZONE"), 9903, nullptr},   // a 助查码, whatever its letter case
        {QStringLiteral("zzsame"), 0, "对应 2 种货品"},
        {QStringLiteral("没有这个"), 0, "没有货号或助查码为\"没有这个\"的货品"},
    };
    int before = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        prompts.Entries.clear();
        box->setFocus();
        box->selectAll();
        TypeText(box, c.Typed);
        QTest::keyClick(box, Qt::Key_Return);
        // A case with Ware 0 expects the last accepted ware to stay, which before tracks across
        // the cases.
        EXPECT_EQ(where.WareId(), c.Ware ? c.Ware : before);
        if (c.Message) {
            EXPECT_TRUE(prompts.Last().contains(QString::fromUtf8(c.Message))) << prompts.Last().toStdString();
            // A refused text stays in the box and the box keeps focus, so the user can correct it.
            EXPECT_EQ(box->text(), c.Typed);
            EXPECT_TRUE(box->hasFocus());
        } else {
            EXPECT_TRUE(prompts.Entries.isEmpty()) << prompts.Last().toStdString();
            // After a match the code field holds the ware's own code, even when a look-up code was
            // typed.
            EXPECT_EQ(where.WareCodeFld->AsString(), Db().SelectValue("select Code from ware where Id=:Id", {MakeParam("Id", c.Ware)}).toString());
            before = c.Ware;
        }
    }
    // the query asked straight from a box still holding an unknown text runs nothing
    EXPECT_FALSE(frm->ResultSet()->Active());
    frm->BtnQuery->click();
    EXPECT_FALSE(frm->ResultSet()->Active());

    // typed and queried at once
    box->setFocus();
    box->selectAll();
    TypeText(box, code);
    // No Return is pressed: clicking Query resolves the typed code first and then queries.
    frm->BtnQuery->click();
    EXPECT_EQ(where.WareId(), ware);
    ASSERT_TRUE(frm->ResultSet()->Active());
    EXPECT_GT(frm->ResultSet()->RecordCount(), 1);
}

TEST_P(StockReportFrmTest, AWarehousePicksTheOneWarehouseSets)
{
    for (const TStockReport kind : {TStockReport::WareTotal, TStockReport::WclassTotal}) {
        QPointer<TStockReportFrm> frm = OpenStockReport(kind, nullptr);
        // Set 0 covers all warehouses and set 1 covers a single warehouse.
        ASSERT_EQ(frm->SetCount(), 2);
        Period(*frm);
        frm->BtnQuery->click();
        EXPECT_EQ(frm->Current(), 0);
        ASSERT_TRUE(frm->ResultSet(0)->Active());
        // The all-warehouse set either lacks MoveFund or hides it.
        EXPECT_FALSE(frm->ResultSet(0)->FindField("MoveFund") && frm->ResultSet(0)->FindField("MoveFund")->Visible);
        EXPECT_EQ(frm->DBGrid()->LayoutId(), kind == TStockReport::WareTotal ? 313 : 321);

        // Choosing house 1 switches to set 1, with its own grid, layout and template group, and
        // closes both result sets.
        SetHouse2(*frm, 1);
        EXPECT_EQ(frm->Current(), 1);
        EXPECT_EQ(frm->GridStack->currentWidget(), frm->DBGrid(1));
        EXPECT_FALSE(frm->ResultSet(0)->Active()) << "the old result is closed";
        EXPECT_FALSE(frm->ResultSet(1)->Active()) << "empty until queried again";
        EXPECT_EQ(frm->DBGrid()->LayoutId(), kind == TStockReport::WareTotal ? 314 : 322);
        EXPECT_EQ(frm->TemplateGroup(), kind == TStockReport::WareTotal ? 308 : 316);
        frm->BtnQuery->click();
        ASSERT_TRUE(frm->ResultSet(1)->Active());
        EXPECT_TRUE(frm->ResultSet(1)->FindField(kind == TStockReport::WareTotal ? "MoveFund" : "MoveFund9"));

        // Choosing -1 again returns to set 0 and closes set 1.
        SetHouse2(*frm, -1);
        EXPECT_EQ(frm->Current(), 0);
        EXPECT_FALSE(frm->ResultSet(1)->Active());
        frm->close();
    }
}

// The chart page draws the rows the grid shows, in its order, and follows a filter.
TEST_P(StockReportFrmTest, ChartsFollowTheGridsRows)
{
    QPointer<TStockReportFrm> houses = OpenStockReport(TStockReport::HouseTotal, nullptr);
    Period(*houses);
    houses->BtnQuery->click();
    ASSERT_TRUE(houses->Chart);
    houses->Pages->setCurrentWidget(houses->Chart);
    TDataSet* ds = houses->ResultSet();
    QStringList names;
    QList<double> closing;
    // Rows are read through RowAt so the expected lists follow the grid's order rather than the
    // order of the stored records.
    for (int i = 0; i < ds->RecordCount(); ++i) {
        names << ds->FieldByName("HouseName")->DisplayTextAt(ds->RowAt(i));
        closing << ds->FieldByName("EndFund")->ValueAt(ds->RowAt(i)).toDouble();
    }
    EXPECT_EQ(houses->Chart->Categories(), names);
    // Four series are drawn, and the fourth is compared with the EndFund column.
    ASSERT_EQ(houses->Chart->Values().size(), 4);
    EXPECT_EQ(houses->Chart->Values()[3], closing);

    // a filter on the grid's set leaves only its rows in the chart
    TField* id = ds->FieldByName("HouseId");
    const int first = id->ValueAt(ds->RowAt(0)).toInt();
    // The filter ignores its argument and reads the captured field, so it depends on the set being
    // positioned on each record as it is tested.
    ds->SetFilter([id, first](TDataSet&) { return id->AsInteger() == first; });
    ds->SetFiltered(true);
    // The chart reflects the filter as soon as it is switched on, with no new query.
    EXPECT_EQ(houses->Chart->Categories(), QStringList{names.first()});

    QTemporaryDir dir;
    const QString png = dir.filePath("chart.png");
    const TSaveFileNameFn previous = SetSaveFileNameFn([&](QWidget*, const QString&, const QString&, const QString&) { return png; });
    // Saving the chart goes through the same save-file function, swapped here to return the
    // temporary PNG path.
    EXPECT_TRUE(houses->Chart->SaveAsPng());
    SetSaveFileNameFn(previous);
    QImage saved(png);
    EXPECT_FALSE(saved.isNull());

    // the ware ledger's line is its running stock quantity
    QPointer<TStockReportFrm> ledger = OpenWareLedger(-1, FirstWare(), nullptr);
    Period(*ledger);
    ledger->BtnQuery->click();
    ledger->Pages->setCurrentWidget(ledger->Chart);
    TDataSet* lines = ledger->ResultSet();
    QList<double> running;
    for (int i = 0; i < lines->RecordCount(); ++i)
        running << lines->FieldByName("StockQty")->ValueAt(lines->RowAt(i)).toDouble();
    ASSERT_EQ(ledger->Chart->Values().size(), 1);
    EXPECT_EQ(ledger->Chart->Values()[0], running);

    // the ware summary charts its 20 largest closing amounts, largest first
    QPointer<TStockReportFrm> wares = OpenStockReport(TStockReport::WareTotal, nullptr);
    Period(*wares);
    wares->BtnQuery->click();
    wares->Pages->setCurrentWidget(wares->Chart);
    // value(0) yields an empty list when there is no series, which the size check then catches.
    // Reverse iterators being ascending means the values run from largest to smallest.
    const QList<double> top = wares->Chart->Values().value(0);
    EXPECT_LE(top.size(), 20);
    EXPECT_GT(top.size(), 0);
    EXPECT_TRUE(std::is_sorted(top.rbegin(), top.rend()));
}

// Printing a window with a chart prints the report and then the chart of the grid's rows on a
// page of its own; with no rows to chart, or no chart at all, the report prints alone.
TEST_P(StockReportFrmTest, TheChartPrintsWithTheReportAsItsLastPage)
{
    QTemporaryDir dir;
    QString pdf;
    const TSaveFileNameFn previous = SetSaveFileNameFn([&](QWidget*, const QString&, const QString&, const QString&) { return pdf; });
    // Pictures stays -1 unless the print window is reached.
    struct Printed {
        int Pictures = -1;
        int Pages = 0;
        int PagesWithoutPictures = 0;
        int ColouredOnLast = 0;
    };
    // prints the window to `name` through the print and preview windows
    auto print = [&](TStockReportFrm& frm, const QString& name) {
        Printed out;
        pdf = dir.filePath(name);
        prompts.Answers = {false};
        TRep* rep = nullptr;
        TModalScript script;
        script.Then([&](QDialog& d) {
            auto& reporter = dynamic_cast<TReporterFrm&>(d);
            rep = reporter.Reper();
            out.Pictures = int(rep->Data().PageImages().size());
            reporter.PreviewClick();
        });
        script.Then([&](QDialog& d) {
            auto& preview = dynamic_cast<TPreviewFrm&>(d);
            preview.ActPdf->trigger();
            // the same report over the same rows without the pictures
            TRepData plain;
            for (const QString& n : rep->Data().DataSetNames())
                plain.AddDataSet(n, rep->Data().DataSetByName(n));
            for (const auto& [n, v] : rep->Data().Variables())
                plain.SetVariable(n, v);
            plain.SetColumns(QStringLiteral("d0"), rep->Data().ColumnsOf(QStringLiteral("d0")));
            out.PagesWithoutPictures = TReportRenderer(rep->Report(), plain).PageCount();
            std::unique_ptr<TReportRenderer> r = rep->Renderer();
            // The last page is rendered, and pixels that are both saturated and not dark are
            // counted, which grey text and white paper do not add to.
            const QImage last = r->PageImage(r->PageCount(), 40);
            for (int y = 0; y < last.height(); ++y)
                for (int x = 0; x < last.width(); ++x) {
                    const QColor c = last.pixelColor(x, y);
                    out.ColouredOnLast += c.saturation() > 60 && c.value() > 40;
                }
            preview.reject();
        });
        frm.PrintClick();
        // The page count comes from the written PDF file itself.
        out.Pages = PdfPages(pdf);
        return out;
    };

    for (TStockReport kind : {TStockReport::HouseTotal, TStockReport::WareTotal, TStockReport::WclassTotal}) {
        SCOPED_TRACE(StockReportTitle(kind).toStdString());
        QPointer<TStockReportFrm> frm = OpenStockReport(kind, nullptr);
        Period(*frm);
        frm->BtnQuery->click();
        ASSERT_GT(frm->ResultSet()->RecordCount(), 0);
        // printed from the grid page: the chart has not been drawn on screen yet
        ASSERT_NE(frm->Pages->currentWidget(), frm->Chart);
        const Printed p = print(*frm, frm->objectName() + QStringLiteral(".pdf"));
        EXPECT_EQ(p.Pictures, 1);
        EXPECT_EQ(p.Pages, p.PagesWithoutPictures + 1);
        EXPECT_GT(p.ColouredOnLast, 200);   // the chart's bars
        // The added last page holds only the picture, while the first page holds the report's
        // text.
        EXPECT_TRUE(PdfText(pdf, p.Pages, p.Pages).trimmed().isEmpty());
        EXPECT_FALSE(PdfText(pdf, 1, 1).trimmed().isEmpty());

        // filtered down to no rows there is nothing to chart
        TDataSet* ds = frm->ResultSet();
        // A filter that rejects every row leaves the chart nothing to draw, so no picture is
        // added.
        ds->SetFilter([](TDataSet&) { return false; });
        ds->SetFiltered(true);
        const Printed none = print(*frm, frm->objectName() + QStringLiteral("-none.pdf"));
        EXPECT_EQ(none.Pictures, 0);
        EXPECT_EQ(none.Pages, none.PagesWithoutPictures);
        frm->close();
    }

    // the ware ledger prints its running stock line after the ledger
    QPointer<TStockReportFrm> ledger = OpenWareLedger(-1, FirstWare(), nullptr);
    Period(*ledger);
    ledger->BtnQuery->click();
    const Printed line = print(*ledger, QStringLiteral("ledger.pdf"));
    EXPECT_EQ(line.Pictures, 1);
    EXPECT_EQ(line.Pages, line.PagesWithoutPictures + 1);
    ledger->close();

    // a window without a chart prints its report alone
    QPointer<TStockReportFrm> stock = OpenStockReport(TStockReport::WareStockH, nullptr);
    Period(*stock);
    stock->BtnQuery->click();
    // This report kind has no chart page, so its print has no picture.
    ASSERT_FALSE(stock->Chart);
    const Printed plain = print(*stock, QStringLiteral("stock.pdf"));
    EXPECT_EQ(plain.Pictures, 0);
    EXPECT_EQ(plain.Pages, plain.PagesWithoutPictures);
    SetSaveFileNameFn(previous);
}

// Instantiates the parametrised tests above for each engine.
ZNCK_ON_BOTH_ENGINES(StockReportFrmTest);

} // namespace
