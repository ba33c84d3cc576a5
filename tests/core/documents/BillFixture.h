/*
 * Test fixtures for bill tests. BillDbTest builds on the demonstration-database fixture: it adds a
 * scripted prompter for message boxes and helpers that set the current operator, insert operators
 * and run count queries. BillTest goes further: it empties every bill table and the stock-balance
 * table, and fixes the display decimals and the negative-stock policy. It also offers helpers that
 * fill a bill's master and rows the way the picker and screen do. Each SetUp returns early when
 * the base fixture reports the test skipped. A bill is filled in order: NewBill, FillMaster,
 * AddRow for each line, then Save.
 */
#pragma once

#include "DemoDb.h"
#include "ScriptedPrompter.h"

#include "data/Database.h"
#include "services/Operator.h"
#include "shell/Install.h"

#include <QDate>
#include <QString>
#include <memory>

// Demonstration master data, the operator "sa" logged in, message boxes scripted.
class BillDbTest : public DemoDbTest {
protected:
    void SetUp() override
    {
        DemoDbTest::SetUp();
        // When the base fixture skipped, Script stays null; the reset in TearDown accepts that.
        if (IsSkipped())
            return;
        Script = std::make_unique<TScriptedPrompter>();
    }
    void TearDown() override
    {
        // The prompter is released before the base tear-down, the reverse of the order SetUp built
        // them in.
        Script.reset();
        DemoDbTest::TearDown();
    }

    // Sets who is at the screen and their rights, without a password.
    static void LoginAs(const QString& loginId, const QString& rights)
    {
        // Clearing first keeps any state of an earlier login from carrying over into this one.
        CurrentOperator().Clear();
        CurrentOperator().LoginId = loginId;
        CurrentOperator().Rights = rights;
    }
    static void AddOperator(const QString& loginId, const QString& rights, const QString& houses = QString())
    {
        // The password column is set to an empty literal. Houses binds whatever string is given, a
        // default-constructed QString when the argument is omitted.
        Db().Execute(QStringLiteral("insert into [operator](LoginId,[Password],Rights,Houses) values(:LoginId,'',:Rights,:Houses)"),
                     {MakeParam(QStringLiteral("LoginId"), loginId), MakeParam(QStringLiteral("Rights"), rights),
                      MakeParam(QStringLiteral("Houses"), houses)});
    }
    // The text the scripted prompter records for an information box: CRLF before the text and a
    // tab after, so tests can compare it directly with Script->Last().
    static QString Info(const QString& text) { return QStringLiteral("\r\n") + text + QStringLiteral("\t"); }
    // Year and month of the server clock in yyMM form, always four digits.
    static QString ThisMonth() { return Db().ServerNow().toString(QStringLiteral("yyMM")); }
    // Only the first column of the first row counts; a null or non-numeric value converts to 0.
    static int Count(const QString& sql) { return Db().SelectValue(sql).toInt(); }

    std::unique_ptr<TScriptedPrompter> Script;
};

#include "data/DataSet.h"
#include "documents/MoveBill.h"
#include "documents/PutinBill.h"
#include "documents/RegulateBill.h"
#include "documents/TakeoutBill.h"
#include "masterdata/IdFlds.h"
#include "masterdata/WareFlds.h"
#include "services/DisplayFormats.h"
#include "services/StartValues.h"

// Bills on an empty bill history: the demonstration bills are removed.
class BillTest : public BillDbTest {
protected:
    void SetUp() override
    {
        BillDbTest::SetUp();
        if (IsSkipped())
            return;
        // Each detail table (the dl suffix) is deleted before its master, and stockbal last, so
        // every test starts with no bills and no stock.
        for (const char* t : {"putindl", "putin", "takeoutdl", "takeout", "movedl", "move", "regulatedl", "regulate", "stockbal"})
            Db().Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Fixed decimals and the Ignore policy give each test the same settings; a test that
        // switches the policy relies on TearDown to put it back.
        SetFormatDecimals(2, 2);
        SetNegativeStockPolicy(TNegativeStock::Ignore);
    }
    void TearDown() override
    {
        // Restored here so that a test which set Forbid does not leave it for the next test.
        SetNegativeStockPolicy(TNegativeStock::Ignore);
        BillDbTest::TearDown();
    }

    // The ware columns of a row, as the bill ware picker fills them.
    static void SetWare(TBillDetail& d, int wareId)
    {
        // The ware is assumed to exist: next() is not checked, so an unknown id leaves q on no row
        // and the values read are invalid.
        QSqlQuery q = Db().Select(QStringLiteral("select Code, Name, InPrice, OutPrice, CostId from ware where Id=:Id"),
                                  {MakeParam(QStringLiteral("Id"), wareId)});
        q.next();
        TWareFlds& w = d.Ware();
        w.WareIdFld->SetValue(wareId);
        w.WareCodeFld->SetValue(q.value(0).toString());
        w.WareNameFld->SetValue(q.value(1).toString());
        w.WareInPriceFld->SetValue(q.value(2));
        w.WareOutPriceFld->SetValue(q.value(3));
        w.WareCostIdFld->SetValue(q.value(4));
    }
    // A posted row of a put-in, take-out or move bill.
    static void AddRow(TBill& bill, int wareId, double qty, double price = 0, const QVariant& fund = QVariant())
    {
        // Append opens a new row that Post commits into the detail set; nothing reaches the
        // database until the bill's Save.
        TBillDetail& d = bill.DetailSet();
        d.DataSet()->Append();
        SetWare(d, wareId);
        d.QtyFld->SetValue(qty);
        d.PriceFld->SetValue(price);
        // An invalid QVariant leaves the fund column at whatever the new row holds.
        if (fund.isValid())
            d.FundFld->SetValue(fund);
        d.DataSet()->Post();
    }
    // The required master values of any kind: warehouse (or both of a move) and handler.
    static void FillMaster(TBill& bill, int house, int otherHouse = 2)
    {
        // Only the fields this kind's master has are set: HouseId for a one-warehouse bill, and
        // OutId and InId for a move, which takes house as source and otherHouse as destination.
        // Handler id 1 is set for every kind.
        TDataSet& m = *bill.MasterSet().DataSet();
        m.Edit();
        if (TField* f = m.FindField(QStringLiteral("HouseId")))
            f->SetValue(house);
        if (TField* f = m.FindField(QStringLiteral("OutId")))
            f->SetValue(house);
        if (TField* f = m.FindField(QStringLiteral("InId")))
            f->SetValue(otherHouse);
        bill.MasterSet().HandmanIdFld->SetValue(1);
        m.Post();
    }
    // A stored put-in bill of the given rows (ware, quantity, price).
    static int StorePutin(int house, const QList<std::tuple<int, double, double>>& rows)
    {
        TPutinBill bill;
        bill.NewBill();
        FillMaster(bill, house);
        for (const auto& [w, q, p] : rows)
            AddRow(bill, w, q, p);
        // EXPECT rather than ASSERT: a failed save is reported, but the id read back is still
        // returned.
        EXPECT_TRUE(bill.Save());
        return bill.Master().IdFld->AsInteger();
    }
};
