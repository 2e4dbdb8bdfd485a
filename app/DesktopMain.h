#pragma once
// The desktop program: the main window and its dialogs.
int runDesktop(int argc, char** argv);
