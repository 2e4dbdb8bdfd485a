#pragma once
// The desktop program: the main window and its companions, until the window closes.
int runDesktop(int argc, char** argv);
