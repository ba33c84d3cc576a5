#pragma once

#include "grid/GridExport.h"
#include "grid/GridSort.h"
#include "reports/ReportEngine.h"
#include "base/znPopupMenu.h"

#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QSet>
#include <QTableView>
#include <functional>

class QAction;

class QUrl;
class TDataSet;
class TDataSetModel;
class TField;
class TznDBGrid;

// The grid's title row: draws the sort markers of several columns at once, and titles of two
// levels ("group|title") as a group spanning its neighbouring columns over each column's title.
class TznGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TznGridHeader(TznDBGrid* grid);
    bool TwoLevels() const;
    // Where the group title over `logicalIndex` is drawn, in viewport coordinates; empty for a
    // title of one level.
    QRect GroupRect(int logicalIndex) const;
    // While a mouse button is down on the titles: the operator drags a column or its edge.
    bool Pressed() const { return m_pressed; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    TznDBGrid* m_grid;
    bool m_pressed = false;
};

// The table view inside the grid; hands keys, clicks and cell changes to the grid.
class TznGridView : public QTableView {
    Q_OBJECT
public:
    explicit TznGridView(TznDBGrid* grid);
    using QTableView::edit;

    // What the view does with a key when the grid leaves it alone.
    void BaseKeyPress(QKeyEvent* event) { QTableView::keyPressEvent(event); }
    // Writes the open editor's text into the record and closes the editor.
    void CommitEditor();
    QWidget* CurrentEditor() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    TznDBGrid* m_grid;
};

// The sums row under the grid, its cells lined up with the title row above.
class TznGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit TznGridFooter(TznDBGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TznDBGrid* m_grid;
};

// The program's data grid: a table view over the data set a window binds, with column layouts
// saved per grid in syscols, title-click sorting on several columns, footer sums, a context
// menu and export to a spreadsheet or a web page. Columns are addressed by display position.
class TznDBGrid : public QFrame {
    Q_OBJECT
public:
    explicit TznDBGrid(QWidget* parent = nullptr);
    ~TznDBGrid() override;

    // ---- data
    void SetDataSet(TDataSet* dataSet);
    TDataSet* DataSet() const;
    // The grid's own model while the view shows it; null when the view was given another.
    TDataSetModel* DataSource() const;
    TznGridView* View() const { return m_view; }
    // Gives `view` the grid's rows: no row titles, each row one line of its font high.
    static void UseGridRows(QTableView* view);
    // Reads the data again with `reload`, keeping the current row (found again by the values of
    // `keyFields`, else by its number) and the scroll position: a refresh the operator hardly sees.
    void ReloadInPlace(const std::function<void()>& reload, const QStringList& keyFields);

    // The grid's fixed number; layouts are saved under it when LayoutId is not set.
    int Tag = 0;
    int LayoutId() const { return m_layoutId; }
    // Loads the layout stored under `id`.
    void SetLayoutId(int id);

    // ---- columns, by display position
    int ColumnCount() const;
    TField* ColumnField(int column) const;
    QString ColumnTitle(int column) const;
    bool ColumnVisible(int column) const;
    void SetColumnVisible(int column, bool visible);
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    void MoveColumn(int from, int to);
    // The column showing the field of that name (the last one if several), -1 when none.
    int FindColumn(const QString& fieldName) const;
    // False when the field has no column.
    bool SetColumnReadOnly(const QString& fieldName, bool readOnly);
    bool ColumnReadOnly(int column) const;
    // Whether the cell can take typed text: a writable column over a field that can be modified.
    bool ColumnWritable(int column) const;
    int CurrentColumn() const;
    void SetCurrentColumn(int column);
    // Makes a cell current (the data set follows); `column` is a display position.
    void MoveToCell(int row, int column);

    // ---- layouts
    // The fields a grid without a saved layout shows first, in this order; the others follow in
    // field order.
    QStringList DefaultLeadingFields;
    // True while the columns are the default ones, sized to their content, and the operator has
    // neither loaded a saved layout nor moved or resized a column since.
    bool LayoutIsDefault() const { return m_defaultLayout; }
    virtual void LoadLayout(int layoutId);
    // Default columns, then the text applied over them.
    virtual void ApplyLayout(const QString& text);
    QString LayoutText() const;
    virtual bool SaveLayout(int layoutId);

    // ---- footer
    void SetFooterVisible(bool visible);
    bool FooterVisible() const;
    // The column's footer shows the sum of the field over every record; turns the footer on.
    void SetFooterSum(const QString& fieldName);
    QString FooterText(int column) const;
    // Where the footer draws a column, in the footer's coordinates (empty when hidden).
    QRect FooterCellRect(int column) const;
    TznGridFooter* Footer() const { return m_footer; }

    // Shows why the grid cannot work and returns false when there is no model, no data set or
    // the data set is closed.
    bool CheckDataReady();

