/*
 * Previews a report on screen and prints or exports it. TPreviewPage draws one page of a renderer,
 * caching the page image until the page or zoom changes. TPreviewFrm wraps that page in a scroll
 * area under a toolbar for paging, zoom steps and the two fit modes, and calls updateControls
 * after each change to keep the toolbar in step. Printing and each export take a fresh renderer
 * from the report and run under a progress box that can stop them. A function stored through
 * SetPrintDialogFn takes the place of the system print dialog when it is set.
 */
#include "reports/PreviewFrm.h"

#include "data/DataSet.h"
#include "base/Errors.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "grid/GridExport.h"
#include "reports/Rep.h"
#include "reports/ReportEngine.h"
#include "base/ActionGuard.h"
#include "base/ScreenFit.h"
#include "base/FileDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The steps are in ascending order, and zoom in and zoom out move to the next step above or below.
// MinZoom and MaxZoom bound every zoom, including fitted ones, which may fall between the steps.
const double ZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr double MinZoom = 0.1;
constexpr double MaxZoom = 5.0;

// A function-local static gives one slot shared by every preview window; an empty slot means the
// system dialog is used.
TPreviewFrm::TPrintDialogFn& printDialogFn()
{
    static TPreviewFrm::TPrintDialogFn fn;
    return fn;
}

bool systemPrintDialog(QPrinter& printer, int pageCount, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // Page numbers are limited to 1..pageCount, and setFromTo preselects all pages.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, pageCount);
    printer.setFromTo(1, pageCount);
    return dialog.exec() == QDialog::Accepted;
}

// A file name made of the report's title, without characters file systems refuse.
QString fileStem(const QString& title)
{
    QString stem = title.trimmed();
    for (QChar& c : stem)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32)
            c = u'_';
    return stem.isEmpty() ? QStringLiteral("报表") : stem;
}

// A bill (one master record over its lines) is exported under its code as well, so the next
// bill's export does not replace it: 入库单-LK26120001.pdf.
QString documentStem(const TRep& rep)
{
    QString stem = rep.Report().Title.trimmed();
    TDataSet* master = rep.Data().DataSetByName(QStringLiteral("d0"));
    // The code is added only when the data has both d0 and d1, and d0 is active with exactly one
    // record and a non-empty Code. Otherwise the title alone is used. The result still goes
    // through fileStem, so a code containing a slash is cleaned too.
    if (master && rep.Data().DataSetByName(QStringLiteral("d1")) && master->Active() && master->RecordCount() == 1)
        if (const TField* code = master->FindField(QStringLiteral("Code")); code && !code->AsString().isEmpty())
            stem += u'-' + code->AsString();
    return fileStem(stem);
}

} // namespace

// ---------------------------------------------------------------- TPreviewPage

TPreviewPage::TPreviewPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageView"));
    setAutoFillBackground(false);
}

void TPreviewPage::SetRenderer(TReportRenderer* renderer)
{
    m_renderer = renderer;
    // A cached page of 0 marks the image as stale, so the next paint of any page from 1 up renders
    // from the new renderer.
    m_cachePage = 0;
    // Inside a scroll area the widget's size must follow the page size, so the size hint is
    // refreshed and applied.
    updateGeometry();
    resize(sizeHint());
    update();
}

void TPreviewPage::SetPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    update();
}

void TPreviewPage::SetZoom(double zoom)
{
    // The zoom is kept within 0.1..5.0, so it is never zero for qFuzzyCompare. An unchanged zoom
    // causes no relayout.
    zoom = qBound(MinZoom, zoom, MaxZoom);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    updateGeometry();
    resize(sizeHint());
    update();
}

double TPreviewPage::dotsPerMm() const
{
    // Screen dots per millimetre at this zoom. For example, 96 dpi at zoom 1.0 gives about 3.78,
    // so a 210 mm wide page is 794 pixels.
    return m_zoom * logicalDpiX() / 25.4;
}

QSize TPreviewPage::pageSize() const
{
    if (!m_renderer)
        return {};
    const QSizeF mm = m_renderer->PageSize();
    return QSize(qRound(mm.width() * dotsPerMm()), qRound(mm.height() * dotsPerMm()));
}

