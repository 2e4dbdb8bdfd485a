// The desktop program as a loadable module: the command-line modes start
// without loading the GUI libraries at all.
#include <QtGlobal>

#include "app/DesktopMain.h"

extern "C" Q_DECL_EXPORT int morrigalstane_run_desktop(int argc, char** argv) {
    return runDesktop(argc, argv);
}
