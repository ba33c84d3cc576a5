/*
 * Checks the database schema on both engines: the exact tables and columns, the rows the template
 * puts in, how keys are numbered, which references the database refuses, how values round-trip,
 * and that creation is all or nothing. The helpers turn column-to-literal rows into insert
 * statements. MinimalRow gives each table its smallest insertable row, and SeedMasterData makes
 * the rows those minimal rows point at, so most tests seed first and then insert bills and
 * details. SchemaTest cases run against a database that already has the schema and its template
 * rows. SchemaCreationTest starts without them and calls CreateDatabase itself.
 */
#include "data/Database.h"
#include "base/Errors.h"
#include "data/Schema.h"

#include "TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers

QVariant Value(const QString& sql, const TDBParameters& params = {})
{
    // Returns the first column of the first row, for scalar queries such as count(*) or max(Id).
    return Db().SelectValue(sql, params);
}

// A NULL result, such as max over an empty table, converts to 0 here.
int Count(const QString& sql, const TDBParameters& params = {})
{
    return Value(sql, params).toInt();
}

// Collects column 0 of every row in the order the query returns them, so callers that compare
// lists need an "order by" unless only one row can match; no rows gives an empty list.
QList<int> Ints(const QString& sql, const TDBParameters& params = {})
{
    QList<int> out;
    QSqlQuery q = Db().Select(sql, params);
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// SQLite hands date-times back as text, PostgreSQL as QDateTime.
QDateTime AsDateTime(const QVariant& v)
{
    // Text that is not in exactly this form, with milliseconds, parses to an invalid QDateTime, so
    // the comparison in the caller fails instead of passing loosely.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// A row as column → SQL literal, in column order.
using Row = std::vector<std::pair<QString, QString>>;

// The row is taken by value, so the caller's row is unchanged. An existing column keeps its
// position and gets the new literal; an unknown column is appended at the end. For example,
// With({{"Id","1"},{"Name","'a'"}}, "Id", "2") keeps Id first with 2.
Row With(Row row, const QString& column, const QString& literal)
{
    for (auto& [name, value] : row)
        if (name == column) {
            value = literal;
            return row;
        }
    row.emplace_back(column, literal);
    return row;
}

// Literals are pasted in as they are, so strings must carry their own quotes:
// {{"Id","1"},{"Code","'X'"}} on table t gives "insert into t (Id,Code) values (1,'X')".
QString InsertSql(const QString& table, const Row& row)
{
    QStringList names, values;
    for (const auto& [name, value] : row) {
        names << name;
        values << value;
    }
    return QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(u','), values.join(u','));
}

// The smallest valid row of each table that refers to others; every reference points at the
// rows SeedMasterData makes (warehouses 1 and 2, employee 1, ware 1) or at template rows.
Row MinimalRow(const QString& table)
{
    // Every bill master gets the same business date, written as a quoted yyyy-MM-dd literal.
    const QString date = QStringLiteral("'2008-02-01'");
    // The two bill kinds need the same columns; SignId 1 and TypeId 1 are rows the template
    // already holds, and HouseId and HandmanId point at the seeded warehouse and employee.
    if (table == u"putin" || table == u"takeout")
        return {{"Id", "1"}, {"Code", "'X'"}, {"BizDate", date}, {"HouseId", "1"}, {"SignId", "1"},
                {"TypeId", "1"}, {"HandmanId", "1"}};
    // A transfer needs two distinct warehouses, which is why SeedMasterData makes warehouses 1 and
    // 2.
    if (table == u"move")
        return {{"Id", "1"}, {"Code", "'DB'"}, {"BizDate", date}, {"InId", "1"}, {"OutId", "2"}, {"HandmanId", "1"}};
    if (table == u"regulate")
        return {{"Id", "1"}, {"Code", "'PD'"}, {"BizDate", date}, {"HouseId", "1"}, {"HandmanId", "1"}};
    // Detail rows hang off master 1 and ware 1 with dlId 1, so a second line in the same table
    // must be given another dlId.
    if (table == u"putindl" || table == u"takeoutdl" || table == u"movedl")
        return {{"dlId", "1"}, {"MastId", "1"}, {"WareId", "1"}, {"Qty", "1"}, {"Price", "2"}, {"Fund", "2"}};
    if (table == u"regulatedl")
        return {{"dlId", "1"}, {"MastId", "1"}, {"WareId", "1"}, {"InQty", "1"}, {"OutQty", "0"}, {"Price", "2"}, {"Fund", "2"}};
    // Only the end date is required besides the key.
    if (table == u"carry")
        return {{"Id", "1"}, {"EndDate", "'2008-01-31'"}};
    // carrydl has no dlId here, so the database numbers its rows.
    if (table == u"carrydl")
        return {{"MastId", "1"}, {"HouseId", "1"}, {"WareId", "1"}, {"Qty", "1"}, {"Price", "2"}, {"Fund", "2"}};
    // CostId 0 is the first costing method in the template.
    if (table == u"ware")
        return {{"Id", "1"}, {"Name", "'螺丝'"}, {"CostId", "0"}};
    // Any other table gets just Id and Name, which is enough for warehouse, employee, supplier,
    // client and department.
    return {{"Id", "1"}, {"Name", "'名称'"}};
}

// Maps a detail table to its master, for example "putindl" to "putin". Anything not ending in "dl"
// gives an empty string, which callers read as "no master".
QString MasterOf(const QString& detail)
{
    if (detail == u"carrydl")
        return QStringLiteral("carry");
    if (detail.endsWith(u"dl"))
        return detail.chopped(2);
    return {};
}

// A refused statement surfaces as the exception Db().Execute throws, which the tests catch as
// EZnError.
void Insert(const QString& table, const Row& row) { Db().Execute(InsertSql(table, row)); }

// Warehouse 1 gets its own name and warehouse 2 takes the default one; employee 1 and ware 1
// complete what MinimalRow refers to.
void SeedMasterData()
{
    Insert("warehouse", With(MinimalRow("warehouse"), "Name", "'总仓'"));
    Insert("warehouse", With(MinimalRow("warehouse"), "Id", "2"));
    Insert("employee", MinimalRow("employee"));
    Insert("ware", MinimalRow("ware"));
}

// Instantiated for both engines by ZNCK_ON_BOTH_ENGINES further down.
class SchemaTest : public DbTest {};

// ---------------------------------------------------------------------------------------------
// Tables and columns

struct TableColumns {
    // Table name as SQL writes it, brackets included for reserved names such as [operator].
    const char* Table;
    QStringList Columns;   // reserved names bracketed, as the program's SQL writes them
};

const std::vector<TableColumns>& AllTables()
{
    // Built once on first call. The column order of each entry is the order the database must
    // report for both the explicit list and "select *".
    static const std::vector<TableColumns> tables = {
        {"ware", {"Id", "ClassId", "Code", "Name", "PartNo", "Brand", "Package", "Barcode", "LookId", "Unit",
                  "InPrice", "OutPrice", "MinQty", "MaxQty", "Location", "[Note]", "CostId"}},
        {"wareclass", {"Code", "Name", "[Note]"}},
        {"costing", {"Id", "Name"}},
        {"warehouse", {"Id", "Name", "Mgr", "Tel", "[Note]"}},
        {"supplier", {"Id", "Name", "LookId", "TaxId", "LawMan", "Bank", "BankId", "Linkman", "Tel", "Fax", "Addr",
                      "Zip", "Url", "Email", "[Note]"}},
        {"client", {"Id", "Name", "LookId", "TaxId", "LawMan", "Bank", "BankId", "Linkman", "Tel", "Fax", "Addr",
                    "Zip", "Url", "Email", "[Note]"}},
        {"department", {"Id", "Name", "Manager", "Tel", "Fax", "Address", "[Describe]"}},
        {"employee", {"Id", "Name", "Sex", "Tel", "Addr", "[Note]"}},
        {"putintype", {"Id", "Name", "Corp", "Dept"}},
        {"takeoutype", {"Id", "Name", "Corp", "Dept"}},
        {"putinsign", {"Id", "Name"}},
        {"takeoutsign", {"Id", "Name"}},
        {"putin", {"Id", "Code", "UserCode", "BizDate", "HouseId", "SignId", "TypeId", "SupplierId", "DeptId",
                   "HandmanId", "BatchNo", "Fund", "Billman", "BillTime", "Checkman", "CheckTime", "[Note]", "Stamp"}},
        {"takeout", {"Id", "Code", "UserCode", "BizDate", "HouseId", "SignId", "TypeId", "ClientId", "DeptId",
                     "HandmanId", "BatchNo", "Fund", "Billman", "BillTime", "Checkman", "CheckTime", "[Note]", "Stamp"}},
        {"move", {"Id", "Code", "UserCode", "BizDate", "InId", "OutId", "Fund", "HandmanId", "Billman", "BillTime",
                  "Checkman", "CheckTime", "[Note]", "Stamp"}},
        {"regulate", {"Id", "Code", "UserCode", "BizDate", "HouseId", "Fund", "HandmanId", "Billman", "BillTime",
                      "Checkman", "CheckTime", "[Note]", "Stamp"}},
        {"putindl", {"dlId", "MastId", "WareId", "Qty", "Price", "Fund", "[dlNote]"}},
        {"takeoutdl", {"dlId", "MastId", "WareId", "Qty", "Price", "Fund", "[dlNote]", "Cost"}},
        {"movedl", {"dlId", "MastId", "WareId", "Qty", "Price", "Fund", "[dlNote]"}},
        {"regulatedl", {"dlId", "MastId", "WareId", "InQty", "OutQty", "Price", "Fund", "[dlNote]", "BookQty", "CountQty"}},
        {"carry", {"Id", "EndDate"}},
        {"carrydl", {"dlId", "MastId", "HouseId", "WareId", "Qty", "Price", "Fund"}},
        {"[operator]", {"LoginId", "[Password]", "Name", "Contact", "[Note]", "Rights", "Menus", "Houses"}},
        {"keyvalue", {"KeyId", "[Value]", "Vint", "Vstr", "Vfloat", "Vbool"}},
        {"options", {"[Key]", "List"}},
        {"Company", {"Id", "CompanyName", "Manager", "Tel", "Fax", "Address", "Zip", "Profile", "UseCount", "Updated"}},
        {"report", {"Id", "GrpId", "Title", "Fr3File"}},
        {"link", {"Id", "GroupId", "Title", "lpFile", "lpParameters", "[Note]"}},
        {"syscols", {"F02", "F06"}},
        {"[backup]", {"TypeId", "BackDir"}},
    };
    // Returned by reference to the static list, so callers must not keep a modified copy expecting
    // it to persist.
    return tables;
}

// Record field names come back without brackets, so "[Note]" must be compared as "Note".
QString Unbracketed(QString name)
{
    return name.remove(u'[').remove(u']');
}

// Every listed table must answer a select of exactly its listed columns, and "select *" must
// return the same names, case-insensitively, in the same order.
TEST_P(SchemaTest, EveryTableHasExactlyItsColumns)
{
    for (const auto& t : AllTables()) {
        SCOPED_TRACE(t.Table);
        const QString table = QString::fromUtf8(t.Table);
        QSqlRecord named;
        // A missing or misspelt column makes the select itself throw; the record's field names are
        // available even though the table may hold no rows.
        ASSERT_NO_THROW(named = Db().Select("select " + t.Columns.join(u',') + " from " + table).record());
        // Guards the per-column loop below against indexing past either list.
        ASSERT_EQ(named.count(), t.Columns.size());
        for (int i = 0; i < named.count(); ++i)
            EXPECT_EQ(named.fieldName(i).compare(Unbracketed(t.Columns[i]), Qt::CaseInsensitive), 0)
                << named.fieldName(i).toStdString();
        // and nothing beyond them, in the same order (lists read "select *")
        const QSqlRecord all = Db().Select("select * from " + table).record();
        // An extra column in the table fails here, even though the explicit select above passed.
        ASSERT_EQ(all.count(), t.Columns.size());
        for (int i = 0; i < all.count(); ++i)
            EXPECT_EQ(all.fieldName(i).compare(Unbracketed(t.Columns[i]), Qt::CaseInsensitive), 0);
    }
}

// Each statement only has to run without throwing; the names mix upper, lower and bracketed forms.
TEST_P(SchemaTest, TableNamesAreFoundWhateverTheirCase)
{
    // The program writes Ware, Department, Company ... as it pleases.
    for (const char* sql : {"select count(*) from Ware", "select count(*) from WAREHOUSE",
                            "select count(*) from company", "select count(*) from Department",
                            "select count(*) from [backup]", "select count(*) from [operator]",
                            "select Houses from operator where LoginId='sa'"}) {
        SCOPED_TRACE(sql);
        EXPECT_NO_THROW(Db().Select(QString::fromUtf8(sql)));
    }
}

// ---------------------------------------------------------------------------------------------
// Template rows

TEST_P(SchemaTest, TemplateHoldsTheCostingMethodsSignsAndTypes)
{
    // The costing Ids must run 0, 1, 2, 3 without gaps, which expectedId checks as it climbs from
    // 0.
    QSqlQuery q = Db().Select("select Id, Name from costing order by Id");
    QStringList costing;
    int expectedId = 0;
    while (q.next()) {
        EXPECT_EQ(q.value(0).toInt(), expectedId++);
        costing << q.value(1).toString();
    }
    // Four methods, in Id order, with exactly these stored names.
    EXPECT_EQ(costing, QStringList({"加权平均法", "移动加权平均法", "先进先出法", "后进先出法"}));

    for (const char* table : {"putinsign", "takeoutsign"}) {
        SCOPED_TRACE(table);
        // lists read them "order by Id desc", so the normal direction comes first
        EXPECT_EQ(Ints(QStringLiteral("select Id from %1 order by Id desc").arg(table)), QList<int>({1, -1}));
        // The sign Ids and names stored for each of the two sign rows are checked one by one.
        EXPECT_EQ(Value(QStringLiteral("select Name from %1 where Id=1").arg(table)).toString(), "正常");
        EXPECT_EQ(Value(QStringLiteral("select Name from %1 where Id=-1").arg(table)).toString(), "退货");
    }
    for (const char* table : {"putintype", "takeoutype"}) {
        SCOPED_TRACE(table);
        // new bills take type 1
        EXPECT_FALSE(Value(QStringLiteral("select Name from %1 where Id=1").arg(table)).toString().isEmpty());
        EXPECT_EQ(Count(QStringLiteral("select count(*) from %1 where Name is null or Name=''").arg(table)), 0);
    }
}

TEST_P(SchemaTest, TemplateHoldsTheSuperuserWithEveryRight)
{
    // Exactly one operator row is expected; the final next() checks there is no second.
    QSqlQuery q = Db().Select("select LoginId, [Password], Name, Rights, Houses from [operator]");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "sa");
    // The superuser password is an empty string, not NULL, so both tests are needed.
    EXPECT_FALSE(q.value(1).isNull());
    EXPECT_EQ(q.value(1).toString(), "");
    EXPECT_FALSE(q.value(2).toString().isEmpty());
    // every right the operator editor offers, in its order, each wrapped in commas
    QString rights;
    // Each number is wrapped in its own commas, so neighbours give doubled commas: 13 then 14
    // build ",13,,14,". The whole string must match character for character.
    for (int r : {13, 14, 10, 9, 12, 11, 15, 8, 30, 16, 26, 17, 27, 18, 28, 19, 29, 20, 21, 23, 24, 31, 25,
                  10000, 100001, 10002, 10003, 10004, 10008, 10006, 10005, 10007, 10009})
        rights += QStringLiteral(",%1,").arg(r);
    EXPECT_EQ(q.value(3).toString(), rights);
    EXPECT_EQ(q.value(4).toString(), "");   // no warehouse limit
    EXPECT_FALSE(q.next());
}

