/*
 * Manages operators: it loads one by login id, checks typed passwords against stored hashes,
 * checks rights, logs in and edits the operator table. A login loads a private TOperator and
 * checks the password, which may store a fresh hash. Only then does it replace the process-wide
 * CurrentOperator, which rights checks and CheckDelete read later. Each write to the operator
 * table runs inside InTransaction together with its log entry, and TOperatorSet then mirrors the
 * change in its loaded rows so the list needs no reload.
 */
#include "Operator.h"

#include "OpLog.h"
#include "PasswordHash.h"
#include "Rights.h"
#include "base/Errors.h"
#include "data/Prompt.h"

#include <QDebug>
#include <QSqlQuery>

namespace {

// Compared exactly in HasRight, RequireSa and Open, but without letter case in CheckDelete.
const QString SuperUser = QStringLiteral("sa");

// Reads the stored values for the log's before-state. Password stays empty, so the stored hash
// never reaches a log entry, and an unknown id gives all-empty values.
TOperatorValues storedOperator(TDatabase& db, const QString& loginId)
{
    QSqlQuery q = db.Select(QStringLiteral("select LoginId,Name,Contact,[Note],Rights from operator where LoginId=:LoginId"),
                            {MakeParam(QStringLiteral("LoginId"), loginId)});
    TOperatorValues v;
    if (q.next())
        v = {q.value(0).toString(), QString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
             q.value(4).toString()};
    return v;
}

// Inside the write: the log's entry, from the values before and after (null: none).
void recordOperator(TOperatorSet& set, const QString& action, const TOperatorValues* was, const TOperatorValues* now)
{
    // A missing side is compared as all-empty values, so an Add logs every field from empty and a
    // Delete logs every field to empty.
    const TOperatorValues empty;
    const TOperatorValues& a = was ? *was : empty;
    const TOperatorValues& b = now ? *now : empty;
    // The entry names the operator after the change, or before it for a delete.
    TOpLogEntry entry(action, OpKind::Operator, (now ? b : a).LoginId, (now ? b : a).Name);
    entry.Change(set.UserIdField->DisplayLabel(), a.LoginId, b.LoginId);
    entry.Change(set.NameField->DisplayLabel(), a.Name, b.Name);
    entry.Change(set.ContactField->DisplayLabel(), a.Contact, b.Contact);
    entry.Change(set.NoteField->DisplayLabel(), a.Note, b.Note);
    entry.Change(set.RightsField->DisplayLabel(), a.Rights, b.Rights);
    // that it changed, never the password nor its hash
    if (now && !now->Password.isEmpty())
        entry.Change(set.PasswdField->DisplayLabel(), QString(), QStringLiteral("(已更改)"));
    RecordOp(set.Database(), entry);
}

} // namespace

void TOperator::LoadOperator(const QString& loginId)
{
    // Cleared first, so no match, or several matches without an exact one, leaves the operator
    // empty.
    Clear();
    // Login ids match whatever the letter case, on every engine.
    TRecordSet& rs = SharedRecordSet();
    // Goes through the shared record set, which is closed again at the end.
    rs.OpenSql(QStringLiteral("select LoginId,Password,Name,Contact,[Note],Rights from operator "
                              "where lower(LoginId)=lower(:LoginId)"),
               {MakeParam(QStringLiteral("LoginId"), loginId)});
    TDataSet* ds = rs.DataSet();
    // Ids stored before this rule may differ in case only: then the exact one wins.
    bool found = ds->RecordCount() == 1;
    // Several rows can match only when stored ids differ just in case; Locate then looks for the
    // id as typed, and finding none keeps found false.
    if (ds->RecordCount() > 1)
        found = ds->Locate(ds->Fields(0)->FieldName, loginId);
    if (found) {
        // Columns are read by position, in the order of the select above.
        LoginId = ds->Fields(0)->AsString();
        Password = ds->Fields(1)->AsString();
        Name = ds->Fields(2)->AsString();
        Contact = ds->Fields(3)->AsString();
        Note = ds->Fields(4)->AsString();
        Rights = ds->Fields(5)->AsString();
    }
    ds->Close();
}

