/*
 * Runs two threads that each save eight three-row put-in bills on one database at the same time,
 * then checks what was stored. Each thread opens its own TDatabase inside the thread from a
 * connection string read beforehand. Each thread counts successful saves and thrown exceptions in
 * shared atomics, which are read only after both joins. The checks expect 16 bills with distinct
 * codes, 48 detail rows and one op-log entry per save whose chain still verifies.
 */
#include "BillFixture.h"
#include "services/OpLog.h"

#include <QSet>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Two programs on one database: each thread has its own connection, made in that thread.
TEST_P(BillTest, SavesRunningAtOnceNeverShareIdsKeysOrCodesAndStoreWholeBills)
{
    { TPutinBill warmUp; }   // the shared master sets behind the lookups exist before the threads
    const QString cs = ConnectionString();
    constexpr int billsPerProgram = 8;
    constexpr int rowsPerBill = 3;
    std::atomic<int> stored{0};
    std::atomic<int> errors{0};
    auto program = [&](int house) {
        try {
            TDatabase db;
            db.Open(cs);
            for (int k = 0; k < billsPerProgram; ++k) {
                TPutinBill bill(&db);
                bill.NewBill();
                FillMaster(bill, house);
                for (int r = 1; r <= rowsPerBill; ++r) {
                    TBillDetail& d = bill.DetailSet();
                    d.DataSet()->Append();
                    // Ware ids are r + 10 * house, so house 1 gets 11–13 and house 2 gets 21–23,
                    // the range the query at 58 checks against HouseId*10+1..+3.
                    d.Ware().WareIdFld->SetValue(r + 10 * house);
                    d.QtyFld->SetValue(r);
                    d.PriceFld->SetValue(1.5);
                    d.DataSet()->Post();
                }
                // A false Save throws nothing, so it shows only in stored falling short of 16.
                if (bill.Save())
                    ++stored;
            }
            db.Close();
        } catch (...) {
            ++errors;
        }
    };
    std::thread a(program, 1);
    std::thread b(program, 2);
    a.join();
    b.join();

    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(stored.load(), 2 * billsPerProgram);
    EXPECT_EQ(Count("select count(*) from putin"), 2 * billsPerProgram);
    EXPECT_EQ(Count("select count(distinct Code) from putin"), 2 * billsPerProgram);
    EXPECT_EQ(Count("select count(*) from putindl"), 2 * billsPerProgram * rowsPerBill);
    // Expects the detail ids to reach 2 * 8 * 3 = 48, matching the row count.
    EXPECT_EQ(Count("select max(dlId) from putindl"), 2 * billsPerProgram * rowsPerBill);
    // every bill whole: its rows, all of its own warehouse's wares
    EXPECT_EQ(Count("select count(*) from putin m where (select count(*) from putindl d where d.MastId=m.Id)<>3"), 0);
    EXPECT_EQ(Count("select count(*) from putindl d inner join putin m on d.MastId=m.Id "
                    "where d.WareId<m.HouseId*10+1 or d.WareId>m.HouseId*10+3"), 0);
    // each save's entry continued the one chain
    EXPECT_EQ(Count("select count(*) from oplog where ObjKind='入库单'"), 2 * billsPerProgram);
    EXPECT_TRUE(VerifyOpLog(Db()).Ok);
    QSet<QString> codes;
    for (QSqlQuery q = Db().Select("select Code from putin"); q.next();)
        codes.insert(q.value(0).toString());
    for (int k = 1; k <= 2 * billsPerProgram; ++k)
        EXPECT_TRUE(codes.contains(QStringLiteral("LK%1%2").arg(ThisMonth()).arg(k, 4, 10, QLatin1Char('0')))) << k;
}

} // namespace