TEST_P(SchemaTest, TemplateHoldsTheSettingsCompanyAndBackupRows)
{
    // A settings key and the caption text stored for it.
    struct Caption { int Key; const char* Text; };
    for (const Caption& c : {Caption{10, "品名"}, {11, "规格"}, {12, "品牌"}, {13, "封装"}, {16, "条码"},
                             {17, "货位"}, {14, "批号"}, {20, "客户"}, {21, "助查码"}, {22, "客户名称"},
                             {23, "联系人"}, {24, "联系电话"}, {25, "传真号码"}, {26, "联系地址"}, {27, "邮编"},
                             {28, "网址"}, {29, "电子信箱"}, {30, "法人代表"}, {31, "税号"}, {32, "开户银行"},
                             {33, "银行帐号"}, {34, "备注"}}) {
        SCOPED_TRACE(c.Key);
        // The caption is read from [Value] by a bound key.
        EXPECT_EQ(Value("select [Value] from keyvalue where KeyId=:KeyId", {MakeParam("KeyId", c.Key)}).toString(),
                  QString::fromUtf8(c.Text));
    }
    // Reads a setting by key as a raw QVariant so each check can convert it as needed.
    auto setting = [](int key) { return Value("select [Value] from keyvalue where KeyId=:KeyId", {MakeParam("KeyId", key)}); };
    // feedback off, tips and first-use window on
    EXPECT_FALSE(setting(0).toBool());
    EXPECT_TRUE(setting(1).toBool());
    EXPECT_TRUE(setting(2).toBool());
    // decimals, negative-stock policy and price modes are numbers within their ranges
    for (int key : {6, 7})
        EXPECT_EQ(setting(key).toInt(), 2) << key;
    bool ok = false;
    // Key 15 must be text that parses as the integer 1; toInt sets ok to false for anything
    // non-numeric.
    EXPECT_EQ(setting(15).toString().toInt(&ok), 1);
    EXPECT_TRUE(ok);
    // Each toInt call resets ok, so every key is judged on its own parse and its range 0 to 4.
    for (int key : {8, 9, 18, 19}) {
        const int mode = setting(key).toString().toInt(&ok);
        EXPECT_TRUE(ok && mode >= 0 && mode <= 4) << key;
    }
    // the typed settings exist, so their accessor need not make them
    EXPECT_EQ(Count("select count(*) from keyvalue where KeyId in (5,35,36,37,38,39) and Vint=0 and Vbool=:No",
                    {MakeParam("No", false)}), 6);

    // Exactly one company row, Id 0, with an empty name and Updated false.
    QSqlQuery company = Db().Select("select Id, CompanyName, Updated from Company");
    ASSERT_TRUE(company.next());
    EXPECT_EQ(company.value(0).toInt(), 0);
    EXPECT_EQ(company.value(1).toString(), "");
    EXPECT_FALSE(company.value(2).toBool());
    EXPECT_FALSE(company.next());

    // Exactly one backup row, type 0, with an empty directory.
    QSqlQuery backup = Db().Select("select TypeId, BackDir from [backup]");
    ASSERT_TRUE(backup.next());
    EXPECT_EQ(backup.value(0).toInt(), 0);
    EXPECT_EQ(backup.value(1).toString(), "");
    EXPECT_FALSE(backup.next());
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST_P(SchemaTest, EmptyTablesStartTheirKeysAtOne)
{
    // max over an empty table is NULL and converts to 0, so max(Id)+1 gives 1 for the first row of
    // each table.
    for (const char* table : {"putin", "takeout", "move", "regulate", "ware", "warehouse", "supplier", "client",
                              "department", "employee", "carry", "report"}) {
        SCOPED_TRACE(table);
        const QVariant max = Value(QStringLiteral("select max(Id) from %1").arg(table));
        EXPECT_TRUE(max.isNull());
        EXPECT_EQ(max.toInt() + 1, 1);
    }
    // Detail tables are keyed by dlId instead of Id.
    for (const char* table : {"putindl", "takeoutdl", "movedl", "regulatedl"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(Value(QStringLiteral("select max(dlId) from %1").arg(table)).isNull());
    }
    // options is keyed by [Key] and starts empty.
    EXPECT_TRUE(Value("select max([Key]) from options").isNull());
}

TEST_P(SchemaTest, CarryAndLinkRowsAreNumberedByTheDatabase)
{
    // The carrydl rows below refer to warehouse 1, ware 1 and carry 1, so those rows must exist
    // first.
    SeedMasterData();
    Insert("carry", MinimalRow("carry"));
    // dlId is left out, so each insert is numbered by the database; Fund is bound as the text
    // "3.00".
    const QString carrydl = "insert into carrydl (MastId, HouseId, WareId, Qty, Price, Fund)"
                            "values(:MastId, :HouseId, :WareId, :Qty, :Price, :Fund)";
    const TDBParameters layer = {MakeParam("MastId", 1), MakeParam("HouseId", 1), MakeParam("WareId", 1),
                                 MakeParam("Qty", 2.0), MakeParam("Price", 1.5), MakeParam("Fund", "3.00")};
    Db().Execute(carrydl, layer);
    Db().Execute(carrydl, layer);
    // Two inserts give dlId 1 and 2.
    EXPECT_EQ(Ints("select dlId from carrydl order by dlId"), QList<int>({1, 2}));
    // A new carry-forward empties the table; its rows still sort after every earlier one.
    Db().Execute("delete from carrydl");
    Db().Execute(carrydl, layer);
    // Numbering continues at 3 after the delete instead of restarting at 1.
    EXPECT_EQ(Ints("select dlId from carrydl"), QList<int>({3}));

    // link Id is also left out and numbered by the database.
    const QString link = "insert into link (GroupId, Title, lpFile, lpParameters, [Note])"
                         "values (:GroupId, :Title, :lpFile, :lpParameters, :Note)";
    for (const char* title : {"计算器", "记事本"})
        Db().Execute(link, {MakeParam("GroupId", 0), MakeParam("Title", title), MakeParam("lpFile", "gnome-calculator"),
                            MakeParam("lpParameters", ""), MakeParam("Note", "")});
    // The two link rows are numbered 1 and 2.
    EXPECT_EQ(Ints("select Id from link order by Id"), QList<int>({1, 2}));
}

// ---------------------------------------------------------------------------------------------
// References

struct Reference {
    const char* Target;    // the referenced table (key Id)
    int Key;               // a row of it: template rows are used as they are, others are made
    const char* Referrer;  // the table whose row names it
    // The column of Referrer that holds the key of Target.
    const char* Column;
};

// Lets gtest name each case, for example "putin.HouseId -> warehouse".
void PrintTo(const Reference& r, std::ostream* os)
{
    *os << r.Referrer << "." << r.Column << " -> " << r.Target;
}

// One entry per foreign key; both the refusal test and the delete test walk this whole list.
const Reference kReferences[] = {
    {"warehouse", 9, "putin", "HouseId"},     {"putinsign", -1, "putin", "SignId"},
    {"putintype", 2, "putin", "TypeId"},      {"supplier", 9, "putin", "SupplierId"},
    {"department", 9, "putin", "DeptId"},     {"employee", 9, "putin", "HandmanId"},
    {"warehouse", 9, "takeout", "HouseId"},   {"takeoutsign", -1, "takeout", "SignId"},
    {"takeoutype", 2, "takeout", "TypeId"},   {"client", 9, "takeout", "ClientId"},
    {"department", 9, "takeout", "DeptId"},   {"employee", 9, "takeout", "HandmanId"},
    {"warehouse", 9, "move", "InId"},         {"warehouse", 9, "move", "OutId"},
    {"employee", 9, "move", "HandmanId"},     {"warehouse", 9, "regulate", "HouseId"},
    {"employee", 9, "regulate", "HandmanId"}, {"putin", 9, "putindl", "MastId"},
    {"ware", 9, "putindl", "WareId"},         {"takeout", 9, "takeoutdl", "MastId"},
    {"ware", 9, "takeoutdl", "WareId"},       {"move", 9, "movedl", "MastId"},
    {"ware", 9, "movedl", "WareId"},          {"regulate", 9, "regulatedl", "MastId"},
    {"ware", 9, "regulatedl", "WareId"},      {"carry", 9, "carrydl", "MastId"},
    {"warehouse", 9, "carrydl", "HouseId"},   {"ware", 9, "carrydl", "WareId"},
    {"costing", 3, "ware", "CostId"},
};

// Makes the referrer's row (and its bill master first, for a detail row) naming `key` in `column`.
void InsertReferrer(const Reference& r, const QString& key)
{
    // A detail row tested on a column other than MastId needs its master row 1 first, so that only
    // the tested column is wrong. When MastId itself is tested, the key is set into MastId and no
    // master is made.
    const QString master = MasterOf(r.Referrer);
    if (!master.isEmpty() && QString::fromUtf8(r.Column) != u"MastId")
        Insert(master, MinimalRow(master));
    Row row = MinimalRow(r.Referrer);
    // Ware 1 already exists after seeding, so the referrer ware row takes Id 5; its tested column
    // is CostId.
    if (QString::fromUtf8(r.Referrer) == u"ware")
        row = With(row, "Id", "5");   // ware 1 exists already
    // Only the tested column is replaced; all other references stay pointed at seeded or template
    // rows.
    Insert(r.Referrer, With(row, r.Column, key));
}

TEST_P(SchemaTest, ReferencesToMissingRowsAreRefused)
{
    // Seeding makes every reference except the tested one valid.
    SeedMasterData();
    for (const Reference& r : kReferences) {
        SCOPED_TRACE(testing::PrintToString(r));
        // No table holds a row with key 77, so the database must refuse the row.
        EXPECT_THROW(InsertReferrer(r, "77"), EZnError);
        // The refused row must not have been kept either.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from %1 where %2=77")
                            .arg(QString::fromUtf8(r.Referrer), QString::fromUtf8(r.Column))), 0);
        // clean up a master made for a detail row
        const QString master = MasterOf(r.Referrer);
        // Removes master row 1 so the next case can insert it again without a key clash; for a
        // MastId case nothing was made and the delete removes nothing.
        if (!master.isEmpty())
            Db().Execute("delete from " + master);
    }
}

