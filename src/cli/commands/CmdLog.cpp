/*
 * Lists operation-log entries for a period through TOpLogSet, optionally limited to one login and
 * one action. The action is checked against OpAction::All before the database is opened, and the
 * rows are written by Output in the requested format.
 */
#include "Commands.h"

#include "services/OpLog.h"
#include "services/OpLogSet.h"
#include "services/Rights.h"

namespace cli {

namespace {

int CmdLog(const TGlobal& g)
{
    TArgs args(g.Rest, QStringList{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("user"), QStringLiteral("action")} + OutputOptions, {});
    NoPositional(args);
    const TPeriod p = PeriodOf(args);
    FormatOf(args);
    TOpLogCriteria criteria;
    criteria.From = p.From;
    criteria.To = p.To;
    // An absent --user or --action gives an empty value; an empty action skips the check below.
    criteria.LoginId = args.Value(QStringLiteral("user"));
    criteria.Action = args.Value(QStringLiteral("action"));
    // The action must match one of OpAction::All exactly; the usage message lists all of them.
    if (!criteria.Action.isEmpty() && !OpAction::All().contains(criteria.Action))
        Usage(QStringLiteral("未知的动作 %1 (%2)").arg(criteria.Action, OpAction::All().join(QStringLiteral(", "))));
    Open(g);
    RequireRight(rtViewOpLog);
    TOpLogSet set;
    set.Query(criteria, 0);
    Output(*set.DataSet(), args);
    return 0;
}

} // namespace

const TCliCommand& LogCommand()
{
    static const TCliCommand command{
        QStringLiteral("log"),
        QStringLiteral("操作日志: 谁在什么时候改了什么"),
        QStringLiteral("znck-cli log --from D1 --to D2 [--user ID] [--action A] [--format F] [--output FILE]"),
        QStringLiteral("操作日期在 D1 到 D2 之间的操作日志, 从早到晚: 时间、操作员、动作、对象和改动的字段 (原值→新值).\n"
                       "  --user ID    只看一个操作员\n"
                       "  --action A   只看一种动作 (新增, 修改, 删除, 审核, 取消审核, 登陆, 登陆失败, 导入, 结转, ...)\n"
                       "登陆时需要查看操作日志权限. 日志的校验链由 check 检查.\n")
            + KeysHelp()
            + QStringLiteral("  Id 序号, LogTime 时间, LoginId 操作员, Action 动作, ObjKind 对象, ObjName 编号或名称,\n"
                             "  Fields 变更内容, ObjId 对象Id, Program 程序, Computer 计算机\n"),
        CmdLog};
    return command;
}

} // namespace cli
