// The background writer: bursts collapse to few writes, order is kept, a quit waits for the last record,
// and a failing write is logged, kept and tried again.
#include "platform/io/BackgroundWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace camp {
namespace {

using namespace std::chrono_literals;

// A disk the test controls: it records what reaches it, can hold a write until opened, and can fail.
struct FakeDisk {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> written;  // bytes, in the order they landed
    int started = 0;
    bool open = true;
    int failuresLeft = 0;

    BackgroundWriter::WriteFn Fn() {
        return [this](const std::string&, const std::string& bytes, std::string* error) {
            std::unique_lock lock(m);
            ++started;
            cv.notify_all();
            cv.wait(lock, [&] { return open; });
            if (failuresLeft > 0) {
                --failuresLeft;
                *error = "disk full";
                return false;
            }
            written.push_back(bytes);
            return true;
        };
    }
    void Hold() {
        std::lock_guard lock(m);
        open = false;
    }
    void Open() {
        {
            std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
    void WaitStarted(int n) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return started >= n; });
    }
};

TEST(BackgroundWriterTest, ABurstCollapsesToTheWriteUnderWayAndTheNewestRecord) {
    FakeDisk disk;
    BackgroundWriter writer(0ms, disk.Fn());
    disk.Hold();
    writer.Write("save", "record 1");
    disk.WaitStarted(1);  // record 1 is being written while the rest of the burst comes
    for (int i = 2; i <= 100; ++i) writer.Write("save", "record " + std::to_string(i));
    disk.Open();
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(disk.written, (std::vector<std::string>{"record 1", "record 100"}));
    EXPECT_EQ(writer.writesAttempted(), 2u);
}

// A quit while a write is under way and a newer record waits: the writer goes only once the newest is on
// disk, and never after an older one.
TEST(BackgroundWriterTest, AQuitInTheMiddleWaitsForTheNewestRecord) {
    FakeDisk disk;
    std::thread opener;
    {
        BackgroundWriter writer(0ms, disk.Fn());
        disk.Hold();
        writer.Write("save", "old");
        disk.WaitStarted(1);
        writer.Write("save", "new");
        opener = std::thread([&] {
            std::this_thread::sleep_for(20ms);  // the quit is already waiting by then, or soon will be
            disk.Open();
        });
    }  // the quit
    opener.join();
    EXPECT_EQ(disk.written, (std::vector<std::string>{"old", "new"}));
}

TEST(BackgroundWriterTest, AFailedWriteIsTriedAgainAtTheFinishAndByTheNextSave) {
    struct Case {
        const char* name;
        int failures;        // in a row, from the first write
        bool finishOk;       // what Finish reports after one request
        const char* onDisk;  // after a second request and Finish
    };
    const Case cases[] = {
        {"one failure: the finish's retry lands it", 1, true, "second"},
        {"two failures: the finish reports it", 2, false, "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        disk.failuresLeft = c.failures;
        BackgroundWriter writer(0ms, disk.Fn());
        writer.Write("save", "first");
        std::string error;
        EXPECT_EQ(writer.Finish(&error), c.finishOk);
        if (!c.finishOk) {
            EXPECT_EQ(error, "disk full");
        }
        EXPECT_EQ(disk.written.empty(), !c.finishOk);
        writer.Write("save", "second");
        EXPECT_TRUE(writer.Finish());
        ASSERT_FALSE(disk.written.empty());
        EXPECT_EQ(disk.written.back(), c.onDisk);
    }
}

// Through the real file system: a folder that is not there fails the write, which is kept and lands once
// the folder exists; the file is whole and the newest record.
TEST(BackgroundWriterTest, RealWritesFailIntoAMissingFolderAndLandLater) {
    auto dir = std::filesystem::temp_directory_path() / ("camp-writer-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string path = (dir / "player.save").string();
    BackgroundWriter writer;
    writer.Write(path, "<SaveData>one</SaveData>");
    writer.Write(path, "<SaveData>two</SaveData>");
    std::string error;
    EXPECT_FALSE(writer.Finish(&error));
    EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(writer.Finish());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "<SaveData>two</SaveData>");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
    std::filesystem::remove_all(dir);
}

// Without threads (the browser) the writes happen after frames: a burst between two frames is one write of
// the newest record, the interval holds back the next, and a finish writes at once.
TEST(BackgroundWriterTest, AfterFramesABurstIsOneWriteAndTheIntervalHoldsTheNext) {
    BackgroundWriter::WriteAfterFrames();
    struct Restore {
        ~Restore() { BackgroundWriter::WriteAfterFrames(false); }
    } restore;
    FakeDisk disk;
    BackgroundWriter writer(1h, disk.Fn());
    for (int i = 1; i <= 5; ++i) writer.Write("save.xml", std::to_string(i));
    EXPECT_TRUE(disk.written.empty());  // nothing during the frame
    BackgroundWriter::PumpAll();
    EXPECT_EQ(disk.written, std::vector<std::string>{"5"});
    writer.Write("save.xml", "6");
    writer.Write("save.xml", "7");
    BackgroundWriter::PumpAll();  // within the interval: it waits
    EXPECT_EQ(disk.written.size(), 1u);
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(disk.written, (std::vector<std::string>{"5", "7"}));
    disk.failuresLeft = 1;
    writer.Write("save.xml", "8");
    std::string error;
    EXPECT_TRUE(writer.Finish(&error)) << error;  // failed once, written on the second try
    EXPECT_EQ(disk.written.back(), "8");
    EXPECT_EQ(writer.writesAttempted(), 4u);
}

}  // namespace
}  // namespace camp
