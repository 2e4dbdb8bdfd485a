#pragma once
// Parts of the program that only some runs need (the desktop, the web page)
// are modules loaded when asked for, so the other runs start without their
// libraries. A module lies beside the program, or in ../lib/morrigalstane
// when installed.
#include <string>

namespace modules {

// The address of `symbol` in the module `file`, loaded once and kept until
// the process ends; null with the loader's reasons in `problem`.
void* find(const char* file, const char* symbol, std::string& problem);

}  // namespace modules
