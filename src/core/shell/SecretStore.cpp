/*
 * Keeps database passwords behind ISecretStore, either in the desktop keyring through QtKeychain
 * or in a libpq password file. Each keyring job runs in a local event loop, so Read, Write and
 * Remove return only when it ends, and failures become EZnError. The file store rereads the whole
 * file on every call and rewrites it through QSaveFile. SecretStore returns an installed double
 * first, then the keyring when its one-time probe succeeded, else the file store.
 */
#include "SecretStore.h"

#include "base/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("znck");

// Runs a keychain job to its end; a store that does not answer within a minute counts as failed.
void runJob(QKeychain::Job& job)
{
    // Auto-delete is off because the jobs live on the caller's stack. The loop quits on finish or
    // after 60000 ms, and user input is not processed while it waits.
    job.setAutoDelete(false);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(60000);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

[[noreturn]] void keyringFailed(const QKeychain::Job& job)
{
    throw EZnError(QStringLiteral("无法使用系统的密钥环: %1").arg(job.errorString()));
}

// ~/.pgpass fields: ":" and "\" are escaped with "\".
QString escaped(QString field)
{
    field.replace(u'\\', QStringLiteral("\\\\"));
    field.replace(u':', QStringLiteral("\\:"));
    return field;
}

QStringList splitFields(const QString& line)
{
    QStringList fields;
    QString current;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A backslash takes the next character literally, and a trailing backslash stays as
        // itself. Only the first four unescaped colons split, so "h:5432:db:u:a:b" gives the
        // password "a:b".
        if (line[i] == u'\\' && i + 1 < line.size()) {
            current += line[++i];
        } else if (line[i] == u':' && fields.size() < 4) {
            fields << current;
            current.clear();
        } else {
            current += line[i];
        }
    }
    fields << current;
    return fields;
}

QStringList accountFields(const TServerAccount& a)
{
    // An empty host is compared as "localhost", and the port as its decimal text.
    return {a.Host.isEmpty() ? QStringLiteral("localhost") : a.Host, QString::number(a.Port), a.Database, a.User};
}

bool matches(const QStringList& fields, const QStringList& account, bool wildcards)
{
    // Lines without exactly five fields, such as blank ones, never match. Reading lets "*" match
    // any value; rewriting compares literally, so only the account's own line is touched.
    if (fields.size() != 5)
        return false;
    for (int i = 0; i < 4; ++i)
        if (fields[i] != account[i] && !(wildcards && fields[i] == QLatin1String("*")))
            return false;
    return true;
}

ISecretStore* g_installed = nullptr;

} // namespace

QString TServerAccount::Key() const
{
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(User, Host).arg(Port).arg(Database);
}

// ---- the desktop's secret store ---------------------------------------------------------------

bool TKeyringStore::Available()
{
    // The probe runs once per process through this static. Without an application object no event
    // loop can run, so no keyring is assumed. A missing probe entry still shows that the store
    // answers.
    static const bool available = [] {
        if (!QCoreApplication::instance())
            return false;
        QKeychain::ReadPasswordJob probe(kService);
        probe.setKey(QStringLiteral("znck-probe"));
        runJob(probe);
        return probe.error() == QKeychain::NoError || probe.error() == QKeychain::EntryNotFound;
    }();
    return available;
}

QString TKeyringStore::Describe() const { return QStringLiteral("密码保存在系统的密钥环中, 不写入 cfg.ini."); }

std::optional<QString> TKeyringStore::Read(const TServerAccount& account)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(account.Key());
    runJob(job);
    if (job.error() == QKeychain::EntryNotFound)
        return std::nullopt;
    if (job.error() != QKeychain::NoError)
        keyringFailed(job);
    return job.textData();
}

void TKeyringStore::Write(const TServerAccount& account, const QString& password)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(account.Key());
    job.setTextData(password);
    runJob(job);
    if (job.error() != QKeychain::NoError)
        keyringFailed(job);
}

