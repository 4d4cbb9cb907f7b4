// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The first start of a user for whom no data folder is named anywhere: the
// Welcome window, and what its three choices lead to, until one of them
// names a data folder.

#include <QString>
#include <functional>

class Messages;
class QDialog;
class QWidget;
struct RunState;

class FirstRun {
public:
    // sampleSource: the sample register kept with the program.
    FirstRun(RunState &state, Messages &messages, QString sampleSource, QWidget *parent = nullptr);

    // Shows a window modally and returns its result; tests work the
    // window's own widgets in its place.
    std::function<int(QDialog &)> exec;

    // True once a data folder is named (in the settings and in DataPath),
    // false when the Welcome window is closed: the program then ends.
    bool run();

    // The copy of the sample register: Pellory/Sample in the home folder.
    static QString sampleFolder();
    // Copies the sample register there (unless a register is there
    // already, which is then opened as it was left) and names it as the
    // data folder. False, told, when it cannot.
    bool openSample();

private:
    RunState &m_state;
    Messages &m_messages;
    QString m_sampleSource;
    QWidget *m_parent;
};
