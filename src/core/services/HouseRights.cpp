/*
 * Loads every operator but sa, with its warehouse list, into an in-memory set that holds each list
 * twice: as stored and as edited. The limits window reads and changes only the edited copy,
 * through HasHouse and SetHouses. SaveChanges writes and logs the rows whose copies differ, then
 * makes the edited copy the new stored one. Free functions build lists of the form ",1,3,7,", load
 * the warehouse choices, check one operator's right with a message, and tell whether there are
 * operators and warehouses to edit.
 */
#include "HouseRights.h"

#include "OpLog.h"

#include "Rights.h"
#include "data/Prompt.h"

THouseRightSet::THouseRightSet(TDatabase* database) : m_database(database ? database : &Db())
{
    // The fields are defined before CreateDataSet, in the order of the three values Open appends
    // for each row.
    LoginIdField = AddFieldDef<TStringField>(QStringLiteral("LoginId"), QStringLiteral("操作员"), true, 30);
    HousesField = AddFieldDef<TMemoField>(QStringLiteral("Houses"), QStringLiteral("许可的仓库"));
    ChangedsField = AddFieldDef<TMemoField>(QStringLiteral("Changeds"), QStringLiteral("修改后的仓库"));
    CreateDataSet();
    Open();
}

void THouseRightSet::Open()
{
    // Emptying first makes Open a reload: unsaved edits and rows of removed operators are dropped.
    m_ds->EmptyDataSet();
    QSqlQuery q = m_database->Select(
        QStringLiteral("select LoginId, Houses from [operator] where LoginId<>'sa' order by LoginId"));
    while (q.next()) {
        const QString houses = q.value(1).toString();
        // Both copies start equal, so a row counts as edited only after SetHouses changes its
        // second copy.
        m_ds->AppendRecord({q.value(0).toString(), houses, houses});
    }
    m_ds->First();
}

QStringList THouseRightSet::GetLoginIds()
{
    QStringList ids;
    for (m_ds->First(); !m_ds->Eof(); m_ds->Next())
        ids << LoginIdField->AsString();
    m_ds->First();
    return ids;
}

bool THouseRightSet::HasHouse(const QString& loginId, int houseId)
{
    // Locate moves the cursor to the operator's row, which the field read below depends on.
    if (!m_ds->Locate(LoginIdField->FieldName, loginId))
        return false;
    return CommaListHas(ChangedsField->AsString(), houseId);
}

void THouseRightSet::SetHouses(const QString& loginId, const QString& houses)
{
    // An unknown operator is ignored.
    if (!m_ds->Locate(LoginIdField->FieldName, loginId))
        return;
    m_ds->Edit();
    ChangedsField->SetValue(houses);
    m_ds->Post();
}

void THouseRightSet::SaveChanges()
{
    InTransaction(*m_database, [this] {
        for (int k = 0; k < m_ds->RecordCount(); ++k) {
            const TBookmark row = m_ds->RowAt(k);
            const QString changed = ChangedsField->ValueAt(row).toString();
            // A row whose edited list equals the stored one is neither written nor logged.
            if (changed == HousesField->ValueAt(row).toString())
                continue;
            m_database->Execute(QStringLiteral("update [operator] set Houses=:Changeds where LoginId=:LoginId"),
                                {MakeParam(QStringLiteral("Changeds"), changed),
                                 MakeParam(QStringLiteral("LoginId"), LoginIdField->ValueAt(row))});
            const QString login = LoginIdField->ValueAt(row).toString();
            TOpLogEntry entry(OpAction::Change, OpKind::Operator, login, login);
            entry.Change(QStringLiteral("仓库权限"), HousesField->ValueAt(row).toString(), changed);
            RecordOp(*m_database, entry);
        }
    });
    // what is stored now is the new starting point
    for (int k = 0; k < m_ds->RecordCount(); ++k) {
        // The copy back runs only after the transaction has returned, and it moves the cursor row
        // by row (record numbers count from 1).
        m_ds->SetRecNo(k + 1);
        if (HousesField->AsString() != ChangedsField->AsString()) {
            m_ds->Edit();
            HousesField->SetValue(ChangedsField->Value());
            m_ds->Post();
        }
    }
    m_ds->First();
}

bool CheckHouseRight(const QString& loginId, int houseId, TDatabase& db)
{
    const QString houses = db.SelectValue(QStringLiteral("select Houses from [operator] where LoginId=:LoginId"),
                                          {MakeParam(QStringLiteral("LoginId"), loginId)})
                               .toString();
    // An empty list means every warehouse, so it passes, as does a list naming the id.
    if (houses.isEmpty() || CommaListHas(houses, houseId))
        return true;
    ShowInfo(QStringLiteral("对不起, 您没有该仓库的操作权限."));
    return false;
}

QString BuildHouseList(const QList<int>& houseIds)
{
    if (houseIds.isEmpty())
        return QString();
    QStringList ids;
    for (int id : houseIds)
        ids << QString::number(id);
    // Commas stand before, between and after the ids: {1, 3, 7} gives ",1,3,7,".
    return QLatin1Char(',') + ids.join(QLatin1Char(',')) + QLatin1Char(',');
}

QList<THouseChoice> LoadHouseChoices(TDatabase& db)
{
    QList<THouseChoice> houses;
    QSqlQuery q = db.Select(QStringLiteral("select Id, Name from warehouse order by Id"));
    while (q.next())
        houses.append({q.value(0).toInt(), q.value(1).toString()});
    return houses;
}

QString HouseRightsReadiness(TDatabase& db)
{
    // sa is left out, as in Open, since it is never limited.
    if (db.SelectValue(QStringLiteral("select count(*) from [operator] where LoginId<>'sa'")).toInt() == 0)
        return QStringLiteral("请先设置操作员.");
    if (db.SelectValue(QStringLiteral("select count(*) from warehouse")).toInt() == 0)
        return QStringLiteral("请先设置仓库.");
    return {};
}
