/*
 * Brings an older release's data into the current database by running a line-based script from the
 * program's folder. UpgradeVersions lists the releases offered. Run checks that the chosen
 * release's script exists, and for a file database that its older database file exists too, then
 * hands the script to RunScript. RunScript executes the lines in one transaction, asks the
 * operator at each showmessage line, rebuilds the kept stock and commits, or rolls back on a
 * cancel or an EZnError. Attached older files are released afterwards whatever the outcome.
 */
#include "DBUpgrade.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "data/Prompt.h"
#include "base/Home.h"
#include "stock/StockBal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A plain box, without the information frame.
void plain(const QString& text) { Prompter().Prompt(TPromptKind::Info, text, TPromptButtons::Ok); }

} // namespace

const QList<TUpgradeVersion>& UpgradeVersions()
{
    // Built once, on the first call. Run indexes this list directly, so the position of each entry
    // decides which release a given index upgrades.
    static const QList<TUpgradeVersion> versions = {
        {QStringLiteral("2.70-2.84"), QStringLiteral("34f270t284"), QStringLiteral("znckmini.mdb")},
        {QStringLiteral("2.85-2.89"), QStringLiteral("34f285t289"), QStringLiteral("znck.mdb")},
        {QStringLiteral("2.90-2.91"), QStringLiteral("34f290t291"), QStringLiteral("znck29.mdb")},
        {QStringLiteral("3.00-3.10"), QStringLiteral("34f300t310"), QStringLiteral("znck3.mdb")},
        {QStringLiteral("3.33"), QStringLiteral("34f333"), QStringLiteral("znck.mdb")},
    };
    return versions;
}

TDBUpgrade::TDBUpgrade(TDatabase& db) : Folder(HomeFolder()), m_db(db) {}

QString TDBUpgrade::Expand(const QString& line) const
{
    static const QRegularExpression dir(QStringLiteral("%dir"), QRegularExpression::CaseInsensitiveOption);
    // The trailing '/' is dropped unless the folder is a bare "/". With folder "/opt/app", a
    // script's "%dir/old.mdb" becomes "/opt/app/old.mdb" with a single separator.
    QString folder = QDir::cleanPath(Folder);
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QString out = line;
    out.replace(dir, folder);
    return out;
}

TUpgradeResult TDBUpgrade::Run(int index)
{
    // An empty selection (-1) lands here, and so does any index past the list's end. Nothing is
    // read and nothing runs.
    if (index < 0 || index >= UpgradeVersions().size()) {
        plain(QStringLiteral("必须选择升级方式"));
        return TUpgradeResult::NotRun;
    }
    const TUpgradeVersion& v = UpgradeVersions().at(index);
    const QString oldFile = QDir(Folder).filePath(v.OldFile);
    const QString script = QDir(Folder).filePath(v.Script + QStringLiteral(".sql"));
    // a server's script reads the older data from the server itself
    if (!m_db.IsSqlServer() && !QFileInfo::exists(oldFile)) {
        plain(QStringLiteral("旧版数据库文件不存在:") + QDir::toNativeSeparators(oldFile));
        return TUpgradeResult::NotRun;
    }
    if (!QFileInfo::exists(script)) {
        plain(QStringLiteral("sql升级文件不存在."));
        return TUpgradeResult::NotRun;
    }
    return RunScript(script);
}

TUpgradeResult TDBUpgrade::RunScript(const QString& scriptPath)
{
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        plain(QStringLiteral("sql升级文件不存在."));
        return TUpgradeResult::NotRun;
    }
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    if (text.isEmpty()) {
        plain(QStringLiteral("sql升级文件为空."));
        return TUpgradeResult::Empty;
    }
    // Splitting on '\n' and then chopping a trailing '\r' accepts both line-end styles. For
    // example, "a\r\nb\r\n" splits into "a\r", "b\r" and "", and ends as "a" and "b".
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();   // the line break that ends the last line starts no new one
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);

    // The result stays Committed unless a showmessage prompt is refused. statement is declared
    // outside the try so that the error message can quote the statement that was running.
    TUpgradeResult result = TUpgradeResult::Committed;
    QString statement;
    try {
        m_db.BeginTrans();
        for (int i = 0; i < lines.size(); ++i) {
            // Progress counts skipped lines as well. Its total is therefore the line count after
            // the final empty line has been removed.
            if (Progress)
                Progress(i + 1, lines.size());
            const QString& line = lines[i];
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("//")))
                continue;
            // The keyword must start the raw, untrimmed line. The prompt shows everything after
            // its 11 characters, so "showmessageGo on?" asks "Go on?".
            if (line.startsWith(QLatin1String("showmessage"))) {
                if (!Prompter().Prompt(TPromptKind::Confirm, QStringLiteral("\r\n") + line.mid(11), TPromptButtons::OkCancel)) {
                    result = TUpgradeResult::Cancelled;
                    break;
                }
                continue;
            }
            statement = Expand(line);
            m_db.Execute(statement);
        }
        if (result == TUpgradeResult::Committed) {
            // the script brought bills of the older file: the kept stock is made from them
            RebuildStockBal(m_db);
            m_db.CommitTrans();
        } else {
            m_db.RollbackTrans();
        }
    } catch (const EZnError& e) {
        // An EZnError from any statement, from the stock rebuild or from the commit undoes the
        // whole script. The operator sees the error together with the last statement that was
        // assigned.
        m_db.RollbackTrans();
        ShowInfo(QStringLiteral("对不起! 数据库升级失败.详细如下:\r\n") + e.Message() + QStringLiteral("\r\n")
                 + QStringLiteral("附当时语句是:") + statement);
        result = TUpgradeResult::Failed;
    }

    // older files the script attached are let go once the transaction is over
    try {
        // This runs after every outcome, including a failure. Its own error is swallowed, so a
        // committed upgrade is never reported as failed.
        m_db.Dialect().ReleaseAttached(m_db);
    } catch (const EZnError&) {
        // a file left attached goes with the connection, which the restart closes
    }

    // Only a commit announces success and the restart. Cancelled returns silently; the other
    // results have already shown their message.
    if (result == TUpgradeResult::Committed)
        ShowInfo(QStringLiteral("恭喜! 数据库升级成功,软件将重新启动!"));
    return result;
}
