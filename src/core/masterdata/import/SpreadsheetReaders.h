#pragma once

#include "Spreadsheet.h"

// The readers behind TSpreadsheet::Open, by format.
std::unique_ptr<TSpreadsheet> OpenXlsxFile(const QString& path, const TSheetLimits& limits);
std::unique_ptr<TSpreadsheet> OpenXlsFile(const QString& path, const TSheetLimits& limits);
