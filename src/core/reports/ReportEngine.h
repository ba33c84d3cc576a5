#pragma once

#include "reports/ReportTemplate.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class TDataSet;
class TField;

// A table column of a data band that lays itself out: the field, its title and its width in
// grid pixels (widths only count relative to each other).
struct TRepColumn {
    QString FieldName;
    QString Title;
    int Width = 0;
};

// What a report is drawn from: the data sets by name ("d0", "d1", …), the variables, and the
// table columns of data sets whose grid layout the caller knows.
class TRepData {
public:
    void AddDataSet(const QString& name, TDataSet* dataSet);
    TDataSet* DataSetByName(const QString& name) const;   // case-insensitive; null when absent
    QStringList DataSetNames() const;

    // An empty name is ignored; an empty value is kept as " " so a template never meets an
    // empty variable; a name set again replaces its value.
    void SetVariable(const QString& name, const QString& value);
    bool HasVariable(const QString& name) const;
    QString Variable(const QString& name) const;
    const QList<QPair<QString, QString>>& Variables() const { return m_variables; }

    void SetColumns(const QString& dataSetName, const std::vector<TRepColumn>& columns);
    // The columns set for the data set, otherwise its visible fields with their display widths.
    std::vector<TRepColumn> ColumnsOf(const QString& dataSetName) const;

    // Pictures printed after the laid-out pages, one page each (a window's chart, say); a null
    // picture is ignored.
    void AddPageImage(const QImage& image);
    const QList<QImage>& PageImages() const { return m_pageImages; }

private:
    QList<QPair<QString, TDataSet*>> m_dataSets;
    QList<QImage> m_pageImages;
    QList<QPair<QString, QString>> m_variables;
    QHash<QString, std::vector<TRepColumn>> m_columns;
};

// The expressions a text object may hold, for the designer's picker.
QStringList BuiltInExpressions();

// Lays a template out over its data and draws pages. The layout runs once to count the pages;
// every page is then drawn straight onto its device, so nothing but a page count is kept and
// memory does not grow with the number of rows. The data's page pictures follow the laid-out
// pages, one a page, fitted inside the margins.
class TReportRenderer {
public:
    TReportRenderer(const TRepTemplate& layout, const TRepData& data, QDate today = QDate::currentDate());

    // Laid-out pages and picture pages. On a sheet of labels a page is a sheet.
    int PageCount();
    // The labels of a sheet of labels (the pages of the layout itself).
    int LabelCount();
    QSizeF PageSize() const { return m_layout.PrintedPageSize(); }   // mm
    // Draws one page (1-based) with `dotsPerMm` device dots per millimetre, the page's top left
    // at the painter's origin.
    void DrawPage(QPainter& painter, int page, double dotsPerMm);
    // Pages onto a printer or PDF writer, which it sets to the template's paper; every page
    // unless a range (1-based, inclusive) is given.
    void Print(QPagedPaintDevice& device, int firstPage = 1, int lastPage = 0);
    // One page as a picture with a white background.
    QImage PageImage(int page, double dpi);

    // Called after each page drawn by Print: (page, count). Return false to stop.
    std::function<bool(int page, int count)> OnProgress;

    // The text a text object shows for the current rows (for tests and the designer's preview).
    QString TextOf(const TRepObject& object);

private:
    struct Run;
    struct Section;
    friend struct Run;
    struct TValue {
        QVariant Value;
        const TField* Field = nullptr;
        bool Ok = false;
    };

    // Lays every band out; draws pages `first` to `last` when there is a painter. Returns the
    // number of pages laid out (up to `last` when drawing).
    int run(QPainter* painter, int first, int last, double dotsPerMm, QPagedPaintDevice* device);
    // Draws picture page `index` (0-based) fitted inside the margins, centred at the top.
    void drawImagePage(QPainter& painter, int index, double dotsPerMm) const;
    int laidOutPages() const;   // pages (sheets) the laid-out pages fill
    TValue evaluate(const QString& expression);
    QString textOfValue(const TValue& v, const QString& format) const;
    double sumOf(const QString& dataSetName, const QString& fieldName, const TField** field);
    int rowOf(const QString& dataSetName, TDataSet* ds) const;

    const TRepTemplate m_layout;   // a copy: layouts are small and callers pass temporaries
    const TRepData& m_data;
    QDate m_today;
    int m_pageCount = -1;          // laid-out pages (labels on a sheet), without the pictures
    bool m_stopped = false;        // OnProgress asked to stop while printing
    // the state expressions read while a layout runs
    int m_page = 0;
    int m_line = 0;
    QHash<QString, int> m_rows;                    // data set name → stored row of the band being drawn
    QHash<QString, QPair<double, const TField*>> m_sums;
};

// Draws one object into `rect` (device units, `dotsPerMm` per millimetre) showing `text`.
void PaintReportObject(QPainter& painter, const TRepObject& object, const QRectF& rect, double dotsPerMm,
                       const QString& text);

// Writes the report as a PDF file. Throws EZnError when the file cannot be written.
void ExportReportPdf(TReportRenderer& renderer, const QString& fileName);
// Writes every page as a PNG picture: `fileName` for the first page, then "name_2.png", …
// Returns the files written; throws EZnError when one cannot be written.
QStringList ExportReportPng(TReportRenderer& renderer, const QString& fileName, double dpi = 150);
