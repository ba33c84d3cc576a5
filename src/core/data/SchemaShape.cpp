/*
 * Reads a database's schema (tables with column names and types, indexes, constraints, sequences
 * and other objects) into a TSchemaShape and compares it with the shape the program's own script
 * makes. ProgramSchemaShape builds the expected shape by running CreateSchema without template
 * rows, on a scratch in-memory SQLite database or, on PostgreSQL, in temporary tables inside a
 * transaction that is rolled back. DatabaseShape reads the shape found, and SchemaDifferences
 * turns the two into messages that RefusedSchemaMessage joins. Names are lowercased on both sides,
 * so the comparisons ignore case.
 */
#include "SchemaShape.h"

#include "Database.h"
#include "base/Errors.h"
#include "Schema.h"

#include <QDir>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Trims, collapses inner whitespace and lowercases, so " VARCHAR(20)  NOT NULL" and "varchar(20)
// not null" compare equal.
QString typeText(const QString& type) { return type.simplified().toLower(); }

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Sorting makes the messages' order independent of the set's hash order.
QStringList sortedValues(const QSet<QString>& set) { return sorted(QStringList(set.begin(), set.end())); }

// ---- SQLite -------------------------------------------------------------------------------

TSchemaShape sqliteShape(TDatabase& db, const QString& schema)
{
    TSchemaShape shape;
    // The schema name is spliced into the statement text, not bound; the engine's own objects
    // (names starting "sqlite_") are left out.
    QSqlQuery q = db.Select(QStringLiteral("select type, name, tbl_name, sql from %1.sqlite_master "
                                           "where substr(name, 1, 7) <> 'sqlite_' order by type, name")
                                .arg(schema));
    QStringList tables;
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString();
        if (type == QLatin1String("table"))
            tables << name;
        else if (type == QLatin1String("index")) {
            if (!q.value(3).isNull())   // the engine's own indexes of unique keys carry no SQL
                shape.Indexes.insert(name.toLower());
        } else if (type == QLatin1String("trigger"))
            shape.Others << QStringLiteral("触发器 %1 (表 %2)").arg(name, q.value(2).toString());
        else if (type == QLatin1String("view"))
            shape.Others << QStringLiteral("视图 %1").arg(name);
        else
            shape.Others << QStringLiteral("%1 %2").arg(type, name);
    }
    // Columns are read table by table once the listing is done; on SQLite, Constraints and
    // Sequences stay empty.
    for (const QString& table : tables) {
        QList<TSchemaShape::TColumn> columns;
        QSqlQuery c = db.Select(QStringLiteral("select name, type from pragma_table_info(:T, :S)"),
                                {MakeParam(QStringLiteral("T"), table), MakeParam(QStringLiteral("S"), schema)});
        while (c.next())
            columns.append({c.value(0).toString().toLower(), typeText(c.value(1).toString())});
        shape.Tables.insert(table.toLower(), columns);
    }
    return shape;
}

// ---- PostgreSQL ---------------------------------------------------------------------------

