/*
 * Wraps an OpenSSL digest context in an object that is created ready to use, fed with AddData any
 * number of times and read once with HexResult.
 */
#include "Sha256.h"

#include <openssl/evp.h>

#include <new>

namespace {

// Fetched once: finding the algorithm again for every digest costs more than a log entry's hash.
const EVP_MD* sha256()
{
    // Falls back to the built-in SHA-256 when fetching it from the default provider fails.
    static const EVP_MD* const md = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched ? fetched : EVP_sha256();
    }();
    return md;
}

} // namespace

TSha256::TSha256() : m_ctx(EVP_MD_CTX_new())
{
    // A missing or unusable context is reported as bad_alloc, after freeing whatever was
    // allocated.
    if (!m_ctx || EVP_DigestInit_ex(m_ctx, sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(m_ctx);
        throw std::bad_alloc();
    }
}

TSha256::~TSha256() { EVP_MD_CTX_free(m_ctx); }

void TSha256::AddData(QByteArrayView data)
{
    if (!data.isEmpty())
        EVP_DigestUpdate(m_ctx, data.data(), size_t(data.size()));
}

QByteArray TSha256::HexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_ctx, digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}
