// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the pick list and the lookup editor on a lookup table of 10,000
// values: opening with the whole list, narrowing on each typed character,
// and the editor opening on a limited list. Each is shown beside the same
// query run straight on SQLite, read to its end. Times are medians of
// several runs.
//
//   build/bench_lookup [values]

#include "benchsupport.h"
#include "data/settings/messages.h"
#include "data/settings/runstate.h"
#include "data/db/database.h"
#include "data/db/sqlitedialect.h"
#include "data/db/starterfolder.h"
#include "gui/lookup/lookupeditor.h"
#include "data/lookup/lookupeditorsession.h"
#include "data/lookup/picklist.h"
#include "gui/lookup/picklistdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {


// The median time of runs of work, after one run to warm up.
double median(int runs, const std::function<void()> &work)
{
    // This warm-up run is not timed, so first-use costs such as opening files stay out of the
    // median.
    work();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(ms(t));
    }
    std::sort(times.begin(), times.end());
    // For an odd count this is the middle value: 21 runs give index 10. For an even count it is
    // the upper of the two middle values.
    return times[times.size() / 2];
}

// Values look like "Smith Ana 00042": random last and first names from the global generator, which
// differ between runs, then the index padded to five digits, which keeps every value distinct.
void fill(const QString &path, int n)
{
    static const char *first[] = {"Ana", "Bjørn", "Chloé", "David", "Émile", "Fatima", "Grace", "Hiroshi", "Ingrid",
                                  "Jonas", "Kofi", "Lena", "Marta", "Nikos", "Olga", "Priya", "Rafael", "Sofia"};
    static const char *last[] = {"Smith", "Sørensen", "Martel", "O'Donnell", "Tanaka", "Kowalski", "Adebayo",
                                 "Nyström", "Dubois", "Raman", "Whitfield", "Schmidt", "García", "Novak", "Smythe"};
    Database db(path);
    // One prepared statement inside one transaction; the two bound values fill the placeholders in
    // order.
    inTransaction(db, [&] {
        QSqlQuery q(db.sql());
        q.prepare(QStringLiteral("INSERT INTO Author (Data, Description, Vorne) VALUES (?, ?, 'Add')"));
        auto *rng = QRandomGenerator::global();
        for (int i = 0; i < n; ++i) {
            q.addBindValue(QStringLiteral("%1 %2 %3")
                               .arg(QString::fromUtf8(last[rng->bounded(15)]), QString::fromUtf8(first[rng->bounded(18)]))
                               .arg(i, 5, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("Synthetic value %1").arg(i));
            q.exec();
        }
    });
}

struct Raw {
    sqlite3 *db = nullptr;
    // Opens an existing file for reading and writing without creating it, then registers the
    // program's text functions, which kFull and kLimited call through UNOCASE and pellory_like.
    explicit Raw(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        registerTextFunctions(db);
    }
    ~Raw() { sqlite3_close(db); }
    // Steps the query to its end and returns the number of rows. param is bound only when
    // non-null, and the default QByteArray is null, so kFull runs without a binding.
    long run(const char *sql, const QByteArray &param = {})
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (!param.isNull())
            sqlite3_bind_text(st, 1, param.constData(), int(param.size()), SQLITE_TRANSIENT);
        long rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The first column's text is fetched so each row is actually read out, as a list
            // showing it would.
            sqlite3_column_text(st, 0);
            ++rows;
        }
        sqlite3_finalize(st);
        return rows;
    }
};

const char *kFull = "SELECT * FROM Author ORDER BY Data COLLATE UNOCASE";
// The parameter is the typed text followed by '*', e.g. "Sm*", matching what PickList is given as
// its limit.
const char *kLimited = "SELECT * FROM Author WHERE pellory_like(?, coalesce(Data,'')) ORDER BY Data COLLATE UNOCASE";

