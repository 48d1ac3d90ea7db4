// Where the game's log lines go: standard error, so that a program's standard output carries only what it
// was asked for (the sim's trace, a tool's report) and can be piped on whole.
#pragma once

namespace camp {

// Puts spdlog's default logger on standard error (it starts on standard output). The first thing a main does.
void LogToStandardError();

}  // namespace camp