bool TOperator::CheckPassword(const QString& typed)
{
    if (LoginId.isEmpty())
        return false;
    // VerifyPassword also accepts a stored plain password compared as text, and
    // PasswordNeedsRehash always reports such a value.
    if (!VerifyPassword(typed, Password))
        return false;
    if (PasswordNeedsRehash(Password)) {
        // Hashed from the typed password, which is at hand here only because it has just matched.
        const QString hash = HashPassword(typed);
        try {
            storePassword(hash);
        } catch (const EZnError&) {
            // a read-only database must not lock the operator out; the next login tries again
            qWarning().noquote() << QStringLiteral("could not rehash the stored password of %1").arg(LoginId);
        }
    }
    // Success does not depend on the rehash having been stored.
    return true;
}

void TOperator::storePassword(const QString& hash)
{
    // Matches the exact LoginId that was loaded, not a lower-cased one; the member Password
    // changes only after exactly one row was updated.
    const int n = Db().ExecSql(QStringLiteral("update operator set [Password]=:Password where LoginId=:LoginId"),
                               {MakeParam(QStringLiteral("Password"), hash), MakeParam(QStringLiteral("LoginId"), LoginId)});
    // the operator's row may have been deleted since the login
    if (n != 1)
        throw EZnError(QStringLiteral("操作员 %1 已不存在, 密码没有更改.").arg(LoginId));
    Password = hash;
}

bool TOperator::HasRight(int right) const
{
    // Rights is a comma list of right numbers; "sa" needs none stored.
    return LoginId == SuperUser || CommaListHas(Rights, right);
}

bool TOperator::CheckRight(int right, bool abort) const
{
    if (HasRight(right))
        return true;
    ShowInfo(QStringLiteral("对不起,您没有该功能的操作权限,请与管理员联系(%1).").arg(right));
    // Abort ends the current action without a further message; with abort false the caller gets
    // false and decides.
    if (abort)
        Abort();
    return false;
}

void TOperator::RequireSa() const
{
    if (LoginId == SuperUser)
        return;
    ShowInfo(QStringLiteral("只有系统用户(sa)才能执行此操作."));
    Abort();
}

bool TOperator::ChangePassword(const QString& current, const QString& newPassword)
{
    // An empty operator or a wrong current password ends here, before anything is written.
    if (LoginId.isEmpty() || !VerifyPassword(current, Password)) {
        ShowInfo(QStringLiteral("当前密码验证失败,请确认并重新输入."));
        return false;
    }
    try {
        // The new hash and its log entry are written in one transaction; an EZnError from either
        // is shown and turns into false.
        InTransaction(Db(), [&] {
            storePassword(HashPassword(newPassword));
            TOpLogEntry entry(OpAction::Change, OpKind::Operator, LoginId, Name);
            // The log says only that the password changed, never the value.
            entry.Change(QStringLiteral("密码"), QString(), QStringLiteral("(已更改)"));
            RecordOp(Db(), entry);
        });
    } catch (const EZnError& e) {
        ShowInfo(e.Message());
        return false;
    }
    ShowInfo(QStringLiteral("密码更改成功! 下次登陆时请使用新密码."));
    return true;
}

TOperator& CurrentOperator()
{
    // Created on first use and empty until LoginOperator assigns it.
    static TOperator current;
    return current;
}

