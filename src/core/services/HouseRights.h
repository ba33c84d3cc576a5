#pragma once

#include "data/QuerySet.h"

#include <QString>
#include <QStringList>

// The warehouses each operator may write bills for (column operator.Houses, ",1,3,7,"; empty
// means every warehouse), held in memory while the limits window edits them. "sa" is never
// listed and so never limited.
class THouseRightSet : public TZnClientDataSet {
public:
    explicit THouseRightSet(TDatabase* database = nullptr);

    TField* LoginIdField;
    TField* HousesField;     // as stored
    TField* ChangedsField;   // as edited

    void Open();
    // Every login id in set order; leaves the set on its first row.
    QStringList GetLoginIds();
    // Whether the edited list of `loginId` names the warehouse; false for an unknown operator.
    bool HasHouse(const QString& loginId, int houseId);
    void SetHouses(const QString& loginId, const QString& houses);
    // Writes every list that was edited, in one transaction.
    void SaveChanges();

private:
    TDatabase* m_database;
};

// ",1,3,7," for the warehouses in the given order; empty for none (which means all).
QString BuildHouseList(const QList<int>& houseIds);

// A warehouse as the limits window offers it, in the order of the warehouse list.
struct THouseChoice {
    int Id;
    QString Name;
};
QList<THouseChoice> LoadHouseChoices(TDatabase& db = Db());

// Whether the limits window has something to edit: "" when it has, else what to set up first
// ("请先设置操作员." when no operator but sa exists, "请先设置仓库." when no warehouse does).
QString HouseRightsReadiness(TDatabase& db = Db());

// Whether `loginId` may work in warehouse `houseId`; when not, shows
// "对不起, 您没有该仓库的操作权限." and returns false.
bool CheckHouseRight(const QString& loginId, int houseId, TDatabase& db = Db());
