// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run from launch to the first entry on screen: where the settings lie,
// the settings files, the splash window, the data folder (or, at a user's
// first start, the Welcome window), the sign-in, then the main window's
// register.

#include "app/startup.h"

class MainWindow;
class Messages;
class QWidget;
struct RunState;

// The window's run state names the folder of the program in programDir.
// Returns false when the program must end without showing the main window
// (the user has been told why, or ended the run at the sign-in). The splash
// window stays splashDelay milliseconds (tests shorten the wait).
bool startProgram(MainWindow &window, int splashDelay = Startup::SplashDelay);

// An Administrator who opens a register whose roster or databases every
// user of the machine can read is told so once (the register remembers),
// with the files and the command that mends them.
void warnReadableRegisterFiles(RunState &state, Messages &messages, QWidget *parent);
