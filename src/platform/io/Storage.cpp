/*
 * Finds the folder for the game's data, reads whole files, and replaces files so that either the
 * old or the new content stands at the path. WriteAtomic, KeepAside, KeepCopy and
 * RemoveStaleTemporaries first ask WriteTarget for the real file behind the player's symbolic
 * links, so that a rename replaces that file and not the link. WriteAtomic then fills a temporary
 * file beside the target, syncs it and renames it into place; RemoveStaleTemporaries clears what
 * unfinished writes left. Reasons for failure go to an optional error string, and errno is saved
 * before a cleanup call can change it.
 */
#include "platform/io/Storage.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/io/SystemCalls.h"

namespace camp::storage {

namespace {

std::string& Override() {
    static std::string path;
    return path;
}

// Always returns false, so a caller can fail in one statement. The error code is a parameter
// because building the text or closing a file first could change errno.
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
    // Without HOME the password database is asked, and the current folder is the last resort.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return ".";
}

std::string ResolveDataFolder() {
    if (!Override().empty()) return Override();
    if (std::string env = EnvOrEmpty("CAMP_SIEGE_DATA_DIR"); !env.empty()) return env;
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask. The override and
    // CAMP_SIEGE_DATA_DIR are taken as they stand, relative or not.
    if (std::string xdg = EnvOrEmpty("XDG_DATA_HOME"); !xdg.empty() && xdg[0] == '/')
        return xdg + "/camp-siege";
    return HomeFolder() + "/.local/share/camp-siege";
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened or
// joined as a folder name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of the symbolic link at `path`, or nothing if it cannot be read.
std::optional<std::string> LinkText(const std::string& path) {
    std::string text(256, '\0');
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0) return std::nullopt;
        // readlink cuts a long text without saying so and adds no terminator. A result that fills
        // the buffer may therefore be cut, and only a shorter one is taken; otherwise the buffer
        // doubles.
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

std::optional<unsigned>& LinkOwnerOverride() {
    static std::optional<unsigned> uid;
    return uid;
}

// The rule for links, in one place: is the link at `link` (whose own status is `st`) one the player made?
// `why` says why not.
bool IsPlayersLink(const std::string& link, const struct stat& st, std::string* why) {
    const uid_t player = LinkOwnerOverride() ? static_cast<uid_t>(*LinkOwnerOverride()) : ::geteuid();
    if (st.st_uid != player) {
        *why = "it belongs to another user";
        return false;
    }
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0) {
        *why = std::string("its folder cannot be looked at: ") + std::strerror(errno);
        return false;
    }
    // The sticky bit makes no exception: a folder with mode 1777, as /tmp usually has, is refused
    // even when the link is the player's own.
    if (folder.st_mode & S_IWOTH) {
        *why = "it stands in a folder that anyone can write to";
        return false;
    }
    return true;
}

// The permission bits of the regular file at `path`, if there is one.
std::optional<mode_t> ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Keeps the nine read, write and execute bits only; the file type and the set-id and sticky
    // bits are dropped, so 0100644 becomes 0644.
    return st.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
}

