#pragma once

#include "documents/BillRules.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

// A bill file refused: the row of the file (1 is the header) and why; Key is the word scripts
// read in "错误[key]".
struct EPostRefused {
    int Row;
    QString Key;
    QString Message;
};

// One bill stored from the file.
struct TPostedBill {
    QString BillNo;   // as in the file, stored as the bill's 单号
    QString Code;     // the number the program gave it
    int Id = 0;
    int Lines = 0;
    double Fund = 0;
    int FirstRow = 0;
};

// The columns a file of `kind` may have, one line each, for --help and the manual.
QString PostColumnsHelp(TBillKind kind);
QString PostColumnsHelp();

// Stores the bills of `csv` (UTF-8, a header row of column names, then one bill line a row; the
// rows of one BillNo make one bill) through the bill objects, as the logged-in operator, all in
// one transaction: the first refused bill or row throws EPostRefused and nothing is stored.
// `warn` hears what is stored anyway (a shortage the settings only warn about).
std::vector<TPostedBill> PostBillsCsv(TBillKind kind, const QByteArray& csv, const std::function<void(const QString&)>& warn);