QSize TPreviewPage::sizeHint() const
{
    // Border adds grey space on every side of the page.
    return pageSize() + QSize(2 * Border, 2 * Border);
}

void TPreviewPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    if (!m_renderer)
        return;
    // The page is rendered only when the page or zoom differs from the cached one. PageImage is
    // given dots per inch, which is zoom times the screen dpi.
    if (m_cachePage != m_page || !qFuzzyCompare(m_cacheZoom, m_zoom)) {
        m_cache = m_renderer->PageImage(m_page, dotsPerMm() * 25.4);
        m_cachePage = m_page;
        m_cacheZoom = m_zoom;
    }
    const QRect page(QPoint(Border, Border), m_cache.size());
    // The shadow is drawn 3 pixels down and right, before the page image covers all of it except
    // its edge.
    p.fillRect(page.translated(3, 3), QColor(60, 60, 60));
    p.drawImage(page.topLeft(), m_cache);
}

// ---------------------------------------------------------------- TPreviewFrm

TPreviewFrm::TPrintDialogFn TPreviewFrm::SetPrintDialogFn(TPrintDialogFn fn)
{
    // Returns the previous function so a caller can put it back.
    return std::exchange(printDialogFn(), std::move(fn));
}

TPreviewFrm::TPreviewFrm(TRep& rep, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint), TFrmCommon(this), m_rep(rep)
{
    setObjectName(QStringLiteral("PreviewFrm"));
    setWindowTitle(QStringLiteral("预览 - %1").arg(rep.Report().Title));
    m_renderer = rep.Renderer();

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a toolbar action; when a shortcut is given, its native text is also shown in the
    // tooltip.
    auto add = [this](const QString& text, const char* name, const QKeySequence& key) {
        QAction* a = ToolBar->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        }
        return a;
    };
    ActPrint = add(QStringLiteral("打印"), "ActPrint", QKeySequence::Print);
    ActPdf = add(QStringLiteral("导出PDF"), "ActPdf", {});
    ActPng = add(QStringLiteral("导出图片"), "ActPng", {});
    ActXlsx = add(QStringLiteral("导出Excel"), "ActXlsx", {});
    ToolBar->addSeparator();
    ActFirst = add(QStringLiteral("首页"), "ActFirst", QKeySequence(Qt::CTRL | Qt::Key_Home));
    ActPrior = add(QStringLiteral("上页"), "ActPrior", QKeySequence(Qt::Key_PageUp));
    PageBox = new QSpinBox(this);
    PageBox->setObjectName(QStringLiteral("PageBox"));
    PageBox->setMinimum(1);
    ToolBar->addWidget(PageBox);
    PageLabel = new QLabel(this);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    ToolBar->addWidget(PageLabel);
    ActNext = add(QStringLiteral("下页"), "ActNext", QKeySequence(Qt::Key_PageDown));
    ActLast = add(QStringLiteral("末页"), "ActLast", QKeySequence(Qt::CTRL | Qt::Key_End));
    ToolBar->addSeparator();
    ActZoomOut = add(QStringLiteral("缩小"), "ActZoomOut", QKeySequence::ZoomOut);
    ZoomBox = new QComboBox(this);
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    for (double z : ZoomSteps)
        ZoomBox->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    ToolBar->addWidget(ZoomBox);
    ActZoomIn = add(QStringLiteral("放大"), "ActZoomIn", QKeySequence::ZoomIn);
    ActFitWidth = add(QStringLiteral("适合宽度"), "ActFitWidth", QKeySequence(Qt::CTRL | Qt::Key_W));
    ActFitPage = add(QStringLiteral("整页"), "ActFitPage", QKeySequence(Qt::CTRL | Qt::Key_0));
    ToolBar->addSeparator();
    ActClose = add(QStringLiteral("关闭"), "ActClose", {});

    PageView = new TPreviewPage(this);
    PageView->SetRenderer(m_renderer.get());
    Scroller = new QScrollArea(this);
    Scroller->setObjectName(QStringLiteral("Scroller"));
    Scroller->setBackgroundRole(QPalette::Dark);
    Scroller->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Scroller->setWidget(PageView);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Scroller, 1);

    // Printing and exports run through RunAction; paging and zoom actions are connected directly.
    connect(ActPrint, &QAction::triggered, this, [this] { RunAction([this] { PrintClick(); }); });
    connect(ActPdf, &QAction::triggered, this, [this] { RunAction([this] { ExportPdfClick(); }); });
    connect(ActPng, &QAction::triggered, this, [this] { RunAction([this] { ExportPngClick(); }); });
    connect(ActXlsx, &QAction::triggered, this, [this] { RunAction([this] { ExportXlsxClick(); }); });
    connect(ActFirst, &QAction::triggered, this, [this] { GoToPage(1); });
    // A page below 1 or above the count is clamped by GoToPage.
    connect(ActPrior, &QAction::triggered, this, [this] { GoToPage(CurrentPage() - 1); });
    connect(ActNext, &QAction::triggered, this, [this] { GoToPage(CurrentPage() + 1); });
    connect(ActLast, &QAction::triggered, this, [this] { GoToPage(PageCount()); });
    // updateControls blocks this box's signals while it sets the value, so its own updates do not
    // come back here.
    connect(PageBox, &QSpinBox::valueChanged, this, [this](int page) { GoToPage(page); });
    connect(ActZoomIn, &QAction::triggered, this, [this] {
        // Picks the first step above the current zoom by more than 1e-6. For example, a fitted
        // 0.83 becomes 1.0, and at 4.0 nothing happens.
        for (double z : ZoomSteps)
            if (z > Zoom() + 1e-6) {
                SetZoom(z);
                return;
            }
    });
    connect(ActZoomOut, &QAction::triggered, this, [this] {
        // Picks the last step below the current zoom, so a fitted 0.83 becomes 0.75.
        for (int i = int(std::size(ZoomSteps)) - 1; i >= 0; --i)
            if (ZoomSteps[i] < Zoom() - 1e-6) {
                SetZoom(ZoomSteps[i]);
                return;
            }
    });
    // Connects activated, which fires only on the user's choice, so updateControls setting the
    // index does not set the zoom again.
    connect(ZoomBox, &QComboBox::activated, this, [this](int index) { SetZoom(ZoomBox->itemData(index).toDouble()); });
    connect(ActFitWidth, &QAction::triggered, this, &TPreviewFrm::FitWidth);
    connect(ActFitPage, &QAction::triggered, this, &TPreviewFrm::FitPage);
    connect(ActClose, &QAction::triggered, this, &QDialog::reject);

    // The page count is first read under RunAction; updateControls below sets the maximum again.
    RunAction([this] { PageBox->setMaximum(qMax(1, PageCount())); });
    resize(FitOnScreen(this, QSize(900, 700)));
    updateControls();
}