// Gives the file open at `fd` the permissions of the file at `like`, when there is one; 0 or the error.
int TakeModeOf(int fd, const std::string& like) {
    // When there is no file at `like`, the permissions the new file was created with stay.
    if (std::optional<mode_t> mode = ModeOf(like); mode && ::fchmod(fd, *mode) != 0) return errno;
    return 0;
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

bool IsDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool WriteFully(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than it was given, so the loop goes on from where it stopped.
        // EINTR means a signal came before anything was written, and the same part is tried again.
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

}  // namespace

void SetDataDirOverride(const std::string& path) {
    Override() = path;
}

std::string DataFolder(std::string* error) {
    std::string folder = ResolveDataFolder();
    std::error_code ec;
    // A folder that already exists is no error here. The path is returned even when creating it
    // fails, so a caller who needs to know must pass `error`.
    std::filesystem::create_directories(folder, ec);
    if (ec && error) *error = "could not create the data folder " + folder + ": " + ec.message();
    return folder;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts as existing, while a folder, a pipe
    // or a dangling link does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty file gives an empty string; nothing is returned only when the file is missing or
// unreadable, and `error` tells which.
std::optional<std::string> ReadAll(const std::string& path, std::string* error) {
    FileRead r = ReadFile(path);
    if (r.status == FileRead::Status::Read) return std::move(r.bytes);
    if (r.status == FileRead::Status::Missing) Fail(error, "could not open " + path, ENOENT);
    if (r.status == FileRead::Status::Unreadable && error) *error = r.error;
    return std::nullopt;
}

FileRead ReadFile(const std::string& path) {
    FileRead r;
    auto unreadable = [&](const std::string& what, int err) {
        r.status = FileRead::Status::Unreadable;
        Fail(&r.error, what, err);
        return r;
    };
    auto notAFile = [&](mode_t mode) {
        r.status = FileRead::Status::Unreadable;
        r.error = "could not read " + path + ": it is " + KindOf(mode) + ", not a file";
        return r;
    };
    // Looked at before it is opened: opening a pipe waits for a writer, and opening a device may do
    // anything the device does.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) return r;  // nothing there (a dangling link included)
        return unreadable("could not open " + path, err);
    }
    if (!S_ISREG(st.st_mode)) return notAFile(st.st_mode);
    // Without waiting all the same, and looked at again, should it have been swapped in between.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) return r;
        return unreadable("could not open " + path, err);
    }
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return unreadable("could not open " + path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return notAFile(st.st_mode);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char buf[16384];
    // Reads until read returns 0 and not up to the size stat gave, so a file whose length changes
    // meanwhile is still followed to its end.
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            r.status = FileRead::Status::Unreadable;
            // What was gathered before the failure is thrown away, so that half a file is not
            // taken for a whole one.
            r.bytes.clear();
            Fail(&r.error, "could not read " + path, err);
            return r;
        }
        if (n == 0) break;
        r.bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    r.status = FileRead::Status::Read;
    return r;
}

void SetLinkOwnerForTesting(std::optional<unsigned> uid) {
    LinkOwnerOverride() = uid;
}

std::optional<std::string> WriteTarget(const std::string& path, std::string* error) {
    std::string p = path;
    // The system's own bound on a chain of links.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        // lstat looks at the link itself. A path that is no link, or does not exist yet, ends the
        // chain, so a new file's path comes back unchanged and a dangling link leads to the name
        // it points at.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string why;
        if (!IsPlayersLink(p, st, &why)) {
            if (error) *error = "will not write through the link " + p + ": " + why;
            return std::nullopt;
        }
        std::optional<std::string> link = LinkText(p);
        if (!link || link->empty()) return p;
        // A relative link counts from the folder it stands in: "/a/s" pointing to "../b/s" becomes
        // "/a/../b/s".
        p = (*link)[0] == '/' ? *link : FolderOf(p) + "/" + *link;
    }
    Fail(error, "will not write through the link " + path, ELOOP);
    return std::nullopt;
}

bool WriteAtomic(const std::string& destination, const std::string& bytes, std::string* error) {
    static std::atomic<unsigned> counter{0};
    const std::optional<std::string> target = WriteTarget(destination, error);
    if (!target) return false;
    const std::string& path = *target;
    const std::string folder = FolderOf(path);
    std::string temp;
    int fd = -1;
    // The name carries the process id and a counter so that two writers never share a temporary file.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // It stands beside the target because rename works only within one file system.
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // O_EXCL refuses a name in use, such as a leftover of an earlier process with the same id.
        // Only that case moves on to the next counter value; another error ends the loop.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        int err = errno;
        return Fail(error, "could not create a temporary file in " + folder + " to write " + path, err);
    }

    // The reasons name the file being written, not the temporary one, so that the same trouble reads the
    // same each time.
    auto abandon = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(error, what, err);
    };
    // The rename brings the temporary file's permissions along, so the old file's are copied over.
    // This is done while the file is still empty, so the new bytes of a 0600 file do not sit in
    // one with wider permissions.
    if (int err = TakeModeOf(fd, path)) return abandon("could not keep the permissions of " + path, err);
    if (!WriteFully(fd, bytes)) {
        int err = errno;
        return abandon("could not write " + path, err);
    }
    // The bytes must reach the disk before the rename does; otherwise a power cut could leave the
    // final name on an empty or partial file.
    if (::fsync(fd) != 0) {
        int err = errno;
        return abandon("could not flush " + path + " to disk", err);
    }
    // From here on `abandon` must not be used: it would close the descriptor again, and by then
    // the number may belong to a file another thread has opened.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail(error, "could not close " + path, err);
    }
    // rename swaps the name in one step, so whoever opens `path` gets the old file or the new one,
    // each whole.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail(error, "could not replace " + path, err);
    }
    SyncFolder(folder);
    return true;
}

