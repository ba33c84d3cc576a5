/*
 * Read-only sets of the put-in and take-out direction signs: each subclass supplies only its
 * table's list query, ordered by descending Id, which TSignSet::Open runs.
 */
#include "SignSet.h"

TSignSet::TSignSet(QString listSql) : m_listSql(std::move(listSql))
{
    IdFld = AddField<TIntegerField>(QStringLiteral("Id"), QString(), false);
    NameFld = AddField<TStringField>(QStringLiteral("Name"), QStringLiteral("方向"), false, 20);
    m_ds->ReadOnly = true;
}

void TSignSet::Open() { OpenSql(m_listSql); }

TPutinSignSet::TPutinSignSet() : TSignSet(QStringLiteral("select * from putinsign order by Id desc")) {}

TTakeoutSignSet::TTakeoutSignSet() : TSignSet(QStringLiteral("select * from takeoutsign order by Id desc")) {}
