#pragma once

#include <QString>

// Display formats of quantities, prices and amounts: "0." followed by as many "0" as the
// decimal places of settings 6 and 7 ("0.000" for three places, "0." for none); amounts "0.00".
// The process starts with two places for both until BuildFormats runs.
QString QuantityFormat();
QString PriceFormat();
QString AmountFormat();
int QuantityDecimals();
int PriceDecimals();

// "0." and `decimals` zeros.
QString DecimalFormat(int decimals);
// Rebuilds the formats from settings 6 and 7 (a missing or unreadable setting counts as 0, as
// the options window shows it).
void BuildFormats();
void SetFormatDecimals(int quantityDecimals, int priceDecimals);