TEST_P(SchemaTest, RowsThatABillOrBalanceNamesCannotBeDeleted)
{
    for (const Reference& r : kReferences) {
        SCOPED_TRACE(testing::PrintToString(r));
        // every case on a fresh set of rows, so that only this reference holds the target
        for (const char* table : {"carrydl", "carry", "putindl", "putin", "takeoutdl", "takeout", "movedl", "move",
                                  "regulatedl", "regulate", "ware", "warehouse", "employee", "supplier", "client",
                                  "department"})
            Db().Execute(QStringLiteral("delete from %1").arg(table));
        // Seeding again after the wipe gives every case the same starting rows.
        SeedMasterData();

        const QString target = QString::fromUtf8(r.Target);
        const auto key = QString::number(r.Key);
        // The target row with the case's key is made only when absent, so a row the template
        // already holds is used as it is.
        if (Count(QStringLiteral("select count(*) from %1 where Id=%2").arg(target, key)) == 0)
            Insert(target, With(MinimalRow(target), "Id", key));
        // The referrer row is made to point at that target row, so that it is the only thing
        // naming it.
        InsertReferrer(r, key);

        // The master-data delete relies on this: the database refuses and the row stays.
        EXPECT_THROW(Db().Execute(QStringLiteral("delete from %1 where Id=:Id").arg(target), {MakeParam("Id", r.Key)}),
                     EZnError);
        // The refused delete must leave exactly the one target row.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from %1 where Id=%2").arg(target, key)), 1);
    }
}

