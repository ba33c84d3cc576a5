#pragma once

#include <QString>

// Operator passwords are stored as salted PBKDF2-HMAC-SHA256 hashes, never as typed:
//   pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
// The iteration count travels with each hash, so it can be raised later without breaking
// the passwords already stored.
inline constexpr int PasswordHashIterations = 120000;

// A new hash of `password` with a fresh random 16-byte salt.
QString HashPassword(const QString& password, int iterations = PasswordHashIterations);
// Whether `stored` is a hash in the format above (anything else is a plain password).
bool IsPasswordHash(const QString& stored);
// Whether `typed` is the password behind `stored`. Exact and case-sensitive; a plain stored value
// (an older database, the template's empty "sa") is compared as text. Constant time in the content.
bool VerifyPassword(const QString& typed, const QString& stored);
// Whether a stored value should be replaced by a fresh hash after a successful check: plain
// text, or a hash made with fewer iterations than the program uses now.
bool PasswordNeedsRehash(const QString& stored);
