// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Queries as structures: a table, criteria and an order column. Values are
// always bound as parameters; SQL text is made only from known table and
// column names.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct Term {
    enum class Op { Like, Equal, Less, Greater, NotEqual, LessEqual, GreaterEqual };
    QString column;
    Op op = Op::Equal;
    QVariant value;

    static QString opText(Op op);
};

struct Criteria {
    enum class Join { And, Or };
    QList<Term> terms;
    QList<Join> joins;   // one fewer than terms

    bool isEmpty() const { return terms.isEmpty(); }
    Criteria &add(const Term &t, Join j = Join::And);
    static Criteria where(const QString &column, Term::Op op, const QVariant &value);

    // Reads the text form: terms "column op value" joined by "and" / "or";
    // op one of Like, =, <, >, <>, <=, >=; value in single quotes (a doubled
    // quote stands for one), double quotes, or a number. Throws DbError when
    // the text is not of that form.
    static Criteria parse(const QString &text);
    // The text form, with quotes doubled inside values.
    QString toText() const;
};

struct RecordSource {
    QString table;
    Criteria where;
    QString orderBy;          // empty: the table's own order (rowid)
    bool descending = false;

    static RecordSource ofTable(const QString &table, const QString &orderBy = {});
    // Reads "select * from T [where criteria] [order by col|[col] [asc|desc]]"
    // or a bare table name. Throws DbError for anything else.
    static RecordSource parse(const QString &text);
};

// A piece of SQL with its bound values.
struct SqlPart {
    QString sql;
    QVariantList values;
};

class Database;
// Turns criteria into SQL for a table, checking every column name against
// the table. Throws DbError for an unknown column.
// useIndex: a Like term on a column of the index of text pieces is
// narrowed by it (for reading many rows; a read of a few rows by their
// keys is faster without).
SqlPart criteriaSql(Database &db, const QString &table, const Criteria &c, bool useIndex = true);
// Quotes a checked identifier.
QString quoteIdent(const QString &name);