// `ns` is an SQL expression for the namespace's oid.
TSchemaShape pgShape(TDatabase& db, const QString& ns, bool withOthers)
{
    TSchemaShape shape;
    // Runs one catalog query with every $NS replaced by the namespace expression and calls `each`
    // once per row.
    auto rows = [&](const QString& sql, const std::function<void(const QSqlQuery&)>& each) {
        QSqlQuery q = db.Select(QString(sql).replace(QLatin1String("$NS"), ns));
        while (q.next())
            each(q);
    };
    // Ordinary and partitioned tables only; attnum > 0 skips system columns, attisdropped skips
    // dropped ones, and the order follows column position.
    rows(QStringLiteral("select c.relname, a.attname, format_type(a.atttypid, a.atttypmod) from pg_class c "
                        "join pg_attribute a on a.attrelid = c.oid where c.relnamespace = $NS and c.relkind in ('r', 'p') "
                        "and a.attnum > 0 and not a.attisdropped order by c.relname, a.attnum"),
         [&](const QSqlQuery& q) {
             shape.Tables[q.value(0).toString().toLower()].append(
                 {q.value(1).toString().toLower(), typeText(q.value(2).toString())});
         });
    // Indexes that back a constraint (primary key, unique) are left out here, since those are
    // compared by constraint name.
    rows(QStringLiteral("select c.relname from pg_class c join pg_index i on i.indexrelid = c.oid where c.relnamespace = $NS "
                        "and not exists (select 1 from pg_constraint k where k.conindid = c.oid)"),
         [&](const QSqlQuery& q) { shape.Indexes.insert(q.value(0).toString().toLower()); });
    rows(QStringLiteral("select conname from pg_constraint where connamespace = $NS"),
         [&](const QSqlQuery& q) { shape.Constraints.insert(q.value(0).toString().toLower()); });
    rows(QStringLiteral("select relname from pg_class where relnamespace = $NS and relkind = 'S'"),
         [&](const QSqlQuery& q) { shape.Sequences.insert(q.value(0).toString().toLower()); });
    // ProgramSchemaShape passes false, so the expected shape carries no Others.
    if (!withOthers)
        return shape;
    const struct {
        const char* Kind;
        const char* Sql;
    } others[] = {
        {"视图", "select relname from pg_class where relnamespace = $NS and relkind in ('v', 'm')"},
        {"外部表", "select relname from pg_class where relnamespace = $NS and relkind = 'f'"},
        {"触发器", "select t.tgname || ' (表 ' || c.relname || ')' from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                   "where c.relnamespace = $NS and not t.tgisinternal"},
        {"规则", "select r.rulename || ' (表 ' || c.relname || ')' from pg_rewrite r join pg_class c on c.oid = r.ev_class "
                 "where c.relnamespace = $NS and c.relkind not in ('v', 'm')"},
        {"函数", "select proname from pg_proc where pronamespace = $NS"},
        {"类型", "select typname from pg_type where typnamespace = $NS and typtype in ('e', 'd', 'r', 'm')"},
        {"扩展", "select extname from pg_extension where extname <> 'plpgsql'"},
        {"策略", "select p.polname || ' (表 ' || c.relname || ')' from pg_policy p join pg_class c on c.oid = p.polrelid "
                 "where c.relnamespace = $NS"},
    };
    // Each row becomes its kind followed by the name; extensions are not limited to the namespace,
    // and plpgsql is skipped.
    for (const auto& o : others)
        rows(QString::fromUtf8(o.Sql), [&](const QSqlQuery& q) {
            shape.Others << QString::fromUtf8(o.Kind) + u' ' + q.value(0).toString();
        });
    return shape;
}

// Indexes that earlier versions of the tables made and a later upgrade dropped, with the last
// version that had each: their backups still hold them.
const struct {
    const char* Name;   // lower case
    int LastVersion;
} retiredIndexes[] = {
    {"ix_oplog_loginid", 6},
};

// The oid of current_schema()'s namespace, as an SQL expression spliced into each catalog query.
const QString currentNamespace = QStringLiteral("(select oid from pg_namespace where nspname = current_schema())");

void compareNames(const QString& kind, const QSet<QString>& expected, const QSet<QString>& found, bool olderVersion,
                  QStringList& out)
{
    for (const QString& name : sortedValues(found - expected))
        out << QStringLiteral("%1 %2 不属于本系统").arg(kind, name);
    // A database of an older version may lack newer names, so only names it has and the program
    // does not are reported.
    if (!olderVersion)
        for (const QString& name : sortedValues(expected - found))
            out << QStringLiteral("缺少%1 %2").arg(kind, name);
}

} // namespace

TSchemaShape ProgramSchemaShape(TDatabase& db)
{
    // On a SQLite database the expected shape comes from a fresh in-memory database, read through
    // its "main" schema.
    if (!db.IsSqlServer()) {
        TDatabase scratch;
        scratch.Open(QStringLiteral("Provider=QSQLITE;Data Source=:memory:"), true);
        CreateSchema(scratch, false);
        return sqliteShape(scratch, QStringLiteral("main"));
    }
    // temporary tables vanish with the transaction; they need no right to create anything lasting
    TSchemaShape shape;
    db.BeginTrans();
    try {
        // set local lasts only for this transaction, so CreateSchema's tables land in pg_temp,
        // which pg_my_temp_schema() then reads.
        db.Execute(QStringLiteral("set local search_path = pg_temp"));
        CreateSchema(db, false);
        shape = pgShape(db, QStringLiteral("pg_my_temp_schema()"), false);
    } catch (...) {
        db.RollbackTrans();
        throw;
    }
    // Rolled back on success as well, which drops the temporary tables; the shape already read is
    // kept.
    db.RollbackTrans();
    return shape;
}

