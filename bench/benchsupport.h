// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks share: clocks, the middle of several runs, the
// process's peak memory, and the register's fields bound as the main window
// binds them.

#include "gui/common/widgetbinding.h"
#include "data/db/bounddatasource.h"
#include "data/db/catalog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

inline double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Processor time of this process, in milliseconds: steadier than the clock
// on a machine shared with other work.
inline double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The most memory the process has held so far, in KiB (-1 when unknown).
inline long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The middle of several runs of work, in milliseconds; setup runs before
// each, untimed.
template <typename F>
double medianMs(int runs, F work, const std::function<void()> &setup = {})
{
    std::vector<double> times;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        t.restart();
        work();
        times.push_back(ms(t));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The title of a synthetic entry: two words of several alphabets and a number.
inline QString syntheticTitle()
{
    static const char *words[] = {"Pump", "Valve", "Safety", "Manual", "Boiler", "Électrique", "Survey",
                                  "Drawing", "Policy", "Audit", "Crane", "Hydraulic", "Welding", "Öl"};
    auto *rng = QRandomGenerator::global();
    return QStringLiteral("%1 %2 %3")
        .arg(QString::fromUtf8(words[rng->bounded(14)]), QString::fromUtf8(words[rng->bounded(14)]))
        .arg(rng->bounded(1000000), 6, 10, QLatin1Char('0'));
}

// The other fields of synthetic entry i, bound in this order: Document_Type,
// Author, Date_Issue, Date_Issue_, Document_Description, KeyWords, On_Loan,
// Vorne.
inline void bindSyntheticFields(QSqlQuery &q, int i)
{
    auto *rng = QRandomGenerator::global();
    const int year = 1980 + rng->bounded(40), month = 1 + rng->bounded(12), day = 1 + rng->bounded(28);
    q.addBindValue(QStringLiteral("Manual"));
    q.addBindValue(QStringLiteral("Author %1").arg(i % 500));
    q.addBindValue(QStringLiteral("%1,Mar,%2").arg(day, 2, 10, QLatin1Char('0')).arg(year));
    q.addBindValue(QStringLiteral("%1,%2,%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0')));
    q.addBindValue(QStringLiteral("Synthetic entry number %1 for measuring.").arg(i));
    q.addBindValue(QStringLiteral("bench synthetic"));
    q.addBindValue(QStringLiteral("Off Loan"));
    q.addBindValue(QStringLiteral("Vorne"));
}

// A line field for every text column of the register, named by its column
// and bound to the source; the caller deletes them.
inline QList<QLineEdit *> bindRegisterFields(BoundDataSource &source)
{
    QList<QLineEdit *> fields;
    for (const Catalog::Column &c : Catalog::documents().columns) {
        if (c.type != Catalog::Type::Text)
            continue;
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(c.name));
        fields << e;
        WidgetBinding::bind(source, e, QString::fromLatin1(c.name));
    }
    return fields;
}
