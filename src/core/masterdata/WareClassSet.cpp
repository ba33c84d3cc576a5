/*
 * Keeps an in-memory tree of ware classes whose codes grow by two characters per level, and writes
 * class adds, renames and deletes. Open rebuilds the dataset from wareclass, computes each class's
 * full path, then appends three pseudo-classes. Each write runs in InSaveTransaction, logs the
 * change and raises a notice, then calls Open again so the set shows the result. A child's code is
 * its father's code plus a two-digit suffix from 00 to 99.
 */
#include "WareClassSet.h"

#include "data/ChangeWatch.h"
#include "services/OpLog.h"

#include <QSqlQuery>

#include "MasterSet.h"

#include <QHash>

bool IsSpecialClassCode(const QString& code)
{
    // The three system codes, which are not stored classes; DeleteClass ignores them.
    return code == SysAllClass || code == SysClassedClass || code == SysNulledClass;
}

TWareClassSet::TWareClassSet(TDatabase* database) : m_database(database)
{
    CodeFld = AddFieldDef<TStringField>(QStringLiteral("Code"), QStringLiteral("编码"), true, 50);
    NameFld = AddFieldDef<TStringField>(QStringLiteral("Name"), QStringLiteral("类别名称"), true, 50);
    NoteFld = AddFieldDef<TStringField>(QStringLiteral("Note"), QStringLiteral("备注"), true, 50);
    FatherIndexFld = AddFieldDef<TIntegerField>(QStringLiteral("FatherIdx"), QStringLiteral("父节点位置"));
    PathFld = AddFieldDef<TStringField>(QStringLiteral("Path"), QStringLiteral("类别全称"), true, 500);
}

void TWareClassSet::Open()
{
    TDataSet& ds = *m_ds;
    // The catch below re-enables controls before rethrowing, so an error never leaves them
    // disabled.
    ds.DisableControls();
    try {
        // An open set is emptied and reused; a closed one is created.
        if (ds.Active())
            ds.EmptyDataSet();
        else
            ds.CreateDataSet();
        // FatherIdx: how many codes sort up to the parent's code, i.e. the parent's position
        // (nothing sorts below the empty parent of a top-level class)
        QSqlQuery q = database().Select(QStringLiteral(
            "select Code, Name, [Note], (select count(Code) from wareclass where Code<=substr(a.Code,1,length(a.Code)-2)) "
            "as FatherIdx from wareclass a order by a.Code"));
        QHash<QString, QString> names;
        while (q.next()) {
            const QString code = q.value(0).toString();
            names.insert(code, q.value(1).toString());
            // Path is left null here and filled in by the next loop, once every name is known.
            ds.AppendRecord({code, q.value(1), q.value(2), q.value(3).toInt(), QVariant()});
        }
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const QString code = CodeFld->AsString();
            // The path starts with one backslash and each level adds another before its name, so
            // "0101" under "01" 原料 gets \\原料\钢材.
            QString path = QStringLiteral("\\");
            // code.size() / 2 levels: the last character of an odd-length code is ignored.
            for (int k = 1; k <= code.size() / 2; ++k) {
                const auto it = names.constFind(code.left(2 * k));
                if (it != names.constEnd())   // a missing level is skipped
                    path += QStringLiteral("\\") + *it;
            }
            ds.Edit();
            PathFld->SetValue(path);
            ds.Post();
        }
        // The pseudo-rows have an empty Name and carry their label in Path.
        ds.AppendRecord({SysNulledClass, QString(), QVariant(), QVariant(), QStringLiteral("未分类")});
        ds.AppendRecord({SysClassedClass, QString(), QVariant(), QVariant(), QStringLiteral("已分类")});
        ds.AppendRecord({SysAllClass, QString(), QVariant(), QVariant(), QStringLiteral("全部")});
        ds.First();
    } catch (...) {
        ds.EnableControls();
        throw;
    }
    ds.EnableControls();
}

QString TWareClassSet::GetPath(const QString& code) const
{
    return m_ds->Lookup(QStringLiteral("Code"), {code}, QStringLiteral("Path")).toString();
}

