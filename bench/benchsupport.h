#pragma once
// What the benchmarks share: clocks, the middle of several runs, and the
// process's peak memory.

#include <QElapsedTimer>
#include <QFile>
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
