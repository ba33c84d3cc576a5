#include "DBConfiger.h"

#include "base/Home.h"
#include "base/IniFile.h"
#include "shell/SecretStore.h"
#include "data/Database.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "base/TextUtils.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

const QString kDb = QStringLiteral("db");

// Scrambled text may hold control characters, spaces at its ends or ";", which an INI line
// mangles, so it is stored as the percent-encoding of its UTF-8.
QString EncodeScrambled(const QString& plain)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(ScrambleText(plain)));
}

QString DecodeScrambled(const QString& stored)
{
    return ScrambleText(QUrl::fromPercentEncoding(stored.toLatin1()));
}

// A connection string as kept in cfg.ini: an earlier release kept the password in it.
QString withoutPassword(QString connStr)
{
    static const QRegularExpression password(QStringLiteral("(?:^|(?<=;))\\s*Password\\s*=[^;]*;?"),
                                             QRegularExpression::CaseInsensitiveOption);
    return connStr.remove(password);
}

// The password goes into the connection string in memory only, after the login as Save builds it.
QString withPassword(const QString& connStr, const QString& password)
{
    if (connStr.isEmpty() || password.isEmpty() || !TDatabase::ConnectionValue(connStr, QStringLiteral("Password")).isEmpty())
        return connStr;
    static const QRegularExpression user(QStringLiteral("(?:^|;)\\s*User ID\\s*=[^;]*;"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = user.match(connStr);
    const QString item = QStringLiteral("Password=%1;").arg(password);
    return m.hasMatch() ? QString(connStr).insert(m.capturedEnd(), item) : connStr + item;
}

} // namespace

TDBConfiger::TDBConfiger() : TDBConfiger(ConfigFilePath()) {}

TDBConfiger::TDBConfiger(const QString& fileName) : m_fileName(fileName)
{
    const TIniFile ini(m_fileName);
    LoadError = ini.LoadError();
    ProviderIdx = ini.ReadInteger(kDb, QStringLiteral("providerIdx"), pvPostgres);
    DefaultCon = ini.ReadBool(kDb, QStringLiteral("defaultCon"), true);
    MssqlServer = ini.ReadString(kDb, QStringLiteral("mssqlServer"));
    MssqlPort = ini.ReadInteger(kDb, QStringLiteral("mssqlPort"), 5432);
    MssqlDb = ini.ReadString(kDb, QStringLiteral("mssqlDb"));
    MssqlUser = ini.ReadString(kDb, QStringLiteral("mssqlUser"));
    // An earlier release kept the password here; it moves to the secret store on the next save.
    MssqlPw = DecodeScrambled(ini.ReadString(kDb, QStringLiteral("mssqlPw")));
    MssqlSsl = ini.ReadBool(kDb, QStringLiteral("mssqlSsl"), false);
    JetFile = DecodeScrambled(ini.ReadString(kDb, QStringLiteral("jetfile")));
    JetUser = ini.ReadString(kDb, QStringLiteral("jetUser"));
    JetPw = DecodeScrambled(ini.ReadString(kDb, QStringLiteral("jetPw")));
    DipUrl = ini.ReadString(kDb, QStringLiteral("dipUrl"));
    DipUser = ini.ReadString(kDb, QStringLiteral("dipUser"));
    const QString stored = DecodeScrambled(ini.ReadString(kDb, QStringLiteral("ConnStr")));
    ConnStr = withoutPassword(stored);
    if (MssqlPw.isEmpty())
        MssqlPw = TDatabase::ConnectionValue(stored, QStringLiteral("Password"));
    PasswordInFile = !MssqlPw.isEmpty();
    if (!PasswordInFile && !MssqlServer.isEmpty()) {
        try {
            MssqlPw = SecretStore().Read(Account()).value_or(QString());
        } catch (const EZnError& e) {
            PasswordError = e.Message();   // the connection then asks libpq's own sources
        }
    }
    LastLoginId = ini.ReadString(QStringLiteral("Login"), QStringLiteral("LastLoginId"));
}

TServerAccount TDBConfiger::Account() const { return {MssqlServer, MssqlPort, MssqlDb, MssqlUser}; }

QString TDBConfiger::PasswordPlace() const { return SecretStore().Describe(); }

void TDBConfiger::CheckConnectionValue(const QString& fieldCaption, const QString& value)
{
    if (value.contains(u';'))
        throw EZnError(QStringLiteral("%1不能包含分号\";\".").arg(fieldCaption));
}

QString TDBConfiger::buildConnStr() const
{
    switch (ProviderIdx) {
    case pvPostgres: {
        CheckConnectionValue(QStringLiteral("服务器"), MssqlServer);
        CheckConnectionValue(QStringLiteral("数据库名"), MssqlDb);
        CheckConnectionValue(QStringLiteral("登陆名"), MssqlUser);
        CheckConnectionValue(QStringLiteral("密码"), MssqlPw);
        if (MssqlPw.contains(u'\n') || MssqlPw.contains(u'\r'))
            throw EZnError(QStringLiteral("密码不能包含换行."));
        // the password is never part of what cfg.ini keeps
        return TDbDialect::ServerConnectionString(
            {MssqlServer, SmartConnect ? QString() : QString::number(MssqlPort), MssqlDb, MssqlUser, QString(), MssqlSsl});
    }
    case pvSqliteFile:
        // Built from the file even when DefaultCon is set: ConnectionString() substitutes the
        // default file, so unticking the box brings the typed file back.
        CheckConnectionValue(QStringLiteral("数据库文件"), JetFile);
        return QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(JetFile);
    default:
        return {};
    }
}

QString TDBConfiger::ServerConnectionString() const
{
    TDBConfiger server = *this;
    server.ProviderIdx = pvPostgres;
    return withPassword(server.buildConnStr(), MssqlPw);
}

void TDBConfiger::Save()
{
    const QString built = buildConnStr();
    // the password first: a store that refuses it leaves cfg.ini as it was
    if (!MssqlServer.isEmpty()) {
        if (MssqlPw.isEmpty())
            SecretStore().Remove(Account());
        else
            SecretStore().Write(Account(), MssqlPw);
    }

    TIniFile ini(m_fileName);
    ini.WriteString(kDb, QStringLiteral("mssqlServer"), MssqlServer);
    ini.WriteInteger(kDb, QStringLiteral("mssqlPort"), MssqlPort);
    ini.WriteString(kDb, QStringLiteral("mssqlDb"), MssqlDb);
    ini.WriteString(kDb, QStringLiteral("mssqlUser"), MssqlUser);
    ini.WriteString(kDb, QStringLiteral("mssqlPw"), QString());
    ini.WriteBool(kDb, QStringLiteral("mssqlSsl"), MssqlSsl);
    ini.WriteString(kDb, QStringLiteral("jetfile"), EncodeScrambled(JetFile));
    ini.WriteString(kDb, QStringLiteral("jetUser"), JetUser);
    ini.WriteString(kDb, QStringLiteral("jetPw"), EncodeScrambled(JetPw));
    ini.WriteString(kDb, QStringLiteral("dipUrl"), DipUrl);
    ini.WriteString(kDb, QStringLiteral("dipUser"), DipUser);
    ini.WriteInteger(kDb, QStringLiteral("providerIdx"), ProviderIdx);
    ini.WriteBool(kDb, QStringLiteral("defaultCon"), DefaultCon);
    ini.WriteString(kDb, QStringLiteral("ConnStr"), EncodeScrambled(built));
    ini.UpdateFile();
    ConnStr = built;
    PasswordInFile = false;
}

void TDBConfiger::SaveLastLoginId(const QString& loginId)
{
    TIniFile ini(m_fileName);
    ini.WriteString(QStringLiteral("Login"), QStringLiteral("LastLoginId"), loginId);
    ini.UpdateFile();
    LastLoginId = loginId;
}

QString TDBConfiger::ConnectionString() const
{
    if (ProviderIdx == pvSqliteFile && DefaultCon)
        return QStringLiteral("Provider=QSQLITE;Data Source=%1;").arg(DefaultDatabasePath());
    if (ProviderIdx == pvDip)
        return FetchDipConnection();
    // the server's password belongs to a server connection only, never to a database file's
    const bool server = TDatabase::ConnectionValue(ConnStr, QStringLiteral("Provider")).compare(QStringLiteral("QPSQL"), Qt::CaseInsensitive) == 0;
    return server ? withPassword(ConnStr, MssqlPw) : ConnStr;
}

QString TDBConfiger::FetchDipConnection() const
{
    const QString failed = QStringLiteral("无法获得DIP连接信息,请检查网络是否畅通.");
    const QUrl url(QStringLiteral("%1?user=%2")
                       .arg(DipUrl, QString::fromLatin1(QUrl::toPercentEncoding(DipUser))));

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(DipTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(DipTimeoutMs);
    // The operator cannot start anything else while the program waits for its database.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError || status >= 400) {
        reply->abort();
        ShowInfo(failed);
        return {};
    }

    // Lines as a string list takes them: CR, LF or CRLF end a line, and a final line break does
    // not start another line.
    const QString body = QString::fromUtf8(reply->readAll());
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = body.split(lineBreak);
    if (lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != 5)
        return {};

    const QString& host = lines[0];
    const QString& port = lines[1];
    const QString& login = lines[2];
    const QString& password = lines[3];
    const QString& database = lines[4];
    bool portOk = true;
    if (!port.trimmed().isEmpty())
        port.trimmed().toInt(&portOk);
    const bool injects = host.contains(u';') || port.contains(u';') || login.contains(u';')
                         || password.contains(u';') || database.contains(u';');
    if (!portOk || injects) {
        ShowInfo(failed);
        return {};
    }
    return TDbDialect::ServerConnectionString({host, port, database, login, password, false});
}
