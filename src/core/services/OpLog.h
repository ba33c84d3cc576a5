#pragma once

#include "data/Database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>

// The operations log: who changed what and when. Every entry is written in the transaction of
// the change it records, so a change rolled back leaves no entry and a committed one always has
// its entry. Each entry's hash covers its content and the previous entry's hash (SHA-256), so an
// entry changed, removed or inserted by other means than the program breaks the chain.

// What an entry says happened.
namespace OpAction {
inline const QString Add = QStringLiteral("新增");
inline const QString Change = QStringLiteral("修改");
inline const QString Delete = QStringLiteral("删除");
inline const QString Check = QStringLiteral("审核");
inline const QString Uncheck = QStringLiteral("取消审核");
inline const QString Login = QStringLiteral("登陆");
inline const QString LoginFailed = QStringLiteral("登陆失败");
inline const QString Import = QStringLiteral("导入");
inline const QString Carry = QStringLiteral("结转");
inline const QString Init = QStringLiteral("初始化");
inline const QString Backup = QStringLiteral("备份");
inline const QString Restore = QStringLiteral("恢复");
inline const QString Upgrade = QStringLiteral("升级");
inline const QString Migrate = QStringLiteral("迁移");
inline const QString Purge = QStringLiteral("清除旧日志");
// every action, in the order the criteria list offers them
QStringList All();
} // namespace OpAction

// What kind of object an entry is about.
namespace OpKind {
inline const QString Ware = QStringLiteral("货品");
inline const QString WareClass = QStringLiteral("货品类别");
inline const QString House = QStringLiteral("仓库");
inline const QString Supplier = QStringLiteral("供应商");
inline const QString Client = QStringLiteral("客户");
inline const QString Dept = QStringLiteral("部门");
inline const QString Employee = QStringLiteral("职员");
inline const QString IoType = QStringLiteral("出入库类型");
inline const QString Operator = QStringLiteral("操作员");
inline const QString Setting = QStringLiteral("系统设置");
inline const QString Company = QStringLiteral("公司资料");
inline const QString Report = QStringLiteral("报表模板");
inline const QString Database = QStringLiteral("数据库");
inline const QString Log = QStringLiteral("操作日志");
} // namespace OpKind

struct TOpLogField {
    QString Caption;
    QString Old;
    QString New;
    bool operator==(const TOpLogField&) const = default;
};

// The fields of an entry, written as they are added straight into the JSON text the log stores,
// [["caption","old","new"],...]: a bill's entry holds a hundred of them.
class TOpLogFields {
public:
    // Adds the field; its caption may come in pieces, joined as it is written.
    void Add(std::initializer_list<QStringView> caption, QStringView oldValue, QStringView newValue);
    void Add(QStringView caption, QStringView oldValue, QStringView newValue) { Add({caption}, oldValue, newValue); }
    // Adds the field unless old and new are the same.
    void Change(std::initializer_list<QStringView> caption, QStringView oldValue, QStringView newValue)
    {
        if (oldValue != newValue)
            Add(caption, oldValue, newValue);
    }
    void Change(QStringView caption, QStringView oldValue, QStringView newValue) { Change({caption}, oldValue, newValue); }
    bool isEmpty() const { return m_text.isEmpty(); }
    // As stored: null without any field.
    const QString& Text() const { return m_text; }
    QList<TOpLogField> List() const;

private:
    QString m_text;
};

// One entry as the program hands it over; time, operator, program and computer are added when
// it is written.
struct TOpLogEntry {
    TOpLogEntry(QString action, QString kind, QString objId = {}, QString objName = {})
        : Action(std::move(action)), ObjKind(std::move(kind)), ObjId(std::move(objId)), ObjName(std::move(objName))
    {
    }
    QString Action;
    QString ObjKind;
    QString ObjId;
    QString ObjName;   // code and/or name, or what the action worked on (a file, a date)
    TOpLogFields Fields;
    QString LoginId;   // who did it when nobody is logged in yet (a failed login); else the operator

    // Adds the field unless old and new are the same.
    void Change(QStringView caption, QStringView oldValue, QStringView newValue) { Fields.Change(caption, oldValue, newValue); }
};

// The program named in entries: "znck" unless the process says otherwise ("znck-cli").
void SetOpLogProgram(const QString& program);
QString OpLogProgram();

// Writes the entry inside the open transaction of `db`, or in one of its own when none is open.
// Time from the database's clock, the operator logged in, this program and this computer. Takes
// the log's write lock, so two programs writing at once each continue the chain. Throws
// EZnError like any statement of the change, which then rolls back with it.
void RecordOp(TDatabase& db, const TOpLogEntry& entry);
// Whether RecordOp writes entries: it always does, unless a benchmark turns it off to compare a
// save with its entry against the same save without.
void SetOpLogRecording(bool on);
bool OpLogRecording();

// Runs `work` in the open transaction of `db`, or in one of its own: a change and its entry
// commit together.
void InWriteTransaction(TDatabase& db, const std::function<void()>& work);
// The entry of a numbered setting that changed from `old` to `now` (none when equal).
void RecordSettingChange(TDatabase& db, int key, const QString& old, const QString& now);
// RecordOp on its own transaction, for something already done outside the database (a backup
// file written): a failure to record is swallowed, the work itself stands.
void RecordOpQuietly(TDatabase& db, const TOpLogEntry& entry);

// A stored value as an entry shows it: numbers without trailing zeros, dates as 2008-02-01,
// booleans as 是/否, NULL as "".
QString OpLogValue(const QVariant& value);

// The fields of an entry as stored in column Fields.
QList<TOpLogField> ParseOpLogFields(const QString& text);

// What the log window and the command line select.
struct TOpLogCriteria {
    QDate From;        // null: no lower bound
    QDate To;          // null: no upper bound
    QString LoginId;   // exact, letter case ignored
    QString Action;
    QString ObjKind;
    QString Text;      // inside the object's name or the field values
    qint64 BelowId = 0; // > 0: only entries older than this one (the next page)
};
// The statement's condition ("1=1" and the criteria) and its parameters.
QString OpLogWhere(const TOpLogCriteria& criteria, TDBParameters* params);

// The result of following the chain from the first entry kept to the last.
struct TOpLogCheck {
    bool Ok = true;
    qint64 Entries = 0;    // entries read
    qint64 Position = 0;   // 1-based position of the first bad entry among those kept
    qint64 Id = 0;         // its Id
    QString Problem;       // for the operator, in Chinese
};
TOpLogCheck VerifyOpLog(TDatabase& db);

// Days the log keeps entries (0: forever, the default).
int OpLogKeepDays(TDatabase& db);
void SetOpLogKeepDays(TDatabase& db, int days);
// Removes the entries older than the kept days, oldest first, and records that as an entry that
// names where the chain now starts. Returns the number removed (0 with 0 days or nothing old).
// Days count back from the database's date, or from `today` when given.
int PurgeOpLog(TDatabase& db, int keepDays, const QDate& today = QDate());
