/*
 * Handles the user's tools, the rows of table link. TLink loads, inserts, updates, deletes and
 * runs one row. TLinkSet lists all rows for editing. Running depends on lpFile. When it matches
 * WebLinkFile, lpParameters is opened as a URL. When it names an existing non-executable file or a
 * folder, that is opened with the desktop's handler. An executable is started with lpParameters
 * split into arguments. RunLinkById, CheckLinkInput and LinkInputMessage give the menu and the
 * edit window their messages.
 */
#include "Link.h"

#include "data/Field.h"
#include "data/Prompt.h"
#include "data/WindowHost.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

TDBParameters ColumnParams(const TLink& link)
{
    // These are the five editable columns shared by Insert and Update; Update adds Id itself.
    return {MakeParam(QStringLiteral("GroupId"), link.GroupId),
            MakeParam(QStringLiteral("Title"), link.Title),
            MakeParam(QStringLiteral("lpFile"), link.lpFile),
            MakeParam(QStringLiteral("lpParameters"), link.lpParameters),
            MakeParam(QStringLiteral("Note"), link.Note)};
}

} // namespace

bool TLink::Load(int id)
{
    TRecordSet& set = SharedRecordSet();
    set.OpenSql(QStringLiteral("select * from link where Id=:Id"), {MakeParam(QStringLiteral("Id"), id)});
    TDataSet* ds = set.DataSet();
    // Exactly one row is required. On false the members keep their old values.
    if (ds->RecordCount() != 1)
        return false;
    Id = ds->FieldByName(QStringLiteral("Id"))->AsInteger();
    GroupId = ds->FieldByName(QStringLiteral("GroupId"))->AsInteger();
    Title = ds->FieldByName(QStringLiteral("Title"))->AsString();
    lpFile = ds->FieldByName(QStringLiteral("lpFile"))->AsString();
    lpParameters = ds->FieldByName(QStringLiteral("lpParameters"))->AsString();
    Note = ds->FieldByName(QStringLiteral("Note"))->AsString();
    return true;
}

void TLink::Insert()
{
    TDatabase& db = Db();
    // The new Id is read back inside the same transaction, so another program's insert in
    // between cannot be mistaken for ours.
    InTransaction(db, [&] {
        db.LockTable(QStringLiteral("link"));
        db.Execute(QStringLiteral("insert into link(GroupId,Title,lpFile,lpParameters,[Note])"
                                  "values(:GroupId,:Title,:lpFile,:lpParameters,:Note)"),
                   ColumnParams(*this));
        // Id is set from max(Id) read after the insert.
        Id = db.SelectValue(QStringLiteral("select max(Id) from link")).toInt();
    });
}

void TLink::Update()
{
    TDBParameters params = ColumnParams(*this);
    params.append(MakeParam(QStringLiteral("Id"), Id));
    Db().Execute(QStringLiteral("update link set GroupId=:GroupId,Title=:Title,lpFile=:lpFile,"
                                "lpParameters=:lpParameters,[Note]=:Note where Id=:Id"),
                 params);
}

void TLink::Delete()
{
    Db().Execute(QStringLiteral("delete from link where Id=:Id"), {MakeParam(QStringLiteral("Id"), Id)});
}

bool TLink::IsWebLink() const
{
    return lpFile.compare(WebLinkFile, Qt::CaseInsensitive) == 0;
}

