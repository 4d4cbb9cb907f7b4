// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/register/import/checkedrows.h"
#include "data/db/dberror.h"
#include "data/db/rowappender.h"

#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace Import {

namespace {

// About what a value takes in memory: the variant, and a text's or the
// bytes' own storage.
qint64 bytesOf(const QVariant &v)
{
    // The estimate is 32 bytes for the variant itself, plus 24 bytes and the character or byte
    // count for a text or byte array. For example, the text "abc" counts 32 + 24 + 2*3 = 62 bytes.
    // Any other type counts as 32 bytes.
    qint64 bytes = 32;
    if (v.typeId() == QMetaType::QString)
        bytes += 24 + 2 * static_cast<const QString *>(v.constData())->size();
    else if (v.typeId() == QMetaType::QByteArray)
        bytes += 24 + static_cast<const QByteArray *>(v.constData())->size();
    return bytes;
}

// A value that is something (not a null variant) but goes to SQLite as
// NULL: a null text, null bytes, a date or time that is none. The scratch
// file notes which it was beside the row, for a server (which takes a null
// text as an empty one) to be given the same value as from memory.
enum class Kept : char { Plain = 0, NullText, NullBytes, NoDate, NoDateTime, NoTime };

// A variant that holds no value needs no note. Only a held value that SQLite stores as NULL gets a
// mark: a null text or byte array, or an invalid date, time or date-time. Everything else,
// including an empty but non-null text, is Plain.
Kept keptAs(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Kept::Plain;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull() ? Kept::NullText : Kept::Plain;
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull() ? Kept::NullBytes : Kept::Plain;
    case QMetaType::QDate:
        return v.toDate().isValid() ? Kept::Plain : Kept::NoDate;
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? Kept::Plain : Kept::NoDateTime;
    case QMetaType::QTime:
        return v.toTime().isValid() ? Kept::Plain : Kept::NoTime;
    default:
        return Kept::Plain;
    }
}

// This undoes keptAs for every mark except Plain. Plain gives an invalid variant, but forEach
// never calls this function for Plain.
QVariant restored(Kept k)
{
    switch (k) {
    case Kept::NullText:
        return QVariant(QString());
    case Kept::NullBytes:
        return QVariant(QByteArray());
    case Kept::NoDate:
        return QVariant(QDate());
    case Kept::NoDateTime:
        return QVariant(QDateTime());
    case Kept::NoTime:
        return QVariant(QTime());
    case Kept::Plain:
        break;
    }
    return {};
}

} // namespace

CheckedRows::CheckedRows(qint64 memoryBytes) : m_memoryBytes(memoryBytes) {}

// The statements are finalized before the database is closed, because a connection with statements
// still open does not close. Finalizing a null statement does nothing, so statements that were
// never prepared need no check.
CheckedRows::~CheckedRows()
{
    for (sqlite3_stmt *s : {m_insertRow, m_insertKey, m_findKey})
        sqlite3_finalize(s);
    if (m_db)
        sqlite3_close(m_db);
}

// SQLITE_DONE and SQLITE_ROW count as success, so step results can be passed here directly. When
// no connection is open, for example after a failed open, the message comes from the result code
// alone.
void CheckedRows::check(int rc, const char *what)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return;
    const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(QStringLiteral("The checked rows cannot be kept in the temporary folder %1 (%2: %3). "
                                 "Nothing was imported.")
                      .arg(QDir::toNativeSeparators(QDir::tempPath()), QString::fromLatin1(what), why));
}

sqlite3_stmt *CheckedRows::prepare(const char *sql)
{
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), "prepare");
    return st;
}

// Only use while still in memory leads to a spill. Once the database exists, m_used keeps growing
// but nothing more happens. With the default bound, the first row or key that takes the total past
// 64 MiB moves everything out.
void CheckedRows::grow(qint64 bytes)
{
    m_used += bytes;
    if (!m_db && m_used > m_memoryBytes)
        spill();
}

void CheckedRows::spill()
{
    // A folder only this user may enter, removed with everything in it.
    m_dir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("pellory-import-XXXXXX")));
    if (!m_dir->isValid())
        throw DbError(QStringLiteral("The checked rows cannot be kept in the temporary folder %1: %2. Nothing was imported.")
                          .arg(QDir::toNativeSeparators(QDir::tempPath()), m_dir->errorString()));
    const QByteArray path = m_dir->filePath(QStringLiteral("rows.db")).toUtf8();
    const int rc = sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A failed open may still hand back a handle. It is closed and the pointer set to null, so
    // that check reports the code's own text and the destructor does not close it a second time.
    if (rc != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        check(rc, "open");
    }
    // A scratch file: nobody else reads it, and it is worth nothing after a
    // crash.
    check(sqlite3_exec(m_db,
                       "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-16384; "
                       "CREATE TABLE keys (k TEXT PRIMARY KEY, row INTEGER) WITHOUT ROWID; BEGIN",
                       nullptr, nullptr, nullptr),
          "set up");
    // The single BEGIN above is never committed. Every later write stays inside that one
    // transaction of the scratch file, which spares a commit per row.
    m_insertKey = prepare("INSERT OR IGNORE INTO keys VALUES (?, ?)");
    m_findKey = prepare("SELECT row FROM keys WHERE k = ?");
    // The rows go in the order they were kept, so rowid order in forEach matches the order of
    // append. The rows table is created by the first insertRow, so it may not exist yet if keys
    // alone caused the spill.
    for (const QVariantList &r : std::as_const(m_rows))
        insertRow(r);
    m_rows.clear();
    m_rows.squeeze();
    // m_db is already set, so firstWith takes its database branch here. The keys in the hash are
    // unique, so each one is inserted and the returned 0 is ignored.
    for (auto it = m_keys.constBegin(); it != m_keys.constEnd(); ++it)
        firstWith(it.key(), it.value());
    m_keys.clear();
    m_keys.squeeze();
}

