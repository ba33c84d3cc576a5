/*
 * Checks the password hash helpers. HashPassword writes "pbkdf2-sha256$iterations$salt$key", with
 * a 16-byte salt and a 32-byte key in base64. VerifyPassword checks typed text against such a
 * hash, and compares plainly with any stored text that fails IsPasswordHash. PasswordNeedsRehash
 * flags plain values and hashes with fewer iterations than PasswordHashIterations.
 */
#include "services/PasswordHash.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A few iterations keep these tests quick; the count travels with the hash.
constexpr int Fast = 1000;

TEST(PasswordHashTest, StoredTextIsASaltedHashNotThePassword)
{
    // Without a count the default iterations are used, so this hash needs no rehash.
    const QString stored = HashPassword(QStringLiteral("Secret密码1"));
    const QStringList parts = stored.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts[1].toInt(), PasswordHashIterations);
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_FALSE(stored.contains(QStringLiteral("Secret")));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_FALSE(PasswordNeedsRehash(stored));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("Secret密码1"), stored));
}

TEST(PasswordHashTest, TwoHashesOfOnePasswordDifferAndBothVerify)
{
    const QString a = HashPassword(QStringLiteral("abc"), Fast);
    const QString b = HashPassword(QStringLiteral("abc"), Fast);
    // Each call draws a new salt, so two hashes of one password differ.
    EXPECT_NE(a, b);
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), a));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), b));
}

struct VerifyCase {
    const char* typed;
    bool matches;
};

class VerifyHashTest : public testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyHashTest, VerificationIsExactAndCaseSensitive)
{
    // Static so the hash is computed once for every parameter case.
    static const QString stored = HashPassword(QStringLiteral("Pass word"), Fast);
    EXPECT_EQ(VerifyPassword(QString::fromUtf8(GetParam().typed), stored), GetParam().matches) << GetParam().typed;
}

// Case changes, a trailing space, a dropped letter and an empty string all fail.
INSTANTIATE_TEST_SUITE_P(Cases, VerifyHashTest,
                         testing::Values(VerifyCase{"Pass word", true}, VerifyCase{"pass word", false},
                                         VerifyCase{"PASS WORD", false}, VerifyCase{"Pass word ", false},
                                         VerifyCase{"Pass wor", false}, VerifyCase{"", false}));

TEST(PasswordHashTest, AnEmptyPasswordHashesAndVerifiesLikeAnyOther)
{
    const QString stored = HashPassword(QString(), Fast);
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPassword(QString(), stored));
    EXPECT_FALSE(VerifyPassword(QStringLiteral(" "), stored));
}

TEST(PasswordHashTest, PlainStoredValuesCompareExactlyAndAskForARehash)
{
    // rows written before hashing: the template's empty "sa" password, upgraded databases
    EXPECT_TRUE(VerifyPassword(QString(), QString()));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("ABC"), QStringLiteral("abc")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("ab"), QStringLiteral("abc")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("abc"), QString()));
    // Even the empty plain value asks for a rehash.
    EXPECT_TRUE(PasswordNeedsRehash(QString()));
    EXPECT_TRUE(PasswordNeedsRehash(QStringLiteral("abc")));
    // so does a hash weaker than the program makes now
    EXPECT_TRUE(PasswordNeedsRehash(HashPassword(QStringLiteral("abc"), Fast)));
}

// Every damaged text fails IsPasswordHash and so is compared as plain text: the real password
// fails while the text itself matches. Rejected are a missing part, another scheme, zero and
// excessive iteration counts, a short key and bad base64.
TEST(PasswordHashTest, DamagedHashTextIsOnlyAPlainPassword)
{
    const QString good = HashPassword(QStringLiteral("x"), Fast);
    const QStringList p = good.split(QLatin1Char('$'));
    const QStringList damaged = {
        QStringLiteral("pbkdf2-sha256$%1$%2").arg(p[1], p[2]),                     // a part missing
        QStringLiteral("pbkdf2-sha1$%1$%2$%3").arg(p[1], p[2], p[3]),              // another scheme
        QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(p[2], p[3]),                   // no iterations
        QStringLiteral("pbkdf2-sha256$999999999$%1$%2").arg(p[2], p[3]),           // absurd work
        QStringLiteral("pbkdf2-sha256$%1$%2$%3").arg(p[1], p[2], p[3].left(10)),   // short key
        QStringLiteral("pbkdf2-sha256$%1$!!$%2").arg(p[1], p[3]),                  // bad base64
    };
    for (const QString& text : damaged) {
        EXPECT_FALSE(IsPasswordHash(text)) << text.toStdString();
        EXPECT_FALSE(VerifyPassword(QStringLiteral("x"), text)) << text.toStdString();
        EXPECT_TRUE(VerifyPassword(text, text)) << text.toStdString();
    }
}

} // namespace