TPreviewFrm::~TPreviewFrm() = default;

int TPreviewFrm::PageCount() const
{
    return m_renderer->PageCount();
}

int TPreviewFrm::CurrentPage() const
{
    return PageView->Page();
}

void TPreviewFrm::GoToPage(int page)
{
    // The page is clamped to 1..max(1, count), so an empty report still shows page 1. A changed
    // page scrolls back to the top.
    page = qBound(1, page, qMax(1, PageCount()));
    if (page != CurrentPage()) {
        RunAction([&] { PageView->SetPage(page); });
        Scroller->verticalScrollBar()->setValue(0);
    }
    // This runs even when the page is unchanged, so the box shows the clamped value.
    updateControls();
}

double TPreviewFrm::Zoom() const
{
    return PageView->Zoom();
}

void TPreviewFrm::SetZoom(double zoom)
{
    // An explicit zoom ends the fit mode, so later resizes leave the zoom alone.
    m_fit = TFit::None;
    PageView->SetZoom(zoom);
    updateControls();
}

void TPreviewFrm::FitWidth()
{
    m_fit = TFit::Width;
    applyFit();
}

void TPreviewFrm::FitPage()
{
    m_fit = TFit::Page;
    applyFit();
}

void TPreviewFrm::applyFit()
{
    const QSizeF mm = m_renderer->PageSize();
    // Dots per millimetre at zoom 1; the fitted zoom is the room divided by the page's size at
    // zoom 1.
    const double perMm = PageView->logicalDpiX() / 25.4;
    // the room the scroll area gives, less the page's border and a vertical scroll bar
    const QSize room = Scroller->maximumViewportSize()
                       - QSize(2 * TPreviewPage::Border + Scroller->verticalScrollBar()->sizeHint().width(),
                               2 * TPreviewPage::Border);
    // Example: 800 pixels of room and a 210 mm page at 96 dpi (794 pixels) give a byWidth of about
    // 1.008. Fit page takes the smaller of the width and height ratios.
    const double byWidth = room.width() / (mm.width() * perMm);
    const double byHeight = room.height() / (mm.height() * perMm);
    // PageView is zoomed directly, not through TPreviewFrm::SetZoom, so that m_fit is kept.
    PageView->SetZoom(m_fit == TFit::Page ? qMin(byWidth, byHeight) : byWidth);
    updateControls();
}

