#include "BillFrmFixture.h"

#include "base/LiveView.h"
#include "data/ChangeWatch.h"
#include "grid/znDBGrid.h"
#include "services/KeyValue.h"
#include "services/Rights.h"
#include "services/SettingKeys.h"
#include "shell/LowStockNotice.h"
#include "stock/StockReportFrm.h"
#include "stock/StockSets.h"

#include <QSignalSpy>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Windows open in this program while another program saves: they follow, in place, and never
// drop what the clerk is typing.
class LiveViewTest : public BillFrmTest {
protected:
    void SetUp() override
    {
        BillFrmTest::SetUp();
        if (IsSkipped())
            return;
        ChangeWatch().IntervalMs = 200;
        ChangeWatch().Start(ConnectionString());
        Other.Open(ConnectionString());
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        QApplication::processEvents();
        ChangeWatch().Stop();
        ChangeWatch().IntervalMs = 3000;
        Other.Close();
        BillFrmTest::TearDown();
    }
    // A put-in bill of `qty` of `ware` in warehouse 1, saved by the other program; its id.
    int OtherSavesPutin(int ware, double qty)
    {
        TPutinBill bill(&Other);
        bill.NewBill();
        TDataSet& m = *bill.MasterSet().DataSet();
        m.Edit();
        m.FieldByName("HouseId")->SetValue(1);
        bill.MasterSet().HandmanIdFld->SetValue(1);
        m.Post();
        bill.DetailSet().DataSet()->Append();
        bill.DetailSet().Ware().WareIdFld->SetValue(ware);
        bill.DetailSet().QtyFld->SetValue(qty);
        bill.DetailSet().PriceFld->SetValue(1.0);
        bill.DetailSet().DataSet()->Post();
        EXPECT_TRUE(bill.Save());
        return bill.MasterSet().IdFld->AsInteger();
    }
    // Waits for the watch to tell the next change (the windows act on the same signal).
    static bool NextChange()
    {
        QSignalSpy spy(&ChangeWatch(), &TChangeWatch::Changed);
        return spy.wait(5000);
    }
    static QLabel* LiveLabel(QWidget* w) { return w->findChild<QLabel*>(QStringLiteral("LblLive")); }

    TDatabase Other;
};

TEST_P(LiveViewTest, AnOpenStockListFollowsTheOtherProgramKeepingItsRow)
{
    QPointer<TStockReportFrm> frm = OpenStockReport(TStockReport::WareStock, nullptr);
    frm->QueryClick();
    TDataSet& ds = *frm->ResultSet();
    ASSERT_TRUE(ds.Locate("WareId", 3));
    const int row = ds.RecNo();
    const double before = ds.FieldByName("Stock")->AsFloat();
    ASSERT_TRUE(ds.Locate("WareId", 2));
    const double before2 = ds.FieldByName("Stock")->AsFloat();
    ds.SetRecNo(row);

    OtherSavesPutin(2, 5);
    ASSERT_TRUE(NextChange());
    // the new stock, and still on the row the operator was on
    EXPECT_EQ(ds.FieldByName("WareId")->AsInteger(), 3);
    EXPECT_EQ(ds.RecNo(), row);
    EXPECT_DOUBLE_EQ(ds.FieldByName("Stock")->AsFloat(), before);
    ASSERT_TRUE(ds.Locate("WareId", 2));
    EXPECT_DOUBLE_EQ(ds.FieldByName("Stock")->AsFloat(), before2 + 5);
}

