// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QApplication>

// The application object: its name, organisation and icon, for the platform.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
};
