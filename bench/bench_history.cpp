// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the history of changes: the Entry History window of an entry
// with 1,000 recorded changes (reading them, and the window made with
// them), the Changes view of the whole register, and the check of the
// chain. The checked save with its record is in bench_register, the import
// with one record per entry in bench_import.
//
//   build/bench/bench_history [changes]

#include "benchsupport.h"
#include "data/db/catalog.h"
#include "data/db/database.h"
#include "data/db/datafolder.h"
#include "data/db/recordset.h"
#include "data/db/starterfolder.h"
#include "data/history/history.h"
#include "data/history/registerhistory.h"
#include "gui/history/historywindows.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int changes = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir dir;
    StarterData::writeDataFolder(dir.path(), StarterData::Content::Sample);
    const DataFolder folder(dir.path() + QLatin1Char('/'));
    qint64 entry = 0;
    {
        const auto db = folder.open(Catalog::DatabaseId::Register);
        // The same saves into a copy of the register's table that keeps no
        // history: what a save cost before records were kept.
        db->exec(QStringLiteral("CREATE TABLE Unrecorded AS SELECT * FROM Documents"));
        auto saves = [&](const QString &table) {
            RecordSet rs(*db, RecordSource::ofTable(table));
            rs.moveFirst();
            entry = rs.currentKey();
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < changes; ++i) {
                rs.edit();
                rs.setValue(i % 2 ? QStringLiteral("Author") : QStringLiteral("Revision"),
                            QStringLiteral("v%1").arg(i % 1000));
                rs.update();
            }
            return ms(t) / changes;
        };
        const double without = saves(QStringLiteral("Unrecorded"));
        const double with = saves(Catalog::documentsTable());
        std::printf("save of one field without a record (before)    %8.3f ms a save\n", without);
        std::printf("save of one field with its record              %8.3f ms a save\n", with);
    }

    std::vector<double> reads, windows;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        const QList<History::Record> records = RegisterHistory::entry(folder, entry);
        reads.push_back(ms(t));
        t.restart();
        EntryHistoryDialog d(folder, entry, QStringLiteral("Bench"));
        windows.push_back(ms(t));
        if (d.list()->topLevelItemCount() < changes)
            std::printf("MISSING changes: %d\n", d.list()->topLevelItemCount());
    }
    std::sort(reads.begin(), reads.end());
    std::sort(windows.begin(), windows.end());
    std::printf("Entry History of %d changes: read             %8.2f ms (middle of 5)\n", changes, reads[2]);
    std::printf("Entry History of %d changes: window made      %8.2f ms (middle of 5)\n", changes, windows[2]);

    QElapsedTimer t;
    t.start();
    const int all = int(RegisterHistory::changes(folder, {}).size());
    std::printf("Changes of the whole register (%d records)  %8.2f ms\n", all, ms(t));
    t.restart();
    const QList<RegisterHistory::Checked> checked = RegisterHistory::check(folder);
    std::printf("check of the four chains (%s)             %8.2f ms\n",
                checked.first().result.sound ? "whole" : "BROKEN", ms(t));
    std::printf("\ntargets: Entry History of 1,000 changes < 100 ms\n");
    return 0;
}
