#pragma once
// The run from launch to the first entry on screen: where the settings lie,
// the settings files, the splash window, the data folder (or, at a user's
// first start, the Welcome window), the sign-in, then the main window's
// register.

#include "app/startup.h"

class MainWindow;

// The window's run state names the folder of the program in programDir.
// Returns false when the program must end without showing the main window
// (the user has been told why, or ended the run at the sign-in). The splash
// window stays splashDelay milliseconds (tests shorten the wait).
bool startProgram(MainWindow &window, int splashDelay = Startup::SplashDelay);
