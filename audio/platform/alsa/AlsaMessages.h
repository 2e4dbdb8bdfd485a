#pragma once
// alsa-lib prints its own messages ("ALSA lib pcm.c:2666:(...) Unknown PCM
// default") on standard error, several per failure. Its error handler keeps
// them instead, so a failure is told once, in the program's own line.
#include <string>

namespace wave::alsa::messages {

// Installs the handler (once per process; later calls do nothing).
void keep();

// The messages kept since the last call, without their source positions,
// as one short line: the first and the last ("" when there were none).
std::string take();

}  // namespace wave::alsa::messages
