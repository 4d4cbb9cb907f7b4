// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every program of Pellory does alike on its command line: --version
// answered before anything else starts (no display, no settings, no file),
// and Qt's own notices kept off the standard error of a run that succeeds,
// so that a tool run from cron writes to the standard error only when it
// fails (and cron mails only then). A failed run writes Qt's notices after
// its own message.
//
// The program's version comes from the build (PELLORY_VERSION, set on each
// program's target).

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>
#include <cstdio>
#include <cstring>

#ifndef PELLORY_VERSION
#error "PELLORY_VERSION is set by the build on each program"
#endif

namespace CommandLine {

inline const char *version()
{
    return PELLORY_VERSION;
}

// True when the arguments ask for the version, which is then printed.
inline bool printedVersion(int argc, char **argv, const char *program)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, version());
            return true;
        }
    }
    return false;
}

namespace detail {
struct Held {
    QMutex mutex;
    QList<QByteArray> lines;
};
inline Held &held()
{
    static Held h;
    return h;
}
inline void hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        return;
    }
    QMutexLocker lock(&held().mutex);
    held().lines << qFormatLogMessage(type, context, text).toLocal8Bit();
}
} // namespace detail

// Runs run(argc, argv) with Qt's notices held back; they are written to the
// standard error only when it returns anything but 0.
inline int runQuietly(int argc, char **argv, int (*run)(int, char **))
{
    qInstallMessageHandler(detail::hold);
    const int code = run(argc, argv);
    qInstallMessageHandler(nullptr);
    if (code != 0) {
        QMutexLocker lock(&detail::held().mutex);
        for (const QByteArray &line : std::as_const(detail::held().lines))
            std::fprintf(stderr, "%s\n", line.constData());
    }
    return code;
}

} // namespace CommandLine
