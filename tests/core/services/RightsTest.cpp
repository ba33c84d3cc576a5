/*
 * Checks how an operator's rights text is read. HasRight looks for ",N," in Rights, while a login
 * id of exactly "sa" holds every number. CheckRight shows a message naming the missing number and
 * throws EAbort unless told not to, and RequireSa lets only "sa" through. AllRights lists rights
 * in editor order, the first 23 business rights and then 10 system rights.
 */
#include "services/Operator.h"
#include "services/Rights.h"

#include "ScriptedPrompter.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

namespace {

// Builds the operator in memory only; no database is involved.
TOperator operatorWith(const QString& loginId, const QString& rights)
{
    TOperator op;
    op.LoginId = loginId;
    op.Rights = rights;
    return op;
}

struct HoldsCase {
    const char* loginId;
    const char* rights;
    int right;
    bool held;
};

class HasRightTest : public testing::TestWithParam<HoldsCase> {};

// Numbers never match inside longer ones: ",10," holds neither 1 nor 100, and ",100001," holds
// neither 10000 nor 1.
TEST_P(HasRightTest, ARightIsHeldOnlyWhenItsCommaNumberCommaTextOccurs)
{
    const HoldsCase c = GetParam();
    EXPECT_EQ(operatorWith(QString::fromUtf8(c.loginId), QString::fromUtf8(c.rights)).HasRight(c.right), c.held)
        << c.loginId << " " << c.rights << " right " << c.right;
}

INSTANTIATE_TEST_SUITE_P(Cases, HasRightTest,
                         testing::Values(HoldsCase{"bob", ",10,", 10, true},
                                         HoldsCase{"bob", ",10,", 1, false},
                                         HoldsCase{"bob", ",10,", 100, false},
                                         HoldsCase{"bob", ",10,", 0, false},
                                         HoldsCase{"bob", ",13,,14,,16,", 14, true},
                                         HoldsCase{"bob", ",13,,14,,16,", 1, false},
                                         HoldsCase{"bob", ",100001,", 100001, true},
                                         HoldsCase{"bob", ",100001,", 10000, false},
                                         HoldsCase{"bob", ",100001,", 1, false},
                                         HoldsCase{"bob", "", 8, false},
                                         // only the exact id "sa" is the superuser
                                         HoldsCase{"sa", "", 8, true},
                                         HoldsCase{"sa", "", 424242, true},
                                         HoldsCase{"SA", "", 8, false}));

TEST(RightsTest, TheTableIsInEditorOrderAndGivesTheSuperusersRightsText)
{
    QList<int> numbers;
    for (const TRightInfo& r : AllRights())
        numbers << r.Number;
    // the template's "sa" row was written in the editor's order; the two must never drift apart
    EXPECT_EQ(BuildRightsText(numbers),
              QStringLiteral(",13,,14,,10,,9,,12,,11,,15,,8,,30,,16,,26,,17,,27,,18,,28,,19,,29,,20,,21,,23,,24,,31,"
                             ",25,,10000,,100001,,10002,,10003,,10004,,10008,,10006,,10005,,10007,,10009,"));
    EXPECT_EQ(BusinessRights().size(), 23);
    EXPECT_EQ(SystemRights().size(), 10);
    // 25 closes the business group and 10000 opens the system group.
    EXPECT_EQ(BusinessRights().last().Number, rtSeeStockPrice);
    EXPECT_EQ(SystemRights().first().Number, rtCompany);
    EXPECT_EQ(RightCaption(rtOperators), QStringLiteral("操作员及权限管理"));
    EXPECT_EQ(RightCaption(rtSeeStockQty), QStringLiteral("允许查看库存数量"));
    // 22 is in neither group, so it has no caption.
    EXPECT_TRUE(RightCaption(22).isEmpty());
}

TEST(RightsTest, CheckRightNamesTheNumberAndAbortsSilentlyWhenAsked)
{
    TScriptedPrompter script;
    const TOperator bob = operatorWith("bob", ",8,");
    EXPECT_TRUE(bob.CheckRight(rtOptions));
    EXPECT_TRUE(script.Entries.isEmpty());

    // By default a missing right shows the message and then throws EAbort.
    EXPECT_THROW(bob.CheckRight(rtOperators), EAbort);
    EXPECT_EQ(script.Last(), QStringLiteral("\r\n对不起,您没有该功能的操作权限,请与管理员联系(100001).\t"));

    // With false it returns false instead of throwing, but still shows the message.
    EXPECT_FALSE(bob.CheckRight(rtCompany, false));
    EXPECT_EQ(script.Last(), QStringLiteral("\r\n对不起,您没有该功能的操作权限,请与管理员联系(10000).\t"));
    EXPECT_EQ(script.Entries.size(), 2);

    // the superuser passes numbers no editor offers, without a word
    EXPECT_TRUE(operatorWith("sa", "").CheckRight(777));
    EXPECT_EQ(script.Entries.size(), 2);
}

TEST(RightsTest, OnlyTheSuperuserPassesRequireSa)
{
    TScriptedPrompter script;
    EXPECT_NO_THROW(operatorWith("sa", "").RequireSa());
    EXPECT_TRUE(script.Entries.isEmpty());
    // Holding the operators right is not enough, and "SA" or an empty id is refused.
    for (const char* id : {"bob", "SA", ""}) {
        EXPECT_THROW(operatorWith(id, ",100001,").RequireSa(), EAbort) << id;
        EXPECT_EQ(script.Last(), QStringLiteral("\r\n只有系统用户(sa)才能执行此操作.\t"));
    }
}

} // namespace