void TPreviewFrm::updateControls()
{
    // The count is at least 1. First and Prior are disabled on page 1, and Next and Last on the
    // last page.
    const int count = qMax(1, m_renderer->PageCount());
    const int page = CurrentPage();
    {
        const QSignalBlocker block(PageBox);
        PageBox->setMaximum(count);
        PageBox->setValue(page);
    }
    PageLabel->setText(QStringLiteral(" 共 %1 页 ").arg(count));
    ActFirst->setEnabled(page > 1);
    ActPrior->setEnabled(page > 1);
    ActNext->setEnabled(page < count);
    ActLast->setEnabled(page < count);
    // Zoom in is enabled below the largest step and zoom out above the smallest. A fitted zoom
    // above 4.0 enables only zoom out.
    ActZoomIn->setEnabled(Zoom() < ZoomSteps[std::size(ZoomSteps) - 1] - 1e-6);
    ActZoomOut->setEnabled(Zoom() > ZoomSteps[0] + 1e-6);
    ActFitWidth->setCheckable(true);
    ActFitWidth->setChecked(m_fit == TFit::Width);
    ActFitPage->setCheckable(true);
    ActFitPage->setChecked(m_fit == TFit::Page);
    const QString zoomText = QStringLiteral("%1%").arg(qRound(Zoom() * 100));
    // findText gives -1 for a zoom between the steps. setCurrentIndex(-1) then leaves no item
    // selected, so the placeholder shows the real percentage, for example "83%".
    const int index = ZoomBox->findText(zoomText);
    // a zoom between the steps (fitted to the window) shows as the box's empty text
    ZoomBox->setPlaceholderText(zoomText);
    ZoomBox->setCurrentIndex(index);
}

void TPreviewFrm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // In a fit mode each resize fits the page again to the new room.
    if (m_fit != TFit::None)
        applyFit();
}

