#pragma once
// One open database file, shared with every other program and workstation
// that uses the same file.

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
private:
    QString m_message;
};

class Database {
public:
    // Opens an existing database file (the name is matched without regard to
    // letter case). Throws DbError when the file is missing, locked or not a
    // database; never creates a file.
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Creates a new, empty database file (used only to lay out a data folder).
    static void create(const QString &path);

    QString path() const { return m_path; }
    QSqlDatabase &sql() { return m_db; }

    // Runs one statement with bound values; throws DbError on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // Runs a script of statements separated by ";" at line ends.
    void execScript(const QString &script);

    // Column names of a table as stored, or an empty list when there is no
    // such table. Table names match without regard to letter case.
    QStringList columns(const QString &table);
    // The table's name as stored, or empty when it does not exist.
    QString tableName(const QString &table);

    void beginTrans();
    void commitTrans();
    void rollback();

private:
    void configure();
    QString m_path;
    QString m_connection;
    QSqlDatabase m_db;
    QHash<QString, QStringList> m_columnCache;
};

// Registers the program's text comparison on a raw SQLite connection: the
// collation UNOCASE (letter case ignored for every alphabet) and the function
// pellory_like(pattern, value). Exposed for tools and benchmarks that open
// SQLite directly.
struct sqlite3;
void registerTextFunctions(sqlite3 *handle);
