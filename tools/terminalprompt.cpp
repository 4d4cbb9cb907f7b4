// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalprompt.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <termios.h>
#include <unistd.h>

// Reads one line of at most 1023 bytes from standard input, prompting on standard error, only when
// standard input is a terminal. Echo is switched off while typing if the terminal settings could
// be read, and those settings are restored before the newline that the unechoed Enter left
// unprinted. Trailing line ends are cut and the buffer is zeroed.
std::optional<QString> askOnTerminal(const QString &server, const QString &user)
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::fprintf(stderr, "Password of %s on %s: ", qPrintable(user), qPrintable(server));
    std::fflush(stderr);
    termios old{};
    const bool hide = tcgetattr(STDIN_FILENO, &old) == 0;
    if (hide) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    char buffer[1024];
    const bool read = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    if (hide)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::fprintf(stderr, "\n");
    if (!read)
        return std::nullopt;
    QString answer = QString::fromLocal8Bit(buffer);
    while (answer.endsWith(QLatin1Char('\n')) || answer.endsWith(QLatin1Char('\r')))
        answer.chop(1);
    std::fill(std::begin(buffer), std::end(buffer), '\0');
    return answer;
}

