#pragma once

#include "data/QuerySet.h"

#include <QString>
#include <QStringList>

// An operator as loaded from table operator. `Password` holds the stored hash (see
// PasswordHash.h), never a typed password.
class TOperator {
public:
    QString LoginId;
    QString Password;
    QString Name;
    QString Contact;
    QString Note;
    QString Rights;

    // Loads the operator whose login id matches without regard to letter case; an unknown id
    // (or an ambiguous one) leaves the operator empty.
    void LoadOperator(const QString& loginId);
    void Clear() { *this = TOperator(); }
    bool IsEmpty() const { return LoginId.isEmpty(); }

    // Whether `typed` is this operator's password (case-sensitive); false when nobody is loaded.
    // A stored plain password, or a hash weaker than the program makes now, is replaced by a
    // fresh hash once it has matched.
    bool CheckPassword(const QString& typed);

    // "sa" holds every right.
    bool HasRight(int right) const;
    // HasRight; when refused, shows "对不起,您没有该功能的操作权限,请与管理员联系(%d)." and, with
    // `abort`, ends the current action silently.
    bool CheckRight(int right, bool abort = true) const;
    // Unless this is "sa": "只有系统用户(sa)才能执行此操作." and a silent abort.
    void RequireSa() const;

    // The password window's work once it closed with OK: verifies `current`, stores `newPassword`
    // hashed. Shows "当前密码验证失败,请确认并重新输入." and returns false when `current` is wrong.
    bool ChangePassword(const QString& current, const QString& newPassword);

private:
    void storePassword(const QString& hash);
};

// The logged-in operator, empty until the first successful login.
TOperator& CurrentOperator();

// Logs `loginId` in when `password` is right: the current operator is replaced only on success.
bool LoginOperator(const QString& loginId, const QString& password);
// The automatic login from the command line (arguments after the program name): exactly three
// arguments give login id, password and an unused third. False otherwise or when they are wrong.
bool CommandLineLogin(const QStringList& arguments);

// What the operator editor hands over.
struct TOperatorValues {
    QString LoginId;
    QString Password;   // as typed; stored hashed
    QString Name;
    QString Contact;
    QString Note;
    QString Rights;
};

// Every operator but "sa", for the operator list.
class TOperatorSet : public TRecordSet {
public:
    explicit TOperatorSet(TDatabase* database = nullptr);

    TField* UserIdField;
    TField* PasswdField;   // the stored hash: hidden, never shown
    TField* NameField;
    TField* ContactField;
    TField* NoteField;
    TField* RightsField;

    void Open();
    // Inserts the operator (its password hashed) and appends it to the set. A login id that is
    // taken, exactly or in other letter case (which logins could not tell apart), fails with
    // "登陆名 %1 已经存在.".
    void Add(const TOperatorValues& values);
    // Updates the operator found by login id; an empty password keeps the stored one.
    void Update(const TOperatorValues& values);
    // Throws EZnError for an operator that must not be deleted: "sa" and the one logged in.
    void CheckDelete(const QString& loginId) const;
    void Delete(const QString& loginId);

    QStringList LoginIds() const;
};
