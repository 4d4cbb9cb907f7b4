/*
 * A trivial test that only confirms the Qt test runner starts.
 */
#include <QTest>
class TstSmoke : public QObject { Q_OBJECT private slots: void ok() { QVERIFY(true); } };
QTEST_MAIN(TstSmoke)
#include "tst_smoke.moc"
