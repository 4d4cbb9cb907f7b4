// SPDX-License-Identifier: GPL-3.0-or-later
// Windows on a small screen at a large scale: run on a screen of 1280 by 1024
// pixels at 1.5 times the usual size (tests/CMakeLists.txt sets that up), the
// windows open whole on the screen, the main window scrolls its page, and a
// resized window opens again as the user left it.

#include "fixtures/lookuptestsupport.h"
#include "fixtures/registertestsupport.h"
#include "gui/common/windowgeometry.h"
#include "gui/frame/help.h"
#include "gui/reports/printsupervisor.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

class TstWindowFit : public QObject {
    Q_OBJECT
private slots:
    void screenIsSmall();
    void mainWindowFits();
    void sizeAndPlaceRemembered();
    void otherWindowsFit_data();
    void otherWindowsFit();
    void fitInto_data();
    void fitInto();
};

static QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Whole on the screen, and may be made larger.
static bool fitsAndGrows(QWidget *w, const QString &name)
{
    // With PELLORY_SHOTS naming a folder, the screen is kept as a picture
    // there (run on a real screen to look at the windows).
    const QString shots = qEnvironmentVariable("PELLORY_SHOTS");
    if (!shots.isEmpty()) {
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(shots).filePath(name + QStringLiteral(".png")));
    }
    const bool whole = available().contains(w->frameGeometry());
    if (!whole)
        qWarning() << name << w->frameGeometry() << "outside" << available();
    return whole && w->maximumWidth() > w->width() && w->maximumHeight() > w->height();
}

void TstWindowFit::screenIsSmall()
{
    // 1280 by 1024 device pixels at 1.5: the main window's usual width does
    // not fit.
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.5);
    QVERIFY2(available().width() < 900, qPrintable(QString::number(available().width())));
}

void TstWindowFit::mainWindowFits()
{
    RegisterEnv env;
    MainWindow &w = env.w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(fitsAndGrows(&w, QStringLiteral("main window")));
    // The page is wider than the window: it scrolls, and the right-hand
    // fields can be brought into view.
    auto *scroller = w.findChild<QScrollArea *>(QStringLiteral("PageScroller"));
    QVERIFY(scroller);
    QVERIFY(scroller->horizontalScrollBar()->maximum() > 0);
    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
    for (QWidget *c : {w.field(QStringLiteral("WebSite")), w.findChild<QWidget *>(QStringLiteral("WebButton"))}) {
        const QRect shown(c->mapTo(scroller->viewport(), QPoint()), c->size());
        QVERIFY2(shown.left() >= 0 && shown.right() < scroller->viewport()->width(),
                 qPrintable(QStringLiteral("%1 at %2, %3 wide, in %4").arg(c->objectName()).arg(shown.x())
                                .arg(shown.width()).arg(scroller->viewport()->width())));
    }
    // The window's own commands stay where they can be reached.
    for (const char *name : {"NextEntry", "LoanStatus", "AddButton", "PageTabs"}) {
        auto *c = w.findChild<QWidget *>(QString::fromLatin1(name));
        const QRect r(c->mapTo(&w, QPoint()), c->size());
        QVERIFY2(w.rect().contains(r), name);
    }
}

void TstWindowFit::sizeAndPlaceRemembered()
{
    QTemporaryDir dir;
    WindowGeometry::setStoreFile(dir.filePath(QStringLiteral("windows.conf")));
    const QSize smaller(available().width() / 2, available().height() / 2);
    const QPoint at = available().topLeft() + QPoint(40, 30);
    {
        RegisterEnv env;
        env.w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&env.w()));
        env.w().resize(smaller);
        env.w().move(at);
        QTRY_COMPARE(env.w().size(), smaller);
        env.w().hide();
    }
    RegisterEnv env;
    env.w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&env.w()));
    QCOMPARE(env.w().size(), smaller);
    QCOMPARE(env.w().pos(), at);
    WindowGeometry::setStoreFile(QString());
}

void TstWindowFit::otherWindowsFit_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("help") << "help";
    QTest::newRow("Print Supervisor") << "print supervisor";
    QTest::newRow("lookup editor") << "lookup editor";
}

void TstWindowFit::otherWindowsFit()
{
    QFETCH(QString, window);
    LookupEnv env;
    MainWindow &w = env.w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool fits = false;
    if (window == QLatin1String("help")) {
        w.action(QStringLiteral("&Help"), QStringLiteral("&Contents ..."))->trigger();
        auto *help = w.findChild<HelpWindow *>();
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        fits = fitsAndGrows(help, window);
        help->close();
    } else if (window == QLatin1String("print supervisor")) {
        whenModal<PrintSupervisor>([&](PrintSupervisor *p) {
            fits = fitsAndGrows(p, window);
            p->closeWindow();
        });
        w.action(QStringLiteral("&File"), QStringLiteral("&Print/View Reports"))->trigger();
    } else {
        whenModal<PickListDialog>([&](PickListDialog *d) {
            whenModal<LookupEditor>([&](LookupEditor *e) {
                fits = fitsAndGrows(e, window);
                e->close();
            });
            QTest::mouseClick(d->editButton(), Qt::LeftButton);
            d->close();
        });
        QTest::mouseClick(env.pickButton(QStringLiteral("Box_Text7")), Qt::LeftButton);
    }
    QVERIFY(fits);
}

void TstWindowFit::fitInto_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("fitted");
    const QRect area(0, 30, 800, 600);
    QTest::newRow("inside") << QRect(10, 40, 300, 200) << area << QRect(10, 40, 300, 200);
    QTest::newRow("below") << QRect(100, 500, 300, 200) << area << QRect(100, 430, 300, 200);
    QTest::newRow("above the area") << QRect(100, 0, 300, 200) << area << QRect(100, 30, 300, 200);
    QTest::newRow("right and left") << QRect(-20, 40, 300, 200) << area << QRect(0, 40, 300, 200);
    QTest::newRow("too large") << QRect(50, 50, 1000, 900) << area << QRect(0, 30, 800, 600);
    QTest::newRow("no screen") << QRect(50, 50, 1000, 900) << QRect() << QRect(50, 50, 1000, 900);
}

void TstWindowFit::fitInto()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QRect, fitted);
    QCOMPARE(WindowGeometry::fitInto(frame, area), fitted);
}

QTEST_MAIN(TstWindowFit)
#include "tst_windowfit.moc"
