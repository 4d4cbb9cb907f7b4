// SPDX-License-Identifier: GPL-3.0-or-later
// The stored form of an entry's object, and the files going into it and out
// of it: round trips, values of later versions, damaged values of every
// kind, the size limit and the temporary copies.

#include "data/register/objectfiles.h"
#include "data/register/storedobject.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace StoredObjects;
using Kind = StoredObject::Kind;

// Registers StoredObject with Qt's meta-type system so that it can be a QTest data column and be
// read back with QFETCH in roundTrip.
Q_DECLARE_METATYPE(StoredObject)

namespace {

// Builds an object of the Embedded kind from a name, a media type and its bytes; linkPath keeps
// its default, as an embedded object needs no path.
StoredObject embedded(const QString &name, const QString &type, const QByteArray &bytes)
{
    StoredObject o;
    o.kind = Kind::Embedded;
    o.fileName = name;
    o.mediaType = type;
    o.content = bytes;
    return o;
}

// Returns 512 bytes: each value from 0 to 255 in order, then all of them again, so that zero bytes
// and high bytes appear inside the content and not only at its ends.
QByteArray allByteValues()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b + b;
}

// A value laid out by hand, as a later version might write it.
struct Writer {
    // Starts with the eight leading bytes that decode looks for; a value without them is refused
    // as NotAnObject, while one that has them but breaks later is Damaged. The numbers after it
    // are little-endian, so u16(0x0102) appends 0x02 then 0x01.
    QByteArray out = QByteArray("\x89PLOB\r\n\x1a", 8);
    Writer &u16(quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); return *this; }
    Writer &u32(quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
        return *this;
    }
    // Writes one field as a 2-byte tag, then a 4-byte length, then the value; field(2,
    // "photo.png") appends 2 + 4 + 9 = 15 bytes.
    Writer &field(quint16 tag, const QByteArray &value) { u16(tag).u32(quint32(value.size())); out += value; return *this; }
};

} // namespace

class TstStoredObject : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void laterVersions();
    void damagedValues_data();
    void damagedValues();
    void neverCrashesOnMutations();
    void columnValues();
    void embedAndLink();
    void sizeLimit();
    void safeNames_data();
    void safeNames();
    void temporaryCopy();
};

void TstStoredObject::roundTrip_data()
{
    QTest::addColumn<StoredObject>("object");
    QTest::newRow("embedded, every byte value") << embedded(QStringLiteral("data.bin"),
                                                            QStringLiteral("application/octet-stream"), allByteValues());
    QTest::newRow("embedded, empty file") << embedded(QStringLiteral("empty.txt"), QStringLiteral("text/plain"),
                                                      QByteArray(""));
    QTest::newRow("embedded, name beyond ASCII") << embedded(QStringLiteral("Übersicht – 表.pdf"),
                                                             QStringLiteral("application/pdf"), QByteArray("%PDF-1.4"));
    StoredObject link;
    link.kind = Kind::Linked;
    link.fileName = QStringLiteral("plan.odt");
    link.mediaType = QStringLiteral("application/vnd.oasis.opendocument.text");
    link.linkPath = QStringLiteral("/srv/share/plans/plan.odt");
    QTest::newRow("linked") << link;
    QTest::newRow("note") << note(QStringLiteral("Ring the author before the audit.\nSecond line — ok."));
}

// Checks that decode gives back exactly what encode wrote for each row, including kind, name,
// media type, content and link path; r.detail is printed when the value is refused.
void TstStoredObject::roundTrip()
{
    QFETCH(StoredObject, object);
    const QByteArray bytes = encode(object);
    const DecodeResult r = decode(bytes);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QCOMPARE(*r.object, object);
}

void TstStoredObject::laterVersions()
{
    // A later minor version with fields this one does not know: they are
    // skipped, the rest is read.
    Writer later;
    // Header is major 1, minor 7; the bytes after it are fields. Tag 1 is the kind (byte 1 is
    // embedded), 2 the file name, 3 the media type, 4 the content. Tags 40 and 0x8000 are not
    // known here and must be stepped over using their lengths, even when a length is zero.
    later.u16(1).u16(7)
        .field(1, QByteArray(1, char(1)))
        .field(40, QByteArray("a field of a later version"))
        .field(2, QByteArray("photo.png"))
        .field(3, QByteArray("image/png"))
        .field(0x8000, QByteArray())
        .field(4, QByteArray("\x89PNG", 4));
    DecodeResult r = decode(later.out);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QCOMPARE(r.object->fileName, QStringLiteral("photo.png"));
    QCOMPARE(r.object->content, QByteArray("\x89PNG", 4));

    // A later major version, or a kind this version cannot show, is refused.
    Writer major;
    // Major version 2 is refused as NewerVersion, although its fields would be readable by this
    // version.
    major.u16(2).u16(0).field(1, QByteArray(1, char(1))).field(4, QByteArray("x"));
    QCOMPARE(decode(major.out).error, DecodeError::NewerVersion);
    Writer kind;
    // Kind byte 9 in an otherwise readable value gives UnknownKind, not Damaged, so the caller can
    // tell a kind it cannot show from broken bytes.
    kind.u16(1).u16(3).field(1, QByteArray(1, char(9))).field(4, QByteArray("x"));
    QCOMPARE(decode(kind.out).error, DecodeError::UnknownKind);
}

