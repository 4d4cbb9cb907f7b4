// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files, data file paths and case-insensitive file names.
#include "data/db/paths.h"
#include "data/settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Groups the checks of the settings reader and writer and of the path helpers. Each slot that has
// a _data twin runs once per row the twin adds, and reads that row's values with QFETCH.
class TstSettings : public QObject {
    Q_OBJECT
private slots:
    void readItems_data();
    void readItems();
    void writeIsOneQuotedLine();
    void writeFailureKeepsOldFile();
    void join_data();
    void join();
    void resolveIgnoresLetterCase();
    void markerFolder_data();
    void markerFolder();
};

// Rows pair raw file bytes with the number of items asked for and the list expected back. They
// cover quoted and unquoted items, blanks, line ends, later lines and data that runs out too
// early.
void TstSettings::readItems_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");   // empty list: the read fails

    QTest::newRow("two quoted") << QByteArray("\"Pellory\",\"No\"\r\n") << 2 << QStringList{"Pellory", "No"};
    // Asking for one item of three returns just the first, so the reader stops after count items
    // instead of splitting the whole line.
    QTest::newRow("only as many as asked") << QByteArray("\"a\",\"b\",\"c\"\r\n") << 1 << QStringList{"a"};
    QTest::newRow("unquoted, leading blanks skipped") << QByteArray("  Pellory,   Yes\r\n") << 2
                                                      << QStringList{"Pellory", "Yes"};
    // Unquoted items lose only their leading blanks. "a b ," yields "a b " with its trailing
    // blank, and an item ends at a comma or at the end of the data.
    QTest::newRow("unquoted keeps inner and trailing blanks") << QByteArray("a b ,c") << 2 << QStringList{"a b ", "c"};
    // Inside quotes a comma does not end the item, and blanks at either end stay part of the
    // value.
    QTest::newRow("quoted keeps blanks and commas") << QByteArray("\" C:\\Data, new\\ \"\r\n") << 1
                                                    << QStringList{" C:\\Data, new\\ "};
    QTest::newRow("mixed") << QByteArray("\"x\",y\r\n") << 2 << QStringList{"x", "y"};
    QTest::newRow("empty quoted item") << QByteArray("\"\"\r\n") << 1 << QStringList{""};
    QTest::newRow("no line end") << QByteArray("\"Yes\"") << 1 << QStringList{"Yes"};
    // Items may sit on separate lines: after the first line end the reader goes on to the next
    // line until it has count items.
    QTest::newRow("items on following lines") << QByteArray("\"a\"\r\n\"b\"\r\n") << 2 << QStringList{"a", "b"};
    // Once count items are read, nothing after them is parsed, so the unmatched quotes later on
    // cannot make the read fail.
    QTest::newRow("rest of file ignored") << QByteArray("\"a\"\r\ngarbage \"\"\" here") << 1 << QStringList{"a"};
    // Data that runs out before count items makes the whole read fail; no partial list comes back.
    QTest::newRow("one item where two are asked") << QByteArray("\"Pellory\"\r\n") << 2 << QStringList{};
    QTest::newRow("empty file") << QByteArray("") << 1 << QStringList{};
    // The source writes the row's non-ASCII text as UTF-8 bytes and expects the same characters
    // back, so the reader decodes the file as UTF-8.
    QTest::newRow("unicode") << QByteArray("\"/srv/Döcs/\"\r\n") << 1 << QStringList{"/srv/Döcs/"};
}

void TstSettings::readItems()
{
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    QFETCH(QStringList, expected);
    // Each row gets its own temporary folder, removed when dir goes out of scope, so no row sees
    // another row's file.
    QTemporaryDir dir;
    const QString path = dir.filePath("user.dat");
    QFile f(path);
    // Opened without text mode, so the row's bytes, line ends included, reach the file unchanged.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // The result is optional: no value means the read failed, which is what the rows with an empty
    // expected list check.
    const auto items = SettingsFile::read(path, count);
    if (expected.isEmpty()) {
        QVERIFY(!items.has_value());
    } else {
        QVERIFY(items.has_value());
        QCOMPARE(*items, expected);
    }
}

// Checks the exact bytes written: every item is quoted, items are joined by commas, and the line
// ends with CR LF.
void TstSettings::writeIsOneQuotedLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("user.dat");
    QVERIFY(SettingsFile::write(path, {"Pellory", "Yes"}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\"Pellory\",\"Yes\"\r\n"));
    // What is written reads back the same.
    QCOMPARE(*SettingsFile::read(path, 2), (QStringList{"Pellory", "Yes"}));
    // A write replaces the whole file.
    QVERIFY(SettingsFile::write(path, {"/data/"}));
    // Closing and reopening starts readAll from the beginning of what the second write left. The
    // old handle had already read to the end.
    f.close();
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The single item of the second write replaces both earlier items, so no part of the longer
    // old line remains.
    QCOMPARE(f.readAll(), QByteArray("\"/data/\"\r\n"));
}

