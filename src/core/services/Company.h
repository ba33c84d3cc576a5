#pragma once

#include <QString>

class TDatabase;

// The one row of company data (Id 0) that reports print in their headers.
class TCompany {
public:
    explicit TCompany(TDatabase* database = nullptr);

    // Copies row 0 into the object; leaves it unchanged unless exactly one row comes back.
    void Load();
    // Whether row 0 exists.
    bool Exists();
    // Updates row 0, or inserts it when missing. Database errors are thrown (EZnError).
    void Save();
    // Whether the name is long enough to count as entered: more than 7 bytes in GBK, which is
    // at least four Chinese characters or eight Latin letters.
    bool IsFilled() const;

    int Id = 0;
    QString CompanyName;
    QString Manager;
    QString Tel;
    QString Fax;
    QString Address;
    QString Zip;
    QString Profile;
    bool Updated = false;   // kept as loaded

private:
    TDatabase* m_database;
};

// The process-wide company data, loaded by the program initialization.
TCompany& Company();
