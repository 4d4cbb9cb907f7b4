// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/postgrescopy.h"
#include "data/db/database.h"
#include "data/db/query.h"
#include "data/db/serveraddress.h"

namespace PgCopy {

namespace {

// What the stream holds before it is handed to the client library.
constexpr qsizetype kFlushBytes = 1 << 20;

// Takes the result's error message when there is a result and the connection's message when there
// is none; if the result's message trims to empty, the connection's message is used instead.
QString serverWords(PGconn *conn, PGresult *r)
{
    const QString why = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
    return why.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : why;
}

// Reads what the server answered to the end of the stream; the words of a
// refusal, or nothing.
QString finish(PGconn *conn)
{
    QString why;
    // Every pending result is read and cleared until libpq hands back null, because the connection
    // takes no new command while results remain; only the first result that is not COMMAND_OK
    // gives its words.
    while (PGresult *r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && why.isEmpty())
            why = serverWords(conn, r);
        PQclear(r);
    }
    return why;
}

} // namespace

void appendValue(QByteArray &line, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        line += "\\N";
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        // In COPY text a doubled backslash is read as one, so the server gets bytea hex input:
        // bytes 0x01 0xff go into the stream as \\x01ff and arrive as \x01ff.
        line += "\\\\x";
        line += value.toByteArray().toHex();
        return;
    case QMetaType::Bool:
        line += value.toBool() ? "t" : "f";
        return;
    default:
        break;
    }
    // As the statements send a value: its text.
    const QByteArray text = value.toString().toUtf8();
    // Only these four bytes are escaped: unescaped, they would be read as an escape, a row end or
    // a column separator. Multi-byte UTF-8 never contains these ASCII bytes, so it passes through
    // unchanged; "a<tab>b" becomes a, backslash, t, b.
    for (const char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            line += c;
        }
    }
}

bool append(Database &db, PGconn *conn, const ServerAddress &where, const QString &storedTable,
            const QStringList &columns, const std::function<bool(QVariantList &row)> &next)
{
    // A broken connection returns false before anything is sent.
    if (PQstatus(conn) != CONNECTION_OK)
        return false;   // the statements' own path makes the connection again, or says it cannot
    // Results left unread by an earlier statement are cleared, or PQexec could not start the COPY.
    while (PGresult *left = PQgetResult(conn))
        PQclear(left);
    QStringList names;
    for (const QString &c : columns)
        names << quoteIdent(c);
    const QByteArray sql = QStringLiteral("COPY %1.%2 (%3) FROM STDIN")
                               .arg(quoteIdent(where.schema), quoteIdent(storedTable), names.join(QLatin1Char(',')))
                               .toUtf8();
    PGresult *r = PQexec(conn, sql.constData());
    // Any status other than COPY_IN means the server refused the COPY, for example over an unknown
    // column; the connection is drained before the throw.
    if (!r || PQresultStatus(r) != PGRES_COPY_IN) {
        const QString why = serverWords(conn, r);
        PQclear(r);
        finish(conn);
        throw DbError(Database::describe(db.displayName(), why));
    }
    PQclear(r);

    QByteArray stream;
    // The extra 64 KiB of room means a row that carries the stream past the threshold seldom
    // reallocates.
    stream.reserve(kFlushBytes + 64 * 1024);
    // PQputCopyData returns 1 when the data is queued. A failure throws inside the try below, so
    // the catch still ends the COPY with an error.
    auto send = [&] {
        if (!stream.isEmpty() && PQputCopyData(conn, stream.constData(), int(stream.size())) != 1) {
            const QString why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            finish(conn);
            throw DbError(Database::describe(db.displayName(), why));
        }
        stream.clear();
    };
    QVariantList row;
    try {
        for (;;) {
            row.clear();
            if (!next(row))
                break;
            // Columns are separated by tabs and each row ends with a newline, as COPY text
            // expects.
            for (int i = 0; i < row.size(); ++i) {
                if (i > 0)
                    stream += '\t';
                appendValue(stream, row[i]);
            }
            stream += '\n';
            // Flushes each time the stream reaches 1<<20 = 1,048,576 bytes, so memory stays near
            // one megabyte whatever the number of rows.
            if (stream.size() >= kFlushBytes)
                send();
        }
        send();
    } catch (...) {
        // The stream ends refused: the server appends none of it.
        if (PQputCopyEnd(conn, "the rows were not all read") == 1)
            finish(conn);
        throw;
    }
    if (PQputCopyEnd(conn, nullptr) != 1) {
        const QString why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        finish(conn);
        throw DbError(Database::describe(db.displayName(), why));
    }
    // A row the server rejects, such as text in an integer column, only shows up here, in the
    // final result after the end of the stream.
    const QString why = finish(conn);
    if (!why.isEmpty())
        throw DbError(Database::describe(db.displayName(), why));
    return true;
}

} // namespace PgCopy