TEST_P(SchemaTest, ABillGoesWhenItsDetailsGoFirst)
{
    // Supplier 1 is made for the update below, and carry 1 is made once here because the loop
    // inserts every master except carry.
    SeedMasterData();
    Insert("supplier", MinimalRow("supplier"));
    Insert("carry", MinimalRow("carry"));
    struct Bill { const char* Master; const char* Detail; };
    const Bill bills[] = {{"putin", "putindl"}, {"takeout", "takeoutdl"}, {"move", "movedl"},
                          {"regulate", "regulatedl"}, {"carry", "carrydl"}};
    for (const Bill& b : bills) {
        if (QString::fromUtf8(b.Master) != u"carry")
            Insert(b.Master, MinimalRow(b.Master));
        const Row line = MinimalRow(b.Detail);
        Insert(b.Detail, line);
        // A table whose first column is dlId needs dlId 2 for its second line. carrydl starts with
        // MastId and has no dlId, so the same row goes in twice and the database numbers them.
        Insert(b.Detail, line.front().first == u"dlId" ? With(line, "dlId", "2") : line);
    }
    // Naming supplier 1 from putin means the supplier delete below only succeeds once the bill is
    // gone.
    Db().Execute("update putin set SupplierId=1");

    for (const Bill& b : bills) {
        SCOPED_TRACE(b.Master);
        // the order the bill delete and the carry-forward use
        EXPECT_NO_THROW(Db().Execute(QStringLiteral("delete from %1 where MastId in (select Id from %2 where Id=1)")
                                         .arg(QString::fromUtf8(b.Detail), QString::fromUtf8(b.Master))));
        EXPECT_NO_THROW(Db().Execute(QStringLiteral("delete from %1 where Id=1").arg(b.Master)));
        EXPECT_EQ(Count(QStringLiteral("select count(*) from %1").arg(b.Master)), 0);
    }
    // With no bill left, the master data can go (the data initialization's order).
    for (const char* table : {"employee", "supplier", "ware", "warehouse"}) {
        SCOPED_TRACE(table);
        EXPECT_NO_THROW(Db().Execute(QStringLiteral("delete from %1").arg(table)));
    }
}

