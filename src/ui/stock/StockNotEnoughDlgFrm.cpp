/*
 * Builds the stock-shortage dialog: a caption label over a read-only grid that selects whole rows,
 * an OK button with Cancel hidden, and a function button that drops down the grid's own menu with
 * a print entry added below a separator. SetDataSet binds the grid and loads its saved column
 * layout, falling back to default columns when the layout cannot be read; SetStored rewrites both
 * the title and the label. Printing goes through a process-wide handler when one is set, otherwise
 * through the report printer.
 */
#include "StockNotEnoughDlgFrm.h"

#include "data/DataSet.h"
#include "base/Errors.h"
#include "grid/znDBGrid.h"
#include "base/ActionGuard.h"
#include "reports/ReporterFrm.h"
#include "services/ReportGroups.h"
#include "stock/uWareStockSet.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One handler shared by every dialog, empty until SetPrintHandler fills it; while empty, "打印"
// takes the default print path.
TStockNotEnoughDlgFrm::TPrintHandler& printHandler()
{
    static TStockNotEnoughDlgFrm::TPrintHandler handler;
    return handler;
}

} // namespace

void TStockNotEnoughDlgFrm::SetPrintHandler(TPrintHandler handler) { printHandler() = std::move(handler); }

TStockNotEnoughDlgFrm::TStockNotEnoughDlgFrm(QWidget* parent) : TADlgFrm(parent)
{
    setWindowTitle(QStringLiteral("提示"));
    setObjectName(QStringLiteral("StockNotEnoughDlgFrm"));

    auto* text = m_text = new QLabel(QStringLiteral("操作将产生以下负库存："), ClientArea);
    text->setObjectName(QStringLiteral("LblText"));
    m_grid = new TznDBGrid(ClientArea);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->Tag = GridLayoutKey;
    m_grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* client = new QVBoxLayout(ClientArea);
    client->setContentsMargins(0, 0, 0, 0);
    client->addWidget(text);
    client->addWidget(m_grid, 1);

    // nothing to cancel: the bill's fate is already decided
    BtnOk->setText(QStringLiteral("确定"));
    BtnOk->setDefault(true);
    BtnCancel->hide();

    // the grid's own menu, and below a separator the window's "打印"
    m_menu = m_grid->PopupMenuZn();
    m_menu->addSeparator();
    m_print = m_menu->addAction(QStringLiteral("打印"));
    m_print->setObjectName(QStringLiteral("ActPrint"));
    // Printing does nothing until SetDataSet has bound a set; a set handler receives the set
    // itself, while the default runs PrintReport inside RunAction.
    connect(m_print, &QAction::triggered, this, [this] {
        if (!m_dataSet)
            return;
        if (printHandler())
            printHandler()(*m_dataSet, ReportGroup::StockShortage, this);
        else
            RunAction([this] { PrintReport({m_dataSet}, ReportGroup::StockShortage, this); });
    });
    auto* functions = new QPushButton(QStringLiteral("功能 ▼"), this);
    functions->setObjectName(QStringLiteral("BtnFunction"));
    // The menu opens at the button's lower left corner, mapped to screen coordinates.
    connect(functions, &QPushButton::clicked, this,
            [this, functions] { m_menu->exec(functions->mapToGlobal(QPoint(0, functions->height()))); });
    ButtonRow->insertWidget(0, functions);
    resize(560, 320);
}

// Unbinds the grid first, so it holds no pointer to the bound set once the window is gone.
TStockNotEnoughDlgFrm::~TStockNotEnoughDlgFrm() { m_grid->SetDataSet(nullptr); }

void TStockNotEnoughDlgFrm::SetDataSet(TDataSet* dataSet)
{
    m_dataSet = dataSet;
    m_grid->SetDataSet(dataSet);
    // a layout that cannot be read (no database at hand) leaves the default columns
    try {
        m_grid->LoadLayout(GridLayoutKey);
    } catch (const EZnError&) {
        m_grid->ApplyLayout(QString());
    }
}

void TStockNotEnoughDlgFrm::SetStored(bool stored)
{
    // One caption serves twice: as the window title, and with a trailing colon as the label text.
    const QString caption = TuWareStockSet::ShortageCaption(stored);
    setWindowTitle(caption);
    m_text->setText(caption + QStringLiteral("："));
}