    // ---- sorting by title clicks
    TSortMarker SortMarker(int column) const;
    TSortMarker SortMarkerOfSection(int logicalIndex) const;
    // A click on a column's title: cycles its marker and sorts the data set by every marker.
    void TitleClick(int column);

    // ---- menu and actions
    TznPopupMenu* PopupMenuZn() const { return m_menu; }
    QAction* ActionExport() const { return m_actExport; }
    QAction* ActionExport2Excel() const { return m_actExcel; }
    QAction* ActionExport2Html() const { return m_actHtml; }
    QAction* ActionColVisible() const { return m_actColVisible; }
    QAction* ActionTableStyleSave() const { return m_actSaveLayout; }
    QAction* ActionSort() const { return m_actSort; }
    // Shows the context menu just below the control's lower left corner.
    void PopupButtonClick(QWidget* control);

    virtual void SortClick();
    virtual void PickColumnsClick();
    virtual void SaveLayoutClick();
    virtual void SaveToExcelClick();
    virtual void SaveToHtmlClick();
    virtual void ExportClick();

    // ---- export
    enum class TExcelTarget { AskFileName, TemporaryFile };
    // An .xlsx of the visible columns in display order, opened afterwards with the desktop's
    // program. With AskFileName the save dialog offers a new name in the export folder.
    virtual void ExportToExcel(TExcelTarget target = TExcelTarget::AskFileName);
    // A web page of the visible columns; asks whether to open it.
    virtual void ExportToHtml(TTextEncoding encoding = TTextEncoding::Gbk);
    QList<TExportColumn> ExportColumns() const;

    // ---- printing
    // The templates the grid prints with: those of its layout number, else of its Tag.
    int ReportGroup() const;
    // The visible columns in display order with their titles and widths, for list templates.
    std::vector<TRepColumn> ReportColumns() const;
    // Prints the grid's data set ("d0", then `more` as "d1", …) through the print window with
    // the templates of ReportGroup(), its columns as the grid shows them.
    virtual void PrintClick(const QList<TDataSet*>& more = {});

    // Replaceable for tests: the save dialog (returns the chosen name, empty when cancelled) and
    // the opener of exported files.
    using TSaveFileDialog =
        std::function<QString(const QString& caption, const QString& filter, const QString& defaultSuffix, const QString& suggested)>;
    TSaveFileDialog SaveFileDialog;
    std::function<bool(const QUrl&)> OpenUrl;
    // The window's own key handling, called after the grid's for every key.
    std::function<void(QKeyEvent*)> OnKeyDown;

protected:
    friend class TznGridView;
    friend class TznGridFooter;

    virtual void KeyDown(QKeyEvent* event);
    // True when the grid handled the press itself.
    virtual bool MouseDown(QMouseEvent* event);
    virtual void CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous);
    virtual bool CanEditCell(const QModelIndex& index) const;

    int logicalOf(int column) const;
    int columnOfSection(int logicalIndex) const;
    TField* fieldOfSection(int logicalIndex) const;
    bool sectionWritable(int logicalIndex) const;
    bool Syncing() const { return m_syncing; }

private:
    void buildActions();
    void defaultColumns();
    int defaultWidth(int logicalIndex) const;
    // The widest a column gets by default: about a third of the view.
    int widestDefault() const;
    // Default widths from the texts of the first rows, when there are rows.
    void fitToContent();
    void modelAboutToReset();
    void modelWasReset();
    void cursorMoved(int row);
    void sectionClicked(int logicalIndex);
    void dataChangedSomewhere();
    double sumOf(TField* field) const;
    QList<TField*> modelFields() const;
    QString askFileName(const QString& caption, const QString& filter, const QString& suffix, const QString& suggested);
    bool openFile(const QString& fileName);

    TznGridView* m_view;
    TznGridHeader* m_header;
    TznGridFooter* m_footer;
    TDataSetModel* m_model;
    TznPopupMenu* m_menu;
    QAction* m_actExport = nullptr;
    QAction* m_actExcel = nullptr;
    QAction* m_actHtml = nullptr;
    QAction* m_actColVisible = nullptr;
    QAction* m_actSaveLayout = nullptr;
    QAction* m_actSort = nullptr;

    int m_layoutId = 0;
    TSortMarkers m_markers;
    QSet<const TField*> m_readOnly;
    QList<const TField*> m_footerSums;
    QHash<int, int> m_hiddenWidths;          // logical index → width while hidden
    QList<TField*> m_columnFields;           // the fields the columns were built for
    QString m_layoutBeforeReset;
    int m_columnBeforeReset = -1;
    bool m_syncing = false;
    bool m_defaultLayout = true;
    mutable bool m_sumsDirty = true;
    mutable QHash<const TField*, double> m_sums;
};
