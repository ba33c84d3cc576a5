/*
 * Reads and writes the company's row of table Company through a given connection or the program's
 * own. Load fills a scratch object and copies it over this one only when exactly one row matched,
 * so a missing or doubled row leaves the current values as they were. Save picks update or insert
 * inside one write transaction, logs each text column with its old and new value, and notes the
 * change for watchers of the company table. Company() holds the single process-wide instance.
 */
#include "Company.h"

#include "data/ChangeWatch.h"
#include "OpLog.h"

#include "data/Database.h"

#include <QStringEncoder>

// A null database means the program's default connection from Db().
TCompany::TCompany(TDatabase* database) : m_database(database ? database : &Db()) {}

void TCompany::Load()
{
    QSqlQuery q = m_database->Select(QStringLiteral("select * from Company where Id=:Id"),
                                     {MakeParam(QStringLiteral("Id"), 0)});
    // No row: nothing is changed.
    if (!q.next())
        return;
    // Built on the same connection, so the assignment below leaves m_database as it was.
    TCompany row(m_database);
    row.Id = q.value(QStringLiteral("Id")).toInt();
    row.CompanyName = q.value(QStringLiteral("CompanyName")).toString();
    row.Manager = q.value(QStringLiteral("Manager")).toString();
    row.Tel = q.value(QStringLiteral("Tel")).toString();
    row.Fax = q.value(QStringLiteral("Fax")).toString();
    row.Address = q.value(QStringLiteral("Address")).toString();
    row.Zip = q.value(QStringLiteral("Zip")).toString();
    row.Profile = q.value(QStringLiteral("Profile")).toString();
    row.Updated = q.value(QStringLiteral("Updated")).toBool();
    if (q.next())
        return;   // only a single row is the company's
    *this = row;
}

bool TCompany::Exists()
{
    QSqlQuery q = m_database->Select(QStringLiteral("select 1 from Company where Id=:Id"),
                                     {MakeParam(QStringLiteral("Id"), Id)});
    // True only for exactly one matching row; none or two give false.
    return q.next() && !q.next();
}

void TCompany::Save()
{
    const TDBParameters params{
        MakeParam(QStringLiteral("CompanyName"), CompanyName), MakeParam(QStringLiteral("Manager"), Manager),
        MakeParam(QStringLiteral("Tel"), Tel),                 MakeParam(QStringLiteral("Fax"), Fax),
        MakeParam(QStringLiteral("Address"), Address),         MakeParam(QStringLiteral("Zip"), Zip),
        MakeParam(QStringLiteral("Profile"), Profile),         MakeParam(QStringLiteral("Updated"), Updated),
        MakeParam(QStringLiteral("Id"), Id)};
    InWriteTransaction(*m_database, [&] {
        // The two tables run in parallel: captions[i] is the log label of columns[i], and old[i]
        // holds that column's stored text.
        static const char* const columns[] = {"CompanyName", "Manager", "Tel", "Fax", "Address", "Zip", "Profile"};
        static const char* const captions[] = {"公司名称", "负责人", "电话", "传真", "地址", "邮编", "简介"};
        QStringList old(7);
        QSqlQuery q = m_database->Select(QStringLiteral("select CompanyName,Manager,Tel,Fax,Address,Zip,Profile from Company where Id=:Id"),
                                         {MakeParam(QStringLiteral("Id"), Id)});
        // The old texts are read before the write so the log can show them; for a missing row they
        // stay empty. The query is finished before the write runs.
        const bool exists = q.next();
        for (int i = 0; exists && i < 7; ++i)
            old[i] = q.value(i).toString();
        q.finish();
        if (exists)
            m_database->Execute(QStringLiteral("update Company set CompanyName=:CompanyName,Manager=:Manager,Tel=:Tel,"
                                               "Fax=:Fax,Address=:Address,Zip=:Zip,Profile=:Profile,Updated=:Updated "
                                               "where Id=:Id"),
                                params);
        else
            m_database->Execute(QStringLiteral("insert into Company(Id,CompanyName,Manager,Tel,Fax,Address,Zip,Profile,Updated) "
                                               "values (:Id,:CompanyName,:Manager,:Tel,:Fax,:Address,:Zip,:Profile,:Updated)"),
                                params);
        TOpLogEntry entry(exists ? OpAction::Change : OpAction::Add, OpKind::Company, QString::number(Id), CompanyName);
        // For each of the seven text columns, the parameter of the same name supplies the new
        // value; Updated and Id have no caption and are not logged.
        for (int i = 0; i < 7; ++i) {
            const QString column = QString::fromLatin1(columns[i]);
            for (const TDBParameter& p : params)
                if (p.Name == column)
                    entry.Change(QString::fromUtf8(captions[i]), old[i], p.Value.toString());
        }
        RecordOp(*m_database, entry);
        NoteChange(*m_database, QStringLiteral("company"), Id);
    });
}

// Counts the name's bytes in GBK. For example, four Chinese characters give 8 bytes and pass,
// while three give 6 and fail.
bool TCompany::IsFilled() const
{
    QStringEncoder gbk("GBK");
    if (gbk.isValid()) {
        const QByteArray bytes = gbk.encode(CompanyName);
        return bytes.size() > 7;
    }
    // without the codec: every character outside ASCII takes two bytes in GBK
    qsizetype bytes = 0;
    for (QChar c : CompanyName)
        bytes += c.unicode() < 0x80 ? 1 : 2;
    return bytes > 7;
}

TCompany& Company()
{
    // Constructed with a null database, so it uses Db().
    static TCompany instance;
    return instance;
}
