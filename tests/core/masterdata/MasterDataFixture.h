#pragma once

#include "ScriptedPrompter.h"
#include "TestDb.h"

#include "data/Database.h"
#include "masterdata/MasterData.h"

#include <QList>
#include <QSqlQuery>

// A database of the test's engine; the shared master sets are closed again afterwards so that
// no test sees another one's rows.
class MasterDataTest : public DbTest {
protected:
    void TearDown() override
    {
        CloseMasterData();
        DbTest::TearDown();
    }

    static QList<int> ids(const QString& sql)
    {
        QList<int> out;
        QSqlQuery q = Db().Select(sql);
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
    // The Id column of the visible rows, in set order.
    static QList<int> setIds(TDataSet* ds, const QString& idField = QStringLiteral("Id"))
    {
        QList<int> out;
        TField* f = ds->FieldByName(idField);
        for (int k = 0; k < ds->RecordCount(); ++k)
            out << f->ValueAt(ds->RowAt(k)).toInt();
        return out;
    }
    static void exec(const QString& sql) { Db().Execute(sql); }

    TScriptedPrompter prompter;
};
