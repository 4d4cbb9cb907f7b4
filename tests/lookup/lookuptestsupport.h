#pragma once
// Shared by the pick list and lookup editor tests: the main window on a
// fixture register, lookup tables of chosen values, and reading back what
// reached Data.MDB.

#include "db/catalog.h"
#include "lookup/lookupeditor.h"
#include "lookup/picklistdialog.h"
#include "register/registertestsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

struct LookupEnv : RegisterEnv {
    static inline const QStringList kThree = {QStringLiteral("Bravo"), QStringLiteral("Alpha"),
                                              QStringLiteral("Charlie")};

    LookupEnv() : RegisterEnv(&kThree) {}

    QString dataMdb() const { return fixture.dataFile(QStringLiteral("Data.MDB")); }

    // Replaces a lookup table's rows with values (notes and marker empty).
    void setTable(const QString &table, const QStringList &values)
    {
        Database db(dataMdb());
        inTransaction(db, [&] {
            db.exec(QStringLiteral("DELETE FROM \"%1\"").arg(table));
            for (const QString &v : values)
                db.exec(QStringLiteral("INSERT INTO \"%1\" (Data, Description, Vorne) VALUES (?, '', '')").arg(table),
                        {v});
        });
    }
    // The values of a table in the list's order (letter case ignored).
    QStringList lookupValues(const QString &table)
    {
        Database db(dataMdb());
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT Data FROM \"%1\" ORDER BY Data COLLATE UNOCASE, rowid").arg(table));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // One column of the rows whose Data equals value ("<no row>" for none).
    QString lookupColumn(const QString &table, const QString &value, const QString &column)
    {
        Database db(dataMdb());
        QSqlQuery q = db.exec(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE Data = ?").arg(column, table), {value});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }
    int lookupCount(const QString &table)
    {
        Database db(dataMdb());
        QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
        return q.next() ? q.value(0).toInt() : -1;
    }

    QToolButton *pickButton(const QString &key) { return part<QToolButton>(key); }
};

// What the list shows, top to bottom.
inline QStringList shownValues(PickListDialog *d)
{
    QStringList out;
    for (int r = 0; r < d->list()->model()->rowCount(); ++r)
        out << d->list()->model()->index(r, 0).data().toString();
    return out;
}

// A mouse click on a row of the list, as a user makes it.
inline void clickRow(PickListDialog *d, int row)
{
    PickListView *v = d->list();
    const QModelIndex index = v->model()->index(row, 0);
    v->scrollTo(index);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, v->visualRect(index).center());
}

// The value the editor shows.
inline QString editorValue(LookupEditor *e)
{
    return e->dataField()->text();
}
