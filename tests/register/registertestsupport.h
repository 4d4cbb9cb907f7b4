#pragma once
// Shared by the register window tests: a fixture register of chosen
// entries, the main window open on it, and reading back what reached the
// database file.

#include "app/messages.h"
#include "app/runstate.h"
#include "db/bounddatasource.h"
#include "db/database.h"
#include "fixtures/fixture.h"
#include "register/collect.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTimer>
#include "register/documents.h"
#include <QTest>
#include <memory>

struct RegisterEnv {
    Fixture fixture;
    RunState state;
    ScriptedMessages messages;
    std::unique_ptr<Collect> window;

    // With titles given, the register holds exactly those entries (in that
    // order of ID); otherwise the sample register.
    explicit RegisterEnv(const QStringList *titles = nullptr)
    {
        if (titles) {
            Database db(fixture.dataFile(QStringLiteral("Document.MDB")));
            db.exec(QStringLiteral("DELETE FROM Documents"));
            for (const QString &t : *titles)
                db.exec(QStringLiteral("INSERT INTO Documents (Document_Title) VALUES (?)"), {t});
        }
        state = fixture.state();
        window = std::make_unique<Collect>(state, messages);
        if (!window->openRegister())
            qFatal("register did not open");
    }

    Collect &w() { return *window; }
    QLineEdit *line(const QString &column) { return window->lineEdit(column); }
    QString current(const QString &column = QStringLiteral("Document_Title"))
    {
        return window->dataSource()->recordset()->value(column);
    }

    // A value as stored in the database file, by entry number.
    QString stored(const QString &id, const QString &column)
    {
        Database db(fixture.dataFile(QStringLiteral("Document.MDB")));
        QSqlQuery q = db.exec(QStringLiteral("SELECT \"%1\" FROM Documents WHERE ID = ?").arg(column), {id});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }
    QString storedByTitle(const QString &title, const QString &column)
    {
        Database db(fixture.dataFile(QStringLiteral("Document.MDB")));
        QSqlQuery q = db.exec(QStringLiteral("SELECT \"%1\" FROM Documents WHERE Document_Title = ?").arg(column),
                              {title});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }
    int storedCount()
    {
        Database db(fixture.dataFile(QStringLiteral("Document.MDB")));
        QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Documents"));
        return q.next() ? q.value(0).toInt() : -1;
    }
};

// Shows the window and waits until it is the active one.
inline bool showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Runs action on the modal dialog of type T once it is open and active
// (call before the command that opens it). The dialog is closed afterwards
// if the action left it open, so a failed check never leaves a test waiting.
template <typename T, typename F>
void whenModal(F action)
{
    QTimer::singleShot(0, [action] {
        T *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
                dialog = d;
        }
        if (!dialog) {
            qWarning("expected dialog did not open");
            return;
        }
        if (!QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }, 2000))
            qWarning("dialog did not become active");
        action(dialog);
        if (dialog->isVisible())
            static_cast<QDialog *>(dialog)->done(QDialog::Rejected);
    });
}
