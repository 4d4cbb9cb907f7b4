// SPDX-License-Identifier: GPL-3.0-or-later
// Many workstations at once: eight processes save edits to one register at
// the same time, some of them to the same entries and fields. Each process
// reports what it saved, what it was told of, and what failed; the test then
// checks that every value stored over another one was either seen by its
// writer or put to it as a conflict, and that the register ends up holding
// the last value of each chain of saves.
//
// The program runs itself once for each workstation:
//   tst_workstations --workstation PATH NUMBER EDITS SHARED_IDS OWN_ID
#include "data/db/bounddatasource.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "fixtures/datafixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <memory>

namespace {

const QStringList kFields = {QStringLiteral("Author"), QStringLiteral("Owner"), QStringLiteral("Reviewer")};

QString originalValue(qint64 id, const QString &field)
{
    return QStringLiteral("orig-%1-%2").arg(id).arg(field);
}

// One workstation's run: edits of one field at a time, each saved as the
// window saves it, every outcome written to standard output, one line each:
//   saved    ID FIELD VALUE PREVIOUS   (PREVIOUS: the value it was written over)
//   kept     ID FIELD VALUE THEIRS     (told of the conflict; the other value kept)
//   conflict ID FIELD VALUE THEIRS     (told of the conflict; its value written)
//   failed   ID FIELD VALUE MESSAGE    (the save failed with a message)
int workstation(const QStringList &args)
{
    if (args.size() != 7)
        return 2;
    const QString path = args[2];
    const int number = args[3].toInt();
    const int edits = args[4].toInt();
    QList<qint64> shared;
    for (const QString &s : args[5].split(QLatin1Char(',')))
        shared << s.toLongLong();
    const qint64 own = args[6].toLongLong();
    QRandomGenerator rng(quint32(1000 + number));

    BoundDataSource source;
    std::vector<std::unique_ptr<TestField>> fields;
    for (const QString &f : kFields) {
        fields.push_back(std::make_unique<TestField>());
        fields.back()->bind(source, f);
    }
    auto out = [](const QStringList &parts) {
        std::printf("%s\n", qPrintable(parts.join(QLatin1Char('\t'))));
        std::fflush(stdout);
    };
    qint64 id = 0;
    QString field, value;
    QString lastTheirs;
    int edit = 0;
    source.setConflictResolver([&](const BoundDataSource::Conflict &c) {
        if (c.kind != BoundDataSource::Conflict::Kind::Changed || c.fields.size() != 1
            || c.fields.first().column != field) {
            out({QStringLiteral("strange"), QString::number(id), field, value});
            return BoundDataSource::Choice::KeepTheirs;
        }
        lastTheirs = c.fields.first().theirs.toString();
        // Two answers in three write over the other workstation's value.
        const bool mine = edit % 3 != 0;
        out({mine ? QStringLiteral("conflict") : QStringLiteral("kept"), QString::number(id), field, value,
             lastTheirs});
        return mine ? BoundDataSource::Choice::WriteMine : BoundDataSource::Choice::KeepTheirs;
    });
    try {
        source.setDatabaseName(path);
        source.setRecordSource(QStringLiteral("select * from Documents order by ID"));
        source.refresh();
    } catch (const DbError &e) {
        out({QStringLiteral("cannot-open"), e.message()});
        return 1;
    }
    for (edit = 0; edit < edits; ++edit) {
        id = rng.bounded(2) ? shared[rng.bounded(int(shared.size()))] : own;
        const int f = rng.bounded(int(kFields.size()));
        field = kFields[f];
        value = QStringLiteral("w%1-%2").arg(number).arg(edit);
        lastTheirs.clear();
        try {
            if (!source.moveToBookmark(id)) {
                out({QStringLiteral("lost-entry"), QString::number(id)});
                return 1;
            }
            const QString base = fields[size_t(f)]->text();
            // A user takes a moment to type: others may save meanwhile.
            if (rng.bounded(3) == 0)
                QThread::usleep(rng.bounded(3000));
            fields[size_t(f)]->setText(value);
            source.saveBoundFields();
            if (fields[size_t(f)]->text() == value)
                out({QStringLiteral("saved"), QString::number(id), field, value,
                     lastTheirs.isNull() ? base : lastTheirs});
        } catch (const DbError &e) {
            out({QStringLiteral("failed"), QString::number(id), field, value, e.message()});
            source.reload();
        }
    }
    return 0;
}

} // namespace

class TstWorkstations : public QObject {
    Q_OBJECT
private slots:
    void eightWorkstationsSaveAtOnce();
};

