// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole result of one statement that went to a PostgreSQL server
// through the client library, read through QSqlQuery as any other: values
// in the text form the server sends by default, or in its binary form for
// a statement that reads objects (see PgStatements).

#include <QMetaType>
#include <QSqlResult>
#include <QVariant>
#include <libpq-fe.h>

namespace PgType {
// Type numbers of the server's built-in types.
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kName = 19;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kText = 25;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kBpchar = 1042;
constexpr Oid kVarchar = 1043;
constexpr Oid kNumeric = 1700;

// The type a value of the server's type is read as.
QMetaType typeOf(Oid oid);
// The types whose values a result may carry in the server's binary form:
// those of the program's own tables and of the counts and numbers it asks
// for.
bool binaryReadable(Oid oid);
// A value in the server's binary form, of a type binaryReadable allows.
QVariant binaryValue(Oid oid, const char *v, int length);
} // namespace PgType

class PgResult final : public QSqlResult {
public:
    // Takes the result over; it is cleared with this.
    PgResult(const QSqlDriver *driver, PGresult *result);
    ~PgResult() override;

protected:
    QVariant data(int i) override;
    bool isNull(int i) override;
    bool reset(const QString &) override { return false; }
    bool fetch(int i) override;
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(m_rows - 1); }
    int size() override { return isSelect() ? m_rows : -1; }
    int numRowsAffected() override;
    QSqlRecord record() const override;

private:
    PGresult *m_result;
    int m_rows;
};