bool LoginOperator(const QString& loginId, const QString& password)
{
    // Checked on a private operator first, so a failed attempt leaves the current one as it was.
    TOperator candidate;
    candidate.LoadOperator(loginId);
    // the attempt is recorded by the login id typed, never with the password
    if (!candidate.CheckPassword(password)) {
        // No operator may have been found, so the typed id serves as object id, name and LoginId
        // of the entry.
        TOpLogEntry failed(OpAction::LoginFailed, OpKind::Operator, loginId, loginId);
        failed.LoginId = loginId;
        RecordOpQuietly(Db(), failed);
        return false;
    }
    // The whole candidate, its stored hash included, becomes the current operator only after the
    // password matched.
    CurrentOperator() = candidate;
    RecordOpQuietly(Db(), TOpLogEntry(OpAction::Login, OpKind::Operator, candidate.LoginId, candidate.Name));
    try {
        // Each successful login also purges log entries older than the configured keep days.
        PurgeOpLog(Db(), OpLogKeepDays(Db()));
    } catch (const EZnError&) {
        // old entries wait for the next login
    }
    return true;
}

bool CommandLineLogin(const QStringList& arguments)
{
    // Any count other than three, none included, means no automatic login.
    if (arguments.size() != 3)
        return false;
    return LoginOperator(arguments[0], arguments[1]);
}

// ---- TOperatorSet

TOperatorSet::TOperatorSet(TDatabase* database) : TRecordSet(database)
{
    // These captions are what recordOperator writes as the names of the changed fields.
    UserIdField = AddField<TStringField>(QStringLiteral("LoginId"), QStringLiteral("登陆名"), true, 30);
    PasswdField = AddField<TStringField>(QStringLiteral("Password"), QStringLiteral("密码"), false, 200);
    NameField = AddField<TStringField>(QStringLiteral("Name"), QStringLiteral("姓名"), true, 50);
    ContactField = AddField<TStringField>(QStringLiteral("Contact"), QStringLiteral("联系方式"), true, 100);
    NoteField = AddField<TStringField>(QStringLiteral("Note"), QStringLiteral("备注"), true, 100);
    RightsField = AddField<TMemoField>(QStringLiteral("Rights"), QStringLiteral("权限"));
    // The stored hash is kept only to carry the row; no view or export may show it.
    PasswdField->ReadOnly = true;
    // The set loads its rows at construction.
    Open();
}

void TOperatorSet::Open()
{
    // Excludes only the id stored exactly as "sa".
    OpenSql(QStringLiteral("select * from operator where LoginId<>'sa'"));
}

void TOperatorSet::Add(const TOperatorValues& v)
{
    // The same id, or one that differs only in letter case, which the login could not tell apart
    // (the table's key would refuse only the first, and with the database's own text).
    const QVariant other = Database().SelectValue(
        QStringLiteral("select LoginId from operator where lower(LoginId)=lower(:LoginId)"),
        {MakeParam(QStringLiteral("LoginId"), v.LoginId)});
    // The message names the id as stored, which may differ in case from the one typed.
    if (!other.isNull())
        throw EZnError(QStringLiteral("登陆名 %1 已经存在.").arg(other.toString()));

    // Hashed before the transaction; the same hash goes into the table and into the loaded row.
    const QString hash = HashPassword(v.Password);
    InTransaction(Database(), [&] {
        Database().Execute(
            QStringLiteral("insert into operator(LoginId,[Password],Name,Contact,[Note],Rights)"
                           "values(:LoginId,:Password,:Name,:Contact,:Note,:Rights)"),
            {MakeParam(QStringLiteral("LoginId"), v.LoginId), MakeParam(QStringLiteral("Password"), hash),
             MakeParam(QStringLiteral("Name"), v.Name), MakeParam(QStringLiteral("Contact"), v.Contact),
             MakeParam(QStringLiteral("Note"), v.Note), MakeParam(QStringLiteral("Rights"), v.Rights)});
        // Logged with the typed values; recordOperator notes only that a password was set, never
        // the text or hash.
        recordOperator(*this, OpAction::Add, nullptr, &v);
    });
    // After the transaction, the new row is added to the loaded set, so the list matches the table
    // without a reload.
    m_ds->Append();
    UserIdField->SetValue(v.LoginId);
    PasswdField->SetValue(hash);
    NameField->SetValue(v.Name);
    ContactField->SetValue(v.Contact);
    NoteField->SetValue(v.Note);
    RightsField->SetValue(v.Rights);
    m_ds->Post();
}