TEST_P(LiveViewTest, ABillBeingEnteredIsNeverReadOverAndABillShownFollows)
{
    // a bill the other program checks is shown checked
    const int shown = OtherSavesPutin(1, 2);
    ASSERT_TRUE(NextChange());
    QPointer<TBillFrm> browse = OpenBillWindow(0, nullptr, shown);
    ASSERT_EQ(browse->Bill().State(), bsBrowse);
    {
        TPutinBill bill(&Other);
        ASSERT_TRUE(bill.Load(shown));
        bill.CheckBill(true);
    }
    ASSERT_TRUE(NextChange());
    EXPECT_EQ(browse->Bill().State(), bsChecked);
    EXPECT_EQ(browse->Bill().MasterSet().CheckmanFld->AsString(), QStringLiteral("sa"));
    browse->close();

    // a new bill with a line typed: nothing of it goes, the window says why it did not refresh
    QPointer<TBillFrm> frm = OpenBillWindow(0, nullptr, -1);
    frm->show();
    frm->ActionNew->trigger();
    TDataSet& m = *frm->Bill().MasterSet().DataSet();
    m.FieldByName("HouseId")->SetValue(1);
    frm->Bill().MasterSet().HandmanIdFld->SetValue(1);
    frm->Bill().MasterSet().NoteFld->SetValue(QStringLiteral("typing"));
    m.Post();
    frm->Bill().DetailSet().DataSet()->Append();
    frm->Bill().DetailSet().Ware().WareIdFld->SetValue(3);
    frm->Bill().DetailSet().QtyFld->SetValue(4);
    frm->Bill().DetailSet().DataSet()->Post();

    OtherSavesPutin(2, 1);
    ASSERT_TRUE(NextChange());
    EXPECT_EQ(frm->Bill().State(), bsNew);
    EXPECT_EQ(frm->Bill().MasterSet().NoteFld->AsString(), QStringLiteral("typing"));
    EXPECT_EQ(frm->Bill().DetailSet().DataSet()->RecordCount(), 1);
    ASSERT_TRUE(LiveLabel(frm));
    EXPECT_TRUE(LiveLabel(frm)->isVisibleTo(frm));
    EXPECT_EQ(LiveLabel(frm)->text(), TLiveView::StaleText());

    // F5 asks before it drops the edits; "no" keeps them
    Script->Answers << false;
    QTest::keyClick(frm, Qt::Key_F5);
    EXPECT_EQ(frm->Bill().State(), bsNew);
    EXPECT_EQ(frm->Bill().DetailSet().DataSet()->RecordCount(), 1);
    EXPECT_TRUE(Script->Texts().join('|').contains(TLiveView::DropQuestion()));

    // saved: the window shows its own bill and the notice goes
    ASSERT_TRUE(frm->Bill().Save()) << Script->Texts().join('|').toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(!LiveLabel(frm)->isVisibleTo(frm), 3000);
    EXPECT_EQ(frm->Bill().State(), bsBrowse);
}

TEST_P(LiveViewTest, TheLowStockNoticeCountsOpensTheShortListAndCanBeTurnedOff)
{
    Db().Execute("delete from carrydl");
    Db().Execute("update ware set MinQty=0, MaxQty=0");
    Db().Execute("update ware set MinQty=10, MaxQty=0 where Id in (1,2)");
    QWidget main;
    auto* layout = new QVBoxLayout(&main);
    auto* bar = new QStatusBar(&main);
    layout->addWidget(bar);
    TLowStockNotice notice(&main, bar);
    TLowStockNotice::SetLastDesktopDay(QDate::currentDate());   // no desktop notice from a test run
    notice.Recount();
    EXPECT_EQ(notice.Count(), 2);
    EXPECT_TRUE(notice.Label()->isVisibleTo(&main));
    EXPECT_TRUE(notice.Label()->text().contains(QStringLiteral("2 种货品低于库存下限")));

    // another program's put-in lifts ware 1 over its limit: counted again a moment later
    OtherSavesPutin(1, 50);
    ASSERT_TRUE(NextChange());
    QTRY_COMPARE_WITH_TIMEOUT(notice.Count(), 1, 4000);

    // the shortcut's action opens 库存一览表 with 不在安全库存内 ticked
    notice.OpenAction()->trigger();
    TStockReportFrm* list = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TStockReportFrm*>(w); f && f->Kind() == TStockReport::WareStock && f->isVisible())
            list = f;
    ASSERT_TRUE(list);
    EXPECT_TRUE(static_cast<TWareStockSetHWhere&>(list->Criteria()).Warning());
    TDataSet& rows = *list->ResultSet();
    ASSERT_TRUE(rows.Active());
    EXPECT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.FieldByName("WareId")->AsInteger(), 2);

    // turned off: nothing in the status bar
    TKeyValue::SetValue(SettingKey::LowStockStatus, false);
    notice.Recount();
    EXPECT_FALSE(notice.Label()->isVisibleTo(&main));
    TKeyValue::SetValue(SettingKey::LowStockStatus, true);

    // an operator who may not look at stock is not told
    LoginAs(QStringLiteral("clerk"), QString());
    notice.Recount();
    EXPECT_EQ(notice.Count(), 0);
}

ZNCK_ON_BOTH_ENGINES(LiveViewTest);

} // namespace