TEST_P(SchemaTest, WareClassIsAnExistingClassOrNull)
{
    // "0100" is a sub-class of "01" by code prefix, which the like '01%' below relies on.
    for (const char* code : {"01", "0100", "02"})
        Db().Execute("insert into wareclass(Code,Name,[Note])values(:Code,:Name,:Note)",
                     {MakeParam("Code", code), MakeParam("Name", "类"), MakeParam("Note", QVariant())});
    const QString insert = "insert into Ware(Id,ClassId,Name,CostId)values(:Id,:ClassId,:Name,:CostId)";
    auto ware = [&](int id, const QVariant& classId) {
        Db().Execute(insert, {MakeParam("Id", id), MakeParam("ClassId", classId), MakeParam("Name", "货"),
                              MakeParam("CostId", 0)});
    };
    ware(1, "0100");
    ware(2, "02");
    // A NULL typed as a string binds an unclassified ware.
    ware(3, QVariant(QMetaType(QMetaType::QString)));
    // unclassified is NULL, never an empty string, and a class that does not exist is refused
    EXPECT_THROW(ware(4, ""), EZnError);
    EXPECT_THROW(ware(4, "99"), EZnError);
    // The rule holds for updates as well as inserts.
    EXPECT_THROW(Db().Execute("update ware set ClassId='03' where Id=1"), EZnError);

    // The class delete: un-classify the wares of the class and its sub-classes, then delete them.
    Db().Execute("update ware set ClassId=null where ClassId like '01%'");
    EXPECT_NO_THROW(Db().Execute("delete from wareclass where Code like :Code", {MakeParam("Code", "01%")}));
    // Deleting a class straight away also leaves its wares, unclassified.
    EXPECT_NO_THROW(Db().Execute("delete from wareclass where Code like :Code", {MakeParam("Code", "02%")}));
    EXPECT_EQ(Count("select count(*) from wareclass"), 0);
    // All three wares remain, every one of them now unclassified.
    EXPECT_EQ(Count("select count(*) from ware where ClassId is null"), 3);
}

