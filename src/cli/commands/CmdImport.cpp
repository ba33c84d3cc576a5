/*
 * Imports master data from a spreadsheet. The command takes a kind name and a file, checks the
 * login and the right the kind's importer requires, and reads one sheet. It maps the sheet's
 * titles onto the importer's items, builds a preview, then saves the rows. Reading, checking and
 * saving each run under their own counting progress bar, and each failure is refused under its own
 * key. A success prints how many records were imported and which columns were used.
 */
#include "Commands.h"
#include "Progress.h"

#include "base/Errors.h"
#include "masterdata/import/Importers.h"
#include "masterdata/import/Spreadsheet.h"

#include <QFileInfo>
#include <QTextStream>

namespace cli {

namespace {

int CmdImport(const TGlobal& g)
{
    TArgs args(g.Rest, {QStringLiteral("sheet")}, {});
    // Exactly two positional words are required, the kind and then the file; the usage message
    // lists the kind names the importer knows.
    if (args.Positional().size() != 2)
        Usage(QStringLiteral("用法: import %1 FILE").arg(TDataImporter::KindNames().join(u'|')));
    TImportKind kind;
    if (!TDataImporter::KindFromName(args.Positional()[0], &kind))
        Usage(QStringLiteral("未知的资料种类 %1, 应为 %2").arg(args.Positional()[0], TDataImporter::KindNames().join(u'|')));
    const QString fileName = args.Positional()[1];
    RequireLogin(g);
    Open(g);
    // The importer is created before the right check because the right to check comes from the
    // importer for that kind.
    auto importer = TDataImporter::Create(kind);
    RequireRight(importer->Right());

    TSheetData sheet;
    try {
        auto book = TSpreadsheet::Open(fileName);
        int index = 0;
        if (args.Has(QStringLiteral("sheet"))) {
            const QString wanted = args.Value(QStringLiteral("sheet"));
            bool number = false;
            const int n = wanted.toInt(&number);
            // A numeric --sheet is 1-based and becomes a 0-based index. Any other value is looked
            // up by name, and a missing name gives -1. For example, --sheet 2 gives index 1, while
            // --sheet 0 gives -1, which the range check refuses. A sheet name that parses as a
            // number is always taken as a position.
            index = number ? n - 1 : int(book->SheetNames().indexOf(wanted));
            if (index < 0 || index >= book->SheetNames().size())
                Refuse(QStringLiteral("sheet"), QStringLiteral("文件中没有工作表 %1; 工作表有: %2").arg(wanted, book->SheetNames().join(QStringLiteral(", "))));
        }
        TCountBar bar(QStringLiteral("正在读取"));
        sheet = book->ReadSheet(index);
    } catch (const ESpreadsheetError& e) {
        // Spreadsheet errors are reported with the file's name stripped of its directory.
        Refuse(QStringLiteral("file"), QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), e.Message()));
    }
    // A sheet with no rows is refused before any mapping or saving.
    if (sheet.Rows.isEmpty())
        Refuse(QStringLiteral("empty"), QStringLiteral("工作表 %1 中没有可导入的数据").arg(sheet.Name));
    const QList<TImportMapping> mapping = importer->BuildMapping(sheet.Titles);
    QStringList used;
    // An item whose Column is below 0 matched no title. used collects the labels of matched items,
    // in mapping order, for the final message.
    for (const TImportMapping& m : mapping)
        if (m.Column >= 0)
            used << m.Label;
    // When no title matched, the refusal lists every item label.
    if (used.isEmpty()) {
        QStringList labels;
        for (const TImportMapping& m : mapping)
            labels << m.Label;
        Refuse(QStringLiteral("mapping"), QStringLiteral("没有一列的标题与%1资料的项目名称相同; 项目名称为: %2")
                                              .arg(importer->Caption(), labels.join(QStringLiteral(", "))));
    }
    try {
        TCountBar bar(QStringLiteral("正在检查"));
        // The preview checks the rows before SaveRows. Its errors are refused under data, while
        // errors raised while saving are refused under refused.
        importer->BuildPreview(sheet, mapping, [&](int p, int c) { bar.Step(p, c); });
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("data"), OneLine(e.Message()));
    }
    try {
        TCountBar bar(QStringLiteral("正在保存"));
        // The absolute source path is set on the importer just before the rows are saved.
        importer->SourceFile = QFileInfo(fileName).absoluteFilePath();
        importer->SaveRows([&](int p, int c) { bar.Step(p, c); });
    } catch (const EZnError& e) {
        Refuse(QStringLiteral("refused"), OneLine(e.Message()));
    }
    // The record count is taken from the importer's dataset after saving.
    QTextStream(stdout) << QStringLiteral("已导入 %1 条%2资料 (%3, 工作表 %4; 导入的列: %5)")
                               .arg(importer->DataSet()->RecordCount())
                               .arg(importer->Caption(), QFileInfo(fileName).fileName(), sheet.Name, used.join(QStringLiteral(", ")))
                        << Qt::endl;
    return 0;
}

} // namespace

const TCliCommand& ImportCommand()
{
    // Unlike the other commands, the one-line summary here is an empty QString.
    static const TCliCommand command{
        QStringLiteral("import"),
        QString(),
        QStringLiteral("znck-cli --user ID --password-file FILE import ware|supplier|client|house|employee|dept FILE [--sheet NAME]"),
        QStringLiteral("从电子表格导入基础资料, 与资料窗口的“导入”相同: 货品、供应商、客户、仓库、员工或部门.\n"
                       "FILE 可以是 .xlsx、.xls 或 .csv/.txt (UTF-8 或 GBK; 逗号、分号或制表符分隔).\n"
                       "第 1 行为列标题; 标题与资料项目名称 (如 品名、规格、单位名称) 完全相同的列被导入, 其余列不用.\n"
                       "  --sheet NAME  工作表的名称或序号 (从 1 起; 默认第一个)\n"
                       "全部行在一个事务中保存: 有名称为空、数字或类别不对的行时什么也不保存, 并列出行号 (退出码 1).\n"
                       "在终端上时标准错误上显示进度, 完成时打印一行结果.\n"
                       "需要登录 (--user), 并有添加该种资料的权限.\n"),
        CmdImport};
    return command;
}

} // namespace cli
