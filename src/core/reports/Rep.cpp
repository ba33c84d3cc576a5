/*
 * Lists the report templates of one group, loads a template's layout into a report object, saves
 * it back, and adds, renames and deletes template rows, writing each database change to the
 * operation log inside a write transaction. TRep keeps the loaded layout, the Id it came from (its
 * Tag) and the data sets and variables it prints with. LoadTemplate sets the Tag that SaveTemplate
 * later writes under, so a report must be loaded before it is saved. Output goes through a
 * renderer built over the layout and data, or an .xlsx export of one data set. StartPrint checks
 * the print right, makes sure the group has a template, and returns a report holding the data
 * sets.
 */
#include "reports/Rep.h"

#include "data/Database.h"
#include "data/QuerySet.h"
#include "data/WindowHost.h"
#include "grid/GridExport.h"
#include "services/Company.h"
#include "services/Operator.h"
#include "services/OpLog.h"
#include "services/Rights.h"


// ---------------------------------------------------------------- TRepSet

TRepSet::TRepSet(TDatabase* database) : TRecordSet(database)
{
    IdField = AddField<TIntegerField>(QStringLiteral("Id"), QStringLiteral("Id"));
    TitleField = AddField<TStringField>(QStringLiteral("Title"), QStringLiteral("标题"), true, 100);
}

void TRepSet::Open(int groupId)
{
    // Rows come sorted by title, so the list shows templates in name order.
    OpenSql(QStringLiteral("select Id,Title from report where GrpId=:GroupId order by Title"),
            {MakeParam(QStringLiteral("GroupId"), groupId)});
}

// ---------------------------------------------------------------- TRep

TRep::TRep(TDatabase* database) : m_database(database ? database : &Db()) {}

TRep::~TRep() = default;

void TRep::AddDataSets(const QList<TDataSet*>& dataSets)
{
    // Each data set is named from its list position, and AddDataSet rebinds a name that already
    // exists, so calling this twice replaces "d0", "d1", … rather than adding more.
    for (qsizetype i = 0; i < dataSets.size(); ++i)
        AddDataSet(QStringLiteral("d%1").arg(i), dataSets[i]);
}

void TRep::LoadTemplate(int id)
{
    // The report is cleared and the Tag set before the query, so an Id with no row still leaves an
    // empty report under that Tag, and a later SaveTemplate inserts the row.
    m_report = TRepTemplate();
    m_tag = id;
    m_groupId = 0;
    QSqlQuery q = Database().Select(QStringLiteral("select * from report where Id=:Id"), {MakeParam(QStringLiteral("Id"), id)});
    if (!q.next())
        return;
    const QByteArray bytes = q.value(QStringLiteral("Fr3File")).toByteArray();
    const QString title = q.value(QStringLiteral("Title")).toString();
    m_groupId = q.value(QStringLiteral("GrpId")).toInt();
    // A blank or whitespace-only blob, as a template just made by NewTemplate has, keeps the empty
    // report instead of being parsed.
    if (!bytes.trimmed().isEmpty())
        m_report = TRepTemplate::FromJson(bytes);
    // the list keeps the name the operator gave the template; the layout shows the same one
    m_report.Title = title;
}

int TRep::NewTemplate(const QString& title, int groupId)
{
    int id = 0;
    // the key is taken and used in one transaction, so two programs never share it
    auto add = [&] {
        // The key is taken inside the transaction that inserts it and is copied out through the
        // captured id.
        id = int(Database().NextKey(QStringLiteral("report")));
        Database().Execute(QStringLiteral("insert into report(Id,GrpId,Title)values(:Id,:GroupId,:Title)"),
                           {MakeParam(QStringLiteral("Id"), id), MakeParam(QStringLiteral("GroupId"), groupId),
                            MakeParam(QStringLiteral("Title"), title)});
        TOpLogEntry entry(OpAction::Add, OpKind::Report, QString::number(id), title);
        // The log records the group the template was put in, changing from nothing to groupId.
        entry.Change(QStringLiteral("报表组"), QString(), QString::number(groupId));
        RecordOp(Database(), entry);
    };
    InWriteTransaction(Database(), add);
    return id;
}

namespace {
// Reads the title a template has now, so the log can name a row before it is changed or removed.
QString storedTitle(TDatabase& db, int id)
{
    return db.SelectValue(QStringLiteral("select Title from report where Id=:Id"), {MakeParam(QStringLiteral("Id"), id)}).toString();
}
} // namespace

void TRep::DeleteTemplate(int id)
{
    InWriteTransaction(Database(), [&] {
        // The title must be read before the delete, since the row is gone afterwards.
        const QString title = storedTitle(Database(), id);
        Database().Execute(QStringLiteral("delete from report where Id=:Id"), {MakeParam(QStringLiteral("Id"), id)});
        TOpLogEntry entry(OpAction::Delete, OpKind::Report, QString::number(id), title);
        entry.Change(QStringLiteral("名称"), title, QString());
        RecordOp(Database(), entry);
    });
}

