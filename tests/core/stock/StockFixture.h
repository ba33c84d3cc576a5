/*
 * A database test fixture that seeds three warehouses, a department and an employee in SetUp, then
 * lets each test add wares and write bills row by row. Every bill helper takes the next id as the
 * table's maximum plus one, inserts the master row and then each line, and only afterwards calls
 * StockBalApplyBill so the kept stock sees the whole bill. Carry writes carry-forward balances
 * under one header and rebuilds the kept stock from scratch. Bill times come from one shared
 * clock, so the order of helper calls is the order of the bills.
 */
#pragma once

#include "TestDb.h"

#include "data/Database.h"
#include "data/DataSet.h"
#include "data/Format.h"
#include "stock/StockBal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <memory>

// A database with a few warehouses, wares and the people bills need, and helpers that write
// bills straight into the bill tables and the kept stock, as the bill objects' saves do.
//   warehouses 1 "总仓", 2 "分仓", 3 "门店"; department 1 "生产部"; employee 1; wares made on demand.
class StockDbTest : public DbTest {
protected:
    // One line of a receipt, issue or move; the stored Fund is Qty*Price rounded to 2 places, e.g.
    // 10 at 3 gives 30.
    struct TLine {
        int WareId;
        double Qty;
        double Price;
    };
    // One stocktake line; its Fund is Price*(InQty-OutQty) rounded, e.g. 0 in and 3 out at 1.5
    // gives -4.5.
    struct TRegulateLine {
        int WareId;
        double InQty;
        double OutQty;
        double Price;
    };
    // One carried balance; Fund is Qty*Price rounded, e.g. -3 at 4.5 gives -13.5.
    struct TCarryLine {
        int HouseId;
        int WareId;
        double Qty;
        double Price;
        int DlId = 0;   // 0: numbered by the database
    };

    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture skips this engine, nothing is inserted and the test body does not
        // run against a database.
        if (IsSkipped())
            return;
        for (const auto& [id, name] : {std::pair{1, "总仓"}, {2, "分仓"}, {3, "门店"}})
            Db().Execute("insert into warehouse(Id,Name) values(:Id,:Name)",
                         {MakeParam("Id", id), MakeParam("Name", QString::fromUtf8(name))});
        Db().Execute("insert into department(Id,Name) values(1,:Name)", {MakeParam("Name", QStringLiteral("生产部"))});
        Db().Execute("insert into employee(Id,Name) values(1,:Name)", {MakeParam("Name", QStringLiteral("张三"))});
    }

    // costId defaults to 1; the ware's code, name and part number are built from the id (ware 7 is
    // "W7"), and BillLines uses the same patterns.
    void AddWare(int id, int costId = 1)
    {
        Db().Execute("insert into ware(Id,Code,Name,PartNo,Unit,CostId) values(:Id,:Code,:Name,:PartNo,:Unit,:CostId)",
                     {MakeParam("Id", id), MakeParam("Code", QStringLiteral("W%1").arg(id)),
                      MakeParam("Name", QStringLiteral("货品%1").arg(id)), MakeParam("PartNo", QStringLiteral("规格%1").arg(id)),
                      MakeParam("Unit", QStringLiteral("个")), MakeParam("CostId", costId)});
    }

    // Bills are made in the order of the calls: each one a second after the one before, unless
    // a bill time is given.
    QDateTime NextBillTime(const QDateTime& given)
    {
        // A given time is returned as it is and does not move the clock, so the next unspecified
        // bill still follows the last generated one.
        if (given.isValid())
            return given;
        // The first generated time is 2020-01-01 08:00:00, the next 08:00:01, and so on.
        m_clock = m_clock.isValid() ? m_clock.addSecs(1) : QDateTime(QDate(2020, 1, 1), QTime(8, 0));
        return m_clock;
    }

    // A deptId of 0 is stored as a null department; sign goes into SignId unchanged.
    int PutIn(const QDate& date, int house, const QList<TLine>& lines, int sign = 1, int deptId = 0,
              const QDateTime& billTime = {})
    {
        return ioBill("putin", "LK", date, house, lines, sign, deptId, billTime);
    }
    int TakeOut(const QDate& date, int house, const QList<TLine>& lines, int sign = 1, int deptId = 0,
                const QDateTime& billTime = {})
    {
        return ioBill("takeout", "CK", date, house, lines, sign, deptId, billTime);
    }
    // Sets the unit cost column of a take-out bill's lines, which only other means fill.
    void SetTakeoutCost(int mastId, double cost)
    {
        Db().Execute("update takeoutdl set Cost=:Cost where MastId=:Id", {MakeParam("Cost", cost), MakeParam("Id", mastId)});
    }

    int Move(const QDate& date, int inId, int outId, const QList<TLine>& lines, const QDateTime& billTime = {})
    {
        // On an empty table max() yields null, which toInt turns into 0, so the first id is 1.
        const int id = nextId("move", "Id");
        // The header's Fund is written as 0; only the lines carry amounts.
        Db().Execute("insert into move(Id,Code,UserCode,BizDate,InId,OutId,Fund,HandmanId,BillTime)"
                     " values(:Id,:Code,:UserCode,:BizDate,:InId,:OutId,0,1,:BillTime)",
                     {MakeParam("Id", id), MakeParam("Code", QStringLiteral("DB%1").arg(id)),
                      MakeParam("UserCode", QStringLiteral("u%1").arg(id)), MakeParam("BizDate", date),
                      MakeParam("InId", inId), MakeParam("OutId", outId), MakeParam("BillTime", NextBillTime(billTime))});
        for (const TLine& l : lines)
            Db().Execute("insert into movedl(dlId,MastId,WareId,Qty,Price,Fund) values(:dlId,:MastId,:WareId,:Qty,:Price,:Fund)",
                         {MakeParam("dlId", nextId("movedl", "dlId")), MakeParam("MastId", id), MakeParam("WareId", l.WareId),
                          MakeParam("Qty", l.Qty), MakeParam("Price", l.Price), MakeParam("Fund", RoundTo(l.Qty * l.Price, 2))});
        // Called after every line is inserted; calling it earlier would leave later lines out of
        // the kept stock.
        StockBalApplyBill(Db(), QStringLiteral("move"), id, 1);
        return id;
    }

    int Regulate(const QDate& date, int house, const QList<TRegulateLine>& lines, const QDateTime& billTime = {})
    {
        const int id = nextId("regulate", "Id");
        Db().Execute("insert into regulate(Id,Code,BizDate,HouseId,Fund,HandmanId,BillTime)"
                     " values(:Id,:Code,:BizDate,:HouseId,0,1,:BillTime)",
                     {MakeParam("Id", id), MakeParam("Code", QStringLiteral("PD%1").arg(id)), MakeParam("BizDate", date),
                      MakeParam("HouseId", house), MakeParam("BillTime", NextBillTime(billTime))});
        for (const TRegulateLine& l : lines)
            Db().Execute("insert into regulatedl(dlId,MastId,WareId,InQty,OutQty,Price,Fund)"
                         " values(:dlId,:MastId,:WareId,:InQty,:OutQty,:Price,:Fund)",
                         {MakeParam("dlId", nextId("regulatedl", "dlId")), MakeParam("MastId", id),
                          MakeParam("WareId", l.WareId), MakeParam("InQty", l.InQty), MakeParam("OutQty", l.OutQty),
                          MakeParam("Price", l.Price), MakeParam("Fund", RoundTo(l.Price * (l.InQty - l.OutQty), 2))});
        StockBalApplyBill(Db(), QStringLiteral("regulate"), id, 1);
        return id;
    }

    // The balances a carry-forward up to `endDate` leaves (the header is made once).
    void Carry(const QDate& endDate, const QList<TCarryLine>& lines)
    {
        // The header is inserted only once, so a second call keeps the first EndDate and the lines
        // always hang under header 1.
        if (Db().SelectValue("select count(*) from carry").toInt() == 0)
            Db().Execute("insert into carry(Id,EndDate) values(1,:EndDate)", {MakeParam("EndDate", endDate)});
        for (const TCarryLine& l : lines) {
            TDBParameters p{MakeParam("HouseId", l.HouseId), MakeParam("WareId", l.WareId), MakeParam("Qty", l.Qty),
                            MakeParam("Price", l.Price), MakeParam("Fund", RoundTo(l.Qty * l.Price, 2))};
            // A nonzero DlId fixes the line's dlId, which lets a test choose the order in which
            // balance rows are read back.
            if (l.DlId) {
                p << MakeParam("dlId", l.DlId);
                Db().Execute("insert into carrydl(dlId,MastId,HouseId,WareId,Qty,Price,Fund)"
                             " values(:dlId,1,:HouseId,:WareId,:Qty,:Price,:Fund)", p);
            } else {
                Db().Execute("insert into carrydl(MastId,HouseId,WareId,Qty,Price,Fund)"
                             " values(1,:HouseId,:WareId,:Qty,:Price,:Fund)", p);
            }
        }
        // Carry lines do not pass through StockBalApplyBill, so the whole kept stock is rebuilt to
        // include them.
        RebuildStockBal(Db());
    }

    // The lines of a bill as its detail set holds them: the ware columns and the quantity.
    static std::unique_ptr<TDataSet> BillLines(const QList<TLine>& lines)
    {
        // The fields mirror a bill's detail set, with the ware columns filled the same way AddWare
        // fills the ware table.
        auto ds = std::make_unique<TDataSet>();
        ds->AddField<TIntegerField>("WareId");
        ds->AddField<TStringField>("WareCode", "货号", true, 50);
        ds->AddField<TStringField>("WareName", "品名", true, 50);
        ds->AddField<TStringField>("WarePartNo", "规格", true, 200);
        ds->AddField<TStringField>("WareUnit", "单位", true, 50);
        ds->AddField<TFloatField>("Qty", "数量");
        ds->CreateDataSet();
        for (const TLine& l : lines)
            ds->AppendRecord({l.WareId, QStringLiteral("W%1").arg(l.WareId), QStringLiteral("货品%1").arg(l.WareId),
                              QStringLiteral("规格%1").arg(l.WareId), QStringLiteral("个"), l.Qty});
        // Leaves the set on its first record, ready to be walked.
        ds->First();
        return ds;
    }

