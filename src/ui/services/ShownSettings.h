#pragma once

#include <QHash>
#include <QString>

// What open windows show of the settings: the number formats and the renamed captions. Taken
// before the settings change, it lets every open grid follow the change in place.
class TShownSettings {
public:
    TShownSettings();   // the formats and captions in force now

    // Gives the fields of every open grid the formats and captions that changed since this was
    // taken; fields a window formats or titles its own way are left as they are.
    void ApplyToOpenWindows() const;

private:
    // Copies of the format texts in force, sharing their data with every field formatted by
    // them: a field is a quantity or a price by the very text it holds, not by an equal one (a
    // quantity's "0.00" is no amount's "0.00").
    QString m_quantity, m_price;
    QHash<int, QString> m_captions;
};
