#pragma once
// The desktop program: the main window and its companions, until the window closes.
int runDesktop(int argc, char** argv);

// Loads the desktop module that lies beside the program (or in
// ../lib/morrigalstane when installed) and runs it.
int launchDesktop(int argc, char** argv);