void TOperatorSet::Update(const TOperatorValues& v)
{
    // Shared by both statements; the password statement appends its own parameter.
    const TDBParameters common = {
        MakeParam(QStringLiteral("Name"), v.Name), MakeParam(QStringLiteral("Contact"), v.Contact),
        MakeParam(QStringLiteral("Note"), v.Note), MakeParam(QStringLiteral("Rights"), v.Rights),
        MakeParam(QStringLiteral("LoginId"), v.LoginId)};
    QString hash;
    InTransaction(Database(), [&] {
        // Read inside the transaction, before the update, so the log shows the values as they
        // were.
        const TOperatorValues was = storedOperator(Database(), v.LoginId);
        if (v.Password.isEmpty()) {
            // the editor never shows the stored password: empty means "keep it"
            Database().Execute(QStringLiteral("update operator set Name=:Name,Contact=:Contact,[Note]=:Note,"
                                              "Rights=:Rights where LoginId=:LoginId"),
                               common);
        } else {
            // hash stays empty when the password is kept, which later leaves the loaded row's hash
            // alone.
            hash = HashPassword(v.Password);
            TDBParameters params = common;
            params.append(MakeParam(QStringLiteral("Password"), hash));
            Database().Execute(QStringLiteral("update operator set [Password]=:Password,Name=:Name,Contact=:Contact,"
                                              "[Note]=:Note,Rights=:Rights where LoginId=:LoginId"),
                               params);
        }
        recordOperator(*this, OpAction::Change, &was, &v);
    });
    // An id not in the loaded set, such as "sa", is updated in the table but not in the list.
    if (!m_ds->Locate(UserIdField->FieldName, v.LoginId))
        return;
    m_ds->Edit();
    if (!hash.isEmpty())
        PasswdField->SetValue(hash);
    NameField->SetValue(v.Name);
    ContactField->SetValue(v.Contact);
    NoteField->SetValue(v.Note);
    RightsField->SetValue(v.Rights);
    m_ds->Post();
}

void TOperatorSet::CheckDelete(const QString& loginId) const
{
    // Compared without case, so "SA" is refused like "sa".
    if (loginId.compare(SuperUser, Qt::CaseInsensitive) == 0)
        throw EZnError(QStringLiteral("不能删除系统用户(sa)."));
    if (loginId.compare(CurrentOperator().LoginId, Qt::CaseInsensitive) == 0)
        throw EZnError(QStringLiteral("不能删除当前登陆的操作员 %1.").arg(loginId));
}

void TOperatorSet::Delete(const QString& loginId)
{
    // Checked before the transaction opens, so a refused id writes nothing.
    CheckDelete(loginId);
    InTransaction(Database(), [&] {
        // Read before the row is deleted, so the log can show what was removed.
        const TOperatorValues was = storedOperator(Database(), loginId);
        Database().Execute(QStringLiteral("delete from operator where LoginId=:LoginId"),
                           {MakeParam(QStringLiteral("LoginId"), loginId)});
        recordOperator(*this, OpAction::Delete, &was, nullptr);
    });
    // Only the loaded row, if there is one, is removed once the table's row is gone.
    if (m_ds->Locate(UserIdField->FieldName, loginId))
        m_ds->Delete();
}

QStringList TOperatorSet::LoginIds() const
{
    QStringList ids;
    // Reads each row through RowAt, leaving the set's current record where it was.
    for (int k = 0; k < m_ds->RecordCount(); ++k)
        ids << UserIdField->ValueAt(m_ds->RowAt(k)).toString();
    return ids;
}
