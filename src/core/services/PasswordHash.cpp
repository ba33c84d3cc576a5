/*
 * Hashes passwords with PBKDF2-HMAC-SHA256 under a random 16-byte salt and stores them as
 * "pbkdf2-sha256$iterations$salt$key", with base64 salt and a 32-byte key. parse is the single
 * check of that format. When it passes, VerifyPassword derives a key and compares it in constant
 * time; otherwise it compares typed and stored text as plain passwords. PasswordNeedsRehash
 * reports both a non-hash and a count below PasswordHashIterations.
 */
#include "PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;
// A stored count above this is taken as damage, not as a password: it would freeze the login.
constexpr int MaxIterations = 10'000'000;

struct TParsedHash {
    int Iterations = 0;
    QByteArray Salt;
    QByteArray Key;
};

bool parse(const QString& stored, TParsedHash& out)
{
    // Exactly four parts with the scheme name first; any other shape is treated as a plain
    // password.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != Scheme)
        return false;
    bool ok = false;
    out.Iterations = parts[1].toInt(&ok);
    if (!ok || out.Iterations < 1 || out.Iterations > MaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Any invalid base64 character, an empty salt or a key not of KeyBytes length rejects the
    // value.
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != KeyBytes)
        return false;
    out.Salt = salt.decoded;
    out.Key = key.decoded;
    return true;
}

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, KeyBytes);
}

// Time depends on the lengths only, never on where the first difference lies.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::max(a.size(), b.size());
    // Unequal lengths start as a difference, yet the loop still runs over the longer input with
    // zeros past the shorter end: "ab" against "abc" gives false after three steps.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = i < a.size() ? uchar(a[i]) : uchar(0);
        const auto y = i < b.size() ? uchar(b[i]) : uchar(0);
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

} // namespace

QString HashPassword(const QString& password, int iterations)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // Fills the 16 bytes as four 32-bit words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), SaltBytes / 4);
    const QByteArray key = derive(password, salt, iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Scheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool IsPasswordHash(const QString& stored)
{
    TParsedHash h;
    return parse(stored, h);
}

bool VerifyPassword(const QString& typed, const QString& stored)
{
    TParsedHash h;
    if (parse(stored, h))
        return constantTimeEqual(derive(typed, h.Salt, h.Iterations), h.Key);
    // Not a hash: the plain texts are compared as UTF-8 bytes, still in constant time.
    return constantTimeEqual(typed.toUtf8(), stored.toUtf8());
}

bool PasswordNeedsRehash(const QString& stored)
{
    TParsedHash h;
    return !parse(stored, h) || h.Iterations < PasswordHashIterations;
}
