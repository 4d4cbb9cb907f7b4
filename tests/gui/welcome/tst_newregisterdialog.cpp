// SPDX-License-Identifier: GPL-3.0-or-later
// The New Register window: its fields as a screen reader names them, what
// can be typed, and a clear message for each reason to refuse, with the
// window left open, the field at fault in focus and nothing made.

#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "fixtures/fixture.h"
#include "gui/welcome/newregisterdialog.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

// The dialog is built on its own RunState and ScriptedMessages, so every message it shows is
// captured.
class TstNewRegisterDialog : public QObject {
    Q_OBJECT
private slots:
    void fieldsAndKeys();
    void refused_data();
    void refused();
};

void TstNewRegisterDialog::fieldsAndKeys()
{
    // A default RunState with no fixture: the defaults below come from the dialog alone.
    RunState s;
    ScriptedMessages msgs;
    NewRegisterDialog d(s, msgs);
    QCOMPARE(d.objectName(), QStringLiteral("NewRegister"));
    QCOMPARE(d.windowTitle(), QStringLiteral("New Register"));
    QCOMPARE(d.folderField()->accessibleName(), QStringLiteral("Data folder"));
    QCOMPARE(d.organisationField()->accessibleName(), QStringLiteral("Organisation"));
    QCOMPARE(d.passwordField()->accessibleName(), QStringLiteral("Administrator password"));
    QCOMPARE(d.repeatField()->accessibleName(), QStringLiteral("Repeat password"));
    QCOMPARE(d.createButton()->text(), QStringLiteral("Create"));
    QVERIFY(d.createButton()->isDefault());
    // The default folder lies under the user's home folder.
    QCOMPARE(d.folderField()->text(), QDir::homePath() + QStringLiteral("/Pellory/Data"));
    QVERIFY(d.starterListsBox()->isChecked());
    // Each field has a label that takes the focus to it.
    for (QLineEdit *e : {d.folderField(), d.organisationField(), d.passwordField(), d.repeatField()}) {
        bool labelled = false;
        for (QLabel *l : d.findChildren<QLabel *>())
            labelled = labelled || l->buddy() == e;
        QVERIFY2(labelled, qPrintable(e->accessibleName()));
    }

    // Passwords: never shown, and what was typed, every printable
    // character of any script, with nothing cut.
    QCOMPARE(d.passwordField()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(d.passwordField(), QStringLiteral("ab "));
    // The character is sent as key text with no key code, as a keyboard for that letter would.
    QTest::sendKeyEvent(QTest::Click, d.passwordField(), Qt::Key_unknown, QStringLiteral("é"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, d.passwordField(), Qt::Key_unknown, QStringLiteral("\u0416"), Qt::NoModifier);
    QTest::keyClicks(d.passwordField(), QStringLiteral("-1 Z!#"));
    // Spaces and every character are kept, in order.
    QCOMPARE(d.passwordField()->text(), QStringLiteral("ab é\u0416-1 Z!#"));
    // The repeat field does not cut at 70. Length is judged only at Create, where the "password
    // too long" row refuses 129.
    QTest::keyClicks(d.repeatField(), QString(70, QLatin1Char('x')));
    QCOMPARE(d.repeatField()->text().size(), 70);
    // The organisation is cut by maxLength instead.
    QCOMPARE(d.organisationField()->maxLength(), 65);

    // The folder button offers the folder dialog's choice.
    d.pickFolder = [] { return QStringLiteral("/srv/pellory/Data"); };
    // This is the first QToolButton found; the test takes it to be the folder button.
    QTest::mouseClick(d.findChild<QToolButton *>(), Qt::LeftButton);
    QCOMPARE(d.folderField()->text(), QStringLiteral("/srv/pellory/Data"));
    d.pickFolder = [] { return QString(); };   // cancelled: nothing changes
    // browse() is what the button calls. An empty choice, as from a cancel, leaves the field
    // alone.
    d.browse();
    QCOMPARE(d.folderField()->text(), QStringLiteral("/srv/pellory/Data"));
}

void TstNewRegisterDialog::refused_data()
{
    // says is a part of the message text; focus is the accessible name of the field expected to
    // hold focus.
    QTest::addColumn<QString>("folder");      // "register": a data folder; "under a file"; else a new name
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<bool>("settingsWritable");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("focus");
    QTest::newRow("passwords differ") << "Office" << "abc" << "abd" << true << "The two passwords differ"
                                      << "Administrator password";
    QTest::newRow("no password") << "Office" << "" << "" << true << "Type the Administrator's password"
                                 << "Administrator password";
    // Too long is said, never cut.
    QTest::newRow("password too long") << "Office" << QString(129, 'p') << QString(129, 'p') << true
                                       << "at most 128 characters" << "Administrator password";
    // The fixture's own data folder already holds a register.
    QTest::newRow("folder holds a register") << "register" << "abc" << "abc" << true << "already holds a register"
                                             << "Data folder";
    // A folder cannot be made below a plain file.
    QTest::newRow("folder cannot be written") << "under a file" << "abc" << "abc" << true << "cannot be written"
                                              << "Data folder";
    // The settings fault sends the focus to the data folder field.
    QTest::newRow("settings cannot be written") << "Office" << "abc" << "abc" << false
                                                << "The settings folder" << "Data folder";
}

void TstNewRegisterDialog::refused()
{
    QFETCH(QString, folder);
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(bool, settingsWritable);
    QFETCH(QString, says);
    QFETCH(QString, focus);
    Fixture fx;
    QTemporaryDir dir;
    // By default, a new folder named by the column inside the temporary folder.
    QString path = dir.filePath(folder);
    if (folder == QLatin1String("register")) {
        path = fx.dataDir();
    } else if (folder == QLatin1String("under a file")) {
        QFile f(dir.filePath(QStringLiteral("plain")));
        // Opening for writing makes an empty file; it closes when f goes out of scope.
        QVERIFY(f.open(QIODevice::WriteOnly));
        path = f.fileName() + QStringLiteral("/Office");
    }
    RunState s = fx.state();
    if (!settingsWritable)
        s.settingsDir = dir.filePath(QStringLiteral("missing/settings"));
    // A copy of the state, to check below that nothing changed.
    const RunState before = s;
    ScriptedMessages msgs;
    NewRegisterDialog d(s, msgs);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Clears the default folder before the path is typed.
    d.folderField()->clear();
    QTest::keyClicks(d.folderField(), path);
    QTest::keyClicks(d.organisationField(), QStringLiteral("Office"));
    QTest::keyClicks(d.passwordField(), password);
    QTest::keyClicks(d.repeatField(), repeat);
    QTest::mouseClick(d.createButton(), Qt::LeftButton);

    // Exactly one message for each refusal.
    QCOMPARE(msgs.shown.size(), 1);
    QVERIFY2(msgs.lastText().contains(says), qPrintable(msgs.lastText()));
    QCOMPARE(msgs.shown.first().title, QStringLiteral("Pellory Manager"));
    QVERIFY(d.isVisible());
    // The dialog stayed open, so its result is still Rejected.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(d.focusWidget()->accessibleName(), focus);
    // Nothing was made, and the run is as it was.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Office"))));
    QCOMPARE(s.DataPath, before.DataPath);
    QCOMPARE(s.UsePasswords, before.UsePasswords);
    QCOMPARE(s.CurrentLevel, before.CurrentLevel);
}

QTEST_MAIN(TstNewRegisterDialog)
#include "tst_newregisterdialog.moc"
