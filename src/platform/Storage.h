// The player's persistent files: where they live and how they are written so that a crash or a power cut
// never leaves a torn one. Every operation reports failure through its result and, when `error` is given,
// one line naming the file and the system's reason; nothing throws.
#pragma once

#include <optional>
#include <string>

namespace camp::storage {

// The folder for persistent files, created on demand: the override (the app's --data-dir), else
// $CAMP_SIEGE_DATA_DIR, else $XDG_DATA_HOME/camp-siege, else ~/.local/share/camp-siege. Empty variables
// count as unset, and a relative XDG_DATA_HOME is ignored as the XDG rules say. If the folder cannot be
// created its path is still returned (writes into it then fail with a clear error) and `error` says why.
std::string DataFolder(std::string* error = nullptr);
void SetDataDirOverride(const std::string& path);  // empty: back to the environment

bool FileExists(const std::string& path);  // a regular file (or a link to one) is there
std::optional<std::string> ReadAll(const std::string& path, std::string* error = nullptr);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk, renames it over `path` and flushes
// the folder. On failure `path` is untouched and the temporary file is gone.
bool WriteAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);

bool Rename(const std::string& from, const std::string& to, std::string* error = nullptr);
bool Delete(const std::string& path, std::string* error = nullptr);

// Moves a damaged file to "<name>.damaged-<n>" beside it, with the first n from 1 whose name is free, and
// returns the new path. An existing file is never replaced, even by a concurrent writer.
std::optional<std::string> KeepAside(const std::string& path, std::string* error = nullptr);

}  // namespace camp::storage
