// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/postgresresult.h"

#include <QSqlField>
#include <QSqlRecord>
#include <cstdlib>
#include <cstring>

namespace PgType {

// Every integer kind, OID included, becomes LongLong, and float and numeric become Double; any
// other type is read as a string.
QMetaType typeOf(Oid oid)
{
    switch (oid) {
    case kBool: return QMetaType(QMetaType::Bool);
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid: return QMetaType(QMetaType::LongLong);
    case kFloat4:
    case kFloat8:
    case kNumeric: return QMetaType(QMetaType::Double);
    case kBytea: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
}

// Lists the types binaryValue decodes. Numeric is left out: binaryValue has no case for it.
bool binaryReadable(Oid oid)
{
    switch (oid) {
    case kBool:
    case kBytea:
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
    case kFloat4:
    case kFloat8:
    case kText:
    case kName:
    case kBpchar:
    case kVarchar: return true;
    default: return false;
    }
}

namespace {

template <typename T>
T bigEndian(const char *v)
{
    // Reads sizeof(T) bytes, most significant first: 00 00 01 02 gives 258. The caller must supply
    // at least that many bytes.
    T out = 0;
    for (size_t k = 0; k < sizeof(T); ++k)
        out = T((out << 8) | T(static_cast<unsigned char>(v[k])));
    return out;
}

} // namespace

QVariant binaryValue(Oid oid, const char *v, int length)
{
    switch (oid) {
    case kBool: return length > 0 && v[0] != 0;
    case kInt8: return qlonglong(bigEndian<quint64>(v));
    // The cast through qint32 restores the sign: ff ff ff ff gives -1, not 4294967295.
    case kInt4: return qlonglong(qint32(bigEndian<quint32>(v)));
    case kInt2: return qlonglong(qint16(bigEndian<quint16>(v)));
    case kOid: return qlonglong(bigEndian<quint32>(v));
    case kFloat4: {
        const quint32 bits = bigEndian<quint32>(v);
        float f;
        // memcpy reinterprets the bits as an IEEE float without breaking aliasing rules.
        std::memcpy(&f, &bits, sizeof f);
        return double(f);
    }
    case kFloat8: {
        const quint64 bits = bigEndian<quint64>(v);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // An object comes as its bytes, copied once out of the result.
    case kBytea: return QByteArray(v, length);
    default: return QString::fromUtf8(v, length);
    }
}

} // namespace PgType

PgResult::PgResult(const QSqlDriver *driver, PGresult *result)
    : QSqlResult(driver), m_result(result), m_rows(PQntuples(result))
{
    // Only a TUPLES_OK result counts as a select. Since the whole result is in memory, it is not
    // forward-only and any row can be fetched.
    setSelect(PQresultStatus(result) == PGRES_TUPLES_OK);
    setActive(true);
    setAt(QSql::BeforeFirstRow);
    setForwardOnly(false);
}

PgResult::~PgResult()
{
    // The result is owned from construction, so it is cleared exactly once, here.
    PQclear(m_result);
}

QVariant PgResult::data(int i)
{
    const int row = at();
    // A position outside the rows, or a column outside the fields, gives an invalid QVariant.
    if (row < 0 || row >= m_rows || i < 0 || i >= PQnfields(m_result))
        return {};
    const QMetaType type = PgType::typeOf(PQftype(m_result, i));
    // A SQL null comes back as a null of the column's type, so callers still see what type the
    // column has.
    if (PQgetisnull(m_result, row, i))
        return QVariant(type, nullptr);
    const char *v = PQgetvalue(m_result, row, i);
    // Format 1 means binary, so the type decides how the bytes are read.
    if (PQfformat(m_result, i) == 1)
        return PgType::binaryValue(PQftype(m_result, i), v, PQgetlength(m_result, row, i));
    switch (type.id()) {
    // Text-form booleans arrive as "t" or "f".
    case QMetaType::Bool: return v[0] == 't';
    case QMetaType::LongLong: return qlonglong(std::strtoll(v, nullptr, 10));
    case QMetaType::Double: return std::strtod(v, nullptr);
    case QMetaType::QByteArray: {
        size_t n = 0;
        // The escaped text form of bytea is decoded by libpq; if decoding fails, the value is
        // reported as null.
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &n);
        if (!raw)
            return QVariant(type, nullptr);
        QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(n));
        PQfreemem(raw);
        return out;
    }
    default: return QString::fromUtf8(v, PQgetlength(m_result, row, i));
    }
}

bool PgResult::isNull(int i)
{
    const int row = at();
    // Out-of-range positions count as null.
    return row < 0 || row >= m_rows || PQgetisnull(m_result, row, i);
}

bool PgResult::fetch(int i)
{
    // Any row index inside the result is accepted, backwards included.
    if (i < 0 || i >= m_rows)
        return false;
    setAt(i);
    return true;
}

int PgResult::numRowsAffected()
{
    // PQcmdTuples gives an empty string for commands that report no count, and atoi turns that
    // into 0.
    return std::atoi(PQcmdTuples(m_result));
}

QSqlRecord PgResult::record() const
{
    QSqlRecord r;
    for (int i = 0; i < PQnfields(m_result); ++i)
        r.append(QSqlField(QString::fromUtf8(PQfname(m_result, i)), PgType::typeOf(PQftype(m_result, i))));
    return r;
}