void TPreviewFrm::keyPressEvent(QKeyEvent* event)
{
    // Bare Home, End, + and - are handled here, and every other key goes to QDialog.
    switch (event->key()) {
    case Qt::Key_Home:
        GoToPage(1);
        return;
    case Qt::Key_End:
        GoToPage(PageCount());
        return;
    case Qt::Key_Plus:
        ActZoomIn->trigger();
        return;
    case Qt::Key_Minus:
        ActZoomOut->trigger();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

QString TPreviewFrm::askExportName(const QString& caption, const QString& filter, const QString& suffix)
{
    // Suggests a name in the export folder built from documentStem. A chosen name without a suffix
    // gets one, so "月报" becomes "月报.xlsx", while "a.b" keeps its "b".
    const QString suggested = QDir(ExportFolder()).filePath(documentStem(m_rep) + u'.' + suffix);
    QString name = AskSaveFileName(this, caption, suggested, filter);
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += u'.' + suffix;
    return name;
}

void TPreviewFrm::offerToOpen(const QString& fileName)
{
    if (AskOkCancel(QStringLiteral("\r\n导出成功,是否现在就打开?    ")))
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

namespace {

// Runs an output over the pages of its own renderer with a progress box that can stop it;
// false when the operator stopped it.
bool runPages(QWidget* parent, TReportRenderer& renderer, const QString& text, const std::function<void()>& work)
{
    // The range is 0..max(1, page count), and the box appears only after 400 ms.
    QProgressDialog progress(text, QStringLiteral("取消"), 0, qMax(1, renderer.PageCount()), parent);
    progress.setObjectName(QStringLiteral("Progress"));
    progress.setWindowTitle(QStringLiteral("请稍候"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    bool cancelled = false;
    // Reports each page and returns false once Cancel has been pressed. It captures progress and
    // cancelled by reference, and is cleared after work returns.
    renderer.OnProgress = [&](int page, int count) {
        progress.setLabelText(QStringLiteral("%1 第 %2 页, 共 %3 页").arg(text).arg(page).arg(count));
        progress.setValue(page);
        if (progress.wasCanceled())
            cancelled = true;
        return !cancelled;
    };
    work();
    renderer.OnProgress = {};
    progress.reset();
    return !cancelled;
}

} // namespace

bool TPreviewFrm::PrintClick()
{
    // Printing uses a fresh renderer from the report, not the one the preview draws with.
    auto renderer = m_rep.Renderer();
    const int count = renderer->PageCount();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_rep.Report().Title);
    printer.setFromTo(1, count);
    // Uses the stored function when one is set, otherwise the system dialog.
    const TPrintDialogFn& ask = printDialogFn() ? printDialogFn() : TPrintDialogFn(systemPrintDialog);
    if (!ask(printer, count, this))
        return false;
    int first = 1, last = count;
    // A current-page print uses the page shown in the preview. For a page range, a toPage of 0
    // means up to the end, and both ends are clamped to 1..count. For example, 3–99 on a 10-page
    // report prints 3..10, while 12–15 gives first 12 greater than last 10 and raises an error.
    if (printer.printRange() == QPrinter::PageRange || printer.printRange() == QPrinter::CurrentPage) {
        if (printer.printRange() == QPrinter::CurrentPage) {
            first = last = CurrentPage();
        } else {
            first = qMax(1, printer.fromPage());
            last = printer.toPage() > 0 ? qMin(count, printer.toPage()) : count;
        }
        if (first > last)
            throw EZnError(QStringLiteral("打印的页码范围不对: 报表共 %1 页.").arg(count));
    }
    // the printer gets a renderer of its own: the preview keeps drawing its page meanwhile
    // stopping ends the job after the page being drawn
    runPages(this, *renderer, QStringLiteral("正在打印"), [&] { renderer->Print(printer, first, last); });
    return true;
}

void TPreviewFrm::ExportPdfClick()
{
    const QString name = askExportName(QStringLiteral("导出PDF"), QStringLiteral("PDF文件 (*.pdf)"), QStringLiteral("pdf"));
    if (name.isEmpty())
        return;
    auto renderer = m_rep.Renderer();
    if (!runPages(this, *renderer, QStringLiteral("正在导出"), [&] { ExportReportPdf(*renderer, name); })) {
        QFile::remove(name);   // half a report is no export
        return;
    }
    offerToOpen(name);
}

void TPreviewFrm::ExportPngClick()
{
    const QString name = askExportName(QStringLiteral("导出图片"), QStringLiteral("PNG图片 (*.png)"), QStringLiteral("png"));
    if (name.isEmpty())
        return;
    auto renderer = m_rep.Renderer();
    QStringList files;
    // files is set only when ExportReportPng returns. On a stop, each file it returned is removed.
    if (!runPages(this, *renderer, QStringLiteral("正在导出"), [&] { files = ExportReportPng(*renderer, name); })) {
        for (const QString& f : files)
            QFile::remove(f);
        return;
    }
    // Several pages give several files, so their count and the first name are reported instead of
    // offering to open one.
    if (files.size() > 1)
        ShowInfo(QStringLiteral("已导出 %1 页图片: %2 等.").arg(files.size()).arg(QFileInfo(files.first()).fileName()));
    else
        offerToOpen(name);
}

void TPreviewFrm::ExportXlsxClick()
{
    const QString name = askExportName(QStringLiteral("导出Excel"), QStringLiteral("Excel文件 (*.xlsx)"), QStringLiteral("xlsx"));
    if (name.isEmpty())
        return;
    // The wait cursor is restored on both paths, and an exception is passed on to the caller after
    // the cursor comes back. This export uses the report itself, with no progress box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_rep.ExportXlsx(name);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    offerToOpen(name);
}
