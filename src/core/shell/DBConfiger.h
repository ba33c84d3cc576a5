#pragma once

#include <QString>

struct TServerAccount;

// The connection settings kept in cfg.ini (section "db", and "Login/LastLoginId"), and the
// connection string they give. Three kinds of connection:
//   0  a PostgreSQL server;
//   1  an SQLite database file, by default the program's own znck.db;
//   2  a PostgreSQL server whose address a directory service ("DIP") hands out over HTTP.
class TDBConfiger {
public:
    enum TProvider { pvPostgres = 0, pvSqliteFile = 1, pvDip = 2 };

    // Reads cfg.ini of the home folder; every missing key takes its default.
    TDBConfiger();
    explicit TDBConfiger(const QString& fileName);

    QString FileName() const { return m_fileName; }

    // Writes every setting and the connection string built for the kind (empty for kind 2); the
    // server's password goes to the secret store (SecretStore()), never into cfg.ini, and a
    // password an earlier release left in cfg.ini is removed from it. A value that would break
    // the connection string is refused with EZnError before anything is written.
    void Save();
    // The string to connect with now: the default file for kind 1 with DefaultCon, the directory
    // service's answer for kind 2, otherwise the string the last Save built with the password
    // from the secret store put in (in memory only).
    QString ConnectionString() const;
    // Asks the directory service; on a network error shows "无法获得DIP连接信息,请检查网络是否畅通."
    // and returns "". A reply of other than five lines gives "" without a message.
    QString FetchDipConnection() const;

    // The connection string of the server settings (kind 0), whatever the kind chosen; refuses
    // values that would break it as Save does.
    QString ServerConnectionString() const;

    // The server login the password belongs to.
    TServerAccount Account() const;
    // Where the password is kept, for the connection window.
    QString PasswordPlace() const;

    // The login window's memory of the last login id; writing it touches nothing else.
    void SaveLastLoginId(const QString& loginId);

    // Server (kind 0)
    QString MssqlServer;
    int MssqlPort = 5432;
    QString MssqlDb;
    QString MssqlUser;
    QString MssqlPw;
    bool SmartConnect = false;   // let the client library choose the port; not stored
    bool MssqlSsl = false;       // insist on an encrypted connection (SSL Mode=require)
    // File (kind 1)
    QString JetFile;
    QString JetUser;             // kept and shown, an SQLite file has no users
    QString JetPw;               // likewise
    // Directory service (kind 2)
    QString DipUrl;
    QString DipUser;

    int ProviderIdx = pvPostgres;
    bool DefaultCon = true;
    QString ConnStr;             // as last saved
    QString LastLoginId;
    QString LoadError;           // why cfg.ini could not be read (every setting its default then)
    bool PasswordInFile = false; // read from cfg.ini as an earlier release kept it; moved on Save
    QString PasswordError;       // why the secret store could not be read

    int DipTimeoutMs = 10000;

    // Key values of a connection string cannot hold ";": it would end the value and start
    // another key. Throws EZnError naming the field.
    static void CheckConnectionValue(const QString& fieldCaption, const QString& value);

private:
    QString buildConnStr() const;

    QString m_fileName;
};
