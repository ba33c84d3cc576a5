/*
 * Builds the texts an operator reads about a PostgreSQL connection, and the extra client options,
 * from a connection string read through TDatabase::ConnectionValue. Host and port fall back to
 * localhost and 5432 when the string leaves them empty. The two explain functions test the
 * engine's text, ignoring case, against known English and Chinese phrases, and fill in host, port,
 * database and login from the string. Any identifier placed into a suggested SQL statement goes
 * through PgQuoteIdentifier first.
 */
#include "PgErrors.h"

#include "Database.h"
#include "base/Errors.h"

#include <QRegularExpression>

namespace {

QString value(const QString& connectionString, const char* key)
{
    // The key is passed as Latin-1, so callers can write plain literals such as "User ID".
    return TDatabase::ConnectionValue(connectionString, QString::fromLatin1(key));
}

QString hostOf(const QString& cs)
{
    const QString host = value(cs, "Data Source");
    // An empty or absent Data Source reads as localhost in every message built here.
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

QString portOf(const QString& cs)
{
    const QString port = value(cs, "Port");
    // 5432 is PostgreSQL's usual port, shown when the string names none.
    return port.isEmpty() ? QStringLiteral("5432") : port;
}

bool has(const QString& text, const char* pattern)
{
    // A plain substring test, not a pattern. It reads the pattern as UTF-8 so that Chinese phrases
    // can be matched too.
    return text.contains(QString::fromUtf8(pattern), Qt::CaseInsensitive);
}

} // namespace

QString PgQuoteIdentifier(const QString& name)
{
    QString out = name;
    // Each embedded quote is doubled before the name is wrapped in quotes: a"b becomes "a""b", and
    // an empty name becomes just a pair of quotes.
    out.replace(u'"', QLatin1String("\"\""));
    return u'"' + out + u'"';
}

QString PgDescribe(const QString& cs)
{
    // The password key is never read, so the description can be logged or shown. An empty database
    // or login leaves its slot blank.
    return QStringLiteral("服务器 %1 端口 %2 上的数据库 %3 (登陆名 %4)")
        .arg(hostOf(cs), portOf(cs), value(cs, "Initial Catalog"), value(cs, "User ID"));
}

QString PgConnectOptions(const QString& cs)
{
    // The connect timeout always comes first, and options are joined with semicolons.
    QString options = QStringLiteral("connect_timeout=30");
    // The mode is lowercased, so "Verify-Full" yields "connect_timeout=30;sslmode=verify-full".
    const QString ssl = value(cs, "SSL Mode").toLower();
    // With no SSL Mode, sslmode is left out of the options entirely.
    if (ssl.isEmpty())
        return options;
    static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                      QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    // Only these six names are accepted. Any other value throws EZnError naming it and listing the
    // allowed ones.
    if (!modes.contains(ssl))
        throw EZnError(QStringLiteral("SSL 模式无效: %1 (可用 disable, allow, prefer, require, verify-ca, verify-full)").arg(ssl));
    return options + QStringLiteral(";sslmode=") + ssl;
}

QString PgExplainOpenError(const QString& text, const QString& cs)
{
    const QString host = hostOf(cs), port = portOf(cs);
    const QString database = value(cs, "Initial Catalog"), user = value(cs, "User ID");
    // The tests run in this order and the first match decides the message. Specific causes
    // (password, login, database, SSL, access rules) therefore come before the broad network
    // phrases such as "could not connect".
    if (has(text, "password authentication failed") || has(text, "认证失败"))
        return QStringLiteral("密码不对: 服务器 %1 没有接受登陆名 %2 的密码.\r\n请检查 \"登陆名\" 和 \"密 码\" (区分大小写).")
            .arg(host, user);
    if (has(text, "no password supplied") || has(text, "没有提供口令") || has(text, "没有提供密码"))
        return QStringLiteral("服务器 %1 要求登陆名 %2 提供密码, 请填写 \"密 码\".").arg(host, user);
    // Matches a quoted role name in either language. The quoted name is not used; the login from
    // the connection string is shown instead.
    static const QRegularExpression role(QStringLiteral("(role|角色) \"[^\"]*\" (does not exist|不存在)"));
    if (role.match(text).hasMatch())
        return QStringLiteral("服务器 %1 上没有登陆名 %2.\r\n请检查 \"登陆名\", 或请数据库管理员建立它:\r\n  createuser --pwprompt %3")
            .arg(host, user, user);
    static const QRegularExpression missingDb(QStringLiteral("(database|数据库) \"[^\"]*\" (does not exist|不存在)"));
    if (missingDb.match(text).hasMatch())
        return QStringLiteral("服务器 %1 上没有数据库 %2.\r\n请检查 \"数据库名\", 或请数据库管理员建立一个空的数据库:\r\n  createdb --owner=%3 %2")
            .arg(host, database, user);
    if (has(text, "server does not support SSL"))
        return QStringLiteral("服务器 %1 不支持 SSL 加密连接, 而连接设置要求 SSL.\r\n请取消 \"SSL\" 选项, 或请数据库管理员在服务器上启用 SSL.")
            .arg(host);
    if (has(text, "no pg_hba.conf entry") || has(text, "pg_hba.conf"))
        return QStringLiteral("服务器 %1 不允许登陆名 %2 从这台电脑连接数据库 %3.\r\n请数据库管理员在服务器的 pg_hba.conf 中允许这台电脑, 然后重新载入服务器的设置.")
            .arg(host, user, database);
    if (has(text, "permission denied for database") || has(text, "User does not have CONNECT privilege"))
        return QStringLiteral("登陆名 %1 没有连接数据库 %2 的权限.\r\n请数据库管理员执行:\r\n  GRANT CONNECT ON DATABASE %3 TO %4;")
            .arg(user, database, PgQuoteIdentifier(database), PgQuoteIdentifier(user));
    if (has(text, "too many clients") || has(text, "too many connections"))
        return QStringLiteral("服务器 %1 的连接已满, 请稍后再试, 或请数据库管理员增加 max_connections.").arg(host);
    if (has(text, "the database system is starting up") || has(text, "the database system is shutting down"))
        return QStringLiteral("服务器 %1 上的数据库系统正在启动或关闭, 请稍后再试.").arg(host);
    if (has(text, "could not translate host name") || has(text, "Name or service not known")
        || has(text, "Temporary failure in name resolution"))
        return QStringLiteral("找不到服务器 %1: 这个名称无法解析为地址.\r\n请检查 \"服务器\" 的名称或 IP 地址, 以及网络是否畅通.").arg(host);
    if (has(text, "Connection refused") || has(text, "timeout expired") || has(text, "timed out")
        || has(text, "No route to host") || has(text, "Network is unreachable") || has(text, "could not connect")
        || has(text, "No such file or directory") || has(text, "server closed the connection unexpectedly"))
        return QStringLiteral("无法连接到服务器 %1 的端口 %2.\r\n请检查 \"服务器\" 和 \"端口\" 是否正确, 网络是否畅通, 以及数据库服务器是否已经启动并接受网络连接.")
            .arg(host, port);
    // Nothing matched: the engine's own text is shown after the PgDescribe line.
    return QStringLiteral("无法连接 %1:\r\n%2").arg(PgDescribe(cs), text);
}

QString PgExplainCreateError(const QString& text, const QString& cs)
{
    const QString database = value(cs, "Initial Catalog"), user = value(cs, "User ID");
    // Group 1 takes the schema name that follows either phrase, up to the next whitespace.
    static const QRegularExpression schema(QStringLiteral("(?:permission denied for schema|对模式) (\\S+)"));
    const QRegularExpressionMatch m = schema.match(text);
    // Any permission-denied text gets the grant advice. When no schema was named, the advice uses
    // public.
    if (m.hasMatch() || has(text, "permission denied") || has(text, "权限不够")) {
        const QString name = m.hasMatch() ? m.captured(1) : QStringLiteral("public");
        return QStringLiteral("登陆名 %1 没有在数据库 %2 中建立数据表的权限.\r\n"
                              "请数据库管理员连接到数据库 %2 (如 psql -d %2) 后执行:\r\n  GRANT CREATE ON SCHEMA %3 TO %4;\r\n"
                              "或者让该登陆名成为数据库的所有者:\r\n  ALTER DATABASE %5 OWNER TO %4;")
            .arg(user, database, PgQuoteIdentifier(name), PgQuoteIdentifier(user), PgQuoteIdentifier(database));
    }
    // Any other failure shows the engine text unchanged after one line.
    return QStringLiteral("建立数据表失败: %1").arg(text);
}
