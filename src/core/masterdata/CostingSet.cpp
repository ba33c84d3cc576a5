/*
 * Sets up the read-only costing methods set: an Id and a Name of up to 30 characters, filled by
 * Open from costing.
 */
#include "CostingSet.h"

TCostingSet::TCostingSet(TDatabase* database) : TRecordSet(database)
{
    IdFld = AddField<TIntegerField>(QStringLiteral("Id"), QString(), false);
    NameFld = AddField<TStringField>(QStringLiteral("Name"), QStringLiteral("成本核算法"), true, 30);
    m_ds->ReadOnly = true;
}

void TCostingSet::Open() { OpenSql(QStringLiteral("select Id,Name from costing")); }