private:
    // The id follows the current maximum, so if the row with the highest id is deleted, its id is
    // handed out again.
    int nextId(const char* table, const char* key)
    {
        return Db().SelectValue(QStringLiteral("select max(%1) from %2").arg(QLatin1String(key), QLatin1String(table))).toInt() + 1;
    }

    int ioBill(const char* table, const char* prefix, const QDate& date, int house, const QList<TLine>& lines, int sign,
               int deptId, const QDateTime& billTime)
    {
        const QString master = QLatin1String(table);
        const int id = nextId(table, "Id");
        // Code is the prefix followed by the id (receipt 3 is "LK3"); TypeId and HandmanId are
        // fixed at 1, the employee SetUp inserts.
        Db().Execute(QStringLiteral("insert into %1(Id,Code,UserCode,BizDate,HouseId,SignId,TypeId,DeptId,HandmanId,Fund,BillTime)"
                                    " values(:Id,:Code,:UserCode,:BizDate,:HouseId,:SignId,1,:DeptId,1,0,:BillTime)").arg(master),
                     {MakeParam("Id", id), MakeParam("Code", QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(id)),
                      MakeParam("UserCode", QStringLiteral("u%1").arg(id)), MakeParam("BizDate", date),
                      MakeParam("HouseId", house), MakeParam("SignId", sign),
                      MakeParam("DeptId", deptId ? QVariant(deptId) : QVariant(QMetaType(QMetaType::Int))),
                      MakeParam("BillTime", NextBillTime(billTime))});
        const QString detail = master + QStringLiteral("dl");
        for (const TLine& l : lines)
            Db().Execute(QStringLiteral("insert into %1(dlId,MastId,WareId,Qty,Price,Fund) values(:dlId,:MastId,:WareId,:Qty,:Price,:Fund)").arg(detail),
                         {MakeParam("dlId", nextId(detail.toLatin1().constData(), "dlId")), MakeParam("MastId", id),
                          MakeParam("WareId", l.WareId), MakeParam("Qty", l.Qty), MakeParam("Price", l.Price),
                          MakeParam("Fund", RoundTo(l.Qty * l.Price, 2))});
        // The master table name is passed along with the bill id, the same way Move and Regulate
        // call it.
        StockBalApplyBill(Db(), master, id, 1);
        return id;
    }

    // Invalid until the first bill that is given no time of its own; from then on it holds the
    // last generated bill time.
    QDateTime m_clock;
};
