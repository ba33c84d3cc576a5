#pragma once

// Numbers of the settings kept in table keyvalue.
namespace SettingKey {
// column Value (TKeyValue)
constexpr int ShowFeedback = 0;
constexpr int ShowTips = 1;
constexpr int ShowWelcome = 2;
constexpr int QuantityDecimals = 6;
constexpr int PriceDecimals = 7;
constexpr int PutinPriceMode = 8;
constexpr int TakeoutPriceMode = 9;
constexpr int MovePriceMode = 18;
constexpr int RegulatePriceMode = 19;
constexpr int NegativeStock = 15;
constexpr int ReportAddress = 40;     // where error reports and feedback are posted; empty: not configured
constexpr int CalculatorProgram = 41; // the desktop's calculator; empty: the first one installed
constexpr int TextEditorProgram = 42; // the desktop's text editor; likewise
constexpr int DefaultCostMethod = 50; // costing method a new ware starts with (costing.Id; moving average when unset)
constexpr int LowStockStatus = 43;    // the status bar counts the wares below their lower limit (default on)
constexpr int LowStockDesktop = 44;   // and once a day the desktop's notification says so (default on)
// typed columns (TKeyValue2)
constexpr int PickerSearchField = 5;
constexpr int PickerAutoHide = 35;
constexpr int PickerAdvancedSearch = 36;
constexpr int SupplierListSearchField = 37;
constexpr int ClientListSearchField = 38;
constexpr int WareListSearchField = 39;
constexpr int OpLogKeepDays = 60;   // days the operations log keeps entries; 0: forever
} // namespace SettingKey