// ---------------------------------------------------------------------------------------------
// Values

TEST_P(SchemaTest, BizDateComparesByDayOnBothEngines)
{
    SeedMasterData();
    const QString insert = "insert into putin(Id,Code,BizDate,HouseId,SignId,TypeId,HandmanId,BillTime)"
                           "values(:Id,'LK',:BizDate,1,1,1,1,:BillTime)";
    // A time just before midnight, with milliseconds, checks that a late BillTime does not leak
    // into the business day.
    const QDateTime late(QDate(2008, 2, 1), QTime(23, 59, 58, 500));
    Db().Execute(insert, {MakeParam("Id", 1), MakeParam("BizDate", QDate(2008, 2, 1)), MakeParam("BillTime", late)});
    Db().Execute(insert, {MakeParam("Id", 2), MakeParam("BizDate", QDate(2008, 2, 2)), MakeParam("BillTime", late)});
    // Bill 3 gives its date as a text literal and leaves BillTime unset.
    Db().Execute("insert into putin(Id,Code,BizDate,HouseId,SignId,TypeId,HandmanId)values(3,'LK','2008-01-31',1,1,1,1)");

    // DateLiteral writes the engine's own date literal. Bills 1 and 3 fall on or before
    // 2008-02-01; bill 2 is the next day.
    const QString upTo = "select Id from putin where BizDate<=" + Db().DateLiteral(QDate(2008, 2, 1)) + " order by Id";
    EXPECT_EQ(Ints(upTo), QList<int>({1, 3}));
    EXPECT_EQ(Ints("select Id from putin where BizDate<=:D order by Id", {MakeParam("D", QDate(2008, 2, 1))}),
              QList<int>({1, 3}));
    // A range whose two ends are the same day selects only that day's bill.
    EXPECT_EQ(Ints("select Id from putin where BizDate>=:D1 and BizDate<=:D2",
                   {MakeParam("D1", QDate(2008, 2, 1)), MakeParam("D2", QDate(2008, 2, 1))}),
              QList<int>({1}));
    // The strict comparison with the same date leaves only bill 2.
    EXPECT_EQ(Ints("select Id from putin where BizDate>" + Db().DateLiteral(QDate(2008, 2, 1))), QList<int>({2}));

    // The date comes back as the same day, and BillTime keeps its milliseconds.
    EXPECT_EQ(Value("select BizDate from putin where Id=1").toDate(), QDate(2008, 2, 1));
    EXPECT_EQ(AsDateTime(Value("select BillTime from putin where Id=1")), late);
    // a bill without a check time is unchecked
    EXPECT_TRUE(Value("select CheckTime from putin where Id=1").isNull());
}

