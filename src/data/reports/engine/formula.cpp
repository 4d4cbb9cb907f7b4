// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/reports/engine/formula.h"
#include "data/db/textmatch.h"

namespace ReportFormula {

// The tokens of a formula. A named namespace, not an unnamed one: the
// parser below, a friend of Formula, holds a lexer.
namespace lexing {

// Token kinds. End is also the default, so a default-constructed Token reads as the end of the
// input.
enum class Tok { End, String, Field, Word, LParen, RParen, Comma, Eq, Ne, Lt, Gt, Le, Ge };

struct Token {
    Tok kind = Tok::End;
    // Where the token's first character lies, after any skipped blanks. An End token carries the
    // text length.
    qsizetype offset = 0;
    QString text;        // string contents, field column, or the word
};

// Phrases a token for error messages. A Field is always shown under TableName, even when it was
// written with the history table, because only its column is kept.
QString describe(const Token &t)
{
    switch (t.kind) {
    case Tok::End: return QStringLiteral("the end of the formula");
    case Tok::String: return QStringLiteral("a text in quotes");
    case Tok::Field: return QStringLiteral("the field {%1.%2}").arg(TableName, t.text);
    case Tok::Word: return QStringLiteral("\"%1\"").arg(t.text);
    case Tok::LParen: return QStringLiteral("\"(\"");
    case Tok::RParen: return QStringLiteral("\")\"");
    case Tok::Comma: return QStringLiteral("\",\"");
    case Tok::Eq: return QStringLiteral("\"=\"");
    case Tok::Ne: return QStringLiteral("\"<>\"");
    case Tok::Lt: return QStringLiteral("\"<\"");
    case Tok::Gt: return QStringLiteral("\">\"");
    case Tok::Le: return QStringLiteral("\"<=\"");
    case Tok::Ge: return QStringLiteral("\">=\"");
    }
    return {};
}

// Any Unicode letter or digit, or an underscore, so "Date_2" and "Größe" each lex as one Word. An
// unquoted number such as 1998 is also a Word, and value() later rejects it as no function.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Splits the text into tokens; a fault throws at its character.
class Lexer {
public:
    // text and what are held by reference, so both must outlive the lexer. start lets
    // SortField::parse begin lexing at the brace after its sign.
    Lexer(const QString &text, const QString &what, qsizetype start = 0)
        : m_s(text), m_what(what), m_pos(start) {}

    [[noreturn]] void fail(qsizetype at, const QString &fault) const
    {
        throw FormulaError(m_what, m_s, at, fault);
    }

