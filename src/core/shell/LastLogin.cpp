/*
 * Each call reads or writes cfg.ini afresh through a new TDBConfiger.
 */
#include "LastLogin.h"

#include "shell/DBConfiger.h"

QString ReadLastLoginId()
{
    return TDBConfiger().LastLoginId;
}

void WriteLastLoginId(const QString& loginId)
{
    TDBConfiger().SaveLastLoginId(loginId);
}
