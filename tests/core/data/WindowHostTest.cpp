#include "TestHost.h"
#include "data/WindowHost.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Without an installed host the core runs headless: nothing is picked or shown; a host installed
// inside another gives the outer one back when it goes, and removing the last brings back the
// headless one.
TEST(WindowHostTest, HeadlessUntilAHostIsInstalledAndTheOuterHostComesBack)
{
    ASSERT_NE(dynamic_cast<THeadlessHost*>(&WindowHost()), nullptr);
    EXPECT_FALSE(WindowHost().PickClient(1).has_value());
    EXPECT_FALSE(WindowHost().PickSupplier(1).has_value());
    EXPECT_FALSE(WindowHost().PickWareClass(QStringLiteral("01")).has_value());
    {
        TTestHost outer;
        outer.Client = [](const QVariant& id) { return std::optional<int>(id.toInt() + 1); };
        EXPECT_EQ(&WindowHost(), &outer);
        {
            TTestHost inner(&outer);   // what it does not answer goes to the outer host
            inner.Open = [](const QUrl&) { return true; };
            EXPECT_EQ(&WindowHost(), &inner);
            EXPECT_EQ(WindowHost().PickClient(4), 5);
            EXPECT_TRUE(WindowHost().OpenUrl(QUrl(QStringLiteral("https://example.com"))));
        }
        EXPECT_EQ(&WindowHost(), &outer);
        EXPECT_FALSE(WindowHost().OpenUrl(QUrl(QStringLiteral("https://example.com"))));
    }
    EXPECT_NE(dynamic_cast<THeadlessHost*>(&WindowHost()), nullptr);
    EXPECT_EQ(SetWindowHost(nullptr), nullptr);
}

} // namespace