    // The next token from m_pos on.
    Token next()
    {
        const QString &s = m_s;
        const qsizetype n = s.size();
        // i aliases m_pos, so each branch below moves the lexer on by advancing i past the token
        // it read. At the end i stays at n, so every later call returns End again.
        qsizetype &i = m_pos;
        while (i < n && s.at(i).isSpace())
            ++i;
        Token t;
        t.offset = i;
        // Only blanks remain: an End token whose offset is the text length.
        if (i >= n)
            return t;
        const QChar c = s.at(i);
        // A literal is closed only by its own kind of quote. So "it's" needs no doubling, while
        // 'it''s' must double the inner quote.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            t.kind = Tok::String;
            qsizetype j = i + 1;
            while (true) {
                // The fault is reported at the opening quote, where the unfinished text begins,
                // rather than at the end of the formula.
                if (j >= n)
                    fail(i, QStringLiteral("the text that begins here has no closing quote"));
                if (s.at(j) == c) {
                    // Trace for 'a''b': the quote at j is followed by another quote, so one quote
                    // is appended and j skips both. The result is the text a'b.
                    if (j + 1 < n && s.at(j + 1) == c) {   // a doubled quote stands for one
                        t.text.append(c);
                        j += 2;
                        continue;
                    }
                    break;
                }
                t.text.append(s.at(j));
                ++j;
            }
            // Step past the closing quote.
            i = j + 1;
        } else if (c == QLatin1Char('{')) {
            t.kind = Tok::Field;
            // The first closing brace after the opening one ends the field, whatever lies between
            // the two.
            const qsizetype close = s.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
                fail(i, QStringLiteral("the field that begins here has no closing brace"));
            const QString inner = s.mid(i + 1, close - i - 1);
            // The split is at the first dot. {Documents.A.B} has the table "Documents" and the
            // column "A.B". The column itself is only checked later, by bind() or the layout code.
            const qsizetype dot = inner.indexOf(QLatin1Char('.'));
            if (dot < 0)
                fail(i, QStringLiteral("a field is written {%1.Column}").arg(TableName));
            const QString table = inner.left(dot).trimmed();
            // Both table names are matched ignoring case. Only the column is kept, so {History.X}
            // and {Documents.X} give the same token.
            if (table.compare(TableName, Qt::CaseInsensitive) != 0
                && table.compare(HistoryTableName, Qt::CaseInsensitive) != 0)
                fail(i, QStringLiteral("the table \"%1\" is unknown; fields are written {%2.Column}")
                            .arg(table, TableName));
            t.text = inner.mid(dot + 1).trimmed();
            i = close + 1;
        } else if (isWordChar(c)) {
            // Keywords (And, Or, Not, In) and function names all lex as Words. The parser tells
            // them apart with isWord.
            t.kind = Tok::Word;
            qsizetype j = i;
            while (j < n && isWordChar(s.at(j)))
                ++j;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('(')) {
            t.kind = Tok::LParen; ++i;
        } else if (c == QLatin1Char(')')) {
            t.kind = Tok::RParen; ++i;
        } else if (c == QLatin1Char(',')) {
            t.kind = Tok::Comma; ++i;
        } else if (c == QLatin1Char('=')) {
            t.kind = Tok::Eq; ++i;
        } else if (c == QLatin1Char('<')) {
            // The two-character operators are tried before a lone "<", so "<>" and "<=" are never
            // read as "<" followed by another token.
            if (i + 1 < n && s.at(i + 1) == QLatin1Char('>')) { t.kind = Tok::Ne; i += 2; }
            else if (i + 1 < n && s.at(i + 1) == QLatin1Char('=')) { t.kind = Tok::Le; i += 2; }
            else { t.kind = Tok::Lt; ++i; }
        } else if (c == QLatin1Char('>')) {
            if (i + 1 < n && s.at(i + 1) == QLatin1Char('=')) { t.kind = Tok::Ge; i += 2; }
            else { t.kind = Tok::Gt; ++i; }
        } else {
            // Any other character, such as "!" or "&", is a fault at its own offset.
            fail(i, QStringLiteral("the character \"%1\" has no meaning here").arg(c));
        }
        return t;
    }