void TRep::RenameTemplate(int id, const QString& title)
{
    InWriteTransaction(Database(), [&] {
        // The old title is read before the update so the log holds both old and new names.
        const QString old = storedTitle(Database(), id);
        Database().Execute(QStringLiteral("update report set Title=:Title where Id=:Id"),
                           {MakeParam(QStringLiteral("Title"), title), MakeParam(QStringLiteral("Id"), id)});
        TOpLogEntry entry(OpAction::Change, OpKind::Report, QString::number(id), title);
        entry.Change(QStringLiteral("名称"), old, title);
        RecordOp(Database(), entry);
    });
}

void TRep::SaveTemplate()
{
    // The JSON and both parameter lists are built before the transaction, so the transaction only
    // runs the statements.
    const QByteArray bytes = m_report.ToJson();
    const TDBParameters id{MakeParam(QStringLiteral("Id"), m_tag)};
    const TxDBParameters blob{MakeBlobParam(QStringLiteral("Fr3File"), bytes)};
    InWriteTransaction(Database(), [&] {
        // The select decides between update and insert and gives the title and old layout size for
        // the log.
        QSqlQuery q = Database().Select(QStringLiteral("select Title, Fr3File from report where Id=:Id"), id);
        const bool exists = q.next();
        // For a missing row the log takes the report's own title.
        const QString title = exists ? q.value(0).toString() : m_report.Title;
        const qsizetype oldSize = exists ? q.value(1).toByteArray().size() : 0;
        // The select's result is released before the write statement runs on the same database.
        q.finish();
        if (exists)
            Database().Execute(QStringLiteral("update report set Fr3File=:Fr3File where Id=:Id"), id, blob);
        else
            Database().Execute(QStringLiteral("insert into report (Fr3File,Id)values(:Fr3File,:Id)"), id, blob);
        // the layout itself is too large to show; its size tells a change apart
        TOpLogEntry entry(exists ? OpAction::Change : OpAction::Add, OpKind::Report, QString::number(m_tag), title);
        // Sizes stand in for content: updating a 1024-byte layout to 1100 bytes logs "1024 字节" to
        // "1100 字节"; an insert logs an empty old value.
        entry.Fields.Add(QStringLiteral("模板内容"), exists ? QStringLiteral("%1 字节").arg(oldSize) : QString(),
                         QStringLiteral("%1 字节").arg(bytes.size()));
        RecordOp(Database(), entry);
    });
}

void TRep::SaveToFile(const QString& fileName) const
{
    m_report.SaveToFile(fileName);
}

void TRep::LoadFromFile(const QString& fileName)
{
    TRepTemplate loaded = TRepTemplate::FromFile(fileName);
    // The loaded file keeps the current report's title, so importing a layout does not rename the
    // template.
    loaded.Title = m_report.Title;
    m_report = std::move(loaded);
}

std::unique_ptr<TReportRenderer> TRep::Renderer() const
{
    return std::make_unique<TReportRenderer>(m_report, m_data);
}

QString TRep::TableDataSetName() const
{
    // Keeps the last data band whose data set is registered: bands on "d0" then "d1" give "d1"; a
    // band naming an unregistered set is passed over, and none gives "d0".
    QString name = QStringLiteral("d0");
    for (const TRepBand& b : m_report.Bands)
        if (b.IsData() && !b.DataSet.isEmpty() && m_data.DataSetByName(b.DataSet))
            name = b.DataSet;
    return name;
}

void TRep::ExportXlsx(const QString& fileName) const
{
    const QString name = TableDataSetName();
    TDataSet* ds = m_data.DataSetByName(name);
    QList<TExportColumn> columns;
    // ColumnsOf gives the columns set for the data set, else its visible fields.
    for (const TRepColumn& c : m_data.ColumnsOf(name))
        columns.append({c.Title, c.FieldName});
    WriteXlsxFile(fileName, columns, ds);
}

void TRep::Preview(int id)
{
    // The template is loaded first so the window host receives this report with that layout and
    // Tag.
    LoadTemplate(id);
    WindowHost().PreviewReport(*this);
}

void TRep::Design(int id)
{
    // As in Preview, the designer opens on the freshly loaded template.
    LoadTemplate(id);
    WindowHost().DesignReport(*this);
}


// ---------------------------------------------------------------- TProjRep

TProjRep::TProjRep(TDatabase* database) : TRep(database)
{
    const TCompany& c = Company();
    // Set at construction, so every template printed through this class can use these names in
    // brackets; SetVariable stores an empty value as a single space.
    SetVariable(QStringLiteral("u_Company"), c.CompanyName);
    SetVariable(QStringLiteral("u_Tel"), c.Tel);
    SetVariable(QStringLiteral("u_Fax"), c.Fax);
    SetVariable(QStringLiteral("u_Address"), c.Address);
    SetVariable(QStringLiteral("u_Zip"), c.Zip);
    SetVariable(QStringLiteral("u_Operator"), CurrentOperator().LoginId);
}

std::unique_ptr<TProjRep> StartPrint(const QList<TDataSet*>& dataSets, int groupId)
{
    // The right is checked before any template is added or report built.
    CurrentOperator().CheckRight(rtPrint);
    EnsureDefaultTemplate(groupId);
    // No database is passed, so the report uses the default one.
    auto rep = std::make_unique<TProjRep>();
    rep->AddDataSets(dataSets);
    return rep;
}