void TKeyringStore::Remove(const TServerAccount& account)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(account.Key());
    runJob(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        keyringFailed(job);
}

// ---- ~/.pgpass ----------------------------------------------------------------------------------

TPgPassStore::TPgPassStore()
    : m_fileName(qEnvironmentVariableIsEmpty("PGPASSFILE") ? QDir::homePath() + QStringLiteral("/.pgpass")
                                                            : qEnvironmentVariable("PGPASSFILE"))
{
}

QString TPgPassStore::Describe() const
{
    return QStringLiteral("没有可用的系统密钥环, 密码保存在 %1 中 (只有您能读取), 不写入 cfg.ini.")
        .arg(QDir::toNativeSeparators(m_fileName));
}

std::optional<QString> TPgPassStore::Read(const TServerAccount& account)
{
    QFile file(m_fileName);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw EZnError(QStringLiteral("无法读取 %1: %2").arg(QDir::toNativeSeparators(m_fileName), file.errorString()));
    const QStringList wanted = accountFields(account);
    // the first line that fits, as libpq takes it
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Carriage returns are stripped so CRLF files still match, and comment lines are skipped
        // before splitting.
        const QString text = QString::fromUtf8(line).remove(u'\r');
        if (text.startsWith(u'#'))
            continue;
        const QStringList fields = splitFields(text);
        if (matches(fields, wanted, true))
            return fields[4];
    }
    return std::nullopt;
}

namespace {
// Rewrites the password file with `account`'s line replaced by `line` (left out when empty).
void rewritePgPass(const QString& fileName, const TServerAccount& account, const QString& line)
{
    QStringList lines;
    QFile in(fileName);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            throw EZnError(QStringLiteral("无法读取 %1: %2").arg(QDir::toNativeSeparators(fileName), in.errorString()));
        lines = QString::fromUtf8(in.readAll()).split(u'\n');
        in.close();
        // Splitting after the final newline leaves an empty last item; dropping it keeps each
        // rewrite from adding a blank line.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    const QStringList wanted = accountFields(account);
    bool replaced = false;
    // The walk runs backwards so removeAt shifts no line still to be visited. The last matching
    // line, met first, takes the new text, and earlier duplicates are removed.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!matches(splitFields(QString(lines[i]).remove(u'\r')), wanted, false))
            continue;
        if (line.isEmpty() || replaced)
            lines.removeAt(i);
        else
            lines[i] = line;
        replaced = true;
    }
    if (!replaced && !line.isEmpty())
        lines.prepend(line);   // before any wildcard line that would match first
    QSaveFile out(fileName);
    // An empty list writes an empty file, not a lone newline.
    const QByteArray bytes = lines.isEmpty() ? QByteArray() : (lines.join(u'\n') + u'\n').toUtf8();
    // libpq reads the file only when nobody else can
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(bytes) != bytes.size() || !out.commit())
        throw EZnError(QStringLiteral("无法写入 %1: %2").arg(QDir::toNativeSeparators(fileName), out.errorString()));
}
} // namespace

void TPgPassStore::Write(const TServerAccount& account, const QString& password)
{
    // a named list: a range over the temporary's `<<` would outlive the temporary
    QStringList values = accountFields(account);
    values << password;
    QStringList fields;
    for (const QString& f : values)
        fields << escaped(f);
    rewritePgPass(m_fileName, account, fields.join(u':'));
}

void TPgPassStore::Remove(const TServerAccount& account)
{
    if (QFile::exists(m_fileName))
        rewritePgPass(m_fileName, account, QString());
}

// ---- the program's choice -----------------------------------------------------------------------

ISecretStore& SecretStore()
{
    if (g_installed)
        return *g_installed;
    static TKeyringStore keyring;
    static TPgPassStore pgpass;
    return TKeyringStore::Available() ? static_cast<ISecretStore&>(keyring) : pgpass;
}

ISecretStore* SetSecretStore(ISecretStore* store) { return std::exchange(g_installed, store); }
