#pragma once

// What every command of znck-cli shares: its failures, its arguments, the connection and login,
// the rights it checks and how it writes a result.
#include "Output.h"

#include "documents/BillRules.h"
#include "masterdata/MasterRef.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

class TDataSet;
class TPeriodWhere;

namespace cli {

// A failure the program reports as "错误[key]: message" and ends with `code`.
struct ECliError {
    int Code;
    QString Key;
    QString Message;
};

[[noreturn]] void Usage(const QString& message);
[[noreturn]] void Refuse(const QString& key, const QString& message);
void PrintErr(const QString& text);

// What comes before the command, and the command's own arguments (Rest).
struct TGlobal {
    QString Home;
    QString Connect;
    QString ConnectPasswordFile;
    QString User;
    QString PasswordFile;
    QString Command;
    QStringList Rest;
    bool Help = false;
    bool Manual = false;
};

TGlobal ParseGlobal(const QStringList& args);

// The arguments after the command: "--name value" options, "--flag" switches and positionals.
class TArgs {
public:
    TArgs(const QStringList& args, const QStringList& valued, const QStringList& flags);
    bool Flag(const QString& name) const { return m_flags.contains(name); }
    bool Has(const QString& name) const { return m_values.contains(name); }
    QString Value(const QString& name) const { return m_values.value(name); }
    QString Required(const QString& name) const;
    QDate Date(const QString& name) const;
    const QStringList& Positional() const { return m_positional; }

private:
    QMap<QString, QString> m_values;
    QStringList m_flags;
    QStringList m_positional;
};

// --format, --output and --headers, which every command that lists something takes.
extern const QStringList OutputOptions;

void NoPositional(const TArgs& args);

// The output options, checked before anything is read.
TCliFormat FormatOf(const TArgs& args);
// Writes the table as the output options ask; with --headers zh the columns are keyed by their
// Chinese titles instead of the documented keys.
void Write(TCliTable table, const TArgs& args);
// The table keyed as --headers asks.
TCliTable Headed(TCliTable table, const TArgs& args);
// Writes `bytes` where --output says.
void WriteOut(const QByteArray& bytes, const TArgs& args);
void Output(TDataSet& ds, const TArgs& args);

// The row of master data `text` names (an Id, a code or an exact name), once connected; `what` is
// the option or argument it came from. Refused when nothing fits (exit 1) and when a name fits
// more than one row (exit 2, listing them). `path`, when given, narrows the rows first (a type's
// 入库 or 出库).
TMasterRow FindMasterArg(const QString& kind, const QString& what, const QString& text, const QString& path = {});
// The Id of the row option `option` names, -1 when it is not given.
int MasterIdOf(const TArgs& args, const QString& option, const QString& kind, const QString& path = {});
// What a kind is called in messages ("仓库").
QString MasterKindName(const QString& kind);

// Any command line is visible to every user of the machine, so a connection given there must not
// carry a password; "Pwd" is refused too, as a user may well write it.
bool HasPassword(const QString& connection);
// The connection with the password read from a file in place of any (empty) one it names.
QString WithPassword(const QString& connection, const QString& password);
// The first line of `fileName` ("-": standard input).
QString ReadPassword(const QString& fileName);

void Connect(const TGlobal& g, bool create);
// Connects, loads what every list needs and logs in.
void Open(const TGlobal& g);
// Commands that write need an operator, as the windows do.
void RequireLogin(const TGlobal& g);
// A logged-in operator needs the right the window of the same list needs.
void RequireRight(int right);
// Backup and restore are sa's, as in the windows.
void RequireSa();

struct TPeriod {
    QDate From, To;
};

// --from and --to, the first not after the second.
TPeriod PeriodOf(const TArgs& args);
// The criteria look their names up in the shared master sets: made only once connected.
void FillPeriod(TPeriodWhere& where, const TPeriod& p);

// putin, takeout, move or regulate.
TBillKind BillKindOf(const QString& name);

// The help's line before a command's column keys, and the keys of a ware's columns.
QString KeysHelp();
QString WareKeysHelp();

// A core message on one line of standard error.
QString OneLine(const QString& message);

} // namespace cli
