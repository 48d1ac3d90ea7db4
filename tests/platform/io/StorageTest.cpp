/*
 * Runs the storage functions on real files and checks the return value, the error text and what is
 * left on disk. Each test gets its own temporary folder, and several compare its full listing, so
 * a leftover temporary fails them. Starting files are written directly, past the storage code, so
 * a fault there can't hide in the setup. Environment variables, the data folder override, signal
 * handling, the file-size limit and the umask belong to the whole process; whatever a test changes
 * there has to be restored before the next one runs.
 */
#include "platform/io/Storage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>

namespace camp {
namespace {

namespace fs = std::filesystem;

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place, so the pattern must be a writable string; afterwards
        // it holds the folder's name.
        std::string pattern = (fs::temp_directory_path() / "camp-storage-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        for (const char* name : kVariables)
            if (const char* v = std::getenv(name)) savedEnv[name] = v;
    }
    void TearDown() override {
        storage::SetDataDirOverride("");
        for (const char* name : kVariables) {
            auto it = savedEnv.find(name);
            if (it != savedEnv.end())
                ::setenv(name, it->second.c_str(), 1);
            else
                ::unsetenv(name);
        }
        // A test may have left the folder read-only, and then nothing in it could be deleted, so
        // write access comes back first. The error_code forms keep a file system error from
        // throwing here.
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // The stream is a temporary, so it is flushed and closed before the function returns and the
    // next step sees the whole text.
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }

