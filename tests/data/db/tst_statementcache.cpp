// SPDX-License-Identifier: GPL-3.0-or-later
// The statements kept prepared on a connection to the database server: one
// name for each text, never the same name twice on one server process, none
// beyond the most a connection keeps, and all forgotten once another server
// process serves the connection (it was made again after the server dropped
// it, and knows none of them).
#include "data/db/postgresstatements.h"

#include <QSet>
#include <QTest>

class TstStatementCache : public QObject {
    Q_OBJECT
private slots:
    void namesByText();
    void fillsUpToTheMost();
    void forgottenWithTheServerProcess();
};

void TstStatementCache::namesByText()
{
    PgStatements::Cache cache;
    cache.servedBy(101);
    QVERIFY(!cache.find("SELECT 1"));
    cache.add("SELECT 1", {cache.nextName(), false});
    cache.add("SELECT Object FROM Objects WHERE rowid = $1", {cache.nextName(), true});
    cache.servedBy(101);   // the same process: nothing forgotten
    QCOMPARE(cache.size(), 2);
    const PgStatements::Prepared *plain = cache.find("SELECT 1");
    const PgStatements::Prepared *objects = cache.find("SELECT Object FROM Objects WHERE rowid = $1");
    QVERIFY(plain && objects);
    QCOMPARE(plain->name, QByteArray("pellory_1"));
    QVERIFY(!plain->binary);
    QCOMPARE(objects->name, QByteArray("pellory_2"));
    QVERIFY(objects->binary);
    // The text is the key, to the letter.
    QVERIFY(!cache.find("select 1"));
    QVERIFY(!cache.find("SELECT 1 "));
}

void TstStatementCache::fillsUpToTheMost()
{
    PgStatements::Cache cache;
    cache.servedBy(7);
    QSet<QByteArray> names;
    for (int i = 0; !cache.full(); ++i) {
        QVERIFY(i < PgStatements::Cache::kMost);
        const QByteArray name = cache.nextName();
        QVERIFY2(!names.contains(name), name.constData());
        names.insert(name);
        cache.add("SELECT " + QByteArray::number(i), {name, false});
    }
    QCOMPARE(cache.size(), PgStatements::Cache::kMost);
    QCOMPARE(names.size(), PgStatements::Cache::kMost);
    // Those prepared are still found once it is full.
    QCOMPARE(cache.find("SELECT 0")->name, QByteArray("pellory_1"));
    QCOMPARE(cache.find("SELECT 199")->name, QByteArray("pellory_200"));
}

void TstStatementCache::forgottenWithTheServerProcess()
{
    PgStatements::Cache cache;
    cache.servedBy(101);
    for (int i = 0; i < 3; ++i)
        cache.add("SELECT " + QByteArray::number(i), {cache.nextName(), false});
    cache.servedBy(202);
    QCOMPARE(cache.size(), 0);
    QVERIFY(!cache.find("SELECT 0"));
    QVERIFY(!cache.full());
    // Names start again: the new process has none of the old ones.
    QCOMPARE(cache.nextName(), QByteArray("pellory_1"));
}

QTEST_GUILESS_MAIN(TstStatementCache)
#include "tst_statementcache.moc"
