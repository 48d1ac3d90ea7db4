#include "platform/io/Storage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace camp {
namespace {

namespace fs = std::filesystem;

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }

    static constexpr const char* kVariables[] = {"CAMP_SIEGE_DATA_DIR", "XDG_DATA_HOME", "HOME"};
    std::map<std::string, std::string> savedEnv;
    std::string dir;
};

TEST_F(StorageTest, WriteAtomicCreatesAndReplacesWholeFilesAndLeavesNoTemporaries) {
    const std::string path = Path("player.save");
    std::string big(100000, 'x');
    big[5] = '\0';  // bytes, not text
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
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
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
    storage::SetDataDirOverride(Path("cli"));

    EXPECT_EQ(storage::DataFolder(), Path("cli"));
    EXPECT_TRUE(fs::is_directory(Path("cli")));
    storage::SetDataDirOverride("");
    EXPECT_EQ(storage::DataFolder(), Path("env"));
    ::setenv("CAMP_SIEGE_DATA_DIR", "", 1);  // empty counts as unset
    EXPECT_EQ(storage::DataFolder(), Path("xdg/camp-siege"));
    ::setenv("XDG_DATA_HOME", "relative/dir", 1);  // ignored, as the XDG rules say
    EXPECT_EQ(storage::DataFolder(), Path("home/.local/share/camp-siege"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(storage::DataFolder(), Path("home/.local/share/camp-siege"));
    EXPECT_TRUE(fs::is_directory(Path("home/.local/share/camp-siege")));

    Write(Path("blocked"), "a file where the folder should be");
    storage::SetDataDirOverride(Path("blocked/sub"));
    std::string error;
    EXPECT_EQ(storage::DataFolder(&error), Path("blocked/sub"));
    EXPECT_NE(error.find(Path("blocked/sub")), std::string::npos) << error;
}

}  // namespace
}  // namespace camp
