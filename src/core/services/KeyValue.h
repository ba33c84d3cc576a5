#pragma once

#include <QString>
#include <QVariant>

// The numbered settings kept in column Value of table keyvalue. Stateless: every call reads or
// writes the table through the shared record set.
class TKeyValue {
public:
    // The stored value; null when the row is missing or empty.
    static QVariant GetValue(int key);
    static QString GetString(int key, const QString& defaultValue);
    // The default when the value is null or not a whole number.
    static int GetInt(int key, int defaultValue);
    // Boolean settings (0 to 2): null or unreadable values give the default.
    static bool GetBool(int key, bool defaultValue);
    // Creates the row on first write.
    static void SetValue(int key, const QVariant& value);
};
