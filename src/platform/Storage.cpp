/*
 * Resolves the game's data folder and does whole-file reads, writes, renames and deletes directly
 * through POSIX calls. DataFolder takes its path from ResolveDataFolder, which looks at the one
 * piece of shared path state, the string held by Override, before the environment. Writing goes
 * through a temporary file that takes the target's name only once its bytes are flushed, and
 * KeepAside relies on a rename that refuses to replace. Failures travel as errno values that are
 * saved at once and turned into text by Fail, since later calls may change errno.
 */
#include "platform/Storage.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace camp::storage {

namespace {

// The string is built on first use, so it is ready even for a call made during static
// initialisation. The reference lets SetDataDirOverride assign to it.
std::string& Override() {
    static std::string path;
    return path;
}

// Returns false in every case, so a bool caller can write `return Fail(...)`. The error number is
// a parameter because building the `what` string could itself change errno.
bool Fail(std::string* error, const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
    return false;
}

std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = EnvOrEmpty("HOME");
    if (!home.empty()) return home;
    // Asked only when HOME is unset or empty. The passwd record belongs to the C library, and
    // returning pw_dir copies it into a string.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return ".";
}

std::string ResolveDataFolder() {
    if (!Override().empty()) return Override();
    if (std::string env = EnvOrEmpty("CAMP_SIEGE_DATA_DIR"); !env.empty()) return env;
    // A relative value falls through to the home folder instead of being resolved against the
    // working directory.
    if (std::string xdg = EnvOrEmpty("XDG_DATA_HOME"); !xdg.empty() && xdg[0] == '/')
        return xdg + "/camp-siege";
    return HomeFolder() + "/.local/share/camp-siege";
}

// "/saves/a.json" gives "/saves", "a.json" gives "." and "/a.json" gives "/", so the result is
// always a name that can be opened.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteFully(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was accepted. A
        // signal before any byte was taken gives EINTR and the same piece is tried again; on other
        // errors errno is left for the caller.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a finished rename survive a power cut. File systems that cannot sync a folder say so with
// EINVAL; the file itself is already on disk then, so that is no failure.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Moves `from` to `to` only if nothing is at `to`.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These three codes mean that the flag or the call is not supported here. Others, such as
    // EEXIST, are real answers and go back to the caller as the return value.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // No atomic no-replace rename here: a hard link fails on an existing name just as well.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    // The file has two names at this point. If the old one cannot be removed, the new one is taken
    // back, with errno saved first because the second unlink may overwrite it.
    if (::unlink(from.c_str()) != 0) {
        int err = errno;
        ::unlink(to.c_str());
        return err;
    }
    return 0;
}

}  // namespace

// Takes effect at the next DataFolder call, which resolves the path afresh each time.
void SetDataDirOverride(const std::string& path) {
    Override() = path;
}

std::string DataFolder(std::string* error) {
    std::string folder = ResolveDataFolder();
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error, and a folder
    // that already exists is no error.
    std::filesystem::create_directories(folder, ec);
    if (ec && error) *error = "could not create the data folder " + folder + ": " + ec.message();
    return folder;
}

bool FileExists(const std::string& path) {
    // stat follows links, so a link counts by what it points to; a folder gives false, as does a
    // path that cannot be examined.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> ReadAll(const std::string& path, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        Fail(error, "could not open " + path, err);
        return std::nullopt;
    }
    std::string out;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            Fail(error, "could not read " + path, err);
            return std::nullopt;
        }
        // Zero bytes means the end of the file. An empty file therefore returns an empty string,
        // which callers can tell from the nullopt of a failure.
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// The order carries the guarantee: write, fsync, close, rename, then sync the folder. Renaming
// before the fsync could leave the final name on data that never reached the disk. The temporary
// file sits in the target's folder because rename cannot cross file systems.
bool WriteAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(path);
    std::string temp;
    int fd = -1;
    // The name carries the process id and a counter so that two writers never share a temporary file.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken, perhaps left by an earlier process with the same id, is worth
        // another attempt with the next counter value.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        int err = errno;
        return Fail(error, "could not create a temporary file in " + folder + " to write " + path, err);
    }

    // Cleanup for failures while the descriptor is still open. A failed close does its own
    // cleanup, because the descriptor must not be closed a second time.
    auto abandon = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(error, what, err);
    };
    if (!WriteFully(fd, bytes)) {
        int err = errno;
        return abandon("could not write " + temp, err);
    }
    if (::fsync(fd) != 0) {
        int err = errno;
        return abandon("could not flush " + temp + " to disk", err);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail(error, "could not close " + temp, err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail(error, "could not replace " + path, err);
    }
    SyncFolder(folder);
    return true;
}

// A file already at `to` is replaced, unlike in RenameNoReplace.
bool Rename(const std::string& from, const std::string& to, std::string* error) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        int err = errno;
        return Fail(error, "could not rename " + from + " to " + to, err);
    }
    return true;
}

// A missing file counts as a failure too, with ENOENT's text in `error`.
bool Delete(const std::string& path, std::string* error) {
    if (::unlink(path.c_str()) != 0) {
        int err = errno;
        return Fail(error, "could not delete " + path, err);
    }
    return true;
}

std::optional<std::string> KeepAside(const std::string& path, std::string* error) {
    constexpr int kMaxCopies = 10000;
    for (int n = 1; n <= kMaxCopies; ++n) {
        std::string aside = path + ".damaged-" + std::to_string(n);
        // The move itself tests whether the name is free, leaving no gap between a check and the
        // rename. With ".damaged-1" taken it returns EEXIST and n becomes 2; any other error, such
        // as a missing source, ends the search at once.
        int err = RenameNoReplace(path, aside);
        if (err == 0) {
            SyncFolder(FolderOf(path));
            return aside;
        }
        if (err != EEXIST) {
            Fail(error, "could not move " + path + " aside to " + aside, err);
            return std::nullopt;
        }
    }
    if (error)
        *error = "could not move " + path + " aside: " + std::to_string(kMaxCopies) + " kept copies already";
    return std::nullopt;
}

}  // namespace camp::storage
