#pragma once

#include <QString>

// The login window's memory of the last login id (cfg.ini, section Login, key LastLoginId).
QString ReadLastLoginId();
void WriteLastLoginId(const QString& loginId);
