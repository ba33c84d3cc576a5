#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TDatabase;
struct sqlite3_stmt;

// A statement that SQLite connections run again and again on the engine's own interface, where
// values are bound as they are: a text as the UTF-8 the file stores, without Qt's variants and
// the engine's conversion from UTF-16. Prepared once per connection through Qt's driver, which
// owns the prepared form and finalizes it when the connection closes. Any thread may use it for
// the connections it runs.
class TSqliteKept {
public:
    // `sql` is SQLite's own text with "?" placeholders; `shownSql` is the statement as the
    // program writes it, which the statement hook and error messages see.
    TSqliteKept(QString sql, QString shownSql);
    ~TSqliteKept();
    TSqliteKept(const TSqliteKept&) = delete;
    TSqliteKept& operator=(const TSqliteKept&) = delete;

    // One run on `db`'s connection (a SQLite file's, inside its transaction): the statement
    // hook called, then bind with the Bind functions, then Step; the values are let go and the
    // statement reset when it ends. Throws EZnError as TDatabase does for a refused statement.
    class TRun {
    public:
        TRun(TSqliteKept& kept, TDatabase& db);
        ~TRun();
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;

        // 1-based positions; a null text binds NULL. The data must live until the run ends.
        void Bind(int position, qint64 value);
        void Bind(int position, const QByteArray& utf8Text);
        // A row (true) or the end (false).
        bool Step();
        qint64 Int(int column) const;
        QString Text(int column) const;

    private:
        [[noreturn]] void fail(int rc) const;
        const TSqliteKept& m_kept;
        sqlite3_stmt* m_stmt;
    };

private:
    sqlite3_stmt* statementOn(TDatabase& db);
    struct TPrepared;
    const QString m_sql, m_shownSql;
    std::unique_ptr<TPrepared> m_prepared;
};
