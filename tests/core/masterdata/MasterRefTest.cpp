// Master data named by Id, code or exact name, as scripts name them.

#include "TestDb.h"

#include "data/Database.h"
#include "masterdata/MasterRef.h"

#include <gtest/gtest.h>

namespace {

// Seeds rows that clash on purpose. Two classes and two warehouses share a name, two wares share a
// name, and ware 2's code reads like ware 1's Id.
class MasterRefTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // If the base setup marked the test skipped, no rows are inserted.
        if (IsSkipped())
            return;
        // Each literal holds UTF-8 text, so it goes through fromUtf8 before execution.
        for (const char* sql : {
                 "insert into wareclass(Code,Name) values('01','原料')",
                 "insert into wareclass(Code,Name) values('0101','钢材')",
                 "insert into wareclass(Code,Name) values('02','原料')",
                 "insert into ware(Id,Code,Name,ClassId) values(1,'Y001','圆钢','0101')",
                 "insert into ware(Id,Code,Name,ClassId) values(2,'1','方钢','01')",
                 "insert into ware(Id,Code,Name) values(3,'Y003','方钢')",
                 "insert into warehouse(Id,Name) values(1,'城东仓')",
                 "insert into warehouse(Id,Name) values(2,'城西仓')",
                 "insert into warehouse(Id,Name) values(3,'城西仓')",
                 "insert into supplier(Id,Name,LookId) values(1,'钢厂','GC')"})
            Db().Execute(QString::fromUtf8(sql));
    }
    // Turns found rows into their Ids as text so each case can compare with a plain list; class
    // rows come back with their code as the Id.
    static QStringList Ids(const std::vector<TMasterRow>& rows)
    {
        QStringList ids;
        for (const TMasterRow& r : rows)
            ids << r.Id.toString();
        return ids;
    }
};

// An Id match beats a code that reads the same, surrounding spaces are ignored, and partial names
// match nothing.
TEST_P(MasterRefTest, IdsCodesAndExactNamesFindTheSameRowAndAmbiguityListsTheCandidates)
{
    const struct {
        const char* Kind;
        const char* Text;
        QStringList Ids;
    } cases[] = {
        {"wares", "1", {"1"}},             // an Id before a code that reads the same
        {"wares", "Y001", {"1"}},
        {"wares", "圆钢", {"1"}},
        {"wares", " 圆钢 ", {"1"}},
        {"wares", "方钢", {"2", "3"}},     // two wares of that name: ambiguous
        {"wares", "圆", {}},               // exact names only
        {"wares", "9", {}},
        {"houses", "城东仓", {"1"}},
        {"houses", "1", {"1"}},
        {"houses", "城西仓", {"2", "3"}},
        {"classes", "0101", {"0101"}},
        {"classes", "钢材", {"0101"}},
        {"classes", "原料", {"01", "02"}},
        {"suppliers", "GC", {"1"}},
        {"suppliers", "钢厂", {"1"}},
        {"types", "领用出库", {"2"}},
        {"types", "1", {"1", "1"}},       // a put-in and a take-out type share the number
    };
    // An empty expected list means no match, and two or more Ids mean an ambiguous text; kind and
    // text are printed on failure.
    for (const auto& c : cases)
        EXPECT_EQ(Ids(FindMaster(Db(), QString::fromLatin1(c.Kind), QString::fromUtf8(c.Text))), c.Ids)
            << c.Kind << " " << c.Text;
}

TEST_P(MasterRefTest, ListsGiveCodesNamesAndPaths)
{
    const std::vector<TMasterRow> wares = ListMaster(Db(), QStringLiteral("wares"));
    // Three wares were inserted; ware 3 has no class, so its Path is empty.
    ASSERT_EQ(wares.size(), 3u);
    EXPECT_EQ(DescribeMasterRow(wares[0]), QStringLiteral("1 Y001 圆钢 (原料/钢材)"));
    EXPECT_EQ(wares[2].Path, QString());
    const std::vector<TMasterRow> types = ListMaster(Db(), QStringLiteral("types"));
    ASSERT_EQ(types.size(), 6u);   // the template's three of each
    // Put-in types come first with their own Path text, and take-out types follow with another.
    EXPECT_EQ(types[0].Path, QStringLiteral("入库"));
    EXPECT_EQ(types[5].Path, QStringLiteral("出库"));
    // MasterKindOf maps a singular name to its kind and gives an empty string for an unknown word.
    EXPECT_EQ(MasterKindOf(QStringLiteral("house")), QStringLiteral("houses"));
    EXPECT_EQ(MasterKindOf(QStringLiteral("things")), QString());
    // Every kind that MasterKinds reports must list without throwing.
    for (const QString& kind : MasterKinds())
        EXPECT_NO_THROW(ListMaster(Db(), kind)) << kind.toStdString();
}

ZNCK_ON_BOTH_ENGINES(MasterRefTest);

} // namespace
