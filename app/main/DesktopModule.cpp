// The desktop program as a loadable module: the command-line modes start
// without loading the GUI libraries at all.
#include "app/DesktopMain.h"

extern "C" __attribute__((visibility("default"))) int morrigalstane_run_desktop(int argc,
                                                                                char** argv) {
    return runDesktop(argc, argv);
}