void TstStoredObject::damagedValues_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("error");
    // The two outcomes expected here: NotAnObject for bytes without the leading eight, Damaged for
    // values that have them but break afterwards.
    const int damaged = int(DecodeError::Damaged), foreign = int(DecodeError::NotAnObject);
    const QByteArray good = encode(embedded(QStringLiteral("a.bin"), QStringLiteral("x/y"), QByteArray("12345")));

    QTest::newRow("a picture file's own bytes") << QByteArray("\x89PNG\r\n\x1a\n....", 12) << foreign;
    QTest::newRow("text") << QByteArray("hello world, not an object") << foreign;
    QTest::newRow("magic only") << good.left(8) << damaged;
    // The magic takes 8 bytes and the header 4 more, so 11 bytes stop inside the header; the first
    // field header covers bytes 12 to 17, so 15 stops inside it.
    QTest::newRow("cut in the header") << good.left(11) << damaged;
    QTest::newRow("cut in a field header") << good.left(15) << damaged;
    QTest::newRow("cut in the content") << good.left(good.size() - 1) << damaged;
    // A complete value followed by two bytes, too short for a field header, must still be refused
    // rather than read up to its end.
    QTest::newRow("trailing bytes") << good + QByteArray("\x01\x00", 2) << damaged;
    // Major version 0 is Damaged, not NewerVersion.
    QTest::newRow("version 0") << Writer().u16(0).u16(0).out << damaged;
    QTest::newRow("no kind") << Writer().u16(1).u16(0).field(4, "x").out << damaged;
    // The kind field must be exactly one byte long.
    QTest::newRow("kind of two bytes") << Writer().u16(1).u16(0).field(1, "\x01\x01").field(4, "x").out << damaged;
    QTest::newRow("embedded without content") << Writer().u16(1).u16(0).field(1, "\x01").out << damaged;
    QTest::newRow("link without a path") << Writer().u16(1).u16(0).field(1, "\x02").field(5, "").out << damaged;
    // Content given twice is refused rather than one copy being chosen.
    QTest::newRow("content twice") << Writer().u16(1).u16(0).field(1, "\x01").field(4, "a").field(4, "b").out << damaged;
    // A declared length far beyond the data: refused without allocating it.
    QTest::newRow("length of 4 GiB") << Writer().u16(1).u16(0).field(1, "\x01").u16(4).u32(0xffffffffu).out
                                     << damaged;
    // Unknown tag 77 declares 1000 bytes that are not there: skipping an unknown field still
    // checks its length against the data.
    QTest::newRow("unknown field running past the end") << Writer().u16(1).u16(0).u16(77).u32(1000).out << damaged;
}

void TstStoredObject::damagedValues()
{
    QFETCH(QByteArray, value);
    QFETCH(int, error);
    // Each damaged row must give the expected error and no object at all, not a partly filled one.
    const DecodeResult r = decode(value);
    QCOMPARE(int(r.error), error);
    QVERIFY(!r.object);
}

void TstStoredObject::neverCrashesOnMutations()
{
    // Every prefix of a good value, then random damage to it: each is either
    // read or refused, and what is read never holds more than was given.
    const QByteArray good = encode(embedded(QStringLiteral("sound.wav"), QStringLiteral("audio/x-wav"),
                                            allByteValues()));
    // Every strict prefix, from the empty view up to one byte short, must be refused;
    // QByteArrayView lets each prefix be passed without building a new array.
    for (qsizetype n = 0; n < good.size(); ++n)
        QVERIFY(!decode(QByteArrayView(good.constData(), n)).ok());
    // A fixed seed makes the 20000 rounds the same on every run, so a failing round can be
    // repeated.
    QRandomGenerator rng(20240611);
    for (int round = 0; round < 20000; ++round) {
        // Keeps a random prefix of 0 to size bytes, then overwrites 1 to 4 random positions with
        // random values; a written byte may equal the old one, so some rounds leave the value
        // unchanged.
        QByteArray v = good.left(qsizetype(rng.bounded(int(good.size()) + 1)));
        const int changes = 1 + int(rng.bounded(4));
        for (int c = 0; c < changes && !v.isEmpty(); ++c)
            v[qsizetype(rng.bounded(int(v.size())))] = char(rng.bounded(256));
        const DecodeResult r = decode(v);
        // Whatever is accepted must have taken its sizes from the bytes given: content plus file
        // name can never be longer than the input.
        if (r.ok())
            QVERIFY(r.object->content.size() + r.object->fileName.size() <= v.size());
    }
}

void TstStoredObject::columnValues()
{
    // A null variant, a null QByteArray and an empty QByteArray all give no bytes, so an empty
    // column is never handed to decode.
    QVERIFY(!columnBytes(QVariant()));
    QVERIFY(!columnBytes(QVariant(QByteArray())));
    QVERIFY(!columnBytes(QVariant(QByteArray(""))));
    // A non-empty value is returned as it is, including its zero byte.
    QCOMPARE(*columnBytes(QVariant(QByteArray("\x00\x01", 2))), QByteArray("\x00\x01", 2));
    // Text in the column is taken as bytes, and then refused as no object.
    QCOMPARE(decode(*columnBytes(QVariant(QStringLiteral("Bitmap Image")))).error, DecodeError::NotAnObject);
}

