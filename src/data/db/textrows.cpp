// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/textrows.h"
#include "data/db/database.h"
#include "data/db/sqlitedialect.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

namespace TextRows {

namespace {

// A binary value is shown as a placeholder holding its size in bytes.
QString objectText(qsizetype bytes) { return QStringLiteral("[object, %1 bytes]").arg(bytes); }

} // namespace

// Appends width strings per row, row after row, to values without clearing it, and returns the
// number of rows read.
int read(Database &db, const QString &sql, int width, QVector<QString> &values)
{
    int rows = 0;
    sqlite3 *handle = sqliteHandle(db);
    // Without an SQLite handle, the rows come through QSqlQuery and each value is turned into text
    // by QVariant.
    if (!handle) {
        QSqlQuery q = db.exec(sql);
        while (q.next()) {
            for (int c = 0; c < width; ++c) {
                const QVariant v = q.value(c);
                values.push_back(v.typeId() == QMetaType::QByteArray ? objectText(v.toByteArray().size())
                                                                      : v.toString());
            }
            ++rows;
        }
        return rows;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    // With a handle, the statement runs through the SQLite C API. A failure to prepare throws
    // DbError with SQLite's message.
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        throw DbError(Database::describe(db.path(), QString::fromUtf8(sqlite3_errmsg(handle))));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < width; ++c) {
            // The text chosen follows each cell's storage type. NULL gives a null string, and
            // integers and text take the default branch, where SQLite returns their text.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                values.push_back(QString());
                break;
            case SQLITE_BLOB:
                values.push_back(objectText(sqlite3_column_bytes(st, c)));
                break;
            case SQLITE_FLOAT:
                values.push_back(QVariant(sqlite3_column_double(st, c)).toString());
                break;
            default: {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                values.push_back(QString::fromUtf8(t, sqlite3_column_bytes(st, c)));
            }
            }
        }
        ++rows;
    }
    // SQLite's message is read before the statement is finalized. Any end of stepping other than
    // SQLITE_DONE throws it.
    const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw DbError(Database::describe(db.path(), why));
    return rows;
}

} // namespace TextRows
