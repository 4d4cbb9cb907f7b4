// SPDX-License-Identifier: GPL-3.0-or-later
// Measures what one key press at sign-in costs: checking the typed text
// against a stored Argon2id hash (and making a hash, as the password editor
// does for each new password). A key press should stay well under 50 ms.
//
//   build/bench_password [rounds]

#include "benchsupport.h"
#include "data/users/passwordhash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {


void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double worst = times.back();
    std::printf("%-28s median %6.1f ms   worst %6.1f ms   (%zu rounds)\n", what, median, worst, times.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    std::printf("Argon2id, t=%llu, m=%zu KiB\n", PasswordHash::OpsLimit, PasswordHash::MemLimitKiB);

    std::vector<double> hashing, checking;
    QString stored;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        stored = PasswordHash::hash(QStringLiteral("Open Sesame 1"));
        hashing.push_back(ms(t));
    }
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const bool ok = PasswordHash::verify(stored, QStringLiteral("Open Sesame").left(1 + i % 11));
        checking.push_back(ms(t));
        if (ok)
            return 1;
    }
    report("hash (editor, per password)", hashing);
    report("check (sign-in, per key)", checking);
    return 0;
}
