#pragma once

#include "base/TblFrm.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class TCustomWhere;
class TDataSet;
class TStockChart;
class TRecordFra;
class TWarePickerFrm;
class TznDBGrid;

// The eight stock report windows, one family.
enum class TStockReport {
    HouseTotal,    // 仓库汇总
    WareTotal,     // 存货汇总
    WclassTotal,   // 存货分类汇总
    WareDetail,    // 存货明细账
    HouseDetail,   // 仓库收发明细账
    DeptDetail,    // 部门收发明细账
    WareStock,     // 库存一览表
    WareStockH,    // 分仓库存
};

// One stock report window: a criteria panel over the window's criteria record, "查询" filling
// the result set (the plain or the one-warehouse "H" set where there are two), the program's
// grid under the set's layout number with the window's commands in its menu, printing through
// the set's template group, drill-down into ledgers, bills and wares, and for the summaries and
// the ware ledger a chart page that follows the grid's rows.
class TStockReportFrm : public TTblFrm {
    Q_OBJECT
public:
    TStockReportFrm(TStockReport kind, QWidget* parent = nullptr);
    ~TStockReportFrm() override;

    TStockReport Kind() const { return m_kind; }
    TCustomWhere& Criteria() const { return *m_where; }

    TRecordFra* CriteriaFra;
    QPushButton* BtnQuery;
    QPushButton* BtnReset;
    QPushButton* BtnFunc;        // "操作▼" (or "功能▼"): the current grid's menu
    QLabel* LblTime;             // "用时 %f 秒", where the window has one
    QTabWidget* Pages;           // the grid page, and the chart page where there is one
    QStackedWidget* GridStack;
    TStockChart* Chart = nullptr;

    // The grid and result set that apply now (the "H" ones when a warehouse is chosen).
    int Current() const { return m_current; }
    TznDBGrid* DBGrid(int index = -1) const;
    TDataSet* ResultSet(int index = -1) const;
    int SetCount() const;
    int LayoutId(int index = -1) const;
    int TemplateGroup(int index = -1) const;
    // The window's command of that caption in the current grid's menu, null when none.
    QAction* Command(const QString& caption) const;

    void QueryClick();
    void ResetClick();
    void PrintClick();
    // "明细", "存货明细帐": the ledger behind the current row.
    void DetailClick();
    // "查看单据": the bill of the current ledger row.
    void ViewBillClick();
    // "货品属性": the ware property window of the current row's ware.
    void WarePropClick();
    // "...": the ware picker beside the ware ledger.
    void PickWareClick();
    // Takes the code or 助查码 typed into the ware's code box; false (said, the text kept for
    // mending) when no ware or several answer to it.
    bool TakeTypedWare(const QString& text);
    // Queries the open result again as it was asked, keeping the current row and the scroll.
    void RefreshInPlace();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct TSlot;
    void buildSlots();
    void buildGrid(TSlot& slot);
    void applySet();
    void showTime();
    bool requireOpen() const;
    int wareIdOfRow() const;

    TStockReport m_kind;
    std::unique_ptr<TCustomWhere> m_where;
    QList<std::shared_ptr<TSlot>> m_slots;
    int m_current = 0;
    TWarePickerFrm* m_picker = nullptr;
};

// Right checked on opening (0: checked by whoever opens the window), caption of the title banner.
int StockReportRight(TStockReport kind);
QString StockReportTitle(TStockReport kind);

// Opens a report window from the menus: its right first (a refusal ends the action after its
// message), then the window with reset criteria, shown without waiting.
TStockReportFrm* OpenStockReport(TStockReport kind, QWidget* owner);
// The ware ledger of `wareId` over `houseScope` (-1: all warehouses), queried at once.
TStockReportFrm* OpenWareLedger(int houseScope, int wareId, QWidget* owner);
// The warehouse ledger of `houseId` (below 0: the warehouse the window chose), queried at once.
TStockReportFrm* OpenHouseLedger(int houseId, QWidget* owner);
// The department ledger of `deptId` (-1: the shared department list's current row), queried.
TStockReportFrm* OpenDeptLedger(int deptId, QWidget* owner);

// The window classes under their own names, for whoever opens one directly.
#define ZN_STOCK_REPORT_CLASS(Name, Kind)                                                     \
    class Name : public TStockReportFrm {                                                     \
    public:                                                                                   \
        explicit Name(QWidget* parent = nullptr) : TStockReportFrm(TStockReport::Kind, parent) {} \
    };
ZN_STOCK_REPORT_CLASS(THouseTotalReportFrm, HouseTotal)
ZN_STOCK_REPORT_CLASS(TWareTotalReportFrm, WareTotal)
ZN_STOCK_REPORT_CLASS(TWclassTotalReportFrm, WclassTotal)
ZN_STOCK_REPORT_CLASS(TWareDetailReportFrm, WareDetail)
ZN_STOCK_REPORT_CLASS(THouseDetailReportFrm, HouseDetail)
ZN_STOCK_REPORT_CLASS(TDeptDetailReportFrm, DeptDetail)
ZN_STOCK_REPORT_CLASS(TWareStockReportFrm, WareStock)
ZN_STOCK_REPORT_CLASS(TWareStockReportHFrm, WareStockH)
#undef ZN_STOCK_REPORT_CLASS
