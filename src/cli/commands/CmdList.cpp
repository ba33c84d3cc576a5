/*
 * Lists one kind of master data as a table of Id, code and name, plus one more column for wares,
 * classes and types, so other commands' options can refer to them. The kind word is normalised by
 * MasterKindOf and checked against the right of the window that keeps it. The rows come from
 * ListMaster, and xlsx output is refused.
 */
#include "Commands.h"

#include "data/Database.h"
#include "services/Rights.h"

namespace cli {

namespace {

// The right of the window that keeps each kind.
int RightOf(const QString& kind)
{
    static const QMap<QString, int> rights{
        {QStringLiteral("houses"), rtHouses},       {QStringLiteral("wares"), rtWares},
        {QStringLiteral("classes"), rtWares},       {QStringLiteral("suppliers"), rtSuppliers},
        {QStringLiteral("clients"), rtClients},     {QStringLiteral("depts"), rtDepts},
        {QStringLiteral("employees"), rtEmployees}, {QStringLiteral("types"), rtIoTypes},
    };
    // A kind missing from the map gets 0 from QMap::value; classes share the wares right.
    return rights.value(kind);
}

int CmdList(const TGlobal& g)
{
    TArgs args(g.Rest, OutputOptions, {});
    if (args.Positional().size() != 1)
        Usage(QStringLiteral("用法: list %1").arg(MasterKinds().join(u'|')));
    const QString kind = MasterKindOf(args.Positional()[0]);
    // An empty result from MasterKindOf means the word named no kind, which is a usage error.
    if (kind.isEmpty())
        Usage(QStringLiteral("list 应为 %1: %2").arg(MasterKinds().join(QStringLiteral(", ")), args.Positional()[0]));
    if (FormatOf(args) == TCliFormat::Xlsx)
        Usage(QStringLiteral("list 不能输出 xlsx"));
    Open(g);
    RequireRight(RightOf(kind));
    const bool classes = kind == QLatin1String("classes");
    const bool parties = kind == QLatin1String("suppliers") || kind == QLatin1String("clients");
    TCliTable table;
    table.AddColumn(QStringLiteral("Id"), QStringLiteral("Id"), !classes);
    // The code column's Chinese title depends on the kind: one title for suppliers and clients,
    // another for wares, and a generic code title otherwise.
    table.AddColumn(QStringLiteral("Code"), parties ? QStringLiteral("助查码") : kind == QLatin1String("wares") ? QStringLiteral("货号") : QStringLiteral("编码"), false);
    table.AddColumn(QStringLiteral("Name"), QStringLiteral("名称"), false);
    // what tells rows of the same name apart: a ware's class, a class's place, a type's direction
    if (kind == QLatin1String("wares"))
        table.AddColumn(QStringLiteral("Class"), QStringLiteral("类别"), false);
    else if (classes)
        table.AddColumn(QStringLiteral("Path"), QStringLiteral("路径"), false);
    else if (kind == QLatin1String("types"))
        table.AddColumn(QStringLiteral("Direction"), QStringLiteral("方向"), false);
    // Three columns are always added, so a fourth means one of the extra columns was added. Its
    // values come from r.Path, whatever the column is called.
    const bool withPath = table.Names.size() > 3;
    for (const TMasterRow& r : ListMaster(Db(), kind)) {
        QVariantList values{r.Id, r.Code, r.Name};
        QStringList texts{r.Id.toString(), r.Code, r.Name};
        // The comma operator appends Path to both lists under the single if.
        if (withPath)
            values << r.Path, texts << r.Path;
        table.AddRow(values, texts);
    }
    Write(table, args);
    return 0;
}

} // namespace

const TCliCommand& ListCommand()
{
    static const TCliCommand command{
        QStringLiteral("list"),
        QStringLiteral("列出仓库、商品、类别、往来单位、部门、职员或出入库类型"),
        QStringLiteral("znck-cli list houses|wares|classes|suppliers|clients|depts|employees|types [--format F] [--output FILE]"),
        QStringLiteral("列出一种基础资料的 Id、代码和名称, 供其他命令的选项引用:\n"
                       "  houses 仓库, wares 商品, classes 商品类别, suppliers 供货商, clients 客户,\n"
                       "  depts 部门, employees 职员, types 出入库类型\n"
                       "选项中的仓库、商品、类别、部门、职员、类型、供货商和客户都可以写 Id、代码或名称:\n"
                       "先按 Id (类别按编码) 找, 再按代码 (商品的货号, 供货商和客户的助查码), 最后按完全相同的名称;\n"
                       "名称对应多个时拒绝 (退出码 2) 并列出它们, 这时请改用 Id 或代码.\n"
                       "登录时需要该种资料窗口的权限.\n")
            + KeysHelp()
            + QStringLiteral("  Id, Code 代码, Name 名称; 商品另有 Class (类别的路径, 如 原料/钢材), 类别另有 Path (路径),\n"
                       "  出入库类型另有 Direction (入库或出库; 入库和出库类型的 Id 各自编号)\n"),
        CmdList};
    return command;
}

} // namespace cli