TSchemaShape DatabaseShape(TDatabase& db, const QString& sqliteSchema)
{
    // On SQLite the given schema is read; on PostgreSQL the current schema, together with its
    // other objects.
    return db.IsSqlServer() ? pgShape(db, currentNamespace, true) : sqliteShape(db, sqliteSchema);
}

QStringList SchemaDifferences(const TSchemaShape& expected, const TSchemaShape& found, int foundVersion)
{
    // For example, a database at version 6 checked against SchemaVersion 7 counts as older:
    // missing tables, columns and names go unreported, while extra or mistyped ones still show.
    const bool olderVersion = foundVersion < SchemaVersion;
    QSet<QString> indexes = found.Indexes;
    // With foundVersion 6, ix_oplog_loginid is dropped from the found indexes, so it raises no
    // message; at version 7 it would be reported as not belonging.
    for (const auto& retired : retiredIndexes)
        if (foundVersion <= retired.LastVersion)
            indexes.remove(QString::fromLatin1(retired.Name));
    QStringList out = sorted(found.Others);
    for (auto t = found.Tables.cbegin(); t != found.Tables.cend(); ++t) {
        if (!expected.Tables.contains(t.key())) {
            out << QStringLiteral("表 %1 不属于本系统").arg(t.key());
            continue;
        }
        const QList<TSchemaShape::TColumn>& want = expected.Tables.value(t.key());
        auto find = [](const QList<TSchemaShape::TColumn>& columns, const QString& name) {
            return std::find_if(columns.cbegin(), columns.cend(), [&](const auto& c) { return c.Name == name; });
        };
        for (const TSchemaShape::TColumn& c : t.value()) {
            const auto w = find(want, c.Name);
            if (w == want.cend())
                out << QStringLiteral("表 %1 多出列 %2").arg(t.key(), c.Name);
            else if (w->Type != c.Type)
                out << QStringLiteral("表 %1 的列 %2 类型为 %3,应为 %4").arg(t.key(), c.Name, c.Type, w->Type);
        }
        if (!olderVersion)
            for (const TSchemaShape::TColumn& w : want)
                if (find(t.value(), w.Name) == t.value().cend())
                    out << QStringLiteral("表 %1 缺少列 %2").arg(t.key(), w.Name);
    }
    if (!olderVersion)
        for (auto t = expected.Tables.cbegin(); t != expected.Tables.cend(); ++t)
            if (!found.Tables.contains(t.key()))
                out << QStringLiteral("缺少表 %1").arg(t.key());
    compareNames(QStringLiteral("索引"), expected.Indexes, indexes, olderVersion, out);
    compareNames(QStringLiteral("约束"), expected.Constraints, found.Constraints, olderVersion, out);
    compareNames(QStringLiteral("序列"), expected.Sequences, found.Sequences, olderVersion, out);
    return out;
}

QStringList ForeignSchemaObjects(TDatabase& db)
{
    return SchemaDifferences(ProgramSchemaShape(db), DatabaseShape(db));
}

QString RefusedSchemaMessage(const QString& file, const QStringList& differences)
{
    // Only the first 12 differences are listed; with 15, the text shows 12 lines and then a line
    // giving the total of 15.
    constexpr int shown = 12;
    QString text = QStringLiteral("%1 含有本系统的数据库没有的内容,不能恢复:").arg(QDir::toNativeSeparators(file));
    for (int i = 0; i < differences.size() && i < shown; ++i)
        text += QStringLiteral("\r\n  ") + differences.at(i);
    if (differences.size() > shown)
        text += QStringLiteral("\r\n  ……共 %1 项").arg(differences.size());
    return text;
}
