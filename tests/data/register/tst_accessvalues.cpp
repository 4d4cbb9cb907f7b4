// SPDX-License-Identifier: GPL-3.0-or-later
// What the program takes from the Access reader: the values an import
// needs and nothing else. A reader (here this very program, standing in
// for one that a damaged file has turned) that sends a value of any other
// type is refused as a damaged file, before that value is decoded.
#include "data/db/dberror.h"
#include "data/register/import/accessprotocol.h"
#include "data/register/import/accesssource.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdio>

using namespace Import;

namespace {

// As the reader sends a frame: its tag, then what fill writes.
void send(char tag, const std::function<void(QDataStream &)> &fill)
{
    QByteArray payload;
    {
        QDataStream s(&payload, QIODevice::WriteOnly);
        s.setVersion(AccessProtocol::kStreamVersion);
        s << qint8(tag);
        fill(s);
    }
    const QByteArray f = AccessProtocol::frame(payload);
    std::fwrite(f.constData(), 1, size_t(f.size()), stdout);
}

// The stand-in reader: "rows FILE TABLE", one row of the values the
// variable PELLORY_FAKE_ROW names.
int fakeReader()
{
    QVariantList values;
    const QByteArray kind = qgetenv("PELLORY_FAKE_ROW");
    if (kind == "url")
        values << QStringLiteral("a title") << QUrl(QStringLiteral("https://example.org/"));
    else if (kind == "list")
        values << QStringLiteral("a title") << QVariant(QVariantList{QStringLiteral("nested")});
    else
        values << QStringLiteral("a title") << QVariant() << true << QDate(2024, 5, 1) << QByteArray("\x01\x02", 2)
               << 3.5 << qint64(7);
    QList<SourceColumn> columns;
    for (qsizetype i = 0; i < values.size(); ++i)
        columns << SourceColumn{QStringLiteral("c%1").arg(i), ValueKind::Text};
    send(AccessProtocol::Columns, [&](QDataStream &s) { s << qint64(1) << columns; });
    send(AccessProtocol::Row, [&](QDataStream &s) { s << values; });
    send(AccessProtocol::End, [&](QDataStream &s) { s << qint64(1); });
    std::fflush(stdout);
    return 0;
}

} // namespace

class TstAccessValues : public QObject {
    Q_OBJECT
private slots:
    void onlyTheTypesAnImportTakes_data();
    void onlyTheTypesAnImportTakes();
};

void TstAccessValues::onlyTheTypesAnImportTakes_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<bool>("taken");
    QTest::newRow("text, null, truth, date, bytes, numbers") << QByteArray("good") << true;
    QTest::newRow("a link") << QByteArray("url") << false;
    QTest::newRow("a list inside a value") << QByteArray("list") << false;
}

void TstAccessValues::onlyTheTypesAnImportTakes()
{
    QFETCH(QByteArray, row);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("any.mdb"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("PELLORY_FAKE_ROW", row);
    Access::setReaderProgram(QCoreApplication::applicationFilePath());
    try {
        AccessSource source(file, QStringLiteral("Items"));
        SourceRow r;
        QVERIFY(source.next(r));
        QVERIFY(taken);
        QCOMPARE(r.values.value(0).toString(), QStringLiteral("a title"));
        QCOMPARE(r.values.value(3).toDate(), QDate(2024, 5, 1));
        QCOMPARE(r.values.value(4).toByteArray(), QByteArray("\x01\x02", 2));
        QVERIFY(!source.next(r));
    } catch (const DbError &e) {
        QVERIFY2(!taken, qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("cannot be read")), qPrintable(e.message()));
    }
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "rows") == 0) {
        QCoreApplication app(argc, argv);
        return fakeReader();
    }
    QCoreApplication app(argc, argv);
    TstAccessValues test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessvalues.moc"
