#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class QChart;
class QChartView;
class QPagedPaintDevice;
class QPushButton;
class TDataSet;

// The chart page beside a stock report's grid. It draws the rows the grid shows (whatever the
// filter or sort), again whenever the set changes:
//   Bars   - opening, in, out and closing amounts per row (warehouse or ware class);
//   TopN   - the 20 rows with the largest closing amount (wares);
//   Line   - the running stock quantity of a ledger over its rows.
class TStockChart : public QWidget {
    Q_OBJECT
public:
    enum TKind { Bars, TopN, Line };
    struct TSpec {
        TKind Kind = Bars;
        QString Title;
        QString LabelField;                 // category text of a row
        QStringList ValueFields;            // one series each (Line and TopN: the first)
        QStringList SeriesNames;
        QString DateField;                  // Line: the date of a row
        int Top = 20;
    };

    explicit TStockChart(QWidget* parent = nullptr);
    ~TStockChart() override;

    // The set the chart follows (null: none) and what it draws of it.
    void Bind(TDataSet* dataSet, const TSpec& spec);
    // Draws again from the set's rows as they are now.
    void Rebuild();
    // Draws again only when the set changed since (a hidden chart waits until it is shown).
    void Refresh();

    QChart* Chart() const { return m_chart; }
    QChartView* View() const { return m_view; }
    // The categories (Bars, TopN) or points (Line) drawn, in order, for tests and printing.
    QStringList Categories() const { return m_categories; }
    QList<QList<double>> Values() const { return m_values; }

    // The chart as a picture of the given size.
    QImage Image(const QSize& size = QSize(1200, 800)) const;
    // One page with the chart on a printer or PDF writer.
    void PrintTo(QPagedPaintDevice& device) const;
    // Asks for a file name and writes a PNG; false when cancelled or failed (said so).
    bool SaveAsPng();
    // Print preview and printing of the chart page.
    void PrintClick();

    QPushButton* BtnPrint;
    QPushButton* BtnSave;

private:
    class TWatch;
    TDataSet* m_ds = nullptr;
    TSpec m_spec;
    QChart* m_chart;
    QChartView* m_view;
    QStringList m_categories;
    QList<QList<double>> m_values;
    std::unique_ptr<TWatch> m_watch;
    bool m_dirty = true;

protected:
    void showEvent(QShowEvent* event) override;
};
