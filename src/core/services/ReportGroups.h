#pragma once

// Report groups of the windows that print with fixed templates (column report.GrpId).
namespace ReportGroup {
constexpr int Putin = 4;
constexpr int Takeout = 5;
constexpr int Move = 13;
constexpr int Regulate = 15;
constexpr int StockShortage = 108;
constexpr int WareLabel = 120;     // 货品标签, from the ware list and put-in bills
constexpr int CountSheet = 121;    // 盘点表, from stocktake bills
constexpr int OpLog = 410;   // the operations log window, also its grid layout
}
