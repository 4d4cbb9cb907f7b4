#pragma once
// The run from launch to the first entry on screen: the settings files, the
// splash window, the data folder, the sign-in, then the main window's
// register.

class MainWindow;

// Returns false when the program must end without showing the main window
// (the user has been told why, or ended the run at the sign-in).
bool startProgram(MainWindow &window);
