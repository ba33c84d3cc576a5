#pragma once

#include "reports/ReportEngine.h"
#include "reports/ReportTemplate.h"
#include "reports/TemplateEditor.h"
#include "base/FrmCommon.h"

#include <QDialog>
#include <QTreeWidget>
#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QPainter;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QTreeWidgetItem;
class TPreviewPage;
class TRep;
class TReportDesignerFrm;
class TReportRenderer;

// The data fields and variables; an item dragged out of it carries its expression as text.
class TFieldTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFieldTree(QWidget* parent = nullptr);
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

// What the designer has picked: the page (band -1), a band (object -1) or one object of a band.
using TDesignSelection = TTemplateSelection;

// The design surface: the page's bands one under the other, each under a caption strip, with
// their objects drawn as laid out. Objects are picked, moved and resized with the mouse (and the
// arrow keys); in an insert mode a drag inside a band draws a new object; a band's lower edge is
// dragged to change its height.
class TDesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TDesignCanvas(TReportDesignerFrm* designer);

    // Pixels per millimetre.
    double Scale() const { return m_scale; }
    void SetScale(double scale);
    QSize sizeHint() const override;

    // Where things are, in canvas pixels.
    QRectF BandRect(int band) const;             // the band's area below its caption strip
    QRectF ObjectRect(int band, int object) const;
    QPointF ToMm(const QPointF& pixel, int band) const;   // inside the band
    // The band whose area (caption strip included) holds the point; -1 when none.
    int BandAt(const QPointF& pixel, bool withCaption = true) const;

    static constexpr int Border = 16;
    static constexpr int CaptionHeight = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // a field or variable dropped on a band becomes a text object there
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class TDrag { None, Move, Resize, BandHeight, Insert };
    // Which edges a handle at the point moves (none: no handle of the selected object there).
    Qt::Edges handleAt(const QPointF& pixel) const;
    void updateCursor(const QPointF& pixel);
    void paintObject(QPainter& p, const TRepObject& ob, const QRectF& r, const QString& text) const;

    TReportDesignerFrm* m_designer;
    double m_scale = 4.0;
    TDrag m_drag = TDrag::None;
    Qt::Edges m_edges;
    QPointF m_pressPixel;
    // the object's rectangle (mm when resized, pixels when moved), or the band height in height()
    QRectF m_startRect;
    int m_insertBand = -1;
    QRectF m_insertRect;       // mm inside m_insertBand
    bool m_changed = false;
};

