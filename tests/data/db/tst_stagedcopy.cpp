// SPDX-License-Identifier: GPL-3.0-or-later
// A copy of a register's folder (the sample register into a user's own
// folder): the register's files and nothing else, usable at once, and all
// or nothing when the target is in the way.
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/stagedfolder.h"
#include "data/db/starterfolder.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList names(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void touch(const QString &path, const QByteArray &content = {})
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TstStagedCopy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void copiesTheRegisterOnly();
    void refusedWhenInTheWay_data();
    void refusedWhenInTheWay();

private:
    QTemporaryDir m_dir;
    QString m_sample;
};

void TstStagedCopy::initTestCase()
{
    m_sample = m_dir.filePath(QStringLiteral("share/Sample"));
    StarterData::writeDataFolder(m_sample, StarterData::Content::Sample);
    // What an installed or a used folder holds beside the register.
    QDir().mkpath(m_sample + QStringLiteral("/Backup/2026-01-01 09.00.00"));
    touch(m_sample + QStringLiteral("/Document.MDB-journal"), "stale");
    // An installed sample is read-only.
    for (const QString &n : QDir(m_sample).entryList(QDir::Files))
        QFile::setPermissions(m_sample + QLatin1Char('/') + n, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

void TstStagedCopy::copiesTheRegisterOnly()
{
    QTemporaryDir home;
    const QString target = home.filePath(QStringLiteral("Pellory/Sample"));
    StagedCopy::copyDataFolder(m_sample, target);

    QStringList expected = names(m_sample);
    expected.removeAll(QStringLiteral("Backup"));
    expected.removeAll(QStringLiteral("Document.MDB-journal"));
    QCOMPARE(names(target), expected);
    QCOMPARE(names(home.filePath(QStringLiteral("Pellory"))), QStringList{QStringLiteral("Sample")});
    for (const QString &n : expected)
        QVERIFY2(QFile::permissions(target + QLatin1Char('/') + n) & QFile::WriteOwner, qPrintable(n));

    // The copy is a register of its own: written there, the sample unchanged.
    const DataFolder copy(target + QLatin1Char('/'));
    QVERIFY(copy.hasMarker());
    const auto db = copy.open(Catalog::DatabaseId::Register);
    QSqlQuery q = db->exec(QStringLiteral("SELECT count(*) FROM Documents"));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toInt() > 0);
    db->exec(QStringLiteral("UPDATE Documents SET Author = 'Copied'"));
}

void TstStagedCopy::refusedWhenInTheWay_data()
{
    QTest::addColumn<QString>("from");      // "" for the sample
    QTest::addColumn<QString>("existing");  // a file already in the target
    QTest::addColumn<QString>("says");
    QTest::newRow("a file of the same name") << "" << "Data.MDB" << "Data.MDB is already there";
    QTest::newRow("a source without a register") << "share" << "" << "holds no register";
}

void TstStagedCopy::refusedWhenInTheWay()
{
    QFETCH(QString, from);
    QFETCH(QString, existing);
    QFETCH(QString, says);
    QTemporaryDir home;
    const QString target = home.filePath(QStringLiteral("Sample"));
    QDir().mkpath(target);
    touch(target + QStringLiteral("/notes.txt"), "mine");
    if (!existing.isEmpty())
        touch(target + QLatin1Char('/') + existing, "mine");
    const QStringList before = names(target);
    try {
        StagedCopy::copyDataFolder(from.isEmpty() ? m_sample : m_dir.filePath(from), target);
        QFAIL("copied where it should have refused");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
    }
    QCOMPARE(names(target), before);
    QCOMPARE(names(home.path()), QStringList{QStringLiteral("Sample")});
}

QTEST_GUILESS_MAIN(TstStagedCopy)
#include "tst_stagedcopy.moc"
