#pragma once

#include "data/Database.h"

#include <QString>
#include <QVariant>

// The numbered settings kept in column Value of table keyvalue. Stateless: every call reads or
// writes the table on the connection it is given (the program's own by default).
class TKeyValue {
public:
    // The stored value; null when the row is missing or empty.
    static QVariant GetValue(int key, TDatabase& db = Db());
    static QString GetString(int key, const QString& defaultValue, TDatabase& db = Db());
    // The default when the value is null or not a whole number.
    static int GetInt(int key, int defaultValue, TDatabase& db = Db());
    // Boolean settings (0 to 2): null or unreadable values give the default.
    static bool GetBool(int key, bool defaultValue, TDatabase& db = Db());
    // Creates the row on first write.
    static void SetValue(int key, const QVariant& value, TDatabase& db = Db());
};