// The report designer: bands and their text, line, rectangle, picture and bar code objects laid out with
// the mouse, a property editor, the data sets' fields and the variables to pick expressions
// from, and a live preview over the report's data. "保存" stores the layout under the template
// being designed; "另存为" and "打开" write and read layout files.
class TReportDesignerFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    explicit TReportDesignerFrm(TRep& rep, QWidget* parent = nullptr);
    ~TReportDesignerFrm() override;

    // The layout being designed (stored in the report only by a save) and its editing: every
    // change of the layout goes through the editor, and the designer redraws when told.
    const TRepTemplate& Layout() const { return m_editor.Layout(); }
    TTemplateEditor& Editor() { return m_editor; }
    bool Modified() const { return m_modified; }
    // The data and variables of the report being designed.
    const TRepData& Data() const;

    TDesignSelection Selection() const { return m_editor.Selection(); }
    void Select(TDesignSelection selection);
    // The selected object; null when a band or the page is selected.
    const TRepObject* SelectedObject() const { return m_editor.SelectedObject(); }
    const TRepBand* SelectedBand() const { return m_editor.SelectedBand(); }

    // ---- editing (each a step "撤销" takes back and "重做" does again)
    // Adds a band of a kind where that kind belongs; returns its index.
    int AddBand(TRepBandKind kind);
    // Asks for the picture of the selected picture object (a new one asks at once).
    void AskPicture();
    // Delete on the canvas: the selected object, or the selected band (asking first when it
    // holds objects).
    void DeleteSelection();
    // Puts an expression into the selected text object at the cursor of the text editor, or
    // into a new text object when a band is selected.
    void InsertExpression(const QString& expression);

    // The insert mode of the tool bar: an object kind, or none for picking.
    bool Inserting() const { return m_insertKind >= 0; }
    TRepObjectKind InsertKind() const { return TRepObjectKind(m_insertKind); }
    void SetInsertKind(int kind);   // -1: none

    // ---- file and database
    // Stores the layout under the template being designed.
    void SaveClick();
    // Writes the layout to a file the operator names ("Fr3文件|*.Fr3|所有文件|*.*", ".fr3");
    // the database is not touched. False when cancelled.
    bool SaveAsClick();
    // Reads a layout file in place of the layout; it is stored under this template by the next
    // save. A file that is not a layout of ours is refused and nothing changes.
    bool OpenClick();
    // The group's layout as the program ships it, in place of the layout.
    void DefaultClick();

    // The expressions offered for the report's data: "[d0.Code]", "[SUM(d1.Fund)]", "[u_Company]"…
    QStringList Expressions() const;

    // Live preview: the page shown is drawn over the current layout after each change.
    void SetPreviewVisible(bool visible);
    bool PreviewVisible() const;
    void RefreshPreview();

    TDesignCanvas* Canvas;
    QScrollArea* CanvasScroller;
    TFieldTree* FieldTree;
    QStackedWidget* Properties;
    TPreviewPage* PreviewPage;
    QSpinBox* PreviewPageBox;
    QWidget* PreviewPane;
    QLabel* StatusLabel;

    QAction* ActSave;
    QAction* ActSaveAs;
    QAction* ActOpen;
    QAction* ActDefault;
    QAction* ActPick;
    QAction* ActText;
    QAction* ActLine;
    QAction* ActRect;
    QAction* ActPicture;
    QAction* ActBarcode;
    QAction* ActAddBand;
    QAction* ActDelete;
    QAction* ActBandUp;
    QAction* ActBandDown;
    QAction* ActUndo;
    QAction* ActRedo;
    QAction* ActPreview;
    QAction* ActClose;

    // ---- property editor controls (page, band, object)
    QDoubleSpinBox* PaperWidth;
    QDoubleSpinBox* PaperHeight;
    QCheckBox* Landscape;
    QDoubleSpinBox* Margins[4];
    QComboBox* BandKind;
    QDoubleSpinBox* BandHeight;
    QComboBox* BandDataSet;
    QCheckBox* BandAutoColumns;
    QLabel* ObjectKind;
    QDoubleSpinBox* ObjX;
    QDoubleSpinBox* ObjY;
    QDoubleSpinBox* ObjW;
    QDoubleSpinBox* ObjH;
    QLineEdit* ObjText;
    QPushButton* ObjExpression;
    QFontComboBox* ObjFont;
    QDoubleSpinBox* ObjFontSize;
    QCheckBox* ObjBold;
    QCheckBox* ObjItalic;
    QComboBox* ObjHAlign;
    QComboBox* ObjVAlign;
    QCheckBox* ObjWrap;
    QComboBox* ObjFormat;
    QCheckBox* ObjFrame[4];   // left, top, right, bottom
    QDoubleSpinBox* ObjPen;
    QCheckBox* ObjFill;
    QPushButton* ObjFillColor;
    QPushButton* ObjPicture;
    QComboBox* ObjSymbology;
    QCheckBox* ObjShowText;
    // labels several to a sheet
    QCheckBox* SheetOn;
    QDoubleSpinBox* SheetWidth;
    QDoubleSpinBox* SheetHeight;
    QSpinBox* SheetColumns;
    QSpinBox* SheetRows;
    QDoubleSpinBox* SheetGapX;
    QDoubleSpinBox* SheetGapY;
    QDoubleSpinBox* SheetLeft;
    QDoubleSpinBox* SheetTop;

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPageEditor();
    QWidget* buildBandEditor();
    QWidget* buildObjectEditor();
    void fillFieldTree();
    void showProperties();   // the editor of the selection, filled from the layout
    void applyPage();
    void applyBand();
    void applyObject();
    // The layout changed: redraws the canvas, the property editor and the preview.
    void layoutChanged();
    void setModified(bool modified);
    void updateActions();
    void expressionMenu();
    void choosePicture();
    void chooseFill();
    // False when the operator chose to stay in the designer.
    bool maybeSave();
    void fitPreview();

    TRep& m_rep;
    TTemplateEditor m_editor;
    bool m_modified = false;
    bool m_filling = false;   // the property editor is being filled, not edited
    int m_insertKind = -1;
    std::unique_ptr<TReportRenderer> m_previewRenderer;
    QTimer* m_previewTimer;
    QScrollArea* m_previewScroll = nullptr;
};
