#pragma once

// Generator of SQLite databases with a realistic stock history, for the benchmarks: a few
// thousand wares in several warehouses, and put-in, take-out, move and stocktake bills over
// four years, written in one transaction with prepared statements.

#include "data/Database.h"
#include "data/Schema.h"
#include "stock/StockBal.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cmath>
#include <random>
#include <stdexcept>

struct TStockDataOptions {
    qint64 Lines = 10000;       // bill lines of the wares 1 .. Wares
    int Wares = 3000;
    int Houses = 5;
    int LinesPerBill = 5;
    // Wares after the ordinary ones that get the same short history whatever the size
    // (QuietLines lines each, all in warehouse 1), to tell database size from ware history.
    int QuietWares = 20;
    int QuietLines = 6;
    unsigned Seed = 20080201;
};

struct TStockDataSummary {
    qint64 Bills = 0;
    qint64 Lines = 0;
    qint64 MovementRows = 0;    // rows of the ledger (moves give two)
};

namespace stockdata {

inline void exec(QSqlQuery& q)
{
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString() + " / " + q.lastQuery().toStdString());
}

inline QSqlQuery prepare(QSqlDatabase& db, const char* sql)
{
    QSqlQuery q(db);
    if (!q.prepare(QString::fromLatin1(sql)))
        throw std::runtime_error(q.lastError().text().toStdString() + " / " + sql);
    return q;
}

} // namespace stockdata

// Makes `file` (which must not exist) and fills it; `db` is left connected to it.
inline TStockDataSummary GenerateStockDatabase(TDatabase& db, const QString& file, const TStockDataOptions& o)
{
    using namespace stockdata;
    db.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(file), true);
    CreateDatabase(db);
    QSqlDatabase& h = db.Handle();
    QSqlQuery(h).exec(QStringLiteral("PRAGMA synchronous=OFF"));
    QSqlQuery(h).exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));

    std::mt19937 rng(o.Seed);
    const auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    TStockDataSummary sum;
    db.BeginTrans();
    try {
        auto house = prepare(h, "insert into warehouse(Id,Name) values(?,?)");
        for (int k = 1; k <= o.Houses; ++k) {
            house.bindValue(0, k);
            house.bindValue(1, QStringLiteral("仓库%1").arg(k));
            exec(house);
        }
        QSqlQuery(h).exec(QStringLiteral("insert into employee(Id,Name) values(1,'经手人')"));
        QSqlQuery(h).exec(QStringLiteral("insert into department(Id,Name) values(1,'生产部')"));
        auto ware = prepare(h, "insert into ware(Id,Code,Name,PartNo,Unit,CostId) values(?,?,?,?,?,?)");
        for (int k = 1; k <= o.Wares + o.QuietWares; ++k) {
            ware.bindValue(0, k);
            ware.bindValue(1, QStringLiteral("W%1").arg(k, 6, 10, QLatin1Char('0')));
            ware.bindValue(2, QStringLiteral("货品%1").arg(k));
            ware.bindValue(3, QStringLiteral("规格%1").arg(k % 97));
            ware.bindValue(4, QStringLiteral("个"));
            ware.bindValue(5, k % 4);
            exec(ware);
        }

        auto putin = prepare(h, "insert into putin(Id,Code,BizDate,HouseId,SignId,TypeId,DeptId,HandmanId,Fund,BillTime)"
                                " values(?,?,?,?,?,1,?,1,0,?)");
        auto putindl = prepare(h, "insert into putindl(dlId,MastId,WareId,Qty,Price,Fund) values(?,?,?,?,?,?)");
        auto takeout = prepare(h, "insert into takeout(Id,Code,BizDate,HouseId,SignId,TypeId,DeptId,HandmanId,Fund,BillTime)"
                                  " values(?,?,?,?,?,1,?,1,0,?)");
        auto takeoutdl = prepare(h, "insert into takeoutdl(dlId,MastId,WareId,Qty,Price,Fund) values(?,?,?,?,?,?)");
        auto move = prepare(h, "insert into move(Id,Code,BizDate,InId,OutId,Fund,HandmanId,BillTime) values(?,?,?,?,?,0,1,?)");
        auto movedl = prepare(h, "insert into movedl(dlId,MastId,WareId,Qty,Price,Fund) values(?,?,?,?,?,?)");
        auto regulate = prepare(h, "insert into regulate(Id,Code,BizDate,HouseId,Fund,HandmanId,BillTime) values(?,?,?,?,0,1,?)");
        auto regulatedl = prepare(h, "insert into regulatedl(dlId,MastId,WareId,InQty,OutQty,Price,Fund) values(?,?,?,?,?,?,?)");

        qint64 ids[4] = {0, 0, 0, 0}, dlIds[4] = {0, 0, 0, 0};
        const QDate first(2005, 1, 1);
        const auto money = [](double v) { return std::round(v * 100) / 100; };

        // One bill: its kind, date, warehouse and lines of the given wares.
        const auto writeBill = [&](int kind, const QDate& date, int houseId, const std::vector<int>& wares) {
            const qint64 id = ++ids[kind];
            const QString dateText = date.toString(Qt::ISODate);
            const QString billTime = date.startOfDay().addSecs(8 * 3600 + (id % 36000))
                                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            static const char* const prefix[] = {"LK", "CK", "DB", "PD"};
            const QString code = QStringLiteral("%1%2").arg(QLatin1String(prefix[kind])).arg(id, 8, 10, QLatin1Char('0'));
            QSqlQuery* master = nullptr;
            switch (kind) {
            case 0: master = &putin; break;
            case 1: master = &takeout; break;
            case 2: master = &move; break;
            default: master = &regulate; break;
            }
            master->bindValue(0, id);
            master->bindValue(1, code);
            master->bindValue(2, dateText);
            if (kind <= 1) {
                master->bindValue(3, houseId);
                master->bindValue(4, uniform(0, 19) == 0 ? -1 : 1);   // now and then a return
                master->bindValue(5, uniform(0, 3) == 0 ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)));
                master->bindValue(6, billTime);
            } else if (kind == 2) {
                master->bindValue(3, houseId);
                master->bindValue(4, 1 + (houseId % o.Houses));   // out of the next warehouse
                master->bindValue(5, billTime);
            } else {
                master->bindValue(3, houseId);
                master->bindValue(4, billTime);
            }
            exec(*master);
            ++sum.Bills;
            for (int w : wares) {
                const double qty = uniform(1, 20);
                const double price = uniform(100, 10000) / 100.0;
                const qint64 dl = ++dlIds[kind];
                if (kind == 3) {
                    const bool gain = uniform(0, 1) == 0;
                    regulatedl.bindValue(0, dl);
                    regulatedl.bindValue(1, id);
                    regulatedl.bindValue(2, w);
                    regulatedl.bindValue(3, gain ? qty : 0.0);
                    regulatedl.bindValue(4, gain ? 0.0 : qty);
                    regulatedl.bindValue(5, price);
                    regulatedl.bindValue(6, money(price * (gain ? qty : -qty)));
                    exec(regulatedl);
                    sum.MovementRows += 1;
                } else {
                    QSqlQuery& d = kind == 0 ? putindl : kind == 1 ? takeoutdl : movedl;
                    d.bindValue(0, dl);
                    d.bindValue(1, id);
                    d.bindValue(2, w);
                    d.bindValue(3, qty);
                    d.bindValue(4, price);
                    d.bindValue(5, money(qty * price));
                    exec(d);
                    sum.MovementRows += kind == 2 ? 2 : 1;
                }
                ++sum.Lines;
            }
        };

        std::vector<int> wares;
        for (qint64 written = 0; written < o.Lines;) {
            const int roll = uniform(0, 99);
            const int kind = roll < 40 ? 0 : roll < 75 ? 1 : roll < 90 ? 2 : 3;
            const int n = int(std::min<qint64>(o.LinesPerBill, o.Lines - written));
            wares.clear();
            for (int k = 0; k < n; ++k)
                wares.push_back(uniform(1, o.Wares));
            writeBill(kind, first.addDays(uniform(0, 4 * 365 - 1)), uniform(1, o.Houses), wares);
            written += n;
        }
        // the quiet wares: receipts and issues in warehouse 1 only
        for (int q = 0; q < o.QuietWares; ++q)
            for (int k = 0; k < o.QuietLines; ++k)
                writeBill(k % 3 == 2 ? 1 : 0, first.addDays(30 * k + q), 1, {o.Wares + 1 + q});
        RebuildStockBal(db);
        db.CommitTrans();
    } catch (...) {
        db.RollbackTrans();
        throw;
    }
    return sum;
}