    // Lexes to the end. The result always ends with exactly one End token, which SortField::parse
    // relies on to see whether anything follows the field.
    QVector<Token> run()
    {
        QVector<Token> out;
        while (true) {
            out.push_back(next());
            if (out.last().kind == Tok::End)
                return out;
        }
    }

private:
    // References to strings the caller owns: the Formula's m_text for the parser, and the
    // arguments of SortField::parse.
    const QString &m_s;
    const QString &m_what;
    qsizetype m_pos;
};

// The kind check means a quoted 'and' is a String and stays a literal. Only an unquoted word
// matches, in any letter case.
bool isWord(const Token &t, const char *word)
{
    return t.kind == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace lexing

using namespace lexing;

// Recursive descent over the tokens, building the node list of a Formula.
class Parser {
public:
    // The lexer reads f.m_text, so parse() must store the text in f before it builds the parser.
    Parser(Formula &f, const QString &what) : m_f(f), m_what(what), m_lexer(f.m_text, what) {}

    void run()
    {
        // Primes the one-token lookahead before the descent begins.
        m_cur = m_lexer.next();
        // Or is the top of the grammar. Whatever is left after it, such as a stray ")" or a second
        // comparison without And, is reported at that token.
        m_f.m_root = orExpr(0);
        if (peek().kind != Tok::End)
            fail(peek(), QStringLiteral("%1 cannot follow here; \"And\" or \"Or\" is expected").arg(describe(peek())));
    }

private:
    // Tokens are read one ahead of the parser, so the first fault in
    // reading order is the one reported.
    const Token &peek() const { return m_cur; }
    // Consumes the current token and returns it. Once End is current it stays current, so calling
    // next() at the end never reads past the text.
    Token next()
    {
        Token t = m_cur;
        if (t.kind != Tok::End)
            m_cur = m_lexer.next();
        return t;
    }

    [[noreturn]] void fail(const Token &at, const QString &fault) const
    {
        throw FormulaError(m_what, m_f.m_text, at.offset, fault);
    }
    // Depth grows at every grammar level, not only at parentheses. orExpr(0) leads to a value at
    // depth 4, and each "(" restarts orExpr four levels deeper. With MaxDepth 64, k nested
    // parentheses put the innermost value at depth 4k+4, so k can be at most 15.
    void enter(const Token &at, int depth) const
    {
        if (depth > MaxDepth)
            fail(at, QStringLiteral("the formula is nested more than %1 levels deep").arg(MaxDepth));
    }

    // Children are always added before their parent. Every child index is therefore lower than its
    // parent's, and the root is the last node added.
    int add(Formula::Node n)
    {
        m_f.m_nodes.push_back(std::move(n));
        return int(m_f.m_nodes.size() - 1);
    }

    int orExpr(int depth)
    {
        enter(peek(), depth);
        // The Or node's offset is where its first operand begins, not where the word Or stands.
        const qsizetype at = peek().offset;
        int first = andExpr(depth + 1);
        // A single operand is returned as it is, so every Or node has at least two children.
        if (!isWord(peek(), "or"))
            return first;
        Formula::Node n{Formula::Kind::Or};
        n.offset = at;
        n.list.push_back(first);
        // The list stays flat: a Or b Or c gives one Or node with three children, not nested
        // pairs.
        while (isWord(peek(), "or")) {
            next();
            n.list.push_back(andExpr(depth + 1));
        }
        return add(std::move(n));
    }

    int andExpr(int depth)
    {
        enter(peek(), depth);
        const qsizetype at = peek().offset;
        int first = notExpr(depth + 1);
        // The same shape as orExpr, one level lower, so And binds tighter: a Or b And c groups as
        // a Or (b And c).
        if (!isWord(peek(), "and"))
            return first;
        Formula::Node n{Formula::Kind::And};
        n.offset = at;
        n.list.push_back(first);
        while (isWord(peek(), "and")) {
            next();
            n.list.push_back(notExpr(depth + 1));
        }
        return add(std::move(n));
    }

    int notExpr(int depth)
    {
        enter(peek(), depth);
        // Not Not x builds two nested Not nodes. Each Not also adds a level of depth through the
        // recursion.
        if (isWord(peek(), "not")) {
            const Token t = next();
            Formula::Node n{Formula::Kind::Not};
            n.offset = t.offset;
            n.a = notExpr(depth + 1);
            return add(std::move(n));
        }
        return comparison(depth + 1);
    }

    int comparison(int depth)
    {
        enter(peek(), depth);
        // A parenthesis opens a whole condition, never a value. In "('a') = 'b'", the ")" arrives
        // where a comparison operator is expected and fails there.
        if (peek().kind == Tok::LParen) {
            const Token open = next();
            const int inner = orExpr(depth + 1);
            if (peek().kind != Tok::RParen)
                fail(peek(), QStringLiteral("\")\" is expected to close the \"(\" at character %1, not %2")
                                 .arg(open.offset + 1).arg(describe(peek())));
            next();
            return inner;
        }
        // The left operand's token is kept only so the message can name where the comparison
        // began.
        const Token leftTok = peek();
        const int left = value(depth + 1);
        const Token opTok = peek();
        Formula::Kind kind;
        switch (opTok.kind) {
        case Tok::Eq: kind = Formula::Kind::Eq; break;
        case Tok::Ne: kind = Formula::Kind::Ne; break;
        case Tok::Lt: kind = Formula::Kind::Lt; break;
        case Tok::Gt: kind = Formula::Kind::Gt; break;
        case Tok::Le: kind = Formula::Kind::Le; break;
        case Tok::Ge: kind = Formula::Kind::Ge; break;
        default:
            // In is a Word, not an operator token, so it is recognised here with isWord.
            if (isWord(opTok, "in")) {
                kind = Formula::Kind::In;
                break;
            }
            fail(opTok, QStringLiteral("a comparison (=, <>, <, >, <=, >= or In) is expected after the value at character %1, not %2")
                            .arg(leftTok.offset + 1).arg(describe(opTok)));
        }
        // The right side is a single value, so comparisons do not chain. In 'a' = 'b' = 'c', the
        // second "=" is rejected by run() as unable to follow.
        next();
        Formula::Node n{kind};
        n.offset = opTok.offset;
        n.a = left;
        n.b = value(depth + 1);
        return add(std::move(n));
    }

    // A value is a literal, a field or one of the three functions. A function's argument is itself
    // a value, so lowercase(uppercase({Documents.X})) nests, while lowercase('a' = 'b') fails at
    // the "=".
    int value(int depth)
    {
        enter(peek(), depth);
        const Token t = next();
        Formula::Node n{Formula::Kind::Literal};
        n.offset = t.offset;
        switch (t.kind) {
        case Tok::String:
            n.text = t.text;
            n.utf8 = t.text.toUtf8();
            return add(std::move(n));
        case Tok::Field:
            n.kind = Formula::Kind::Field;
            n.text = t.text;
            return add(std::move(n));
        case Tok::Word: {
            // Function names are matched in any letter case.
            if (isWord(t, "lowercase"))
                n.kind = Formula::Kind::Lower;
            else if (isWord(t, "uppercase"))
                n.kind = Formula::Kind::Upper;
            else if (isWord(t, "today"))
                n.kind = Formula::Kind::Today;
            else if (isWord(t, "and") || isWord(t, "or") || isWord(t, "in") || isWord(t, "not"))
                fail(t, QStringLiteral("a value is expected before %1").arg(describe(t)));
            else
                fail(t, QStringLiteral("%1 is not a function or value of the formula language; "
                                       "texts are written in single quotes").arg(describe(t)));
            // Even today needs its parentheses: "today" alone fails here, while "today()" passes.
            if (peek().kind != Tok::LParen)
                fail(peek(), QStringLiteral("\"(\" is expected after %1").arg(describe(t)));
            next();
            // Today takes no argument, so in today('x') the quote is met where ")" is expected.
            if (n.kind != Formula::Kind::Today)
                n.a = value(depth + 1);
            if (peek().kind != Tok::RParen)
                fail(peek(), QStringLiteral("\")\" is expected to close %1, not %2").arg(describe(t), describe(peek())));
            next();
            return add(std::move(n));
        }
        default:
            fail(t, QStringLiteral("a value (a text in quotes, a field or a function) is expected, not %1")
                        .arg(describe(t)));
        }
    }

    Formula &m_f;
    const QString &m_what;
    Lexer m_lexer;
    Token m_cur;
};

Formula Formula::parse(const QString &text, const QString &what)
{
    Formula f;
    // Length is checked before anything else. The fault's offset is MaxLength, the first character
    // beyond the limit.
    if (text.size() > MaxLength)
        throw FormulaError(what, text, MaxLength, QStringLiteral("the formula is longer than %1 characters").arg(MaxLength));
    f.m_text = text;
    f.m_what = what;
    // Blank text gives the empty formula (root -1), which matches every entry. The text is still
    // kept for text().
    if (text.trimmed().isEmpty())
        return f;
    // The parser fills m_nodes and m_root of f. If it throws, f is dropped along with it.
    Parser(f, what).run();
    return f;
}

QVector<FieldRef> Formula::fields() const
{
    QVector<FieldRef> out;
    for (const Node &n : m_nodes)
        if (n.kind == Kind::Field)
            out.push_back({n.text, n.offset});
    // Sorting by the offset of each brace makes the list follow the written text, whatever the
    // order of the nodes.
    std::sort(out.begin(), out.end(), [](const FieldRef &a, const FieldRef &b) { return a.offset < b.offset; });
    return out;
}

void Formula::bind(const std::function<int(const QString &)> &indexOf)
{
    // In the order written, so the first unknown field is the one named.
    QVector<int> order;
    for (int i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].kind == Kind::Field)
            order.push_back(i);
    // The same ordering as fields(), so the first unknown field in reading order is the one
    // reported.
    std::sort(order.begin(), order.end(), [this](int a, int b) { return m_nodes[a].offset < m_nodes[b].offset; });
    for (int i : order) {
        Node &n = m_nodes[i];
        // indexOf is asked once per field node. A column written twice is looked up twice, and
        // each node keeps its own index.
        n.index = indexOf(n.text);
        // Throws at the first unknown column. Fields before it in the text stay bound.
        if (n.index < 0)
            throw FormulaError(m_what, m_text, n.offset,
                               QStringLiteral("the register has no field {%1.%2}").arg(TableName, n.text));
    }
}

QString Formula::value(int node, const Context &ctx) const
{
    const Node &n = m_nodes.at(node);
    switch (n.kind) {
    case Kind::Literal: return n.text;
    // An unbound field (index -1), or a context without values, reads as empty text. Otherwise
    // values must hold at least index+1 entries.
    case Kind::Field: return n.index >= 0 && ctx.values ? ctx.values[n.index] : QString();
    // The argument is evaluated first, then lowered: for a field holding "Pump" this gives "pump".
    case Kind::Lower: return value(n.a, ctx).toLower();
    case Kind::Upper: return value(n.a, ctx).toUpper();
    case Kind::Today: return ctx.today;
    // Condition nodes have no text value.
    default: return {};
    }
}

// Both texts go to TextMatch::compareNoCase as UTF-8 bytes with their lengths. Only the sign of
// its result is used, by the six comparison operators.
static int compareTexts(const QString &a, const QString &b)
{
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    return TextMatch::compareNoCase(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
}

bool Formula::test(int node, const Context &ctx) const
{
    const Node &n = m_nodes.at(node);
    switch (n.kind) {
    case Kind::And:
        // And stops at the first false child and Or at the first true one, so later children are
        // not evaluated.
        for (int c : n.list)
            if (!test(c, ctx))
                return false;
        return true;
    case Kind::Or:
        for (int c : n.list)
            if (test(c, ctx))
                return true;
        return false;
    case Kind::Not:
        return !test(n.a, ctx);
    case Kind::In:
        // The right value must contain the left, ignoring case via Qt rather than compareTexts.
        // For example, 'pump' In 'Water Pump' is true.
        return value(n.b, ctx).contains(value(n.a, ctx), Qt::CaseInsensitive);
    case Kind::Eq: return compareTexts(value(n.a, ctx), value(n.b, ctx)) == 0;
    case Kind::Ne: return compareTexts(value(n.a, ctx), value(n.b, ctx)) != 0;
    case Kind::Lt: return compareTexts(value(n.a, ctx), value(n.b, ctx)) < 0;
    case Kind::Gt: return compareTexts(value(n.a, ctx), value(n.b, ctx)) > 0;
    case Kind::Le: return compareTexts(value(n.a, ctx), value(n.b, ctx)) <= 0;
    case Kind::Ge: return compareTexts(value(n.a, ctx), value(n.b, ctx)) >= 0;
    // Value nodes tested as conditions give false. The parser only places comparisons, Not, And
    // and Or where a condition is expected.
    default: return false;
    }
}

bool Formula::matches(const Context &ctx) const
{
    // The empty formula is true without reading ctx at all.
    return m_root < 0 || test(m_root, ctx);
}

Formula Formula::both(const Formula &a, const Formula &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    // Starts from a copy of a. Trace: if a and b have three nodes each (root 2 in both), b's nodes
    // become 3 to 5, the And node is 6 with children {2, 5}, and 6 becomes the root.
    Formula f = a;
    const int shift = int(f.m_nodes.size());
    for (Node n : b.m_nodes) {
        // A child of -1 means no child, so it is left unshifted.
        if (n.a >= 0) n.a += shift;
        if (n.b >= 0) n.b += shift;
        for (int &c : n.list) c += shift;
        f.m_nodes.push_back(std::move(n));
    }
    Node andNode{Kind::And};
    andNode.list = {a.m_root, b.m_root + shift};
    f.m_nodes.push_back(andNode);
    f.m_root = int(f.m_nodes.size() - 1);
    // Each text is wrapped in parentheses so the joined text keeps its grouping. The offsets of
    // b's nodes still refer to b's own text, and m_what stays a's.
    f.m_text = QStringLiteral("(%1) And (%2)").arg(a.m_text, b.m_text);
    return f;
}

QString Formula::dumpNode(int node) const
{
    const Node &n = m_nodes.at(node);
    auto two = [&](const char *op) {
        return QStringLiteral("(%1 %2 %3)").arg(QLatin1String(op), dumpNode(n.a), dumpNode(n.b));
    };
    auto many = [&](const char *op) {
        QStringList parts;
        for (int c : n.list)
            parts << dumpNode(c);
        return QStringLiteral("(%1 %2)").arg(QLatin1String(op), parts.join(QLatin1Char(' ')));
    };
    switch (n.kind) {
    // A literal is written back with each single quote doubled, so it's prints as 'it''s' and
    // reads back the same way. A field prints without its table name.
    case Kind::Literal: return QLatin1Char('\'') + QString(n.text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    case Kind::Field: return QLatin1Char('{') + n.text + QLatin1Char('}');
    case Kind::Lower: return QStringLiteral("(lowercase %1)").arg(dumpNode(n.a));
    case Kind::Upper: return QStringLiteral("(uppercase %1)").arg(dumpNode(n.a));
    case Kind::Today: return QStringLiteral("(today)");
    case Kind::Eq: return two("=");
    case Kind::Ne: return two("<>");
    case Kind::Lt: return two("<");
    case Kind::Gt: return two(">");
    case Kind::Le: return two("<=");
    case Kind::Ge: return two(">=");
    case Kind::In: return two("in");
    case Kind::And: return many("and");
    case Kind::Or: return many("or");
    case Kind::Not: return QStringLiteral("(not %1)").arg(dumpNode(n.a));
    }
    return {};
}

QString Formula::dump() const
{
    return m_root < 0 ? QString() : dumpNode(m_root);
}

SortField SortField::parse(const QString &text, const QString &what)
{
    SortField s;
    if (text.size() > MaxLength)
        throw FormulaError(what, text, MaxLength, QStringLiteral("the sort field is longer than %1 characters").arg(MaxLength));
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    if (i >= n)
        return s;
    // An optional sign. Without one, descending stays false and the sort is ascending.
    if (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')) {
        s.descending = text.at(i) == QLatin1Char('-');
        ++i;
    }
    while (i < n && text.at(i).isSpace())
        ++i;
    // After the sign and any blanks, a brace must follow. The fault is reported at the character
    // found there, or at the text length.
    if (i >= n || text.at(i) != QLatin1Char('{'))
        throw FormulaError(what, text, i, QStringLiteral("a sort field is written +{%1.Column} or -{%1.Column}").arg(TableName));
    // Lexing starts at the brace, so the lexer never sees the sign. A bad table name or an
    // unclosed brace throws from the lexer at the brace.
    const QVector<Token> toks = Lexer(text, what, i).run();
    if (toks.isEmpty() || toks.first().kind != Tok::Field)
        throw FormulaError(what, text, i, QStringLiteral("a sort field is written +{%1.Column} or -{%1.Column}").arg(TableName));
    // Anything after the field, as in "+{Documents.A} x", is reported at its own offset.
    if (toks.size() > 1 && toks.at(1).kind != Tok::End)
        throw FormulaError(what, text, toks.at(1).offset, QStringLiteral("nothing may follow the field"));
    s.present = true;
    s.column = toks.first().text;
    // The offset of the brace, after the sign and any blanks.
    s.offset = i;
    return s;
}

} // namespace ReportFormula
