#pragma once

#include <QList>
#include <QString>
#include <functional>

class TDatabase;

// A range of older releases whose data a script brings into the current database.
struct TUpgradeVersion {
    QString Text;      // shown in the window's list
    QString Script;    // script file name without ".sql", in the program's folder
    QString OldFile;   // the older release's database file, in the program's folder
};
// In the order of the window's list.
const QList<TUpgradeVersion>& UpgradeVersions();

enum class TUpgradeResult { NotRun, Empty, Cancelled, Failed, Committed };

// Runs an upgrade script on the connection, one statement per line, all in one transaction:
// empty lines and lines starting with "//" are skipped, a line starting with "showmessage" asks
// the operator to go on with the rest of the line, every other line is a statement in which
// "%dir" (any letter case) stands for the program's folder. The messages go through the
// prompter; a failure or a cancelled prompt leaves the database as it was.
class TDBUpgrade {
public:
    explicit TDBUpgrade(TDatabase& db);

    // The program's folder, where scripts and older database files lie (the home folder).
    QString Folder;
    // Called for every line read: (lines done, all lines).
    std::function<void(int done, int total)> Progress;

    // The version at `index` of UpgradeVersions(); -1 when none is selected.
    TUpgradeResult Run(int index);
    TUpgradeResult RunScript(const QString& scriptPath);

    // The statement as it runs: "%dir" in any letter case replaced by the folder.
    QString Expand(const QString& line) const;

private:
    TDatabase& m_db;
};