TEST_P(SchemaTest, ABizDateNeverCarriesATime)
{
    SeedMasterData();
    // A date-time with 10:30 is bound to the date column.
    const TDBParameters params = {MakeParam("BizDate", QDateTime(QDate(2008, 2, 1), QTime(10, 30)))};
    const QString insert = "insert into putin(Id,Code,BizDate,HouseId,SignId,TypeId,HandmanId)"
                           "values(1,'LK',:BizDate,1,1,1,1)";
    // The expected outcome differs by engine, so each branch checks its own.
    if (IsPg()) {
        // the date type drops the time
        Db().Execute(insert, params);
        EXPECT_EQ(Ints("select Id from putin where BizDate<='2008-02-01'"), QList<int>({1}));
    } else {
        // text with a time would sort after the day and drop out of "BizDate<=day": refused
        EXPECT_THROW(Db().Execute(insert, params), EZnError);
        // A text date without two-digit month and day is refused on SQLite as well.
        EXPECT_THROW(Db().Execute("insert into carry(Id,EndDate)values(1,'2008-2-1')"), EZnError);
    }
}

TEST_P(SchemaTest, AStocktakeLossRowKeepsItsNegativeAmount)
{
    SeedMasterData();
    // The two detail lines below hang off this regulate row 1.
    Insert("regulate", MinimalRow("regulate"));
    const QString insert = "insert into regulatedl(dlId,MastId,WareId,InQty,OutQty,Price,Fund)"
                           "values(:dlId,1,1,:InQty,:OutQty,:Price,:Fund)";
    // A gain line: 2 counted in at 1.5 gives a Fund of 3.0.
    Db().Execute(insert, {MakeParam("dlId", 1), MakeParam("InQty", 2.0), MakeParam("OutQty", 0.0),
                          MakeParam("Price", 1.5), MakeParam("Fund", 3.0)});
    // A loss line: 0 in and 3 out at 2.5 gives a Fund of 2.5 × (0 − 3) = −7.5, which must be
    // stored negative.
    Db().Execute(insert, {MakeParam("dlId", 2), MakeParam("InQty", 0.0), MakeParam("OutQty", 3.0),
                          MakeParam("Price", 2.5), MakeParam("Fund", 2.5 * (0.0 - 3.0))});
    EXPECT_DOUBLE_EQ(Value("select Fund from regulatedl where dlId=2").toDouble(), -7.5);
    // The bill total is 3.0 + (−7.5) = −4.5.
    EXPECT_DOUBLE_EQ(Value("select sum(d.Fund) from regulate m, regulatedl d where m.Id=d.MastId").toDouble(), -4.5);
    // the period totals split gains and losses by the amount's sign
    EXPECT_EQ(Ints("select dlId from regulatedl d where d.Fund<0"), QList<int>({2}));
    EXPECT_EQ(Ints("select dlId from regulatedl d where d.Fund>=0"), QList<int>({1}));
}

TEST_P(SchemaTest, ValuesComeBackAsStored)
{
    // floats are double precision
    Db().Execute("insert into ware(Id,Name,InPrice,OutPrice,MinQty,MaxQty,CostId)values(1,'w',:P,:Q,0,1e9,0)",
                 {MakeParam("P", 1.2345678901234), MakeParam("Q", 0.1)});
    // Exact equality holds only if all thirteen decimal digits survive, which single precision
    // would not keep.
    EXPECT_EQ(Value("select InPrice from ware").toDouble(), 1.2345678901234);
    EXPECT_EQ(Value("select OutPrice from ware").toDouble(), 0.1);

    // Booleans
    for (bool flag : {true, false}) {
        // Corp and Dept are set to opposite values, and the loop runs once for each flag.
        Db().Execute("update putintype set Corp=:Corp, Dept=:Dept where Id=1",
                     {MakeParam("Corp", flag), MakeParam("Dept", !flag)});
        EXPECT_EQ(Value("select Corp from putintype where Id=1").toBool(), flag);
        EXPECT_EQ(Value("select Dept from putintype where Id=1").toBool(), !flag);
    }

    // [Value] holds whatever kind of setting is written into it
    const QString set = "update keyvalue set [Value]=:Value where KeyId=:KeyId";
    // An integer written into [Value] reads back as the same integer.
    Db().Execute(set, {MakeParam("Value", 3), MakeParam("KeyId", 6)});
    EXPECT_EQ(Value("select [Value] from keyvalue where KeyId=6").toInt(), 3);
    for (bool flag : {true, false}) {
        Db().Execute(set, {MakeParam("Value", flag), MakeParam("KeyId", 0)});
        EXPECT_EQ(Value("select [Value] from keyvalue where KeyId=0").toBool(), flag);
    }

    // templates are binary, memos unbounded, passwords long enough for a salted hash
    const QByteArray doc = QByteArray("{\"bands\":[]}\0\xff\x01", 15);
    // The blob is bound through the separate blob parameter list, not the plain one.
    Db().Execute("insert into report(Id,GrpId,Title,Fr3File)values(1,4,'入库单',:Fr3File)", {},
                 {MakeBlobParam("Fr3File", doc)});
    EXPECT_EQ(Value("select Fr3File from report where Id=1").toByteArray(), doc);
    // 5000 characters, far beyond any short text column.
    const QString memo = QString(5000, u'备');
    Db().Execute("update Company set Profile=:Profile where Id=0", {MakeParam("Profile", memo)});
    EXPECT_EQ(Value("select Profile from Company where Id=0").toString(), memo);
    // 21 + 22 + 1 + 43 gives an 87-character password that must come back unchanged.
    const QString hash = "pbkdf2-sha256$100000$" + QString(22, u's') + "$" + QString(43, u'h');
    Db().Execute("update [operator] set [Password]=:Password where LoginId='sa'", {MakeParam("Password", hash)});
    EXPECT_EQ(Value("select [Password] from [operator] where LoginId='sa'").toString(), hash);
}

