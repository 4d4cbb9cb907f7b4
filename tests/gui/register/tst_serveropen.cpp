// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a register whose data folder names a database server: a server
// that cannot be reached, refuses the login, has no such database or lacks
// the tables is named in one clear message and the register stays closed
// (the program then ends); a password found nowhere else is asked for once,
// in a password field, and asked again when the server refuses it.
#include "data/settings/messages.h"
#include "gui/frame/serverpassword.h"
#include "data/db/datafolder.h"
#include "data/db/serveraddress.h"
#include "fixtures/fixture.h"
#include "fixtures/modaltestsupport.h"
#include "gui/register/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <optional>

namespace {

void writeConnection(const Fixture &fx, const QString &text)
{
    QFile f(fx.dataDir() + DataFolder::connectionFileName());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// The test server's password, from its password file.
QString serverPassword()
{
    QFile f(qEnvironmentVariable("PGPASSFILE"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine()).trimmed().section(QLatin1Char(':'), 4);
}

// Answers the password dialog whenever it comes up: types the text (or
// cancels when there is none), or the first of the texts still to type,
// and counts the times it was asked.
struct PasswordAnswers {
    QString typed;
    QStringList first;
    int asked = 0;
    bool hidden = true;   // the field never shows what is typed
    QString label;
    QString fieldName;   // what a screen reader says of the password field
    std::optional<WhenModal> watcher;

    void watch()
    {
        watcher.emplace(std::function<void(ServerPasswordDialog *)>([this](ServerPasswordDialog *d) {
                            ++asked;
                            hidden = hidden && d->passwordField()->echoMode() == QLineEdit::Password;
                            for (QLabel *l : d->findChildren<QLabel *>())
                                label += l->text();
                            fieldName = d->passwordField()->accessibleName();
                            auto *buttons = d->findChild<QDialogButtonBox *>();
                            if (!first.isEmpty()) {
                                QTest::keyClicks(d->passwordField(), first.takeFirst());
                                buttons->button(QDialogButtonBox::Ok)->click();
                            } else if (typed.isNull()) {
                                buttons->button(QDialogButtonBox::Cancel)->click();
                            } else {
                                QTest::keyClicks(d->passwordField(), typed);
                                buttons->button(QDialogButtonBox::Ok)->click();
                            }
                        }),
                        WhenModal::EachTime);
    }
};

} // namespace

class TstServerOpen : public QObject {
    Q_OBJECT
private slots:
    void init() { ServerLogin::forget(); }
    void cleanup() { ServerLogin::setPrompt({}); }
    void problemsEndTheRun_data();
    void problemsEndTheRun();
    void passwordAskedOnce();
    void wrongPasswordAskedAgain();
};

void TstServerOpen::problemsEndTheRun_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("expected");   // a part of the message
    QTest::newRow("unreachable") << "unreachable" << "cannot be reached";
    QTest::newRow("password in the file") << "password line" << "a password must not be written here";
    QTest::newRow("no such database") << "no database" << "has no database";
    QTest::newRow("unknown user, password refused") << "refused" << "refused the login of nobody_here";
    QTest::newRow("password not given") << "cancelled" << "asks for the password of nobody_here";
    QTest::newRow("without the tables") << "no tables" << "does not hold the tables";
}

void TstServerOpen::problemsEndTheRun()
{
    QFETCH(QString, problem);
    QFETCH(QString, expected);
    const bool needsServer = problem != QLatin1String("unreachable") && problem != QLatin1String("password line");
    if (needsServer && !DataFixture::onServer())
        QSKIP("needs the test server (PELLORY_TEST_BACKEND=postgres)");
    Fixture fx;
    QString server = QStringLiteral("127.0.0.1:1/pellory");
    QString database;
    PasswordAnswers answers;
    if (problem == QLatin1String("unreachable")) {
        // Nothing listens on port 1.
        writeConnection(fx, QStringLiteral("host = 127.0.0.1\nport = 1\ndatabase = pellory\nuser = pellory\n"));
    } else if (problem == QLatin1String("password line")) {
        writeConnection(fx, QStringLiteral("host = 127.0.0.1\ndatabase = pellory\nuser = pellory\npassword = secret\n"));
        server = fx.dataDir() + DataFolder::connectionFileName();
    } else {
        const ServerAddress a = DataFixture::testServer();
        QString user = a.user;
        database = fx.serverDatabase();
        if (problem == QLatin1String("no database")) {
            database = QStringLiteral("no_such_register");
        } else if (problem == QLatin1String("refused") || problem == QLatin1String("cancelled")) {
            user = QStringLiteral("nobody_here");
            answers.typed = problem == QLatin1String("refused") ? QStringLiteral("wrong") : QString();
        } else {
            database = DataFixture::createDatabase();
        }
        writeConnection(fx, QStringLiteral("host = %1\nport = %2\ndatabase = %3\nuser = %4\n")
                                .arg(a.host).arg(a.port).arg(database, user));
        server = QStringLiteral("%1:%2/%3").arg(a.host).arg(a.port).arg(database);
    }
    RunState state = fx.state();
    ScriptedMessages messages;
    MainWindow w(state, messages);
    ServerPasswordDialog::install(&w);
    answers.watch();
    QVERIFY(!w.openRegister());
    QCOMPARE(messages.shown.size(), 1);
    const QString text = messages.lastText();
    QVERIFY2(text.startsWith(QLatin1String("The register cannot be opened.")), qPrintable(text));
    QVERIFY2(text.contains(server), qPrintable(text));
    QVERIFY2(text.contains(expected), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("secret")) && !text.contains(QLatin1String("wrong")), qPrintable(text));
    // A refused password is asked for again, three times in all; a
    // cancelled one is not.
    QCOMPARE(answers.asked, problem == QLatin1String("refused") ? 3 : problem == QLatin1String("cancelled") ? 1 : 0);
    if (problem == QLatin1String("no tables"))
        DataFixture::dropDatabase(database);
}