bool TLink::Run(QString* why) const
{
    // Stores the reason when `why` is given and always returns false, so each failure is one
    // return.
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (IsWebLink()) {
        // fromUserInput turns a bare host such as "example.org" into an http URL. Blank parameters
        // are refused as well.
        const QUrl url = QUrl::fromUserInput(lpParameters.trimmed());
        if (!url.isValid() || lpParameters.trimmed().isEmpty())
            return fail(QStringLiteral("网址\"%1\"无效.").arg(lpParameters.trimmed()));
        if (!WindowHost().OpenUrl(url))
            return fail(QStringLiteral("无法打开网址 %1: 没有找到浏览器.").arg(url.toString()));
        return true;
    }
    const QString file = lpFile.trimmed();
    if (file.isEmpty())
        return fail(QStringLiteral("\"%1\"没有指定文件或程序.").arg(Title));
    QString program;
    const QFileInfo info(file);
    // A name that exists relative to the current folder is taken as a file, even without "/".
    if (info.exists()) {
        // Folders and non-executable files are opened as documents through a file URL rather than
        // started.
        if (!info.isFile() || !info.isExecutable()) {
            if (!WindowHost().OpenUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
                return fail(QStringLiteral("无法打开 %1: 没有找到能打开它的程序.").arg(QDir::toNativeSeparators(info.absoluteFilePath())));
            return true;
        }
        program = info.absoluteFilePath();
    } else {
        // A bare program name ("gedit") is looked up on the search path, as a desktop would.
        if (file.contains(QLatin1Char('/')))
            return fail(QStringLiteral("文件 %1 不存在.").arg(QDir::toNativeSeparators(file)));
        program = QStandardPaths::findExecutable(file);
        if (program.isEmpty())
            return fail(QStringLiteral("没有找到程序\"%1\".").arg(file));
    }
    // The parameters become an argument list; no shell ever sees them.
    if (!QProcess::startDetached(program, QProcess::splitCommand(lpParameters)))
        return fail(QStringLiteral("无法启动程序 %1.").arg(QDir::toNativeSeparators(program)));
    return true;
}

TLinkSet::TLinkSet(TDatabase* database) : TRecordSet(database)
{
    // Id and GroupId are added with empty captions and false, unlike the four text fields, which
    // get captions, true and a length.
    IdField = AddField<TIntegerField>(QStringLiteral("Id"), QString(), false);
    AddField<TIntegerField>(QStringLiteral("GroupId"), QString(), false);
    TitleField = AddField<TStringField>(QStringLiteral("Title"), QStringLiteral("标题"), true, 100);
    lpFileField = AddField<TStringField>(QStringLiteral("lpFile"), QStringLiteral("文件"), true, 255);
    lpParametersField = AddField<TStringField>(QStringLiteral("lpParameters"), QStringLiteral("参数"), true, 255);
    NoteField = AddField<TStringField>(QStringLiteral("Note"), QStringLiteral("说明"), true, 100);
}

void TLinkSet::Open()
{
    // Rows come in Id order, so new links appear last.
    OpenSql(QStringLiteral("select Id,GroupId,Title,lpFile,lpParameters,[Note] from link order by Id"));
}

bool RunLinkById(int id)
{
    TLink link;
    // The menu may list a row that has since been deleted.
    if (!link.Load(id)) {
        ShowInfo(QStringLiteral("该工具已被删除, 请重新打开菜单."));
        return false;
    }
    QString why;
    if (link.Run(&why))
        return true;
    ShowInfo(why);
    return false;
}

QStringList CheckLinkInput(const QString& title, bool webLink, const QString& address, const QString& file)
{
    QStringList messages;
    // Every problem is collected, not only the first; an empty list means the input is accepted.
    if (title.trimmed().isEmpty())
        messages << QStringLiteral("\"标题\" 不能为空");
    if (webLink) {
        if (address.trimmed().isEmpty())
            messages << QStringLiteral("\"网址\" 不能为空且应以 \"http://\" 开头");
    } else if (file.trimmed().isEmpty()) {
        messages << QStringLiteral("\"文件地址\" 不能为空");
    } else if (!QFileInfo::exists(file)) {
        // Existence is tested on the untrimmed text, while emptiness is tested on the trimmed
        // text.
        messages << QStringLiteral("文件 %1 不存在").arg(file);
    }
    return messages;
}

QString LinkInputMessage(const QStringList& messages)
{
    // Each message follows a "\r" and a "." ends the text. ["a", "b"] gives the header followed by
    // "\ra\rb.".
    QString text = QStringLiteral("请按以下提示完成各项内容:\t\r");
    for (const QString& m : messages)
        text += QLatin1Char('\r') + m;
    return text + QLatin1Char('.');
}
