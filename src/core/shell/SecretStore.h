#pragma once

#include <QString>

#include <optional>
#include <utility>

// The server login whose password is kept: one entry per server, port, database and login.
struct TServerAccount {
    QString Host;
    int Port = 5432;
    QString Database;
    QString User;
    // The entry's name in the desktop's secret store.
    QString Key() const;
};

// Where the database server's password is kept, never in cfg.ini: the desktop's secret store, or
// ~/.pgpass where none runs (a server without a desktop, a cron job).
class ISecretStore {
public:
    virtual ~ISecretStore() = default;
    // What the connection window tells the operator about where the password is kept.
    virtual QString Describe() const = 0;
    // The name cfg.ini records for this store ("keyring", "pgpass").
    virtual QString Name() const = 0;
    // The password kept for `account`, nothing when none is kept. Throws EZnError when the store
    // cannot be read.
    virtual std::optional<QString> Read(const TServerAccount& account) = 0;
    // Keeps `password` for `account` in place of what was kept; throws EZnError.
    virtual void Write(const TServerAccount& account, const QString& password) = 0;
    // Forgets the password of `account`; nothing kept is no failure. Throws EZnError.
    virtual void Remove(const TServerAccount& account) = 0;
};

// The desktop's secret store through QtKeychain.
class TKeyringStore : public ISecretStore {
public:
    // Whether a secret store answers on this desktop (asked once per process).
    static bool Available();
    QString Describe() const override;
    QString Name() const override { return QStringLiteral("keyring"); }
    std::optional<QString> Read(const TServerAccount& account) override;
    void Write(const TServerAccount& account, const QString& password) override;
    void Remove(const TServerAccount& account) override;
};

// A password file in the format libpq reads by itself ("host:port:database:user:password", ":" and
// "\" escaped with "\"), kept readable by its owner alone, since libpq ignores it otherwise.
class TPgPassStore : public ISecretStore {
public:
    // $PGPASSFILE when set, else ~/.pgpass.
    TPgPassStore();
    explicit TPgPassStore(QString fileName) : m_fileName(std::move(fileName)) {}
    QString FileName() const { return m_fileName; }
    QString Describe() const override;
    QString Name() const override { return QStringLiteral("pgpass"); }
    std::optional<QString> Read(const TServerAccount& account) override;
    void Write(const TServerAccount& account, const QString& password) override;
    void Remove(const TServerAccount& account) override;

private:
    QString m_fileName;
};

// The store the program keeps passwords in: the desktop's secret store when one answers, else
// ~/.pgpass. Tests install a double with SetSecretStore (not owned; nullptr goes back to the
// program's own choice), which returns the one installed before.
ISecretStore& SecretStore();
ISecretStore* SetSecretStore(ISecretStore* store);
