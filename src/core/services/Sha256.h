#pragma once

#include <QByteArray>
#include <QByteArrayView>

struct evp_md_ctx_st;

// SHA-256 taken part by part through the system's crypto library, whose processor path hashes a
// log entry about ten times faster than Qt's portable one.
class TSha256 {
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    void AddData(QByteArrayView data);
    // The digest of everything added, as 64 lower-case hex digits; the hash is spent after it.
    QByteArray HexResult();

private:
    evp_md_ctx_st* m_ctx;
};
