// Runs one of the game's programs as a player or a script would, for the tests of what it prints and
// returns.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace camp::test {

struct ProgramResult {
    int exitCode;
    std::string output;  // standard error and output together
};

inline ProgramResult RunProgram(const std::string& program, const std::string& args) {
    std::string cmd = program + " " + args + " 2>&1";
    ProgramResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace camp::test