void TstWorkstations::eightWorkstationsSaveAtOnce()
{
    constexpr int kStations = 8;
    constexpr int kEdits = 200;
    DataFixture fx(StarterData::Content::SchemaOnly);
    const QString path = fx.dataFile(QStringLiteral("Document.MDB"));
    // Three entries every workstation edits, and one of its own for each.
    QList<qint64> ids;
    {
        Database db(path);
        for (int i = 0; i < 3 + kStations; ++i) {
            QSqlQuery q = db.exec(QStringLiteral("INSERT INTO Documents (Document_Title) VALUES (?)")
                                      + db.dialect().insertReturning(),
                                  {QStringLiteral("Entry %1").arg(i)});
            const qint64 id = db.dialect().insertedKey(q);
            ids << id;
            for (const QString &f : kFields)
                db.exec(QStringLiteral("UPDATE Documents SET \"%1\" = ? WHERE ID = ?").arg(f), {originalValue(id, f), id});
        }
    }
    QStringList shared;
    for (int i = 0; i < 3; ++i)
        shared << QString::number(ids[i]);

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int n = 0; n < kStations; ++n) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--workstation"), path, QString::number(n), QString::number(kEdits),
                  shared.join(QLatin1Char(',')), QString::number(ids[3 + n])});
        stations.push_back(std::move(p));
    }

    // What each (entry, field) pair went through.
    struct Save {
        QString value, previous;
    };
    QHash<QString, QList<Save>> saves;
    int conflicts = 0, kept = 0, failed = 0;
    for (int n = 0; n < kStations; ++n) {
        QProcess &p = *stations[size_t(n)];
        QVERIFY2(p.waitForFinished(300000), qPrintable(QStringLiteral("workstation %1 did not finish").arg(n)));
        const QString report = QString::fromUtf8(p.readAllStandardOutput());
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(QStringLiteral("workstation %1: %2%3").arg(n).arg(report.right(500), errors)));
        int outcomes = 0;
        for (const QString &line : report.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            QVERIFY2(f.size() == 5, qPrintable(line));
            const QString key = f[1] + QLatin1Char('/') + f[2];
            if (f[0] == QLatin1String("saved")) {
                saves[key] << Save{f[3], f[4]};
                ++outcomes;
            } else if (f[0] == QLatin1String("conflict")) {
                ++conflicts;
            } else if (f[0] == QLatin1String("kept")) {
                ++conflicts;
                ++kept;
                ++outcomes;
            } else if (f[0] == QLatin1String("failed")) {
                // Told with a message; nothing was written.
                ++failed;
                ++outcomes;
            } else {
                QFAIL(qPrintable(QStringLiteral("workstation %1: %2").arg(n).arg(line)));
            }
        }
        QCOMPARE(outcomes, kEdits);
    }
    qInfo("%d workstations, %d edits each, in %lld ms: %d conflicts put to the user (%d kept the other value), "
          "%d saves failed with a message",
          kStations, kEdits, clock.elapsed(), conflicts, kept, failed);
    QVERIFY2(conflicts > 0, "no two workstations ever met on the same field: the test proved nothing");
    QVERIFY2(failed * 10 < kStations * kEdits, "most saves failed");

    // Each pair's saves form one chain from the original value: every save
    // was written over the value saved just before it (seen by its writer,
    // or put to it as a conflict). Two saves over the same value would mean
    // one of them was lost without a word. The register holds the chain's end.
    Database db(path);
    int pairs = 0;
    for (const qint64 id : ids) {
        for (const QString &f : kFields) {
            const QString key = QString::number(id) + QLatin1Char('/') + f;
            QHash<QString, QString> next;
            for (const Save &s : saves.value(key)) {
                QVERIFY2(!next.contains(s.previous),
                         qPrintable(QStringLiteral("%1: both %2 and %3 were saved over %4; one was lost without a word")
                                        .arg(key, next.value(s.previous), s.value, s.previous)));
                next.insert(s.previous, s.value);
            }
            QString at = originalValue(id, f);
            int walked = 0;
            while (next.contains(at)) {
                at = next.value(at);
                ++walked;
            }
            QVERIFY2(walked == saves.value(key).size(),
                     qPrintable(QStringLiteral("%1: %2 of %3 saves lead on from the original value")
                                    .arg(key).arg(walked).arg(saves.value(key).size())));
            QSqlQuery q = db.exec(QStringLiteral("SELECT \"%1\" FROM Documents WHERE ID = ?").arg(f), {id});
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), at);
            ++pairs;
        }
    }
    QCOMPARE(pairs, (3 + kStations) * int(kFields.size()));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--workstation") == 0)
        return workstation(app.arguments());
    TstWorkstations test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workstations.moc"
