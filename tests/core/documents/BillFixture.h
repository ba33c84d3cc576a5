#pragma once

#include "ScriptedPrompter.h"
#include "TestDb.h"

#include "data/Database.h"
#include "services/Operator.h"
#include "shell/Install.h"

#include <QDate>
#include <QString>
#include <memory>

// Demonstration master data, the operator "sa" logged in, message boxes scripted.
class BillDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        LoadDemoData(Db());
        LoginAs(QStringLiteral("sa"), QString());
        Script = std::make_unique<TScriptedPrompter>();
    }
    void TearDown() override
    {
        Script.reset();
        CurrentOperator().Clear();
        DbTest::TearDown();
    }

    // Sets who is at the screen and their rights, without a password.
    static void LoginAs(const QString& loginId, const QString& rights)
    {
        CurrentOperator().Clear();
        CurrentOperator().LoginId = loginId;
        CurrentOperator().Rights = rights;
    }
    static void AddOperator(const QString& loginId, const QString& rights, const QString& houses = QString())
    {
        Db().Execute(QStringLiteral("insert into [operator](LoginId,[Password],Rights,Houses) values(:LoginId,'',:Rights,:Houses)"),
                     {MakeParam(QStringLiteral("LoginId"), loginId), MakeParam(QStringLiteral("Rights"), rights),
                      MakeParam(QStringLiteral("Houses"), houses)});
    }
    static QString Info(const QString& text) { return QStringLiteral("\r\n") + text + QStringLiteral("\t"); }
    static QString ThisMonth() { return Db().ServerNow().toString(QStringLiteral("yyMM")); }
    static int Count(const QString& sql) { return Db().SelectValue(sql).toInt(); }

    std::unique_ptr<TScriptedPrompter> Script;
};
