/*
 * Holds the process-wide start values and a settings generation counter, and fills them from the
 * keyvalue tables at start. The lists change the values while the program runs, and
 * SaveListSearchFields writes the search fields back on request. ApplySettings reloads the policy,
 * formats and captions before it raises the generation, so a bill that sees the new number also
 * sees the new settings.
 */
#include "StartValues.h"

#include "Captions.h"
#include "DisplayFormats.h"
#include "KeyValue.h"
#include "KeyValue2.h"
#include "SettingKeys.h"

namespace {

struct TStartValues {
    TNegativeStock Policy = TNegativeStock::Ignore;
    int Supplier = 0;
    int Client = 0;
    int Ware = 0;
};

TStartValues& Values()
{
    // A function-local static, created on first use, so no caller depends on the order in which
    // static objects are initialized.
    static TStartValues v;
    return v;
}

} // namespace

TNegativeStock NegativeStockPolicy() { return Values().Policy; }
void SetNegativeStockPolicy(TNegativeStock policy) { Values().Policy = policy; }
int SupplierSearchField() { return Values().Supplier; }
int ClientSearchField() { return Values().Client; }
int WareSearchField() { return Values().Ware; }
void SetSupplierSearchField(int index) { Values().Supplier = index; }
void SetClientSearchField(int index) { Values().Client = index; }
void SetWareSearchField(int index) { Values().Ware = index; }

namespace {

int& generation()
{
    static int g = 0;
    return g;
}

} // namespace

void LoadNegativeStockPolicy()
{
    const int policy = TKeyValue::GetInt(SettingKey::NegativeStock, 0);
    // Only 0, 1 and 2 name a policy; a missing key reads as 0, and a stored 3 or -1 falls back to
    // Ignore.
    Values().Policy = (policy >= 0 && policy <= 2) ? TNegativeStock(policy) : TNegativeStock::Ignore;
}

int SettingsGeneration() { return generation(); }

void ApplySettings()
{
    LoadNegativeStockPolicy();
    BuildFormats();
    LoadCaptions();
    ++generation();
}

void LoadStartValues()
{
    LoadNegativeStockPolicy();
    TKeyValue2& kv = KeyValue2();
    kv.Reset();   // a new connection: rows loaded from an earlier database do not count
    Values().Supplier = kv.GetInt(SettingKey::SupplierListSearchField);
    Values().Client = kv.GetInt(SettingKey::ClientListSearchField);
    Values().Ware = kv.GetInt(SettingKey::WareListSearchField);
}

void SaveListSearchFields()
{
    TKeyValue2& kv = KeyValue2();
    kv.SetInt(SettingKey::SupplierListSearchField, Values().Supplier);
    kv.SetInt(SettingKey::ClientListSearchField, Values().Client);
    kv.SetInt(SettingKey::WareListSearchField, Values().Ware);
}