QString TWareClassSet::AddClass(const QString& fatherCode, const QString& name)
{
    TDatabase& db = database();
    QString code;
    InSaveTransaction(db, [&] {
        // The table lock keeps two adds from taking the same suffix.
        db.LockTable(QStringLiteral("wareclass"));
        // the direct children: the father's code and two more characters
        const QVariant last = db.SelectValue(
            QStringLiteral("select Code from wareclass where Code like :Father escape '!' order by Code desc"),
            {MakeParam(QStringLiteral("Father"), EscapeLike(fatherCode) + QStringLiteral("__"))});
        // The first child of a father gets "00".
        QString suffix = QStringLiteral("00");
        if (!last.isNull()) {
            // The highest existing suffix plus 1: children 0100, 0101 and 0103 give "0104"; gaps
            // are never reused.
            const int next = last.toString().right(2).toInt() + 1;
            if (next > 99)
                throw EZnError(QStringLiteral("该类别下已有100个子类别(00至99),不能再增加."));
            suffix = QString::number(next).rightJustified(2, u'0');
        }
        code = fatherCode + suffix;
        // Note is written as a null of string type.
        db.Execute(QStringLiteral("insert into wareclass(Code,Name,[Note])values(:Code,:Name,:Note)"),
                   {MakeParam(QStringLiteral("Code"), code), MakeParam(QStringLiteral("Name"), name),
                    MakeParam(QStringLiteral("Note"), QVariant(QMetaType(QMetaType::QString)))});
        NoteChange(db, QStringLiteral("wareclass"), code);
        TOpLogEntry entry(OpAction::Add, OpKind::WareClass, code, name);
        entry.Change(QStringLiteral("名称"), QString(), name);
        RecordOp(db, entry);
    });
    // Reloads so the new class and its path appear in the set.
    Open();
    return code;
}

void TWareClassSet::RenameClass(const QString& code, const QString& name)
{
    TDatabase& db = database();
    InSaveTransaction(db, [&] {
        // The old name is read before the update so the log can show it.
        const QString old = db.SelectValue(QStringLiteral("select Name from wareclass where Code=:Code"),
                                           {MakeParam(QStringLiteral("Code"), code)})
                                .toString();
        db.Execute(QStringLiteral("update wareclass set Name=:Name,[Note]=:Note where Code=:Code"),
                   {MakeParam(QStringLiteral("Name"), name),
                    MakeParam(QStringLiteral("Note"), QVariant(QMetaType(QMetaType::QString))),
                    MakeParam(QStringLiteral("Code"), code)});
        TOpLogEntry entry(OpAction::Change, OpKind::WareClass, code, name);
        entry.Change(QStringLiteral("名称"), old, name);
        RecordOp(db, entry);
        NoteChange(db, QStringLiteral("wareclass"), code);
    });
    Open();
}

void TWareClassSet::DeleteClass(const QString& code)
{
    // an empty code would match every class
    if (code.isEmpty() || IsSpecialClassCode(code))
        return;
    TDatabase& db = database();
    InSaveTransaction(db, [&] {
        // The description is taken from the in-memory set, which still holds the path.
        TOpLogEntry entry(OpAction::Delete, OpKind::WareClass, code, GetPath(code));
        // the class and every class under it
        QSqlQuery q = db.Select(QStringLiteral("select Code,Name from wareclass where Code like :Code escape '!' order by Code"),
                                {MakeParam(QStringLiteral("Code"), EscapeLike(code) + QStringLiteral("%"))});
        // One change per class removed, captioned with its code, showing its name as the old
        // value.
        while (q.next())
            entry.Change(q.value(0).toString(), q.value(1).toString(), QString());
        db.Execute(QStringLiteral("delete from wareclass where Code like :Code escape '!'"),
                   {MakeParam(QStringLiteral("Code"), EscapeLike(code) + QStringLiteral("%"))});
        RecordOp(db, entry);
        NoteChange(db, QStringLiteral("wareclass"), code);
    });
    Open();
}