void line(const char *what, double mine, double raw)
{
    // A ratio above 1 means slower than SQLite alone: 3 ms against 2 ms prints 1.50.
    std::printf("%-44s %8.2f ms   (SQLite alone %6.2f ms, ratio %.2f)\n", what, mine, raw, mine / raw);
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is built, so windows can be made and drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    // 21 runs put the median at index 10.
    const int runs = 21;
    QTemporaryDir dir;
    StarterData::writeDatabase(dir.path(), QStringLiteral("Data.MDB"), StarterData::Content::SchemaOnly);
    const QString path = dir.filePath(QStringLiteral("Data.MDB"));
    fill(path, n);
    std::printf("lookup table Author of %d values, medians of %d runs\n\n", n, runs);

    RunState state;
    state.programDir = dir.path();
    state.DataPath = dir.path() + QLatin1Char('/');
    state.CurrentLevel = QStringLiteral("Administrator");
    const QString key = QStringLiteral("Box_Text7");
    ScriptedMessages messages;
    QLineEdit target;

    // Opening: the lookup database and the whole list, with the rows the
    // list shows read.
    const double rawOpen = median(runs, [&] {
        // Opening the connection is inside the timed work, as the pick list's open includes
        // opening its database.
        Raw raw(path);
        raw.run(kFull);
    });
    const double listOpen = median(runs, [&] {
        PickList list(state, key);
        list.open();
        for (int r = 0; r < 20; ++r)
            list.value(r);
    });
    line("pick list: whole list loaded", listOpen, rawOpen);
    const double windowOpen = median(runs, [&] {
        PickListDialog d(state, messages, key, &target);
        d.openList();
        d.show();
        // repaint() draws at once rather than scheduling it, so drawing is counted; hiding leaves
        // no shown window behind for the next run.
        d.list()->viewport()->repaint();
        d.hide();
    });
    std::printf("%-44s %8.2f ms   (window made, list loaded, shown and drawn)\n", "pick list window opened", windowOpen);

    // Narrowing: one typed character at a time.
    Raw raw(path);
    const QString typed = QStringLiteral("Smith G");
    std::printf("\n");
    // One open list is narrowed again for each prefix, rather than reopened.
    PickList list(state, key);
    list.open();
    double worstRatio = 0, worstNarrow = 0;
    for (int k = 1; k <= typed.size(); ++k) {
        const QString text = typed.left(k);
        // Prefixes grow one character at a time: "S*", "Sm*", up to "Smith G*", seven in all.
        const QByteArray pattern = (text + QLatin1Char('*')).toUtf8();
        long rows = 0;
        // rows keeps the count from the last run, for the printed label.
        const double rawNarrow = median(runs, [&] { rows = raw.run(kLimited, pattern); });
        const double narrow = median(runs, [&] {
            list.setLimit(text);
            for (int r = 0; r < 20; ++r)
                list.value(r);
        });
        char what[64];
        // snprintf cuts the label at 63 characters if a prefix and count run longer.
        std::snprintf(what, sizeof what, "narrowed to \"%s\" (%ld values)", qPrintable(text), rows);
        line(what, narrow, rawNarrow);
        // Worst ratio and worst time over the seven prefixes.
        worstRatio = std::max(worstRatio, narrow / rawNarrow);
        worstNarrow = std::max(worstNarrow, narrow);
    }
    {
        PickListDialog d(state, messages, key, &target);
        d.openList();
        d.show();
        std::vector<double> keys;
        // Five passes over the seven characters give 35 key times. The field is cleared between
        // passes, outside the timing, so each pass starts from an empty limit.
        for (int rep = 0; rep < 5; ++rep) {
            for (const QChar c : typed) {
                QElapsedTimer t;
                t.start();
                // Sends the character through the field itself, so the dialog narrows by its own
                // handling of the edit.
                QTest::keyClicks(d.limitField(), QString(c));
                d.list()->viewport()->repaint();
                keys.push_back(ms(t));
            }
            d.limitField()->clear();
        }
        // With 35 sorted times, keys[17] is the median and back() the slowest.
        std::sort(keys.begin(), keys.end());
        std::printf("%-44s %8.2f ms   (median of every key, slowest %.2f ms)\n",
                    "typed key in the window, list redrawn", keys[keys.size() / 2], keys.back());
        // Only the median key time feeds worstNarrow, not the slowest key.
        worstNarrow = std::max(worstNarrow, keys[keys.size() / 2]);
        d.hide();
    }

    // The editor on a limited list.
    std::printf("\n");
    // The editor's source is limited to "Sm", matched on the SQLite side by the pattern "Sm*".
    const RecordSource limited = LookupLists::limitedList(*LookupLists::invocation(key),
                                                          QStringLiteral("Sm"));
    long limitedRows = 0;
    const double rawEditor = median(runs, [&] {
        Raw r(path);
        // A new connection is opened in each run, as each session opens its own.
        limitedRows = r.run(kLimited, QByteArray("Sm*"));
    });
    const double sessionOpen = median(runs, [&] {
        LookupEditorSession s(state, messages);
        s.open(limited);
    });
    char what[64];
    std::snprintf(what, sizeof what, "editor entries opened (\"Sm\", %ld values)", limitedRows);
    line(what, sessionOpen, rawEditor);
    // Set before the editor window is made, so every timed run uses the same value.
    state.PickMaxLength = 35;
    const double editorWindow = median(runs, [&] {
        LookupEditor e(state, messages, limited, QStringLiteral("Data List"));
        e.openEntries();
        e.show();
        e.repaint();
        e.hide();
    });
    std::printf("%-44s %8.2f ms   (window made, entries opened, shown and drawn)\n", "editor window opened",
                editorWindow);

    // The targets are only printed; nothing is checked against them, and the exit code is always
    // 0.
    std::printf("\nworst narrowing ratio %.2f; slowest narrowing %.2f ms\n", worstRatio, worstNarrow);
    std::printf("targets: opening < 100 ms, each narrowing < 20 ms, ratio to SQLite alone < 1.5\n");
    return 0;
}
