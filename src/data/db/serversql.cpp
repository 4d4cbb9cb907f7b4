// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/db/serversql.h"
#include "data/db/query.h"
#include "data/db/serveraddress.h"

namespace ServerSql {

std::optional<Catalog::DatabaseId> databaseOfSchema(const QString &schema)
{
    // Schema names match case-sensitively against schemaOf: "lookup" gives Lookup, while "Lookup"
    // or "public" give nothing.
    for (Catalog::DatabaseId d : Catalog::databases()) {
        if (ServerAddress::schemaOf(d) == schema)
            return d;
    }
    return std::nullopt;
}

QHash<QString, QString> namesOf(const QString &schema)
{
    QHash<QString, QString> names;
    // With no matching database, id is empty and the filter below passes every table, so all four
    // databases' names are collected.
    const auto id = databaseOfSchema(schema);
    for (const Catalog::Table &t : Catalog::tables()) {
        if (id && t.database != *id)
            continue;
        // Tables and columns share one map, so a word is rewritten alike whether it names a table
        // or a column. If two names differ only in letter case, the later one wins.
        names.insert(QString::fromLatin1(t.name).toLower(), QString::fromLatin1(t.name));
        for (const Catalog::Column &c : t.columns)
            names.insert(QString::fromLatin1(c.name).toLower(), QString::fromLatin1(c.name));
    }
    // The program's collation has its own name on the server.
    names.insert(QStringLiteral("unocase"), QStringLiteral("pellory_nocase"));
    // Both collation names are inserted last, so they override a table or column whose lower-case
    // name is the same.
    names.insert(QStringLiteral("alphabetical"), QStringLiteral("pellory_nocase"));
    return names;
}

Statement rewrite(const QString &sql, const QHash<QString, QString> &names)
{
    Statement st;
    QString out;
    // The extra room is for growth: each "?" becomes "$1", "$12" and so on, which is longer.
    out.reserve(sql.size() + 16);
    const qsizetype len = sql.size();
    auto isStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isPart = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    qsizetype i = 0;
    while (i < len) {
        const QChar c = sql[i];
        // A quoted text is copied as written. Two quotes in a row stand for one quote and do not
        // end it; an unclosed text runs to the end of the statement.
        if (c == QLatin1Char('\'')) {
            const qsizetype start = i++;
            while (i < len) {
                if (sql[i] == QLatin1Char('\'')) {
                    if (i + 1 < len && sql[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char('"')) {
            // The quotes are removed and doubled quotes are undone before the lookup. A name not
            // in the map is kept in its own spelling but still quoted again by quoteIdent.
            QString name;
            ++i;
            while (i < len) {
                if (sql[i] == QLatin1Char('"')) {
                    if (i + 1 < len && sql[i + 1] == QLatin1Char('"')) {
                        name += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += sql[i++];
            }
            out += quoteIdent(names.value(name.toLower(), name));
        } else if (c == QLatin1Char('$') && i + 1 < len && sql[i + 1] == QLatin1Char('$')) {
            // A function body: its text is the server's own.
            const qsizetype end = sql.indexOf(QLatin1String("$$"), i + 2);
            // Without a closing $$, the rest of the statement is copied unchanged.
            const qsizetype stop = end < 0 ? len : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('-') && i + 1 < len && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            // The comment is copied up to, but not including, its newline; that newline is then
            // copied by the last branch.
            const qsizetype stop = end < 0 ? len : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('?')) {
            // Marks are numbered in the order they appear: "a = ? AND b = ?" gives "$1" and "$2",
            // and st.marks ends at 2. A "?" inside a text, comment or function body never reaches
            // this branch.
            out += QLatin1Char('$') + QString::number(++st.marks);
            ++i;
        } else if (isStart(c)) {
            const qsizetype start = i;
            while (i < len && isPart(sql[i]))
                ++i;
            const QString word = sql.mid(start, i - start);
            // Only the character right before the word is checked, so "t.title" keeps "title" as
            // written, but "t . title" is looked up.
            const bool qualified = start > 0 && sql[start - 1] == QLatin1Char('.');
            auto it = qualified ? names.constEnd() : names.constFind(word.toLower());
            if (it != names.constEnd())
                out += quoteIdent(*it);
            else if (word.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0)
                out += QLatin1String("ILIKE");   // LIKE ignores letter case, as in SQLite
            else
                out += word;
        } else {
            // Anything else, such as digits, spaces and operators, is copied one character at a
            // time. A digit is not a word start, so in "1abc" the letters form a word of their
            // own.
            out += c;
            ++i;
        }
    }
    st.text = out.toUtf8();
    return st;
}

const Statement &forSchema(const QString &schema, const QString &sql)
{
    // Both caches are per thread, so they need no lock. The returned reference points into this
    // thread's cache.
    static thread_local QHash<QString, QHash<QString, QString>> namesBySchema;
    static thread_local QHash<QString, QHash<QString, Statement>> cache;
    // operator[] creates an empty cache the first time a schema is used.
    QHash<QString, Statement> &bySql = cache[schema];
    auto it = bySql.constFind(sql);
    if (it != bySql.constEnd())
        return *it;
    auto n = namesBySchema.find(schema);
    if (n == namesBySchema.end())
        n = namesBySchema.insert(schema, namesOf(schema));
    // Past 2000 statements, a schema's whole cache is dropped rather than a single entry, and the
    // new statement is then added to the empty cache.
    if (bySql.size() > 2000)
        bySql.clear();
    return *bySql.insert(sql, rewrite(sql, *n));
}

} // namespace ServerSql
