#pragma once

#include <QString>

class EZnError;

// A statement that failed while a set was being read: shows "SQL语句错误,原文如下:…" with the
// statement once and the engine's message, then ends the action silently.
[[noreturn]] void ReportSqlError(const EZnError& error, const QString& sql);
