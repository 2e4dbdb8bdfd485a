#pragma once
// Loading a shared library at its first use (Linux): the runs that never
// need it start without it and what it brings in turn.
#include <QString>
#include <initializer_list>
#include <utility>

namespace shared_library {

// Loads `soname` (kept until the process ends) and stores each named
// function in its slot; false, with the reason in `problem`, when the
// library or one of them is missing.
bool load(const char* soname, std::initializer_list<std::pair<const char*, void**>> functions,
          QString& problem);

// The slot of a function pointer, as load() fills it.
template <typename F>
void** slot(F& function) {
    return reinterpret_cast<void**>(&function);
}

// A table of calls that `Fill` loads at the first request, once for the
// whole process (a failure is not tried again): the table, or null with
// the reason in `problem`.
template <typename Calls, bool (*Fill)(Calls&, QString&)>
const Calls* loadOnce(QString* problem) {
    struct Loaded {
        Calls calls{};
        QString problem;
        bool ok = false;
    };
    static const Loaded loaded = [] {
        Loaded l;
        l.ok = Fill(l.calls, l.problem);
        return l;
    }();
    if (!loaded.ok && problem) {
        *problem = loaded.problem;
    }
    return loaded.ok ? &loaded.calls : nullptr;
}

}  // namespace shared_library
