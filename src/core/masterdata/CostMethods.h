#pragma once

#include <QStringList>

// The costing methods by their Id in costing (a ware's CostId): the names the windows, the
// import and the settings show.
inline const QStringList& CostMethodNames()
{
    static const QStringList names = {QStringLiteral("加权平均法"), QStringLiteral("移动加权平均法"),
                                      QStringLiteral("先进先出法"), QStringLiteral("后进先出法")};
    return names;
}
