// The few file calls that differ between the systems the game runs on. Storage builds on these; each
// platform links its own definitions (SystemCallsLinux.cpp here, the web's in platform/web/).
#pragma once

#include <string>

namespace camp::storage::os {

// Moves `from` to `to` only if nothing is at `to`. 0, or the errno of the failure (EEXIST when taken).
int RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace camp::storage::os