// Checks that failed writes return false, give a reason through the optional error argument, and
// leave existing files and folders as they were.
void TstSettings::writeFailureKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Document.dat");
    QVERIFY(SettingsFile::write(path, {"/old/"}));
    // A folder that does not exist: the write fails and says why.
    QString missingError;
    QVERIFY(!SettingsFile::write(dir.filePath("no/such/folder/Document.dat"), {"/x/"}, &missingError));
    QVERIFY(!missingError.isEmpty());
    // A folder standing where the file should be (this fails for every
    // user, the system's administrator included): the write says so and
    // leaves the folder as it was.
    const QString blocked = dir.filePath("user.dat");
    // mkpath creates a folder under the target file's name, with a child inside it so that the
    // folder is not empty.
    QVERIFY(QDir().mkpath(blocked + "/inside"));
    QString error;
    QVERIFY(!SettingsFile::write(blocked, {"x", "Yes"}, &error));
    QVERIFY(!error.isEmpty());
    // The child still being a folder shows that the failed write neither removed nor replaced what
    // stood there.
    QVERIFY(QFileInfo(blocked + "/inside").isDir());
    // Several files as one change: the one written before the failure gets
    // its old text back, and a new one is removed again.
    const QString fresh = dir.filePath("WebB.dat");
    QString allError;
    // writeAll takes file and item pairs in order. The first overwrites an existing file, the
    // second creates a new one, and the third fails on the folder, so the first two must be
    // undone.
    QVERIFY(!SettingsFile::writeAll({{path, {"/new/"}}, {fresh, {"/usr/bin/browser"}}, {blocked, {"x", "No"}}},
                                    &allError));
    // The error text names the file that failed.
    QVERIFY(allError.contains("user.dat"));
    // path held "/old/" from the first write, so reading that back shows its old text was
    // restored.
    QCOMPARE(*SettingsFile::read(path, 1), QStringList{"/old/"});
    QVERIFY(!QFile::exists(fresh));
}

// Rows show that join treats both slash kinds as separators, writes forward slashes, and collapses
// runs of separators both at the seam and inside the folder.
void TstSettings::join_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("separator kept, plain name") << "/srv/data/" << "Document.MDB" << "/srv/data/Document.MDB";
    QTest::newRow("doubled separator counts once") << "/srv/data/" << "\\Data.MDB" << "/srv/data/Data.MDB";
    QTest::newRow("backslashes are separators") << "\\srv\\data\\" << "\\User.mdb" << "/srv/data/User.mdb";
    // With no separator on either side, the two parts are simply put together; join adds none.
    QTest::newRow("no trailing separator runs together") << "/srv/data" << "Document.MDB" << "/srv/dataDocument.MDB";
    QTest::newRow("no trailing separator, text with one") << "/srv/data" << "\\Document.PDP" << "/srv/data/Document.PDP";
    // Doubled separators inside the folder and on both sides of the seam all collapse to single
    // forward slashes.
    QTest::newRow("many separators") << "/srv//data\\\\" << "\\\\x" << "/srv/data/x";
}

void TstSettings::join()
{
    QFETCH(QString, folder);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Paths::join(folder, text), expected);
}

void TstSettings::resolveIgnoresLetterCase()
{
    QTemporaryDir dir;
    // The folder and file have mixed-case names, so the lower-case and upper-case requests differ
    // from the real names.
    QDir(dir.path()).mkdir("DataFolder");
    QFile f(dir.filePath("DataFolder/User.mdb"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString real = dir.filePath("DataFolder/User.mdb");
    // The last request also has a doubled slash and a differently cased extension. Every form
    // resolves to the one real path string.
    for (const QString &asked : {QStringLiteral("DataFolder/User.mdb"), QStringLiteral("datafolder/user.mdb"),
                                 QStringLiteral("DATAFOLDER/USER.MDB"), QStringLiteral("DataFolder//User.MDB")})
        QCOMPARE(Paths::resolve(dir.path() + "/" + asked), real);
    // Nothing matching: the path comes back as asked, so the open fails cleanly.
    QCOMPARE(Paths::resolve(dir.path() + "/DataFolder/Missing.mdb"), dir.path() + "/DataFolder/Missing.mdb");
}

// folderOfMarker drops leading blanks and the last 12 characters, whatever they are. For example,
// "/srv/Data/Document.PDP" minus the 12-character "Document.PDP" gives "/srv/Data/".
void TstSettings::markerFolder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::newRow("marker") << "/srv/Data/Document.PDP" << "/srv/Data/";
    QTest::newRow("other name of 12 characters is cut too") << "/srv/Data/Whatever.txt" << "/srv/Data/";
    QTest::newRow("blanks trimmed") << " /srv/My Data/Document.PDP" << "/srv/My Data/";
    // A text shorter than 12 characters gives an empty folder rather than an error.
    QTest::newRow("short") << "abc" << "";
}

void TstSettings::markerFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QCOMPARE(Paths::folderOfMarker(file), folder);
}

// Builds a main that runs every private slot without creating a GUI application.
QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