    // A test that sets another variable has to add it here, or the change outlives the test.
    static constexpr const char* kVariables[] = {"CAMP_SIEGE_DATA_DIR", "XDG_DATA_HOME", "HOME"};
    std::map<std::string, std::string> savedEnv;
    std::string dir;
};

TEST_F(StorageTest, WriteAtomicCreatesAndReplacesWholeFilesAndLeavesNoTemporaries) {
    const std::string path = Path("player.save");
    std::string big(100000, 'x');
    big[5] = '\0';  // bytes, not text
    // The order matters: 5 bytes after 23 would leave an old tail if the file were overwritten
    // without being cut. The last content has a NUL at index 5, which would end it early if it
    // were handled as a C string.
    for (const std::string& bytes : {std::string("first, a longer content"), std::string("short"), big}) {
        std::string error;
        ASSERT_TRUE(storage::WriteAtomic(path, bytes, &error)) << error;
        EXPECT_EQ(storage::ReadAll(path), bytes);
        EXPECT_EQ(Files(), std::set<std::string>{"player.save"});
    }
}

TEST_F(StorageTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::string path = Path("player.save");
    Write(path, "old");
    // A file-size limit makes the write itself fail half-way, as a full disk would; it holds even for root.
    std::signal(SIGXFSZ, SIG_IGN);
    // Passing the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
    // write return an error instead.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit drops. The hard limit stays, so the old value can be set again without
    // privileges.
    rlimit small = old;
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    // The result is kept and checked later, since the limit also applies to anything the test
    // framework writes to a file.
    const bool ok = storage::WriteAtomic(path, std::string(10000, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("could not write"), std::string::npos) << error;
    EXPECT_EQ(storage::ReadAll(path), "old");
    EXPECT_EQ(Files(), std::set<std::string>{"player.save"});
}

TEST_F(StorageTest, WriteAtomicReportsAFolderInTheWayOrMissing) {
    fs::create_directory(Path("player.save"));
    std::string error;
    EXPECT_FALSE(storage::WriteAtomic(Path("player.save"), "new", &error));
    EXPECT_NE(error.find(Path("player.save")), std::string::npos) << error;
    EXPECT_NE(error.find("directory"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(Path("player.save")));
    EXPECT_EQ(Files(), std::set<std::string>{"player.save"});

    error.clear();
    EXPECT_FALSE(storage::WriteAtomic(Path("missing/player.save"), "new", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST_F(StorageTest, AReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const std::string path = Path("player.save");
    Write(path, "old");
    // Read and search stay allowed, so the old file can still be opened, but no entry can be
    // created or renamed in the folder.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(storage::WriteAtomic(path, "new", &error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(storage::ReadAll(path), "old");
}

TEST_F(StorageTest, ReadRenameDeleteAndExistsReportWhatHappened) {
    std::string error;
    EXPECT_FALSE(storage::ReadAll(Path("none.save"), &error));
    EXPECT_EQ(error, "could not open " + Path("none.save") + ": No such file or directory");
    // Deleting a file that is not there counts as a failure, not as already done.
    EXPECT_FALSE(storage::Delete(Path("none.save"), &error));
    EXPECT_FALSE(storage::Rename(Path("none.save"), Path("b"), &error));

    Write(Path("a"), "a");
    EXPECT_TRUE(storage::FileExists(Path("a")));
    EXPECT_FALSE(storage::FileExists(dir));  // a folder is no file
    ASSERT_TRUE(storage::Rename(Path("a"), Path("b"), &error)) << error;
    EXPECT_FALSE(storage::FileExists(Path("a")));
    EXPECT_EQ(storage::ReadAll(Path("b")), "a");
    ASSERT_TRUE(storage::Delete(Path("b"), &error)) << error;
    EXPECT_TRUE(Files().empty());
}

TEST_F(StorageTest, KeepAsideNeverOverwritesAnEarlierCopy) {
    const std::string path = Path("player.save");
    // Number 1 is taken, so the next copies get 2 and 3. KeepAside moves the file: the path is
    // free afterwards, which is why the last call finds nothing to keep.
    Write(path + ".damaged-1", "kept before");
    Write(path, "broken once");
    EXPECT_EQ(storage::KeepAside(path), path + ".damaged-2");
    Write(path, "broken twice");
    EXPECT_EQ(storage::KeepAside(path), path + ".damaged-3");

    EXPECT_FALSE(storage::FileExists(path));
    EXPECT_EQ(storage::ReadAll(path + ".damaged-1"), "kept before");
    EXPECT_EQ(storage::ReadAll(path + ".damaged-2"), "broken once");
    EXPECT_EQ(storage::ReadAll(path + ".damaged-3"), "broken twice");

    std::string error;
    EXPECT_FALSE(storage::KeepAside(path, &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST_F(StorageTest, DataFolderFollowsOverrideThenVariablesThenHomeAndIsCreated) {
    ::setenv("HOME", Path("home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", Path("xdg").c_str(), 1);
    ::setenv("CAMP_SIEGE_DATA_DIR", Path("env").c_str(), 1);
    // All four sources are set at once, then taken away one by one, so each result shows which
    // comes next in line.
    storage::SetDataDirOverride(Path("cli"));

    EXPECT_EQ(storage::DataFolder(), Path("cli"));
    EXPECT_TRUE(fs::is_directory(Path("cli")));
    storage::SetDataDirOverride("");
    EXPECT_EQ(storage::DataFolder(), Path("env"));
    ::setenv("CAMP_SIEGE_DATA_DIR", "", 1);  // empty counts as unset
    // The XDG folder is shared by many programs and gets camp-siege appended, while the override
    // and CAMP_SIEGE_DATA_DIR are used as they are.
    EXPECT_EQ(storage::DataFolder(), Path("xdg/camp-siege"));
    ::setenv("XDG_DATA_HOME", "relative/dir", 1);  // ignored, as the XDG rules say
    EXPECT_EQ(storage::DataFolder(), Path("home/.local/share/camp-siege"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(storage::DataFolder(), Path("home/.local/share/camp-siege"));
    EXPECT_TRUE(fs::is_directory(Path("home/.local/share/camp-siege")));

    Write(Path("blocked"), "a file where the folder should be");
    storage::SetDataDirOverride(Path("blocked/sub"));
    std::string error;
    // A folder that can't be created is still returned, with the reason in error, so a caller has
    // to look at both.
    EXPECT_EQ(storage::DataFolder(&error), Path("blocked/sub"));
    EXPECT_NE(error.find(Path("blocked/sub")), std::string::npos) << error;
}

// Follows links and keeps only the permission bits, so file type, set-id and sticky bits don't
// count. If stat fails, the test is marked failed and the zeroed struct gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// Something at the path that is not a file: it reads as there but unreadable, at once, and stays as it is.
TEST_F(StorageTest, WhatIsNotARegularFileReadsAsUnreadableWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, "a folder"},
        {"a pipe no one writes to", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "a pipe"},
        {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }, "a device"},
        {"a socket",
         [](const std::string& p) {
             int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             // sun_path is a short fixed array; the strict comparison leaves room for the
             // terminating NUL that strcpy adds. A failed assertion here leaves only the lambda,
             // and the loop goes on.
             ASSERT_LT(p.size(), sizeof addr.sun_path);
             std::strcpy(addr.sun_path, p.c_str());
             // bind creates the socket file, and closing the socket does not remove it.
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
             ::close(s);
         },
         "a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("player.save");
        fs::remove_all(path);
        c.make(path);
        // Opening a pipe for reading normally blocks until a writer opens it, so the read runs on
        // its own thread and the test can notice after five seconds that it hangs.
        auto read = std::async(std::launch::async, [&] { return storage::ReadFile(path); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Recording the failure is not enough: get below would wait for the blocked thread
            // too.
            ADD_FAILURE() << "the read waits";
            ::close(::open(path.c_str(), O_WRONLY));  // a writer comes, and the read ends
        }
        storage::FileRead r = read.get();
        EXPECT_EQ(r.status, storage::FileRead::Status::Unreadable);
        EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_FALSE(storage::FileExists(path));
        EXPECT_EQ(Files(), std::set<std::string>{"player.save"});
    }
}

// Links: the player's own are written through; one that someone else may have made is refused by every
// writer, with the reason, and nothing changes on either side of it.
TEST_F(StorageTest, OnlyLinksThePlayerMadeAreWrittenThrough) {
    const std::string outside = Path("outside");  // where the links point: the file that must not change
    fs::create_directory(outside);
    const std::string target = outside + "/precious";
    struct Case {
        const char* name;
        const char* folderMode;  // the folder the save's link stands in: "private", "shared" (1777)
        bool otherUser;          // the link belongs to someone else
        bool chained;            // the save's own link leads to a second link, in a shared folder
        bool followed;
    };
    const Case cases[] = {
        {"the player's link in a private folder", "private", false, false, true},
        {"the player's link in a folder anyone can write to", "shared", false, false, false},
        {"another user's link in a private folder", "private", true, false, false},
        {"the player's link leading to a link in a shared folder", "private", false, true, false},
    };
    // Gives the four operations one signature, so that each is run against each link case.
    struct Op {
        const char* name;
        std::function<bool(const std::string&, std::string*)> run;
    };
    const Op ops[] = {
        {"write", [](const std::string& p, std::string* e) { return storage::WriteAtomic(p, "new", e); }},
        {"keep aside",
         [](const std::string& p, std::string* e) { return storage::KeepAside(p, e).has_value(); }},
        {"keep a copy",
         [](const std::string& p, std::string* e) { return storage::KeepCopy(p, "copy", e).has_value(); }},
        {"clean temporaries",
         [](const std::string& p, std::string* e) {
             *e = "(none)";
             // This call reports no reason, so (none) marks that there is no text to check. The
             // temporary beside the target carries this process's id and counts as stale; removing
             // it means the link was followed.
             return storage::RemoveStaleTemporaries(p) > 0;
         }},
    };
    for (const Case& c : cases) {
        for (const Op& op : ops) {
            SCOPED_TRACE(std::string(c.name) + ", " + op.name);
            fs::remove_all(Path("data"));
            fs::remove_all(Path("shared"));
            fs::remove_all(outside);
            fs::create_directory(outside);
            Write(target, "precious");
            Write(target + ".tmp-" + std::to_string(::getpid()) + "-0", "a temporary of ours");
            // The umask can take bits from a new folder's mode, so chmod then sets it exactly.
            fs::create_directory(Path("data"));
            fs::create_directory(Path("shared"));
            ::chmod(Path("data").c_str(), c.folderMode == std::string("shared") ? 01777 : 0700);
            ::chmod(Path("shared").c_str(), 01777);
            const std::string save = Path("data/player.save");
            if (c.chained) {
                // The save's own link is in a private folder and would pass alone; only the second
                // one stands in a shared folder, so each step of the chain has to be judged.
                fs::create_symlink(target, Path("shared/hop"));
                fs::create_symlink(Path("shared/hop"), save);
            } else {
                fs::create_symlink(target, save);
            }
            // Giving a file to another user normally needs root, so the owner is pretended: one
            // above our own id is not ours. This stays in force until WriteTarget has been asked,
            // and is reset before the checks.
            storage::SetLinkOwnerForTesting(c.otherUser ? std::optional<unsigned>(::geteuid() + 1)
                                                        : std::nullopt);
            std::string error;
            const bool ok = op.run(save, &error);
            const bool targetGiven = storage::WriteTarget(save).has_value();
            storage::SetLinkOwnerForTesting(std::nullopt);

            EXPECT_TRUE(fs::is_symlink(save));
            EXPECT_EQ(targetGiven, c.followed);
            std::set<std::string> beside;
            for (const auto& e : fs::directory_iterator(outside)) beside.insert(e.path().filename().string());
            const std::set<std::string> before = {"precious",
                                                  "precious.tmp-" + std::to_string(::getpid()) + "-0"};
            if (c.followed) {
                EXPECT_TRUE(ok) << error;
                // What changes depends on the operation: a write alters the content, the others
                // alter the folder's listing.
                EXPECT_TRUE(beside != before || storage::ReadAll(target) != "precious");
            } else {
                EXPECT_FALSE(ok);
                EXPECT_EQ(storage::ReadAll(target), "precious");
                EXPECT_EQ(beside, before);
                if (error != "(none)") {
                    EXPECT_NE(error.find("will not write through the link"), std::string::npos) << error;
                    EXPECT_NE(error.find(c.otherUser ? "another user" : "anyone can write"),
                              std::string::npos)
                        << error;
                }
            }
        }
    }
}

// A rewrite, and a copy kept aside, have the permissions of the file they stand for; a new file the
// usual ones.
TEST_F(StorageTest, RewritesAndCopiesKeepTheFilesPermissions) {
    const std::string path = Path("player.save");
    // 0444 is in the list because a file without write permission still gets replaced, and keeps
    // that mode.
    for (mode_t mode : {0600, 0640, 0664, 0444, 0700}) {
        SCOPED_TRACE(mode);
        fs::remove_all(dir);
        fs::create_directory(dir);
        Write(path, "old");
        ::chmod(path.c_str(), mode);
        std::string error;
        ASSERT_TRUE(storage::WriteAtomic(path, "new", &error)) << error;
        EXPECT_EQ(storage::ReadAll(path), "new");
        EXPECT_EQ(ModeOf(path), mode);
        std::optional<std::string> copy = storage::KeepCopy(path, "copy", &error);
        ASSERT_TRUE(copy) << error;
        EXPECT_EQ(ModeOf(*copy), mode);
    }
    // umask hands out the old mask only while setting a new one, so it is changed and put back at
    // once. With 022 a new file gets 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(storage::WriteAtomic(Path("fresh.save"), "new"));
    EXPECT_EQ(ModeOf(Path("fresh.save")), 0666 & ~mask);
}

// Temporaries left by killed writes go: this process's, a gone process's, and any a day old, since a
// process id is soon handed out again; a fresh one of a live process may still be on its way.
TEST_F(StorageTest, StaleTemporariesGoWhenTheirWriterIsGoneOrTheyAreADayOld) {
    const std::string path = Path("player.save");
    Write(path, "save");
    const std::string me = std::to_string(::getpid());
    struct Case {
        std::string name;
        double hoursOld;
        bool removed;
    };
    // Process 1 is the live writer that is not us. 23 and 25 hours stand on either side of the
    // one-day limit. The id made of twenty nines is too large for 64 bits, yet the name still has
    // our form and the file goes. The last two are old enough but are not temporaries of this
    // save.
    const std::vector<Case> cases = {
        {"player.save.tmp-" + me + "-3", 0, true},
        {"player.save.tmp-2147483000-0", 0, true},  // beyond any pid the system hands out
        {"player.save.tmp-1-0", 0, false},          // a live process, fresh
        {"player.save.tmp-1-1", 25, true},          // a live (or reused) process id, a day old
        {"player.save.tmp-99999999999999999999-0", 25, true},
        {"player.save.tmp-1-2", 23, false},
        {"player.save.tmp-notes", 48, false},  // not a name ours have
        {"other.save.tmp-1-0", 48, false},
    };
    for (const Case& c : cases) {
        Write(Path(c.name), "<Sa");
        const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(c.hoursOld * 3600);
        timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path(c.name).c_str(), times, 0), 0);
    }
    int expected = 0;
    // A bool adds 1, so this comes to four; the return value has to count just the files removed.
    for (const Case& c : cases) expected += c.removed;
    EXPECT_EQ(storage::RemoveStaleTemporaries(path), expected);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(Path(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(path));
}

}  // namespace
}  // namespace camp
