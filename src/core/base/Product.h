#pragma once

#include <QString>

// The product texts shown by the main window and the about window.
inline const QString ProductTitle = QStringLiteral("泽诺仓库管理系统");
inline const QString ProductEdition = QStringLiteral("单机版 3.42.80201");
inline const QString ProductCode = QStringLiteral("ZNCK");
inline const QString ProductBuild = QStringLiteral("Build080201");