void TstStoredObject::embedAndLink()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n% a small document\n");
    f.close();

    // Embedding reads the file's bytes into the object and fills in its name and media type.
    const ObjectFiles::Result e = ObjectFiles::embed(path);
    QCOMPARE(e.failure, ObjectFiles::Failure::None);
    QCOMPARE(e.object.kind, Kind::Embedded);
    QCOMPARE(e.object.fileName, QStringLiteral("report.pdf"));
    QCOMPARE(e.object.mediaType, QStringLiteral("application/pdf"));
    QCOMPARE(e.object.content, QByteArray("%PDF-1.4\n% a small document\n"));

    const ObjectFiles::Result l = ObjectFiles::link(path);
    QCOMPARE(l.failure, ObjectFiles::Failure::None);
    QCOMPARE(l.object.kind, Kind::Linked);
    // Linking keeps the absolute path and no content.
    QCOMPARE(l.object.linkPath, QFileInfo(path).absoluteFilePath());
    QVERIFY(l.object.content.isEmpty());

    // A missing file, a directory and an empty path are each refused as NotValid by both embed and
    // link.
    for (const QString &bad : {dir.filePath(QStringLiteral("missing.pdf")), dir.path(), QString()}) {
        QCOMPARE(ObjectFiles::embed(bad).failure, ObjectFiles::Failure::NotValid);
        QCOMPARE(ObjectFiles::link(bad).failure, ObjectFiles::Failure::NotValid);
    }
}

void TstStoredObject::sizeLimit()
{
    QTemporaryDir dir;
    // Makes a file of the given size by resizing an empty one. qFatal stops the test instead of
    // QVERIFY, because QVERIFY returns without a value and this lambda must return the path.
    auto fileOf = [&](qint64 size) {
        const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(size));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
            qFatal("cannot make the test file");
        return path;
    };
    // The second argument is the limit in bytes and it is inclusive: 10 bytes pass a limit of 10,
    // 11 bytes are TooLarge, and the result reports the size found.
    QCOMPARE(ObjectFiles::embed(fileOf(10), 10).failure, ObjectFiles::Failure::None);
    const ObjectFiles::Result over = ObjectFiles::embed(fileOf(11), 10);
    QCOMPARE(over.failure, ObjectFiles::Failure::TooLarge);
    QCOMPARE(over.size, qint64(11));
    // At the real limit (a sparse file: nothing is written to disk).
    QVERIFY(kMaxFileBytes >= 50 * 1000 * 1000);
    // Without a second argument the limit is kMaxFileBytes; one byte more is refused.
    QCOMPARE(ObjectFiles::embed(fileOf(kMaxFileBytes + 1)).failure, ObjectFiles::Failure::TooLarge);
    // A linked file is not stored, so its size does not matter.
    QCOMPARE(ObjectFiles::link(fileOf(kMaxFileBytes + 1)).failure, ObjectFiles::Failure::None);
}

void TstStoredObject::safeNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("safe");
    // Only the last path part is kept, split at either / or \; leading dots and control characters
    // are dropped, names left empty become "object", and a long name is cut to 200 characters
    // while its extension is kept (196 + 4 in the last row).
    QTest::newRow("plain") << "photo.png" << "photo.png";
    QTest::newRow("climbing out") << "../../.bashrc" << "bashrc";
    QTest::newRow("absolute") << "/etc/passwd" << "passwd";
    QTest::newRow("backslashes") << "C:\\Users\\x\\Report.docx" << "Report.docx";
    QTest::newRow("dots only") << ".." << "object";
    QTest::newRow("empty") << "" << "object";
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc.txt") << "abc.txt";
    QTest::newRow("very long") << QString(400, QLatin1Char('n')) + QStringLiteral(".pdf")
                               << QString(196, QLatin1Char('n')) + QStringLiteral(".pdf");
}

void TstStoredObject::safeNames()
{
    QFETCH(QString, stored);
    QFETCH(QString, safe);
    QCOMPARE(ObjectFiles::safeFileName(stored), safe);
}

void TstStoredObject::temporaryCopy()
{
    const QByteArray bytes = allByteValues();
    // The stored name goes through the same cleaning as safeFileName, so "../sub/clip.wav" becomes
    // a file named clip.wav under the system's temporary directory.
    const QString path = ObjectFiles::temporaryCopy(QStringLiteral("../sub/clip.wav"), bytes);
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("clip.wav"));
    QVERIFY(QFileInfo(path).absolutePath().startsWith(QDir::tempPath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
    // The copy must have neither owner write nor owner execute permission.
    QCOMPARE(f.permissions() & (QFileDevice::WriteOwner | QFileDevice::ExeOwner), QFileDevice::Permissions());
}

QTEST_GUILESS_MAIN(TstStoredObject)
#include "tst_storedobject.moc"
