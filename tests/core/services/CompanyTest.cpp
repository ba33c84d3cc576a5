/*
 * Tests TCompany, the company record kept as row Id 0 of the Company table, on both database
 * engines. A plain test checks IsFilled against the GBK byte length of the name. The fixture tests
 * build a fully filled record, save it, load it into a fresh object and compare every field. Save
 * inserts row 0 when it is missing and updates it otherwise, and Load copies row 0 only when that
 * row exists.
 */
#include "TestDb.h"

#include "data/Database.h"
#include "services/Company.h"

#include <gtest/gtest.h>

namespace {

// In GBK each Chinese character takes two bytes and each ASCII character or blank takes one. The
// cases put the threshold at eight bytes, so 7 bytes is not filled and 8 is.
TEST(CompanyIsFilled, CountsTheBytesOfTheNameInGbk)
{
    struct Case {
        QString name;
        bool filled;
    };
    const Case cases[] = {
        {"", false},
        {"泽诺科", false},      // 6 bytes
        {"泽诺科技", true},     // 8 bytes
        {"abcdefg", false},     // 7 bytes
        {"abcdefgh", true},     // 8 bytes
        {"泽诺abc", false},     // 4 + 3
        {"泽诺abcd", true},     // 4 + 4
        {"  泽诺 ", false},     // blanks count as bytes too: 3 + 4 = 7
    };
    for (const Case& c : cases) {
        TCompany company;
        company.CompanyName = c.name;
        EXPECT_EQ(company.IsFilled(), c.filled) << c.name.toStdString();
    }
}

class CompanyTest : public DbTest {
protected:
    // Every text field is set, including a profile with a CR LF line break, so a round trip shows
    // that no column is lost and the line break survives.
    TCompany filled()
    {
        TCompany c;
        c.CompanyName = "深圳泽诺电子有限公司";
        c.Manager = "王小明";
        c.Tel = "0755-12345678";
        c.Fax = "0755-12345679";
        c.Address = "深圳市福田区华强北路1号";
        c.Zip = "518000";
        c.Profile = "电子元器件贸易\r\n第二行";
        c.Updated = true;
        return c;
    }
    // Id is compared too, so a save that gave the row a different Id would fail here.
    static void expectSame(const TCompany& a, const TCompany& b)
    {
        EXPECT_EQ(a.Id, b.Id);
        EXPECT_EQ(a.CompanyName, b.CompanyName);
        EXPECT_EQ(a.Manager, b.Manager);
        EXPECT_EQ(a.Tel, b.Tel);
        EXPECT_EQ(a.Fax, b.Fax);
        EXPECT_EQ(a.Address, b.Address);
        EXPECT_EQ(a.Zip, b.Zip);
        EXPECT_EQ(a.Profile, b.Profile);
        EXPECT_EQ(a.Updated, b.Updated);
    }
    int rows() { return Db().SelectValue("select count(*) from Company").toInt(); }
};

TEST_P(CompanyTest, SaveInsertsRowZeroWhenMissingUpdatedIncluded)
{
    // With the table emptied, Exists is false and Save has to take the insert path.
    Db().Execute("delete from Company");
    TCompany company = filled();
    EXPECT_FALSE(company.Exists());
    company.Save();
    EXPECT_TRUE(company.Exists());
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(Db().SelectValue("select Updated from Company where Id=0").toBool());

    TCompany loaded;
    loaded.Load();
    expectSame(loaded, company);
}

TEST_P(CompanyTest, SaveUpdatesTheExistingRow)
{
    // This needs row 0 to exist before the test. Otherwise the update touches nothing and the
    // UseCount check at the end fails.
    Db().Execute("update Company set UseCount=12 where Id=0");
    TCompany company = filled();
    company.Updated = false;
    company.Save();
    // A six-byte name. The second Save must overwrite the row rather than add one, and the
    // reloaded object must report itself as not filled.
    company.CompanyName = "泽诺";
    company.Save();
    EXPECT_EQ(rows(), 1);
    TCompany loaded;
    loaded.Load();
    expectSame(loaded, company);
    EXPECT_FALSE(loaded.IsFilled());
    // a column the object does not know is left alone
    EXPECT_EQ(Db().SelectValue("select UseCount from Company where Id=0").toInt(), 12);
}

TEST_P(CompanyTest, LoadLeavesTheObjectAloneWithoutRowZero)
{
    Db().Execute("delete from Company");
    // Only a row with another Id exists, so Load finds nothing and every field of the filled
    // object must stay as it was.
    Db().Execute("insert into Company(Id, CompanyName, Updated) values (5, '别的公司', :u)", {MakeParam("u", false)});
    TCompany company = filled();
    company.Load();
    expectSame(company, filled());
    // null columns read as empty texts and false
    Db().Execute("insert into Company(Id) values (0)");
    company.Load();
    EXPECT_EQ(company.CompanyName, "");
    EXPECT_EQ(company.Profile, "");
    EXPECT_FALSE(company.Updated);
}

ZNCK_ON_BOTH_ENGINES(CompanyTest);

} // namespace
