#pragma once
// Shared by the register window tests: a fixture register of chosen
// entries, the main window open on it, and reading back what reached the
// database file.

#include "app/messages.h"
#include "app/runstate.h"
#include "db/bounddatasource.h"
#include "db/database.h"
#include "fixtures/fixture.h"
#include "register/addentrydialog.h"
#include "register/mainwindow.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QToolButton>
#include <QLabel>
#include <QTimer>
#include <QTest>
#include <memory>

// The windows of the main window as a test wants them: a kind may be
// replaced by a hook, which sees the request and gives the window to open,
// or none (nothing opens).
class TestWindows : public WindowFactory {
public:
    using Hook = std::function<std::unique_ptr<QDialog>(MainWindow &, QWidget *caller)>;
    QHash<WindowKind, Hook> hooks;
    QList<WindowKind> opened;

    std::unique_ptr<QDialog> create(WindowKind kind, MainWindow &main, QWidget *caller) override
    {
        opened << kind;
        if (const Hook hook = hooks.value(kind))
            return hook(main, caller);
        return WindowFactory::create(kind, main, caller);
    }
};

struct RegisterEnv {
    Fixture fixture;
    RunState state;
    ScriptedMessages messages;
    TestWindows *windows = nullptr;
    std::unique_ptr<MainWindow> window;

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
        auto factory = std::make_unique<TestWindows>();
        windows = factory.get();
        window = std::make_unique<MainWindow>(state, messages, std::move(factory));
        if (!window->openRegister())
            qFatal("register did not open");
    }

    MainWindow &w() { return *window; }
    QLineEdit *line(const QString &column) { return window->lineEdit(column); }
    QString current(const QString &column = QStringLiteral("Document_Title"))
    {
        return window->session().source().recordset()->text(column);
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

    // A named part of the main window (its object name).
    template <typename T = QWidget>
    T *part(const QString &name)
    {
        T *w = window->findChild<T *>(name);
        if (!w)
            qFatal("the main window has no part named %s", qPrintable(name));
        return w;
    }
};

// The Add Entry dialog as the main window makes it.
inline std::unique_ptr<AddEntryDialog> addEntryDialog(MainWindow &w)
{
    return std::make_unique<AddEntryDialog>(w.session(), [&w](QWidget *c) { w.openPickList(c); }, &w);
}

inline bool loanPageShown(MainWindow &w)
{
    auto *pages = w.findChild<QWidget *>(QStringLiteral("LoanPage"))->parentWidget();
    return static_cast<QStackedWidget *>(pages)->currentWidget()->objectName() == QLatin1String("LoanPage");
}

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
// A dialog that never opens, or never becomes active, fails the test.
template <typename T, typename F>
void whenModal(F action, const char *file = __builtin_FILE(), int line = __builtin_LINE())
{
    QTimer::singleShot(0, [action, file, line] {
        T *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
                dialog = d;
        }
        if (!dialog) {
            QTest::qFail("the expected dialog did not open", file, line);
            return;
        }
        if (!QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }, 2000)) {
            QTest::qFail("the dialog did not become active", file, line);
            static_cast<QDialog *>(dialog)->done(QDialog::Rejected);
            return;
        }
        action(dialog);
        if (dialog->isVisible())
            static_cast<QDialog *>(dialog)->done(QDialog::Rejected);
    });
}
