// SPDX-License-Identifier: GPL-3.0-or-later
// A register without the index of text pieces, opened for the first time on
// the window's thread, shows how far the index has come; opened on another
// thread, it shows nothing.
#include "data/db/database.h"
#include "data/db/textindex.h"
#include "fixtures/datafixture.h"
#include "gui/common/upgradeprogress.h"

#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Notes each showing of the progress window, with the percentage then.
class ShowWatch : public QObject {
public:
    QList<int> shown;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("UpgradeProgress"))
            shown << static_cast<QProgressDialog *>(o)->value();
        return false;
    }
};

QProgressDialog *progressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("UpgradeProgress"))
            return qobject_cast<QProgressDialog *>(w);
    }
    return nullptr;
}

// A register file without the index, at a path not opened before.
QString registerWithoutIndex(const DataFixture &fx, const QTemporaryDir &dir)
{
    {
        Database db(fx.dataFile(QStringLiteral("Document.MDB")));
        TextIndex::drop(db);
    }
    const QString copy = dir.filePath(QStringLiteral("Document.MDB"));
    return QFile::copy(fx.dataFile(QStringLiteral("Document.MDB")), copy) ? copy : QString();
}

} // namespace

class TstUpgradeProgress : public QObject {
    Q_OBJECT
private slots:
    void firstOpeningShowsProgress();
};

void TstUpgradeProgress::firstOpeningShowsProgress()
{
    if (DataFixture::onServer())
        QSKIP("the index of a register in files");
    UpgradeProgress::install();
    ShowWatch watch;
    qApp->installEventFilter(&watch);

    // Opened on another thread: the index is built, and no window shows.
    {
        DataFixture fx;
        QTemporaryDir dir;
        const QString path = registerWithoutIndex(fx, dir);
        QVERIFY(!path.isEmpty());
        bool built = false;
        QThread *t = QThread::create([&] {
            Database db(path);
            built = TextIndex::present(db);
        });
        t->start();
        QVERIFY(t->wait(60000));
        delete t;
        QVERIFY(built);
        QVERIFY(watch.shown.isEmpty());
        QVERIFY(!progressWindow());
    }

    // On the window's thread: the window shows while the index is built,
    // and is gone after, at 100.
    DataFixture fx;
    QTemporaryDir dir;
    const QString path = registerWithoutIndex(fx, dir);
    QVERIFY(!path.isEmpty());
    Database db(path);
    QVERIFY(TextIndex::present(db));
    QVERIFY(!watch.shown.isEmpty());
    QVERIFY(watch.shown.first() < 100);
    QProgressDialog *w = progressWindow();
    QVERIFY(w);
    QVERIFY(!w->isVisible());
    QCOMPARE(w->value(), 100);
    QVERIFY(w->labelText().startsWith(QStringLiteral("Preparing the register for searches")));
    QCOMPARE(w->accessibleName(), QStringLiteral("Preparing the register"));
    qApp->removeEventFilter(&watch);
}

QTEST_MAIN(TstUpgradeProgress)
#include "tst_upgradeprogress.moc"
