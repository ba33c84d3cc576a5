/*
 * Draws a stock report's rows as a bar, top-N bar or line chart, and exports the chart as a PNG or
 * a printed page. Bind points the widget at a TDataSet and a TSpec and installs a TWatch observer.
 * Each data change marks the chart dirty and redraws at once only while the widget is visible;
 * showEvent and Refresh catch up on a hidden chart. Rebuild discards all series and axes and
 * rebuilds them from the set's rows in the set's current order, keeping the drawn labels and
 * numbers in m_categories and m_values. Image renders the chart scene into a picture, which
 * PrintTo and SaveAsPng both use.
 */
#include "StockChart.h"

#include "base/FileDialogs.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Prompt.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

class TStockChart::TWatch : public IDataSetObserver {
public:
    // Registers with the set at once and unregisters on destruction, unless the set reported its
    // own destruction first.
    TWatch(TStockChart* chart, TDataSet* ds) : m_chart(chart), m_ds(ds) { ds->AddObserver(this); }
    ~TWatch() override
    {
        if (m_ds)
            m_ds->RemoveObserver(this);
    }
    void DataSetReset() override { changed(); }
    void RowInserted(int) override { changed(); }
    void RowRemoved(int) override { changed(); }
    void RowChanged(int) override { changed(); }
    // Moving the current row changes nothing drawn, so it does not mark the chart dirty.
    void CursorMoved(int) override {}
    // Forgetting the set here keeps the destructor from calling into a destroyed set.
    void DataSetDestroyed() override { m_ds = nullptr; }

private:
    // drawn when the page is seen, not on every change of a set nobody looks at
    void changed()
    {
        m_chart->m_dirty = true;
        if (m_chart->isVisible())
            m_chart->Rebuild();
    }
    TStockChart* m_chart;
    TDataSet* m_ds;
};

