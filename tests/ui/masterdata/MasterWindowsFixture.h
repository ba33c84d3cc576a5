#pragma once

#include "../services/ModalScript.h"
#include "ScriptedPrompter.h"
#include "TestDb.h"

#include "data/Database.h"
#include "masterdata/MasterData.h"
#include "services/Captions.h"
#include "services/KeyValue2.h"
#include "services/Options.h"
#include "services/StartValues.h"
#include "services/Operator.h"

#include <QInputDialog>
#include <QSqlQuery>
#include <QTest>

// A database of the test's engine with the shared master sets loaded, "sa" logged in and the
// message boxes scripted; the shared sets are closed again afterwards.
class MasterWindowsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        ResetCaptions();
        PickLists().Reset();
        KeyValue2().Reset();
        LoadStartValues();
        m_savedOperator = CurrentOperator();
        LoginAs(QStringLiteral("sa"), QString());
        LoadMasterData();
    }
    void TearDown() override
    {
        CloseMasterData();
        CurrentOperator() = m_savedOperator;
        ResetCaptions();
        DbTest::TearDown();
    }
    static void LoginAs(const QString& id, const QString& rights)
    {
        CurrentOperator().Clear();
        CurrentOperator().LoginId = id;
        CurrentOperator().Rights = rights;
    }
    static void exec(const QString& sql) { Db().Execute(sql); }
    static QStringList column(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = Db().Select(sql);
        while (q.next())
            out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
        return out;
    }
    static QVariant value(const QString& sql) { return Db().SelectValue(sql); }

    TScriptedPrompter prompter;
    TOperator m_savedOperator;
};

// A step for an input box: types `text` and presses OK (or cancels when `ok` is false); checks
// its title and prompt when given.
inline TModalScript::Step InputStep(const QString& text, bool ok = true, const QString& title = QString(),
                                    const QString& prompt = QString(), QString* seenDefault = nullptr)
{
    return [=](QDialog& d) {
        auto* box = qobject_cast<QInputDialog*>(&d);
        ASSERT_TRUE(box) << d.metaObject()->className();
        if (!title.isEmpty())
            EXPECT_EQ(box->windowTitle(), title);
        if (!prompt.isEmpty())
            EXPECT_EQ(box->labelText(), prompt);
        if (seenDefault)
            *seenDefault = box->textValue();
        box->setTextValue(text);
        ok ? box->accept() : box->reject();
    };
}
