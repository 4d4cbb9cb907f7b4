// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/query.h"
#include "data/db/database.h"
#include "data/db/textindex.h"
#include <QSqlQuery>

QString Term::opText(Op op)
{
    switch (op) {
    // "Like" is the word the text form uses; toText writes it and the lexer reads it back.
    // criteriaSql never puts it into SQL, because a Like term goes through the dialect instead.
    case Op::Like: return QStringLiteral("Like");
    case Op::Equal: return QStringLiteral("=");
    case Op::Less: return QStringLiteral("<");
    case Op::Greater: return QStringLiteral(">");
    case Op::NotEqual: return QStringLiteral("<>");
    case Op::LessEqual: return QStringLiteral("<=");
    case Op::GreaterEqual: return QStringLiteral(">=");
    }
    return {};
}

Criteria &Criteria::add(const Term &t, Join j)
{
    // The first term takes no join, so j is ignored there, and joins stays one shorter than terms.
    if (!terms.isEmpty())
        joins << j;
    terms << t;
    return *this;
}

Criteria Criteria::where(const QString &column, Term::Op op, const QVariant &value)
{
    Criteria c;
    c.add(Term{column, op, value});
    return c;
}

namespace {

// A cursor i over the text s. Every read skips white space first and moves i past what it took.
// fail throws DbError quoting the whole text.
class Lexer {
public:
    explicit Lexer(const QString &t) : s(t) {}
    void skip() { while (i < s.size() && s[i].isSpace()) ++i; }
    bool atEnd() { skip(); return i >= s.size(); }
    QString ident()
    {
        skip();
        // A bracketed name may hold spaces or any other character up to the closing bracket, e.g.
        // "[Date of birth]" gives "Date of birth". A missing bracket fails.
        if (i < s.size() && s[i] == QLatin1Char('[')) {
            const qsizetype close = s.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                fail();
            QString name = s.mid(i + 1, close - i - 1);
            i = close + 1;
            return name;
        }
        const qsizetype start = i;
        while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_')))
            ++i;
        if (start == i)
            fail();
        return s.mid(start, i - start);
    }
    bool keyword(const char *kw)
    {
        skip();
        const QString k = QString::fromLatin1(kw);
        if (s.mid(i, k.size()).compare(k, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype after = i + k.size();
        // Only a whole word matches, in any case. For example, "or" does not match at "orders",
        // because a letter follows.
        if (after < s.size() && (s[after].isLetterOrNumber() || s[after] == QLatin1Char('_')))
            return false;
        i = after;
        return true;
    }
    Term::Op op()
    {
        skip();
        if (keyword("like"))
            return Term::Op::Like;
        auto take = [&](const char *t) {
            const QString k = QString::fromLatin1(t);
            if (s.mid(i, k.size()) == k) { i += k.size(); return true; }
            return false;
        };
        // The two-character operators are tried first. Otherwise "<=" would be taken as "<", and
        // "=" would then fail as a value.
        if (take("<>")) return Term::Op::NotEqual;
        if (take("<=")) return Term::Op::LessEqual;
        if (take(">=")) return Term::Op::GreaterEqual;
        if (take("=")) return Term::Op::Equal;
        if (take("<")) return Term::Op::Less;
        if (take(">")) return Term::Op::Greater;
        fail();
    }
    QVariant value()
    {
        skip();
        if (i >= s.size())
            fail();
        const QChar q = s[i];
        if (q == QLatin1Char('\'') || q == QLatin1Char('"')) {
            QString out;
            ++i;
            while (true) {
                if (i >= s.size())
                    fail();
                if (s[i] == q) {
                    // A doubled quote stands for one: 'it''s' gives it's. An unclosed quote fails.
                    if (i + 1 < s.size() && s[i + 1] == q) {
                        out += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += s[i++];
            }
            return out;
        }
        // A number is an optional sign followed by digits and dots. "42" reads as an integer,
        // "4.5" as a double. "1.2.3", or a bare word that leaves num empty, fails both
        // conversions.
        const qsizetype start = i;
        if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
            ++i;
        while (i < s.size() && (s[i].isDigit() || s[i] == QLatin1Char('.')))
            ++i;
        const QString num = s.mid(start, i - start);
        bool ok = false;
        const qlonglong n = num.toLongLong(&ok);
        if (ok)
            return n;
        const double d = num.toDouble(&ok);
        if (!ok)
            fail();
        return d;
    }
    [[noreturn]] void fail()
    {
        throw DbError(QStringLiteral("The query text \"%1\" cannot be read.").arg(s));
    }
    qsizetype pos() const { return i; }
    QString rest() const { return s.mid(i); }

    const QString s;
    qsizetype i = 0;
};

// The join word read after a term applies to the term that follows it. With stopAtOrder, an
// unknown word ends the criteria and is left for the caller (such as "order"); without it, that
// word fails.
Criteria parseCriteria(Lexer &lx, bool stopAtOrder)
{
    Criteria c;
    Criteria::Join join = Criteria::Join::And;
    while (true) {
        Term t;
        t.column = lx.ident();
        t.op = lx.op();
        t.value = lx.value();
        c.add(t, join);
        if (lx.atEnd())
            break;
        if (lx.keyword("and"))
            join = Criteria::Join::And;
        else if (lx.keyword("or"))
            join = Criteria::Join::Or;
        else if (stopAtOrder)
            break;
        else
            lx.fail();
    }
    return c;
}

} // namespace

Criteria Criteria::parse(const QString &text)
{
    Lexer lx(text);
    // Blank text gives criteria with no terms rather than an error.
    if (lx.atEnd())
        return {};
    return parseCriteria(lx, false);
}

QString Criteria::toText() const
{
    QString out;
    for (int k = 0; k < terms.size(); ++k) {
        if (k)
            out += joins[k - 1] == Join::And ? QStringLiteral(" and ") : QStringLiteral(" or ");
        const Term &t = terms[k];
        out += t.column + QLatin1Char(' ') + Term::opText(t.op) + QLatin1Char(' ');
        // Strings are quoted with their quotes doubled so that parse reads them back as strings.
        // Any other value is written bare, so parse reads it as a number.
        if (t.value.typeId() == QMetaType::QString) {
            QString v = t.value.toString();
            v.replace(QLatin1Char('\''), QLatin1String("''"));
            out += QLatin1Char('\'') + v + QLatin1Char('\'');
        } else {
            out += t.value.toString();
        }
    }
    return out;
}

RecordSource RecordSource::ofTable(const QString &table, const QString &orderBy)
{
    RecordSource r;
    r.table = table;
    r.orderBy = orderBy;
    return r;
}

RecordSource RecordSource::parse(const QString &text)
{
    Lexer lx(text);
    RecordSource r;
    // Without "select", the whole text must be a single table name.
    if (!lx.keyword("select")) {
        r.table = lx.ident();
        if (!lx.atEnd())
            lx.fail();
        return r;
    }
    lx.skip();
    // The lexer has no reader for "*", so its cursor is checked and moved here directly.
    if (lx.i >= lx.s.size() || lx.s[lx.i] != QLatin1Char('*'))
        lx.fail();
    ++lx.i;
    if (!lx.keyword("from"))
        lx.fail();
    r.table = lx.ident();
    if (lx.keyword("where"))
        r.where = parseCriteria(lx, true);
    if (lx.keyword("order")) {
        if (!lx.keyword("by"))
            lx.fail();
        // There is only one order column. "asc" is optional, and without "desc" the order is
        // ascending.
        r.orderBy = lx.ident();
        if (lx.keyword("desc"))
            r.descending = true;
        else
            lx.keyword("asc");
    }
    if (!lx.atEnd())
        lx.fail();
    return r;
}

QString quoteIdent(const QString &name)
{
    QString q = name;
    // Double quotes inside the name are doubled, so a"b becomes "a""b".
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

static QString storedColumn(Database &db, const QString &table, const QString &column, QString *type)
{
    for (const ColumnDesc &c : db.columnDescs(table)) {
        // The name matches in any case, and the table's own spelling is returned for the SQL. The
        // row key is not among the described columns; it is accepted and typed INTEGER, so it
        // takes the number path.
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
            if (type)
                *type = c.type;
            return c.name;
        }
    }
    const QString key = db.dialect().rowKey();
    if (column.compare(key, Qt::CaseInsensitive) == 0) {
        if (type)
            *type = QStringLiteral("INTEGER");
        return key;
    }
    // Throwing here keeps any name the table lacks out of the SQL text.
    throw DbError(QStringLiteral("The table %1 has no column %2.").arg(table, column));
}

SqlPart criteriaSql(Database &db, const QString &table, const Criteria &c, bool useIndex)
{
    SqlPart part;
    const Dialect &dialect = db.dialect();
    for (int k = 0; k < c.terms.size(); ++k) {
        const Term &t = c.terms[k];
        // No parentheses are added, so SQL's precedence applies: "a and b or c" runs as (a AND b)
        // OR c.
        if (k)
            part.sql += c.joins[k - 1] == Criteria::Join::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        QString type;
        const QString stored = storedColumn(db, table, t.column, &type);
        const QString col = quoteIdent(stored);
        if (t.op == Term::Op::Like) {
            // The index of text pieces names the rows that may match; the
            // Like term decides among them.
            const SqlPart narrow = useIndex ? TextIndex::narrowing(db, table, stored, t.value.toString()) : SqlPart();
            if (!narrow.sql.isEmpty()) {
                part.sql += QStringLiteral("(%1 AND %2)").arg(narrow.sql, dialect.likeTerm(col));
                // The narrowing values come before the Like value, in the order their placeholders
                // appear in the text.
                part.values << narrow.values;
            } else {
                part.sql += dialect.likeTerm(col);
            }
            part.values << dialect.likeValue(t.value.toString());
            continue;
        }
        const QString op = Term::opText(t.op);
        if (type.contains(QLatin1String("INT"))) {
            bool ok = false;
            // Any type containing "INT" takes the value as a whole number, e.g. " 42 " becomes 42.
            // Text such as "abc" gives "1 = 0", which matches no row and binds nothing.
            const qlonglong n = t.value.toString().trimmed().toLongLong(&ok);
            if (ok) {
                part.sql += QStringLiteral("%1 %2 ?").arg(col, op);
                part.values << n;
            } else {
                part.sql += QStringLiteral("1 = 0");   // a text never equals a number column
            }
            continue;
        }
        // Every other column is compared as text, through the dialect's form of the comparison.
        part.sql += dialect.compareTerm(col, op);
        part.values << t.value.toString();
    }
    return part;
}