void TstServerOpen::passwordAskedOnce()
{
    if (!DataFixture::onServer())
        QSKIP("needs the test server (PELLORY_TEST_BACKEND=postgres)");
    Fixture fx;
    const ServerAddress a = DataFixture::testServer();
    PasswordAnswers answers;
    answers.typed = serverPassword();
    QVERIFY(!answers.typed.isEmpty());
    // The password is in neither the password file nor the environment.
    const QByteArray passFile = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    Database::closeIdleConnections();
    RunState state = fx.state();
    ScriptedMessages messages;
    {
        MainWindow w(state, messages);
        ServerPasswordDialog::install(&w);
        answers.watch();
        const bool opened = w.openRegister();
        // Every other database of the folder opens without asking again,
        // on connections of its own.
        bool others = true;
        for (Catalog::DatabaseId id : {Catalog::DatabaseId::Lookup, Catalog::DatabaseId::Users,
                                       Catalog::DatabaseId::Reports}) {
            Database::closeIdleConnections();
            try {
                DataFolder(fx.dataDir()).open(id);
            } catch (const DbError &) {
                others = false;
            }
        }
        qputenv("PGPASSFILE", passFile);
        QVERIFY(others);
        QVERIFY2(opened, qPrintable(messages.lastText()));
        QVERIFY(messages.shown.isEmpty());
    }
    QCOMPARE(answers.asked, 1);
    QVERIFY(answers.hidden);
    QVERIFY2(answers.label.contains(QStringLiteral("%1:%2/%3").arg(a.host).arg(a.port).arg(fx.serverDatabase()))
                 && answers.label.contains(a.user),
             qPrintable(answers.label));
    QCOMPARE(answers.fieldName, QStringLiteral("Password of %1 on the database server %2:%3/%4")
                                    .arg(a.user, a.host).arg(a.port).arg(fx.serverDatabase()));
    // The password reached neither the data folder nor the settings.
    for (const QString &folder : {fx.dataDir(), fx.programDir()}) {
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(answers.typed.toUtf8()), qPrintable(f.filePath()));
        }
    }
}

void TstServerOpen::wrongPasswordAskedAgain()
{
    if (!DataFixture::onServer())
        QSKIP("needs the test server (PELLORY_TEST_BACKEND=postgres)");
    Fixture fx;
    PasswordAnswers answers;
    answers.first = {QStringLiteral("wrong-password")};
    answers.typed = serverPassword();
    QVERIFY(!answers.typed.isEmpty());
    const QByteArray passFile = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    Database::closeIdleConnections();
    RunState state = fx.state();
    ScriptedMessages messages;
    bool opened = false;
    {
        MainWindow w(state, messages);
        ServerPasswordDialog::install(&w);
        answers.watch();
        opened = w.openRegister();
    }
    qputenv("PGPASSFILE", passFile);
    // The slip costs one more question, not the run.
    QVERIFY2(opened, qPrintable(messages.lastText()));
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(answers.asked, 2);
}

QTEST_MAIN(TstServerOpen)
#include "tst_serveropen.moc"
