// SPDX-License-Identifier: GPL-3.0-or-later
// The lookup lists without a window: the calling buttons' table against
// the fields it fills, the typed text as a bound value, and the list model
// that reads rows as they are shown.

#include "data/db/catalog.h"
#include "data/db/database.h"
#include "fixtures/fixture.h"
#include "data/lookup/picklist.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

class TstLookupLists : public QObject {
    Q_OBJECT
private slots:
    void invocationsFitTheirFields();
    void typedTextIsBound_data();
    void typedTextIsBound();
    void modelReadsRowsByPages();
};

void TstLookupLists::invocationsFitTheirFields()
{
    QSet<QString> keys;
    int appends = 0;
    // Every invocation must be found again by its key, read from a table of the Lookup database,
    // and fill a documents column with a positive length limit.
    for (const LookupLists::Invocation &inv : LookupLists::invocations()) {
        keys << inv.keyText();
        QCOMPARE(LookupLists::invocation(inv.keyText()), &inv);
        const Catalog::Table *table = Catalog::table(inv.tableName());
        QVERIFY2(table && table->database == Catalog::DatabaseId::Lookup, inv.key);
        const int field = Catalog::limit(Catalog::documentsTable(), inv.targetColumn());
        QVERIFY2(field > 0, inv.key);
        // Replace puts the whole value in the field, so its length limit is the field's.
        if (inv.rule == LookupLists::Rule::Replace) {
            // A value always fits the field it replaces.
            QCOMPARE(inv.maxLength(), field);
        } else {
            ++appends;
            // Append adds to the field's text, so the value must stay below appendLimit, which
            // itself fits the field, leaving room for the suffix that starts with " - ".
            QVERIFY2(inv.appendLimit <= field && inv.maxLength() < inv.appendLimit, inv.key);
            QVERIFY(QString::fromLatin1(inv.limitSuffix).startsWith(QLatin1String(" - ")));
        }
    }
    // 14 distinct keys in all, two of them appending.
    QCOMPARE(keys.size(), 14);
    QCOMPARE(appends, 2);
    // Keys are matched with their case: "Box_Text7" is found below, "box_text7" is not.
    QVERIFY(!LookupLists::invocation(QStringLiteral("box_text7")));
}

void TstLookupLists::typedTextIsBound_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("quote") << "O'B";
    // A quote, a statement and LIKE wildcards, none of which may reach the SQL text.
    QTest::newRow("statement") << "x'); DROP TABLE Author; --";
    QTest::newRow("percent and underscore") << "1_0%";
}

void TstLookupLists::typedTextIsBound()
{
    QFETCH(QString, typed);
    DataFixture fx;
    Database db(fx.dataFile(QStringLiteral("Data.MDB")));
    const LookupLists::Invocation &author = *LookupLists::invocation(QStringLiteral("Box_Text7"));
    const RecordSource source = LookupLists::limitedList(author, typed);
    QCOMPARE(source.table, QStringLiteral("Author"));
    QCOMPARE(source.orderBy, QStringLiteral("Data"));
    const SqlPart part = criteriaSql(db, source.table, source.where);
    // The first two typed characters are absent from the SQL, so the text goes only as a bound
    // value.
    QVERIFY(!part.sql.contains(typed.left(2)));
    // The single bound value is the typed text followed by '*', made into the dialect's LIKE form.
    QCOMPARE(part.values, QVariantList{db.dialect().likeValue(typed + QLatin1Char('*'))});
    RecordSet rs(db, source);
    // No entry starts with any of these texts, so the bound search returns nothing.
    QCOMPARE(rs.recordCount(), 0);
    QCOMPARE(db.tableName(QStringLiteral("Author")), QStringLiteral("Author"));
}

void TstLookupLists::modelReadsRowsByPages()
{
    Fixture fx;
    RunState state = fx.state();
    // Three pages and seven rows, inserted in reverse and alternating 'r' and 'R', so row i reads
    // number i only if the list orders by value ignoring case, not by insertion.
    const int n = 3 * LookupListModel::PageSize + 7;
    {
        Database db(fx.dataFile(QStringLiteral("Data.MDB")));
        inTransaction(db, [&] {
            db.exec(QStringLiteral("DELETE FROM Reviewer"));
            for (int i = n - 1; i >= 0; --i) {
                const QString v = QStringLiteral("%1eviewer %2").arg(i % 2 ? QLatin1Char('r') : QLatin1Char('R'))
                                      .arg(i, 3, 10, QLatin1Char('0'));
                db.exec(QStringLiteral("INSERT INTO Reviewer (Data) VALUES (?)"), {v});
            }
        });
    }
    PickList list(state, QStringLiteral("Box_Text13"));
    list.open();
    LookupListModel *model = list.model();
    QSignalSpy failed(model, &LookupListModel::readFailed);
    QCOMPARE(model->rowCount(), n);
    QCOMPARE(state.PickMaxLength, 35);
    // Both sides of the first page boundary are read.
    for (int row : {0, 1, LookupListModel::PageSize - 1, LookupListModel::PageSize})
        QCOMPARE(model->value(row).right(3).toInt(), row);

    // Another workstation deletes a row not yet shown: it shows empty, and
    // the list keeps its count.
    Database other(fx.dataFile(QStringLiteral("Data.MDB")));
    other.exec(QStringLiteral("DELETE FROM Reviewer WHERE Data = 'Reviewer 130'"));
    QCOMPARE(model->value(130), QString());
    QCOMPARE(model->value(131).right(3).toInt(), 131);
    // An emptied row is announced as "(empty entry)".
    QCOMPARE(model->index(130, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("(empty entry)"));
    QCOMPARE(model->rowCount(), n);

    // The table goes away: the rest shows empty and the window is told once.
    other.exec(QStringLiteral("DROP TABLE Reviewer"));
    QCOMPARE(model->value(n - 1), QString());
    QCOMPARE(model->value(n - 2), QString());
    // Two failed reads, but readFailed is emitted once.
    QVERIFY(failed.wait(1000));
    QCOMPARE(failed.size(), 1);
    // Rows read before stay as they were.
    QCOMPARE(model->value(1).right(3).toInt(), 1);
}

QTEST_MAIN(TstLookupLists)
#include "tst_lookuplists.moc"
