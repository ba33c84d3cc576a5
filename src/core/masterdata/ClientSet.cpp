/*
 * Builds the supplier and client master sets, which share fourteen company columns and differ in
 * their table, their base set type and where their labels come from. corpSql builds each table's
 * list, by-id and delete statements from the table name and takes the insert and update statements
 * as given. Each constructor passes these to TIdMasterSet, adds the integer Id field, then calls
 * addCorpFields, which adds the fields in a fixed order and keeps pointers to them in the set's
 * own TCorpFields base.
 */
#include "ClientSet.h"

#include "services/Captions.h"

namespace {

// Labels in field order LookId, Name, Linkman, Tel, Fax, Addr, Zip, Url, Email, Lawman, TaxId,
// Bank, BankId, Note.
void addCorpFields(TSqlSetBase& set, TCorpFields& f, const QStringList& labels)
{
    f.LookIdFld = set.AddField<TStringField>(QStringLiteral("LookId"), labels[0], true, 20);
    f.NameFld = set.AddField<TStringField>(QStringLiteral("Name"), labels[1], true, 50);
    f.LinkmanFld = set.AddField<TStringField>(QStringLiteral("Linkman"), labels[2], true, 30);
    f.TelFld = set.AddField<TStringField>(QStringLiteral("Tel"), labels[3], true, 50);
    f.FaxFld = set.AddField<TStringField>(QStringLiteral("Fax"), labels[4], true, 50);
    f.AddrFld = set.AddField<TStringField>(QStringLiteral("Addr"), labels[5], true, 50);
    f.ZipFld = set.AddField<TStringField>(QStringLiteral("Zip"), labels[6], true, 6);
    f.UrlFld = set.AddField<TStringField>(QStringLiteral("Url"), labels[7], true, 50);
    f.EmailFld = set.AddField<TStringField>(QStringLiteral("Email"), labels[8], true, 50);
    f.LawManFld = set.AddField<TStringField>(QStringLiteral("Lawman"), labels[9], true, 20);
    f.TaxIdFld = set.AddField<TStringField>(QStringLiteral("TaxId"), labels[10], true, 30);
    f.BankFld = set.AddField<TStringField>(QStringLiteral("Bank"), labels[11], true, 50);
    f.BankIdFld = set.AddField<TStringField>(QStringLiteral("BankId"), labels[12], true, 30);
    f.NoteFld = set.AddField<TMemoField>(QStringLiteral("Note"), labels[13], false);
}

// Only the table, list, by-id, insert, update and delete statements are set; IdParam keeps
// TMasterSql's default. For example, table "supplier" gives the by-id statement "select * from
// supplier where Id=:Id" and "delete from supplier where Id=:Id".
TMasterSql corpSql(const QString& table, const QString& insert, const QString& update)
{
    TMasterSql s;
    s.Table = table;
    s.List = QStringLiteral("select * from %1").arg(table);
    s.ById = QStringLiteral("select * from %1 where Id=:Id").arg(table);
    s.Insert = insert;
    s.Update = update;
    s.Delete = QStringLiteral("delete from %1 where Id=:Id").arg(table);
    return s;
}

} // namespace

// Suppliers sit on TRecordSet and clients on TQuerySet, through the same TIdMasterSet template;
// their statements differ only in the table name and spacing.
TSupplierSet::TSupplierSet()
    : TIdMasterSet(corpSql(
        QStringLiteral("supplier"),
        QStringLiteral("insert into supplier(Id,Name,LookId,TaxId, LawMan,Bank,BankId,Linkman,Tel,Fax,Addr,Zip,Url,Email,[Note])"
                       "values(:Id,:Name,:LookId,:TaxId,:LawMan,:Bank,:BankId,:Linkman,:Tel,:Fax,:Addr,:Zip,:Url,:Email,:Note)"),
        QStringLiteral("update supplier set Name=:Name,LookId=:LookId,TaxId=:TaxId,Lawman=:Lawman,Bank=:Bank,BankId=:BankId,"
                       "Linkman=:Linkman,Tel=:Tel,Fax=:Fax,Addr=:Addr,Zip=:Zip,Url=:Url,Email=:Email,[Note]=:Note where Id=:Id")))
{
    // Id is added first, with an empty label. The set is then passed twice to addCorpFields, once
    // as the set that owns the fields and once as its TCorpFields base, so the field pointers land
    // in this object.
    IdFld = AddField<TIntegerField>(QStringLiteral("Id"), QString(), false);
    addCorpFields(*this, *this,
                  {QStringLiteral("助查码"), QStringLiteral("单位名称"), QStringLiteral("联系人"), QStringLiteral("联系电话"),
                   QStringLiteral("传真号码"), QStringLiteral("联系地址"), QStringLiteral("邮编"), QStringLiteral("网址"),
                   QStringLiteral("电子信箱"), QStringLiteral("法人代表"), QStringLiteral("税号"), QStringLiteral("开户银行"),
                   QStringLiteral("银行帐号"), QStringLiteral("备注")});
}

TClientSet::TClientSet()
    : TIdMasterSet(corpSql(
        QStringLiteral("client"),
        QStringLiteral("insert into client( Id, Name, LookId, TaxId, LawMan, Bank, BankId, Linkman, Tel, Fax, Addr, Zip, Url, Email,[Note])"
                       "values(:Id,:Name,:LookId,:TaxId,:LawMan,:Bank,:BankId,:Linkman,:Tel,:Fax,:Addr,:Zip,:Url,:Email,:Note)"),
        QStringLiteral("update client set Name=:Name,LookId=:LookId,TaxId=:TaxId,Lawman=:Lawman,Bank=:Bank,BankId=:BankId,"
                       "Linkman=:Linkman,Tel=:Tel,Fax=:Fax,Addr=:Addr,Zip=:Zip,Url=:Url,Email=:Email,[Note]=:Note where Id=:Id")))
{
    // Id is added the same way as for suppliers; the fourteen labels are looked up through
    // CaptionOf when the set is built.
    IdFld = AddField<TIntegerField>(QStringLiteral("Id"), QString(), false);
    // settings keys 21 to 34 in field order
    addCorpFields(*this, *this,
                  {CaptionOf(21), CaptionOf(22), CaptionOf(23), CaptionOf(24), CaptionOf(25), CaptionOf(26), CaptionOf(27),
                   CaptionOf(28), CaptionOf(29), CaptionOf(30), CaptionOf(31), CaptionOf(32), CaptionOf(33), CaptionOf(34)});
}
