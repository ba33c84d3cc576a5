#pragma once

#include <QList>
#include <QString>

// Labels the operator may rename in the options window, by settings key: 10 to 13, 16 and 17
// for the ware columns Name, PartNo, Brand, Package, BarCode and Location, 14 for the bill
// column BatchNo, 20 to 34 for the client object and its fields. The process starts with the
// built-in texts; LoadCaptions replaces them with the stored ones.
const QList<int>& CaptionKeys();

// The keys that several windows and sets use by name.
namespace CaptionKey {
constexpr int WareName = 10;
constexpr int WarePartNo = 11;
constexpr int WareBrand = 12;
constexpr int WarePackage = 13;
constexpr int BatchNo = 14;
constexpr int WareBarcode = 16;
constexpr int WareLocation = 17;
constexpr int Client = 20;
constexpr int ClientName = 22;
}

// The built-in text of `key`; empty for a key that is not a caption.
QString BuiltinCaption(int key);
// The current text of `key`; empty for a key that is not a caption.
QString CaptionOf(int key);
void SetCaption(int key, const QString& text);
// Reads every caption from the settings; a missing or empty setting keeps the built-in text.
void LoadCaptions();
// Back to the built-in texts.
void ResetCaptions();
