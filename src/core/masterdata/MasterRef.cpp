/*
 * Gives scripts a read-only view of master data by kind. A fixed table maps each kind name and its
 * singular form to a query. ListMaster runs that query into TMasterRow values, and FindMaster
 * narrows ListMaster's result by key, code or name. Ware and class rows get a path of class names
 * that classPaths builds from the wareclass codes. Each call reads the database afresh.
 */
#include "MasterRef.h"

#include "data/Database.h"

#include <QHash>
#include <QSqlQuery>

namespace {

struct TKindDef {
    const char* Kind;
    const char* Singular;
    const char* Sql;   // Id, Code, Name, and what makes the path
};

// This order is the one MasterKinds lists. Each query returns Id, Code and Name in columns 0 to 2,
// with '' where a kind has no code; wares and types add a fourth column that ListMaster reads.
const TKindDef kKinds[] = {
    {"houses", "house", "select Id, '', Name from warehouse order by Id"},
    {"wares", "ware", "select Id, Code, Name, ClassId from ware order by Id"},
    {"classes", "class", "select Code, Code, Name from wareclass order by Code"},
    {"suppliers", "supplier", "select Id, LookId, Name from supplier order by Id"},
    {"clients", "client", "select Id, LookId, Name from client order by Id"},
    {"depts", "dept", "select Id, '', Name from department order by Id"},
    {"employees", "employee", "select Id, '', Name from employee order by Id"},
    {"types", "type",
     "select Id, '', Name, 0 from putintype union all select Id, '', Name, 1 from takeoutype order by 4, 1"},
};

// Matches the plural kind name only; unknown names give null.
const TKindDef* defOf(const QString& kind)
{
    for (const TKindDef& d : kKinds)
        if (kind == QLatin1String(d.Kind))
            return &d;
    return nullptr;
}

// Class code → its path of names from the top: two characters a level.
QHash<QString, QString> classPaths(TDatabase& db)
{
    // Example: "01" 原料 and "0101" 钢材 give "0101" the path "原料/钢材". A missing level is skipped, so
    // without "01" the path would be "钢材".
    QHash<QString, QString> names, paths;
    for (QSqlQuery q = db.Select(QStringLiteral("select Code, Name from wareclass order by Code")); q.next();)
        names.insert(q.value(0).toString(), q.value(1).toString());
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        QStringList parts;
        // Steps two characters at a time up to the full code; the last character of an odd-length
        // code is not a level of its own.
        for (int n = 2; n <= it.key().size(); n += 2)
            if (const auto name = names.constFind(it.key().left(n)); name != names.cend())
                parts << *name;
        paths.insert(it.key(), parts.join(u'/'));
    }
    return paths;
}

} // namespace

QStringList MasterKinds()
{
    QStringList kinds;
    for (const TKindDef& d : kKinds)
        kinds << QLatin1String(d.Kind);
    return kinds;
}

QString MasterKindOf(const QString& name)
{
    for (const TKindDef& d : kKinds)
        if (name == QLatin1String(d.Kind) || name == QLatin1String(d.Singular))
            return QLatin1String(d.Kind);
    return {};
}

std::vector<TMasterRow> ListMaster(TDatabase& db, const QString& kind)
{
    const TKindDef* def = defOf(kind);
    std::vector<TMasterRow> rows;
    if (!def)
        return rows;
    const bool wares = kind == QLatin1String("wares"), classes = kind == QLatin1String("classes"),
               types = kind == QLatin1String("types");
    // Paths are built only for the kinds that show them.
    const QHash<QString, QString> paths = wares || classes ? classPaths(db) : QHash<QString, QString>();
    for (QSqlQuery q = db.Select(QString::fromLatin1(def->Sql)); q.next();) {
        TMasterRow row;
        // Class keys are codes, so they stay strings; every other key is an integer.
        row.Id = classes ? QVariant(q.value(0).toString()) : QVariant(q.value(0).toInt());
        row.Code = q.value(1).toString();
        row.Name = q.value(2).toString();
        if (wares)
            row.Path = q.value(3).isNull() ? QString() : paths.value(q.value(3).toString());
        else if (classes)
            row.Path = paths.value(row.Code);
        else if (types)
            row.Path = q.value(3).toInt() == 0 ? QStringLiteral("入库") : QStringLiteral("出库");
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TMasterRow> FindMaster(TDatabase& db, const QString& kind, const QString& text)
{
    // Blank or whitespace-only text finds nothing.
    const QString t = text.trimmed();
    std::vector<TMasterRow> found;
    if (t.isEmpty())
        return found;
    const std::vector<TMasterRow> rows = ListMaster(db, kind);
    // pick appends the matches and reports whether there were any; a failed pick adds nothing, so
    // `found` is still empty for the next try.
    const auto pick = [&](auto&& match) {
        for (const TMasterRow& r : rows)
            if (match(r))
                found.push_back(r);
        return !found.empty();
    };
    bool isNumber = false;
    const int id = t.toInt(&isNumber);
    // Classes skip the numeric Id match: toInt would read the key "01" as 1, so "1" would wrongly
    // find class "01". A failed code match falls through to the name.
    if (kind == QLatin1String("classes")) {
        if (pick([&](const TMasterRow& r) { return r.Code == t; }))
            return found;
    } else if (isNumber && pick([&](const TMasterRow& r) { return r.Id.toInt() == id; })) {
        return found;
    } else if (pick([&](const TMasterRow& r) { return !r.Code.isEmpty() && r.Code == t; })) {
        return found;
    }
    pick([&](const TMasterRow& r) { return r.Name == t; });
    return found;
}

QString DescribeMasterRow(const TMasterRow& row)
{
    QStringList parts{row.Id.toString()};
    // The code is left out when it equals the key, as for classes. For example, "0101", 钢材, path
    // 原料/钢材 gives "0101 钢材 (原料/钢材)".
    if (!row.Code.isEmpty() && row.Code != row.Id.toString())
        parts << row.Code;
    parts << row.Name;
    if (!row.Path.isEmpty())
        parts << QStringLiteral("(%1)").arg(row.Path);
    return parts.join(u' ');
}
