#pragma once

#include "reports/ReportEngine.h"
#include "base/ADlgFrm.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QAction;
class QListWidget;
class QToolBar;
class TDataSet;
class TRep;

// The print window "打印": the templates of one report group, from which the operator previews
// (and from there prints or exports) or designs one; with the right to design, templates are
// also added, renamed and deleted here.
class TReporterFrm : public TADlgFrm {
    Q_OBJECT
    Q_PROPERTY(int GroupId READ GroupId WRITE SetGroupId)
    Q_PROPERTY(bool CanDesign READ CanDesign WRITE SetCanDesign)
public:
    explicit TReporterFrm(QWidget* parent = nullptr);

    int GroupId() const { return m_groupId; }
    // Fills the list with the group's templates by title and selects the first.
    void SetGroupId(int groupId);
    TRep* Reper() const { return m_reper; }
    void SetReper(TRep* reper) { m_reper = reper; }
    bool CanDesign() const { return m_canDesign; }
    // Without it "新建", "删除", "重命名" and "设计" are unavailable.
    void SetCanDesign(bool canDesign);

    // The Id of the selected template; 0 when none is selected.
    int SelectedId() const;

    QToolBar* ToolBar;
    QAction* ActNew;
    QAction* ActDelete;
    QAction* ActRename;
    QAction* ActDesign;
    QListWidget* ListBox1;
    QPushButton* BtnPreview;

    void NewClick();
    void DeleteClick();
    void RenameClick();
    void DesignClick();
    // Previews the selected template, then closes the window.
    void PreviewClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refill(int selectId = 0);
    // False (after saying so) when no template is selected.
    bool requireSelection();
    QString askTitle(const QString& caption, const QString& label, const QString& text);

    int m_groupId = 0;
    TRep* m_reper = nullptr;
    bool m_canDesign = true;
};

// Where the print window opens: centred across the pointer with its top a quarter of its height
// above it; on the middle of the screen when that would cross the bottom or right edge; never
// above or left of the screen, and moved back inside when it still crosses an edge.
QPoint PrintWindowPosition(const QSize& size, const QPoint& pointer, const QRect& screen);

// What every printing window calls: right 10002 (a refusal ends the action after its message),
// then the print window over the data sets ("d0", "d1", … in list order) and the templates of
// the group, designing allowed with right 10003. `columns` are the table columns of "d0" as the
// printing grid shows them (empty: the data set's visible fields); `pageImages` print as pages
// after the report's own (a window's chart).
void PrintReport(const QList<TDataSet*>& dataSets, int groupId, QWidget* parent = nullptr,
                 const std::vector<TRepColumn>& columns = {}, const QList<QImage>& pageImages = {});
