#pragma once

// Settings the program initialization reads once per run into process-wide values.

// Key 15: what a bill save does when stock would go below zero.
enum class TNegativeStock { Ignore = 0, Warn = 1, Forbid = 2 };

TNegativeStock NegativeStockPolicy();
void SetNegativeStockPolicy(TNegativeStock policy);

// Keys 37 to 39 (typed settings): the search field last chosen in the supplier, client and ware
// lists. The lists change the values while the program runs; SaveListSearchFields writes them
// back when the main window closes.
int SupplierSearchField();
int ClientSearchField();
int WareSearchField();
void SetSupplierSearchField(int index);
void SetClientSearchField(int index);
void SetWareSearchField(int index);

// Reads key 15 and keys 37 to 39. An unknown policy number counts as "不关心" (Ignore).
void LoadStartValues();
// Reads key 15 alone, as when another program changed it.
void LoadNegativeStockPolicy();
void SaveListSearchFields();

// What confirming the options window does: the negative-stock policy, the decimal places and the
// captions are read again at once, and every bill, open or new, reads its price option again
// before it prices its next line. The list search fields are left as the lists have them.
void ApplySettings();
// Raised by ApplySettings; a bill compares it with the one it read its price option under.
int SettingsGeneration();
