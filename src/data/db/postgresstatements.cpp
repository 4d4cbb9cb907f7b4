// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/postgresstatements.h"
#include "data/db/postgresresult.h"

namespace PgStatements {

void Cache::servedBy(int backend)
{
    if (m_backend != backend) {
        m_backend = backend;
        m_names.clear();
    }
}

const Prepared *Cache::find(const QByteArray &text) const
{
    const auto it = m_names.constFind(text);
    return it == m_names.constEnd() ? nullptr : &*it;
}

QByteArray Cache::nextName() const
{
    return "pellory_" + QByteArray::number(m_names.size() + 1);
}

void Cache::add(const QByteArray &text, const Prepared &statement)
{
    m_names.insert(text, statement);
}

namespace {

// By connection, on the thread that uses it.
thread_local QHash<const PGconn *, Cache> caches;

// Whether the result of a prepared statement is best taken in the binary
// form: it holds an object, and nothing the binary reading does not know.
bool readsObjects(PGconn *conn, const QByteArray &name)
{
    PGresult *d = PQdescribePrepared(conn, name.constData());
    bool objects = false, known = d && PQresultStatus(d) == PGRES_COMMAND_OK;
    for (int i = 0; known && i < PQnfields(d); ++i) {
        objects = objects || PQftype(d, i) == PgType::kBytea;
        known = PgType::binaryReadable(PQftype(d, i));
    }
    PQclear(d);
    return objects && known;
}

} // namespace

Prepared prepared(PGconn *conn, const QByteArray &text, int marks, PGresult *&failed)
{
    Cache &cache = caches[conn];
    cache.servedBy(PQbackendPID(conn));
    if (const Prepared *known = cache.find(text))
        return *known;
    if (cache.full() || PQtransactionStatus(conn) == PQTRANS_INERROR)
        return {};
    Prepared st;
    st.name = cache.nextName();
    PGresult *r = PQprepare(conn, st.name.constData(), text.constData(), marks, nullptr);
    if (!r || PQresultStatus(r) != PGRES_COMMAND_OK) {
        failed = r;
        return {};
    }
    PQclear(r);
    st.binary = readsObjects(conn, st.name);
    cache.add(text, st);
    return st;
}

void forget(const PGconn *conn)
{
    caches.remove(conn);
}

} // namespace PgStatements