bool Rename(const std::string& from, const std::string& to, std::string* error) {
    // A file already at `to` is replaced. Links are not followed here: a link at `from` is itself
    // renamed.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        int err = errno;
        return Fail(error, "could not rename " + from + " to " + to, err);
    }
    return true;
}

bool Delete(const std::string& path, std::string* error) {
    // Removes the name itself, so for a link the file behind it stays.
    if (::unlink(path.c_str()) != 0) {
        int err = errno;
        return Fail(error, "could not delete " + path, err);
    }
    return true;
}

namespace {

// Tries "<path>.<tag>-<n>" from n = 1 until `place` succeeds (0) or fails for another reason than a
// name in use (EEXIST).
template <class Place>
std::optional<std::string> PlaceAside(const std::string& path, const std::string& tag, const char* what,
                                      std::string* error, Place place) {
    constexpr int kMaxCopies = 10000;
    // `place` must refuse a taken name with EEXIST and not overwrite it, for that alone protects
    // earlier copies. With "-1" and "-2" in use the third copy becomes "-3".
    for (int n = 1; n <= kMaxCopies; ++n) {
        std::string aside = path + "." + tag + "-" + std::to_string(n);
        int err = place(aside);
        if (err == 0) {
            SyncFolder(FolderOf(path));
            return aside;
        }
        if (err != EEXIST) {
            Fail(error, std::string("could not ") + what + " " + path + " aside to " + aside, err);
            return std::nullopt;
        }
    }
    if (error)
        *error = std::string("could not ") + what + " " + path + " aside: " + std::to_string(kMaxCopies) +
                 " kept copies already";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> KeepAside(const std::string& file, std::string* error) {
    const std::optional<std::string> path = WriteTarget(file, error);
    if (!path) return std::nullopt;
    return PlaceAside(*path, "damaged", "move", error,
                      [&](const std::string& aside) { return os::RenameNoReplace(*path, aside); });
}

std::optional<std::string> KeepCopy(const std::string& file, const std::string& bytes, std::string* error,
                                    const std::string& tag) {
    const std::optional<std::string> path = WriteTarget(file, error);
    if (!path) return std::nullopt;
    // The content comes from `bytes` and not from the file, which is left as it is and only lends
    // its name and permissions.
    return PlaceAside(*path, tag, "copy", error, [&](const std::string& aside) {
        int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return errno;
        int err = TakeModeOf(fd, *path);
        // EIO stands in when errno is 0, because PlaceAside reads 0 as success and would report a
        // partial copy as kept.
        if (err == 0 && (!WriteFully(fd, bytes) || ::fsync(fd) != 0)) err = errno ? errno : EIO;
        if (::close(fd) != 0 && err == 0) err = errno;
        // A partial copy is removed, which also frees its number for a later try.
        if (err != 0) ::unlink(aside.c_str());
        return err;
    });
}

// A temporary file goes when its name carries this process's id, when its process is gone, or when
// it is over a day old. The first ground means this must not run while the same process is writing
// `file`, or the temporary file in use would be deleted.
int RemoveStaleTemporaries(const std::string& file) {
    const std::optional<std::string> path = WriteTarget(file);
    if (!path) return 0;  // not ours to clean; the write that follows says why
    const std::string prefix = NameOf(*path) + ".tmp-";
    constexpr std::time_t kDay = 24 * 60 * 60;
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(FolderOf(*path), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // "<pid>-<counter>", as WriteAtomic names them; anything else is not ours to touch.
        const std::string rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        // "save.tmp-4120-7" passes with process id 4120 and counter 7; "save.tmp-4120-" and
        // "save.tmp-old" are skipped.
        if (dash == std::string::npos || !IsDigits(rest.substr(0, dash)) || !IsDigits(rest.substr(dash + 1)))
            continue;
        long long pid = 0;
        try {
            pid = std::stoll(rest.substr(0, dash));
        } catch (const std::exception&) {
            pid = -1;  // more digits than any process id: only its age tells
        }
        struct stat st {};
        const bool old = ::lstat(it->path().c_str(), &st) == 0 && st.st_mtime < now - kDay;
        const bool ours = pid == ::getpid();
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH says it does not,
        // while EPERM means it runs under another user and is not gone. The lower bound matters
        // because kill takes 0 and negative numbers as process groups.
        const bool gone =
            pid > 0 && pid <= INT32_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if ((ours || gone || old) && ::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace camp::storage