// The database of `o` in the folder `dir`: made on the first run and used again by later runs
// (and by the other benchmarks asking for the same size). It is generated under a temporary
// name and renamed when complete, so an interrupted run leaves nothing to be taken for it.
// `db` is left connected to it; `*made` tells whether it was generated now.
inline TStockDataSummary OpenStockDatabase(TDatabase& db, const QString& dir, const TStockDataOptions& o, bool* made = nullptr)
{
    // named with the schema's version: a file of older tables is not taken for this one
    const QString file = QStringLiteral("%1/stock-v%6-%2-%3x%4-%5.db").arg(dir).arg(o.Lines).arg(o.Wares).arg(o.Houses).arg(o.Seed).arg(SchemaVersion);
    if (made)
        *made = !QFile::exists(file);
    if (!QFile::exists(file)) {
        const QString partial = file + QStringLiteral(".part");
        QFile::remove(partial);
        TStockDataSummary sum;
        {
            TDatabase maker;
            sum = GenerateStockDatabase(maker, partial, o);
            maker.Close();
        }
        if (!QFile::rename(partial, file))
            throw std::runtime_error("cannot rename " + partial.toStdString());
        db.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(file));
        return sum;
    }
    db.Open(QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(file));
    TStockDataSummary sum;
    sum.Lines = db.SelectValue("select (select count(*) from putindl)+(select count(*) from takeoutdl)"
                               "+(select count(*) from movedl)+(select count(*) from regulatedl)").toLongLong();
    sum.Bills = db.SelectValue("select (select count(*) from putin)+(select count(*) from takeout)"
                               "+(select count(*) from move)+(select count(*) from regulate)").toLongLong();
    sum.MovementRows = sum.Lines + db.SelectValue("select count(*) from movedl").toLongLong();
    return sum;
}