// Reserved names in brackets, in every kind of statement; :K is the row's key, :V the value.
struct Bracketed {
    // Statement that makes the row, run before the update.
    const char* Insert;   // nullptr when the template has the row
    // Statement expected to change exactly one row.
    const char* Update;
    // Statement that reads back the value just written.
    const char* Select;
    // Bound as :K wherever a statement names it; unused when no statement does.
    QVariant Key;
};

// Names each case by its update statement.
void PrintTo(const Bracketed& b, std::ostream* os) { *os << b.Update; }

TEST_P(SchemaTest, BracketedReservedNamesWorkInEveryStatement)
{
    // The backup case has no insert and no key, since the template holds its single row and the
    // update names no :K.
    const Bracketed cases[] = {
        {"insert into options([Key], List) values (:K, :V)", "update options set List=:V where [Key]=:K",
         "select List from options where [Key]=:K order by [Key]", 0},
        {"insert into keyvalue(KeyId, [Value]) values (:K, :V)", "update keyvalue set [Value]=:V where KeyId=:K",
         "select [Value] from keyvalue where KeyId=:K", 100},
        {"insert into Department (Id,Name,[Describe]) values (:K,'部门',:V)",
         "update Department set [Describe]=:V where Id=:K", "select [Describe] from department where Id=:K", 1},
        {"insert into operator(LoginId,[Password],Name,Contact,[Note],Rights)values(:K,:V,'张三','','','')",
         "update operator set [Password]=:V where LoginId=:K", "select [Password] from [operator] where LoginId=:K",
         "zhang"},
        {"insert into [operator](LoginId,[Password],Name,Contact,[Note],Rights)values(:K,'',:V,'',:V,'')",
         "update [operator] set [Note]=:V where LoginId=:K", "select [Note] from [operator] where LoginId=:K", "li"},
        {"insert into warehouse(Id,Name,Mgr,Tel,[Note])values(:K,'仓',:V,'',:V)",
         "update warehouse set [Note]=:V where Id=:K", "select [Note] from warehouse where Id=:K", 1},
        {nullptr, "update [backup] set TypeId=1, BackDir=:V", "select BackDir from [backup]", QVariant()},
    };
    for (const Bracketed& c : cases) {
        SCOPED_TRACE(c.Update);
        // Builds parameters for only the placeholders the given statement names.
        auto params = [&](const QString& sql, const QVariant& v) {
            TDBParameters p;
            if (sql.contains(":K"))
                p << MakeParam("K", c.Key);
            if (sql.contains(":V"))
                p << MakeParam("V", v);
            return p;
        };
        const QString select = QString::fromUtf8(c.Select);
        if (c.Insert) {
            const QString insert = QString::fromUtf8(c.Insert);
            // The inserted value "甲" must read back before the update replaces it.
            ASSERT_NO_THROW(Db().Execute(insert, params(insert, "甲")));
            EXPECT_EQ(Value(select, params(select, {})).toString(), "甲");
        }
        const QString update = QString::fromUtf8(c.Update);
        // ExecSql returns the number of rows changed, which must be exactly 1 for each case.
        ASSERT_EQ(Db().ExecSql(update, params(update, "乙")), 1);
        EXPECT_EQ(Value(select, params(select, {})).toString(), "乙");
    }
    // With only key 0 in options, max([Key])+1 still gives 1.
    EXPECT_EQ(Value("select max([Key]) from options").toInt() + 1, 1);
}

// Runs every SchemaTest case once on each engine.
ZNCK_ON_BOTH_ENGINES(SchemaTest);

// ---------------------------------------------------------------------------------------------
// Creation is all or nothing

class SchemaCreationTest : public DbTest {
protected:
    // The database starts with no schema, so each test calls CreateDatabase itself.
    bool WithSchema() const override { return false; }
};

TEST_P(SchemaCreationTest, AFailureLeavesTheDatabaseAsItWas)
{
    // A table in the way stops the script part-way, after wareclass was made.
    Db().Execute("create table costing (Id integer)");
    EXPECT_THROW(CreateDatabase(Db()), EZnError);
    // A failed creation must not leave a transaction open.
    EXPECT_FALSE(Db().InTransaction());
    // wareclass, made before the clash, must be gone again.
    EXPECT_THROW(Db().Select("select count(*) from wareclass"), EZnError);
    // The pre-made costing table stays, and none of the template rows were kept in it.
    EXPECT_EQ(Count("select count(*) from costing"), 0);
}

TEST_P(SchemaCreationTest, MakesAWorkingDatabaseOnce)
{
    // Creation on an empty database must succeed and close its transaction.
    ASSERT_NO_THROW(CreateDatabase(Db()));
    EXPECT_FALSE(Db().InTransaction());
    // The template's four costing methods are in place.
    EXPECT_EQ(Count("select count(*) from costing"), 4);
    // a second run would clash with the tables it made, and adds no template rows
    EXPECT_THROW(CreateDatabase(Db()), EZnError);
    // The failed second run leaves the four costing rows and the single operator row as they were.
    EXPECT_EQ(Count("select count(*) from costing"), 4);
    EXPECT_EQ(Count("select count(*) from [operator]"), 1);
}

// Runs both creation tests once on each engine.
ZNCK_ON_BOTH_ENGINES(SchemaCreationTest);

} // namespace
