#pragma once

#include "base/Errors.h"

#include <QList>
#include <QString>
#include <functional>

class TDatabase;

// The operator stopped the move; the server database was rolled back.
class EMigrationCancelled : public EZnError {
public:
    EMigrationCancelled() : EZnError(QStringLiteral("迁移已取消, 服务器上的数据库没有任何改变.")) {}
};

// One table as it was moved: rows and content checksum on both sides (they are equal when the
// move succeeded).
struct TMigratedTable {
    QString Name;
    qint64 SourceRows = 0;
    qint64 TargetRows = 0;
    QString SourceChecksum;
    QString TargetChecksum;
};

struct TMigrationProgress {
    QString Table;        // the table being copied
    int TableNo = 0;      // 1-based
    int Tables = 0;
    qint64 Done = 0;      // rows copied so far, all tables
    qint64 Total = 0;     // rows of all tables
};

// Moves the single-user SQLite database onto an empty PostgreSQL database: the tables are made
// there and every row of every table is copied in the order of their references, all inside one
// server transaction; the server's own numbering (identity columns) is set past the copied
// numbers; then every table's row count and content checksum are compared on both sides before
// the transaction commits. Any failure or a cancel rolls the server back, so its database is left
// empty; the SQLite file is only read, inside one read transaction, so it is never changed and
// copied as one consistent state.
class TMigration {
public:
    // `source`: the open SQLite database of this program at the current schema version.
    // `targetConnection`: "Provider=QPSQL;..." of an empty database.
    TMigration(TDatabase& source, QString targetConnection);

    // Told at each table and every few thousand rows; false cancels (EMigrationCancelled).
    // What it throws ends the move the same way.
    std::function<bool(const TMigrationProgress&)> Progress;

    // Throws EZnError with a message for the operator; on success the tables as verified.
    QList<TMigratedTable> Run();

    // Throws EZnError unless `source` is a database file, the only kind that is moved to a server.
    static void RequireFileSource(const TDatabase& source);

    // The order the tables are copied in: every table after the tables it references.
    static QStringList CopyOrder(TDatabase& source);

private:
    TDatabase& m_source;
    QString m_target;
};
