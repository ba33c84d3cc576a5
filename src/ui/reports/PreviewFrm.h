#pragma once

#include "base/FrmCommon.h"

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolBar;
class TRep;
class TReportRenderer;

// One page of a report drawn at a zoom, on grey around it.
class TPreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPage(QWidget* parent = nullptr);
    void SetRenderer(TReportRenderer* renderer);
    void SetPage(int page);
    void SetZoom(double zoom);   // 1.0: the paper's real size on the screen
    double Zoom() const { return m_zoom; }
    int Page() const { return m_page; }
    QSize sizeHint() const override;
    // Space kept around the page.
    static constexpr int Border = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double dotsPerMm() const;
    QSize pageSize() const;

    TReportRenderer* m_renderer = nullptr;
    int m_page = 1;
    double m_zoom = 1;
    // the page as last drawn: a page is laid out once per zoom, not on every repaint
    QImage m_cache;
    int m_cachePage = 0;
    double m_cacheZoom = 0;
};

// The preview of a report: page after page at any zoom or the width of the window, printing
// through the system's printers and export to PDF, PNG pictures and a spreadsheet of its data.
class TPreviewFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    // Shows the template loaded into `rep` over its data.
    explicit TPreviewFrm(TRep& rep, QWidget* parent = nullptr);
    ~TPreviewFrm() override;

    int PageCount() const;
    int CurrentPage() const;
    void GoToPage(int page);
    double Zoom() const;
    void SetZoom(double zoom);
    // The zoom at which the page fills the width of the window.
    void FitWidth();
    void FitPage();
    bool FitsWidth() const { return m_fit == TFit::Width; }

    // Asks for a printer (and pages) and prints; false when the operator cancelled.
    bool PrintClick();
    void ExportPdfClick();
    void ExportPngClick();
    void ExportXlsxClick();

    // Replaceable for tests: the printer dialog, which sets up the printer and its page range
    // and returns false when cancelled. The default is QPrintDialog.
    using TPrintDialogFn = std::function<bool(QPrinter& printer, int pageCount, QWidget* parent)>;
    static TPrintDialogFn SetPrintDialogFn(TPrintDialogFn fn);

    QToolBar* ToolBar;
    QAction* ActPrint;
    QAction* ActPdf;
    QAction* ActPng;
    QAction* ActXlsx;
    QAction* ActFirst;
    QAction* ActPrior;
    QAction* ActNext;
    QAction* ActLast;
    QAction* ActZoomIn;
    QAction* ActZoomOut;
    QAction* ActFitWidth;
    QAction* ActFitPage;
    QAction* ActClose;
    QComboBox* ZoomBox;
    QSpinBox* PageBox;
    QLabel* PageLabel;
    TPreviewPage* PageView;
    QScrollArea* Scroller;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class TFit { None, Width, Page };
    void updateControls();
    void applyFit();
    QString askExportName(const QString& caption, const QString& filter, const QString& suffix);
    void offerToOpen(const QString& fileName);

    TRep& m_rep;
    std::unique_ptr<TReportRenderer> m_renderer;
    TFit m_fit = TFit::Width;
};
