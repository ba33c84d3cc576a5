/*
 * Builds, for each test, an in-memory data set of four wares and binds it to a grid of the type
 * under test, so the grid and dialog tests share one data set. Order reads records through the
 * current sort, and ClickTitle and CellCentre turn a display column into its header section before
 * acting, since columns may have been moved. TOperatorAs swaps the signed-in operator for one
 * scope.
 */
#pragma once

#include "data/DataSet.h"
#include "data/DataSetModel.h"
#include "data/Field.h"
#include "grid/znDBGrid.h"
#include "services/Operator.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

// Four wares with a hidden field and a calculated one, shown in a grid of 800×400.
template <class Grid>
class TGridFixture {
public:
    TGridFixture()
    {
        ds.AddField<TStringField>("Code", "编号", true, 10);
        ds.AddField<TStringField>("Name", "名称");
        // Added with false: the grids give it no default column, though the sort list and export
        // wizard still offer it.
        ds.AddField<TStringField>("Secret", "内部", false);
        ds.AddField<TFloatField>("Qty", "数量");
        ds.AddField<TCurrencyField>("Fund", "金额");
        auto* total = ds.AddField<TFloatField>("Total", "合计");
        total->SetFieldKind(TFieldKind::Calculated);
        // Total is worked out per record as twice Qty, so a Qty of 7.5 gives 15.
        ds.OnCalcFields = [](TDataSet& d) {
            d.FieldByName("Total")->SetAsFloat(d.FieldByName("Qty")->AsFloat() * 2);
        };
        ds.CreateDataSet();
        // Code 001 appears twice, so a sort on Code alone leaves a tie.
        ds.AppendRecord({"003", "螺母", "x", 2, 10.5});
        ds.AppendRecord({"001", "螺丝", "y", 5, 3});
        ds.AppendRecord({"002", "垫片", "z", 1, 100});
        ds.AppendRecord({"001", "角钢", "w", 4, 7.25});
        ds.First();
        grid = std::make_unique<Grid>();
        grid->resize(800, 400);
        grid->SetDataSet(&ds);
    }

    void Show()
    {
        grid->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    // Codes and names in the data set's current order.
    QStringList Order()
    {
        QStringList out;
        for (int i = 0; i < ds.RecordCount(); ++i) {
            // RowAt maps a position in the current order to a stored row, so the list follows any
            // sort.
            const int row = ds.RowAt(i);
            out << ds.FieldByName("Code")->DisplayTextAt(row) + ds.FieldByName("Name")->DisplayTextAt(row);
        }
        return out;
    }

    void ClickTitle(int column)
    {
        QHeaderView* h = grid->View()->horizontalHeader();
        const int l = h->logicalIndex(column);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(l) + h->sectionSize(l) / 2, h->height() / 2));
    }

    QPoint CellCentre(int row, int column)
    {
        const QModelIndex i = grid->View()->model()->index(row, grid->View()->horizontalHeader()->logicalIndex(column));
        return grid->View()->visualRect(i).center();
    }

    TDataSet ds;
    std::unique_ptr<Grid> grid;
};

// The logged-in operator for a test's lifetime.
class TOperatorAs {
public:
    // The whole operator is copied before it is cleared, and the copy is put back on destruction.
    TOperatorAs(const QString& loginId, const QString& rights) : m_saved(CurrentOperator())
    {
        CurrentOperator().Clear();
        CurrentOperator().LoginId = loginId;
        CurrentOperator().Rights = rights;
    }
    ~TOperatorAs() { CurrentOperator() = m_saved; }

private:
    TOperator m_saved;
};
