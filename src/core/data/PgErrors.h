#pragma once

#include <QString>

// What the operator reads about a PostgreSQL connection, from the connection string and the
// server's or client library's own texts (English, or the server's Chinese where it speaks it).

// "服务器 host 端口 port 上的数据库 db (登陆名 user)": never the password.
QString PgDescribe(const QString& connectionString);
// The options the client library gets besides host, port, database, user and password: the time
// allowed to connect and the "SSL Mode" the connection string asks for (disable, allow, prefer,
// require, verify-ca, verify-full). Throws EZnError for any other SSL mode.
QString PgConnectOptions(const QString& connectionString);
// A plain Chinese message for the usual failures to connect (wrong password, no such login or
// database, server unreachable, refused by the server's access rules, SSL); other texts are
// shown as they are after a line of our own.
QString PgExplainOpenError(const QString& engineText, const QString& connectionString);
// For a failure to create the tables: a missing right gets the statement the administrator runs.
QString PgExplainCreateError(const QString& engineText, const QString& connectionString);
// An identifier as SQL writes it in double quotes.
QString PgQuoteIdentifier(const QString& name);