// The table has one untyped column per value, then the kept column. With width 3 this gives
// "CREATE TABLE rows (v0,v1,v2,kept)" and "INSERT INTO rows VALUES (?,?,?,?)".
void CheckedRows::insertRow(const QVariantList &values)
{
    if (!m_insertRow) {
        QByteArray columns, marks;
        for (int i = 0; i < m_width; ++i) {
            columns += "v" + QByteArray::number(i) + ",";
            marks += "?,";
        }
        columns += "kept";
        marks += "?";
        check(sqlite3_exec(m_db, QByteArray("CREATE TABLE rows (" + columns + ")").constData(), nullptr, nullptr, nullptr),
              "set up");
        m_insertRow = prepare(QByteArray("INSERT INTO rows VALUES (" + marks + ")").constData());
    }
    // The mark string is built only when some value needs one. The resize fills it with Plain and
    // only grows it the first time. For example, the values "a", a null text and 5 give the marks
    // Plain, NullText, Plain.
    QByteArray kept;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const Kept k = keptAs(values[i]);
        if (k != Kept::Plain) {
            kept.resize(values.size(), char(Kept::Plain));
            kept[i] = char(k);
        }
    }
    QVariantList row = values;
    row << (kept.isEmpty() ? QVariant() : QVariant(kept));
    if (!SqliteValues::bind(m_insertRow, row, m_texts))
        check(SQLITE_TOOBIG, "keep a row");
    // The statement is reset and its bindings cleared before check may throw, so the next row can
    // reuse it. m_texts, which was handed to bind, is emptied only after the step.
    const int rc = sqlite3_step(m_insertRow);
    sqlite3_reset(m_insertRow);
    sqlite3_clear_bindings(m_insertRow);
    m_texts.clear();
    check(rc, "keep a row");
}

void CheckedRows::append(const QVariantList &values)
{
    if (m_width < 0)
        m_width = int(values.size());
    ++m_count;
    if (m_db) {
        insertRow(values);
        return;
    }
    m_rows.append(values);
    // Each row counts 16 bytes plus its values. For example, the texts "ab" and "xyz" give 16 + 60
    // + 62 = 138 bytes.
    qint64 bytes = 16;
    for (const QVariant &v : values)
        bytes += bytesOf(v);
    grow(bytes);
}

// In memory, a new key is charged 40 bytes plus two per character. That charge may spill, and the
// key, already in the hash, moves out with the rest.
qint64 CheckedRows::firstWith(const QString &key, qint64 row)
{
    if (!m_db) {
        const auto it = m_keys.constFind(key);
        if (it != m_keys.constEnd())
            return it.value();
        m_keys.insert(key, row);
        grow(40 + 2 * key.size());
        return 0;
    }
    sqlite3_bind_text16(m_insertKey, 1, key.utf16(), int(key.size() * sizeof(QChar)), SQLITE_STATIC);
    sqlite3_bind_int64(m_insertKey, 2, row);
    int rc = sqlite3_step(m_insertKey);
    sqlite3_reset(m_insertKey);
    check(rc, "keep a key");
    // INSERT OR IGNORE changes a row only when the key is new. Otherwise the earlier row number is
    // looked up. A lookup that returns SQLITE_DONE yields 0.
    if (sqlite3_changes(m_db) > 0)
        return 0;
    sqlite3_bind_text16(m_findKey, 1, key.utf16(), int(key.size() * sizeof(QChar)), SQLITE_STATIC);
    rc = sqlite3_step(m_findKey);
    const qint64 first = rc == SQLITE_ROW ? sqlite3_column_int64(m_findKey, 0) : 0;
    sqlite3_reset(m_findKey);
    check(rc, "read a key");
    return first;
}

void CheckedRows::forEach(const std::function<void(const QVariantList &)> &work)
{
    if (!m_db) {
        for (const QVariantList &r : std::as_const(m_rows))
            work(r);
        return;
    }
    if (!m_insertRow)
        return;   // no row was kept
    // The reading statement is made on each call and finalized on both the normal path and the
    // throwing path.
    sqlite3_stmt *read = prepare("SELECT * FROM rows ORDER BY rowid");
    QVariantList values;
    try {
        int rc;
        while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
            values.clear();
            // The marks sit in the column just after the values. A NULL there gives a null
            // pointer, so every value is read as Plain.
            const auto *kept = static_cast<const char *>(sqlite3_column_blob(read, m_width));
            const int keptSize = sqlite3_column_bytes(read, m_width);
            for (int i = 0; i < m_width; ++i) {
                const Kept k = i < keptSize && kept ? Kept(kept[i]) : Kept::Plain;
                values << (k == Kept::Plain ? SqliteValues::read(read, i) : restored(k));
            }
            work(values);
        }
        check(rc, "read the rows");
    } catch (...) {
        sqlite3_finalize(read);
        throw;
    }
    sqlite3_finalize(read);
}

} // namespace Import
