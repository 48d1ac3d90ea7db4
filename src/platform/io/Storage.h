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

// Reading a file whose loss would matter: a file that is not there is told apart from one that is there
// but cannot be read (no permission, an I/O error, something that is not a regular file: a folder, a
// pipe, a device), which must never be taken for damaged and replaced. Opening never blocks.
struct FileRead {
    enum class Status { Read, Missing, Unreadable };
    Status status = Status::Missing;
    std::string bytes;  // Read: the whole file
    std::string error;  // Unreadable: the file and the system's reason
};
FileRead ReadFile(const std::string& path);

// The file that a write to `path` lands in: `path` itself, or, when it is a symbolic link, the file at the
// end of the chain of links (which need not exist yet). Writing there keeps the player's link working.
// Every write, move, copy and delete below goes through here, and so through the one rule for links: a
// link is followed only when the player made it, that is when it belongs to the user this process runs as
// and does not stand in a folder that anyone may write to (where someone else could have put it or swapped
// it, as the system's own protection of links in shared folders has it). Any other link on the way is
// refused: nothing (an empty result) and `error` names the link and why.
std::optional<std::string> WriteTarget(const std::string& path, std::string* error = nullptr);
// Tests stand in for another user with this: links are then taken as made by `uid`'s owner only when
// they belong to `uid`. Empty: the user this process runs as.
void SetLinkOwnerForTesting(std::optional<unsigned> uid);

// Writes `bytes` to a temporary file beside WriteTarget(path), flushes it to disk, renames it over that
// file and flushes the folder. The new file keeps the permissions of the one it replaces. On failure the
// file is untouched and the temporary file is gone.
bool WriteAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);

bool Rename(const std::string& from, const std::string& to, std::string* error = nullptr);
bool Delete(const std::string& path, std::string* error = nullptr);

// Moves a damaged file (WriteTarget(path)) to "<name>.damaged-<n>" beside it, with the first n from 1 whose
// name is free, and returns the new path. An existing file is never replaced, even by a concurrent writer.
std::optional<std::string> KeepAside(const std::string& path, std::string* error = nullptr);
// The same, but a copy of `bytes` is kept (with the file's permissions) and the file stays where it is.
// `tag` names why the copy was kept: "<name>.<tag>-<n>".
std::optional<std::string> KeepCopy(const std::string& path, const std::string& bytes,
                                    std::string* error = nullptr, const std::string& tag = "damaged");

// Removes the temporary files that WriteAtomic left beside WriteTarget(path) when a process was killed
// mid-write: those of this process, of processes that no longer run, and any older than a day (a process
// id is soon handed out again, so a live one proves nothing then). Call it before this process writes the
// file. Answers how many went.
int RemoveStaleTemporaries(const std::string& path);

}  // namespace camp::storage
