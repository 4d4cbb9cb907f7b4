// SPDX-License-Identifier: GPL-3.0-or-later
// The program's patterns as the database server's regular expressions:
// each kind of pattern item, the text around it taken as plain text
// whatever it holds, letter case folded, and the malformed classes.
#include "data/db/likeexpression.h"

#include <QTest>

class TstLikeExpression : public QObject {
    Q_OBJECT
private slots:
    void fromPattern_data();
    void fromPattern();
};

// Each row pairs a pattern with the exact expression text fromPattern must return. Every
// expression is anchored by ^ and $, except the unclosed class, which ends after (?!).
void TstLikeExpression::fromPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expression");

    QTest::newRow("empty: only the empty text") << "" << "^$";
    QTest::newRow("plain letters and digits") << "abc123" << "^abc123$";
    QTest::newRow("letter case folded") << "MüLLER" << "^m\\u00fcller$";
    QTest::newRow("any text") << "a*" << "^a.*$";
    QTest::newRow("any one character") << "?b" << "^.b$";
    QTest::newRow("a digit") << "##" << "^[0-9][0-9]$";
    QTest::newRow("one of") << "[abc]" << "^[abc]$";
    QTest::newRow("none of") << "[!abc]" << "^[^abc]$";
    QTest::newRow("a range") << "[a-f]x" << "^[a-f]x$";
    // The backwards range z-a contributes nothing, so only y is left in the class.
    QTest::newRow("a range given backwards is left out") << "[z-ay]" << "^[y]$";
    QTest::newRow("pattern items inside a class are plain") << "[*?#]" << "^[\\u002a\\u003f\\u0023]$";
    // (?!) is a lookahead that can never succeed, so the whole expression matches no text at all.
    QTest::newRow("empty class matches nothing") << "a[]" << "^a(?!)$";
    QTest::newRow("empty negated class matches any one") << "[!]" << "^.$";
    QTest::newRow("unclosed class matches nothing") << "ab[cd" << "^(?!)";
    QTest::newRow("a closing bracket alone is plain") << "a]" << "^a\\u005d$";
    QTest::newRow("the expression's own syntax is plain text")
        << "a.b+c(d)|e^$\\" << "^a\\u002eb\\u002bc\\u0028d\\u0029\\u007ce\\u005e\\u0024\\u005c$";
    QTest::newRow("space and quote") << "o'k now" << "^o\\u0027k\\u0020now$";
    // A character beyond the basic plane becomes one \U escape with eight hex digits, not two
    // surrogate halves.
    QTest::newRow("beyond the basic plane") << "x\U0001F600" << "^x\\U0001f600$";
}

void TstLikeExpression::fromPattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expression);
    // The comparison is on the exact text, so another escape form fails here even if the server
    // would read it the same way.
    QCOMPARE(LikeExpression::fromPattern(pattern), expression);
}

QTEST_GUILESS_MAIN(TstLikeExpression)
#include "tst_likeexpression.moc"