TStockChart::TStockChart(QWidget* parent) : QWidget(parent), m_chart(new QChart), m_view(new QChartView(m_chart, this))
{
    setObjectName(QStringLiteral("StockChart"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    BtnPrint = new QPushButton(QStringLiteral("打印图表..."), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrintChart"));
    BtnSave = new QPushButton(QStringLiteral("保存为PNG..."), this);
    BtnSave->setObjectName(QStringLiteral("BtnSaveChart"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnPrint);
    buttons->addWidget(BtnSave);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->addWidget(m_view, 1);
    box->addLayout(buttons);
    connect(BtnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { SaveAsPng(); });
}

TStockChart::~TStockChart() = default;

void TStockChart::Bind(TDataSet* dataSet, const TSpec& spec)
{
    // The old observer is removed before the pointer changes, so it unregisters from the set it
    // was added to.
    m_watch.reset();
    m_ds = dataSet;
    m_spec = spec;
    if (m_ds)
        m_watch = std::make_unique<TWatch>(this, m_ds);
    m_dirty = true;
    // Binding draws immediately, visible or not, which also clears the dirty flag.
    Rebuild();
}

void TStockChart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_dirty)
        Rebuild();
}

void TStockChart::Refresh()
{
    if (m_dirty)
        Rebuild();
}

void TStockChart::Rebuild()
{
    m_dirty = false;
    // Each rebuild starts from an empty chart, and the stored categories and values are cleared
    // with it so they match what is drawn.
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes())
        m_chart->removeAxis(axis);
    m_categories.clear();
    m_values.clear();
    m_chart->setTitle(m_spec.Title);
    // Without an open set only the title remains.
    if (!m_ds || !m_ds->Active())
        return;

    // the rows as the grid shows them: filtered and sorted
    QList<TField*> values;
    // Names not found in the set are skipped; if none is found the chart keeps only its title.
    for (const QString& name : m_spec.ValueFields)
        if (TField* f = m_ds->FindField(name))
            values << f;
    TField* label = m_spec.LabelField.isEmpty() ? nullptr : m_ds->FindField(m_spec.LabelField);
    if (values.isEmpty())
        return;
    const int n = m_ds->RecordCount();
    // RowAt maps each position in the set's current order to its row, so the chart follows the
    // grid's filter and sort.
    std::vector<int> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rows[size_t(i)] = m_ds->RowAt(i);

    if (m_spec.Kind == Line) {
        TField* date = m_spec.DateField.isEmpty() ? nullptr : m_ds->FindField(m_spec.DateField);
        auto* series = new QLineSeries;
        series->setName(m_spec.SeriesNames.value(0));
        QList<double> points;
        for (int i = 0; i < n; ++i) {
            const double y = values[0]->ValueAt(rows[size_t(i)]).toDouble();
            // The x value is the row's position, so points are evenly spaced; the date, or a
            // 1-based row number, is kept only as category text.
            series->append(i, y);
            points << y;
            m_categories << (date ? date->ValueAt(rows[size_t(i)]).toDate().toString(QStringLiteral("yyyy-MM-dd")) : QString::number(i + 1));
        }
        m_values << points;
        m_chart->addSeries(series);
        auto* x = new QValueAxis;
        x->setLabelFormat(QStringLiteral("%d"));
        x->setTitleText(QStringLiteral("行"));
        // A single row still gets the range 0..1 rather than an empty one.
        x->setRange(0, std::max(1, n - 1));
        auto* y = new QValueAxis;
        y->setTitleText(m_spec.SeriesNames.value(0));
        if (!points.isEmpty()) {
            const auto [lo, hi] = std::minmax_element(points.begin(), points.end());
            // The range always includes zero and is at least one unit tall: values 5 to 5 give
            // 0..6, values -3 to 10 give -3..10.
            y->setRange(std::min(0.0, *lo), std::max(*hi, *lo + 1));
        }
        m_chart->addAxis(x, Qt::AlignBottom);
        m_chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        m_chart->legend()->setVisible(false);
        return;
    }

    if (m_spec.Kind == TopN) {
        // Largest first by the first value field; stable_sort keeps the grid's order among equal
        // amounts before the list is cut to Top rows, so 50 rows with Top 20 keep the 20 largest.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return values[0]->ValueAt(a).toDouble() > values[0]->ValueAt(b).toDouble();
        });
        if (int(rows.size()) > m_spec.Top)
            rows.resize(size_t(m_spec.Top));
    }
    QList<QBarSet*> sets;
    for (int k = 0; k < values.size(); ++k) {
        // A series is named from SeriesNames at the same position, else from the field's display
        // label.
        sets << new QBarSet(m_spec.SeriesNames.value(k, values[k]->DisplayLabel()));
        m_values << QList<double>();
    }
    for (int r : rows) {
        // Without a label field the categories are empty strings.
        m_categories << (label ? label->DisplayTextAt(r) : QString());
        for (int k = 0; k < values.size(); ++k) {
            const double v = values[k]->ValueAt(r).toDouble();
            *sets[k] << v;
            m_values[k] << v;
        }
    }
    auto* series = new QBarSeries;
    for (QBarSet* s : sets)
        series->append(s);
    m_chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(m_categories);
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("金额"));
    // Starting both bounds at 0 keeps zero on the axis: amounts from 100 to 500 give 0..500, all
    // zero gives 0..1, and negative amounts extend the range below zero.
    double lo = 0, hi = 0;
    for (const QList<double>& list : m_values)
        for (double v : list) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    y->setRange(lo, hi > lo ? hi : lo + 1);
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    // A single series needs no legend.
    m_chart->legend()->setVisible(values.size() > 1);
}

QImage TStockChart::Image(const QSize& size) const
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // the scene at the picture's size, whatever the size on screen
    const QSizeF before = m_chart->size();
    m_chart->resize(size);
    m_chart->scene()->render(&painter, QRectF(QPointF(0, 0), size), m_chart->sceneBoundingRect());
    m_chart->resize(before);
    return image;
}

void TStockChart::PrintTo(QPagedPaintDevice& device) const
{
    // Landscape page; the chart is drawn at 1600 by 1000 and scaled to fit, centred across and
    // placed at the top: a viewport of 3000 by 1500 gives 2400 by 1500 starting 300 across.
    device.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&device);
    const QRect page = painter.viewport();
    const QImage image = Image(QSize(1600, 1000));
    const QSize fit = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(page.x() + (page.width() - fit.width()) / 2, page.y()), fit), image);
}

bool TStockChart::SaveAsPng()
{
    QString file = AskSaveFileName(this, QStringLiteral("保存图表"), QDir::home().filePath(QStringLiteral("chart.png")),
                                   QStringLiteral("PNG 图片(*.png)"));
    if (file.isEmpty())
        return false;
    // The extension is added when missing: stock becomes stock.png, while chart.PNG is kept as
    // typed.
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        file += QStringLiteral(".png");
    // Writes the default-size picture; a failed write is reported with the path in native
    // separators.
    if (!Image().save(file, "PNG")) {
        ShowInfo(QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    return true;
}

void TStockChart::PrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("打印图表"));
    // The preview asks for pages whenever it redraws, and printing from it goes through the same
    // PrintTo.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
    preview.exec();
}
