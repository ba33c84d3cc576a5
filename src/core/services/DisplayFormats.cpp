#include "DisplayFormats.h"

#include "KeyValue.h"
#include "SettingKeys.h"

#include <algorithm>

namespace {

// Beyond this a double no longer carries the digits shown.
constexpr int MaxDecimals = 10;

struct TFormats {
    int QtyDecimals = 2;
    int PriceDecimals = 2;
    QString Qty = DecimalFormat(2);
    QString Price = DecimalFormat(2);
};

TFormats& Formats()
{
    static TFormats f;
    return f;
}

} // namespace

QString DecimalFormat(int decimals)
{
    // always a text of its own: fields formatted by a setting share it, and the windows find them
    // by it when the setting changes (see TShownSettings)
    const int places = std::clamp(decimals, 0, MaxDecimals);
    QString format;
    format.reserve(2 + places);
    format += QStringLiteral("0.");
    format += QString(places, u'0');
    return format;
}

QString QuantityFormat() { return Formats().Qty; }
QString PriceFormat() { return Formats().Price; }
QString AmountFormat() { return QStringLiteral("0.00"); }
int QuantityDecimals() { return Formats().QtyDecimals; }
int PriceDecimals() { return Formats().PriceDecimals; }

void SetFormatDecimals(int quantityDecimals, int priceDecimals)
{
    TFormats& f = Formats();
    f.QtyDecimals = std::clamp(quantityDecimals, 0, MaxDecimals);
    f.PriceDecimals = std::clamp(priceDecimals, 0, MaxDecimals);
    f.Qty = DecimalFormat(f.QtyDecimals);
    f.Price = DecimalFormat(f.PriceDecimals);
}

void BuildFormats()
{
    SetFormatDecimals(TKeyValue::GetInt(SettingKey::QuantityDecimals, 0),
                      TKeyValue::GetInt(SettingKey::PriceDecimals, 0));
}
