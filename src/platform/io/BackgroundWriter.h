// Writes files off the frame. A request hands the bytes over and returns at once; one thread writes them.
// A newer request replaces one still waiting, and writes come at most every `minInterval`, so a burst of
// requests costs a few writes. Writes keep the order of the requests: the file on disk is always one whole
// record that was asked for, never older than one already written.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace camp {

class BackgroundWriter {
public:
    // How one request reaches the disk: by default a write through a temporary file and a rename.
    using WriteFn =
        std::function<bool(const std::string& path, const std::string& bytes, std::string* error)>;

    explicit BackgroundWriter(std::chrono::milliseconds minInterval = std::chrono::milliseconds(200),
                              WriteFn write = {});
    ~BackgroundWriter();  // finishes what was asked for, then stops its thread
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Queues `bytes` for `path`, replacing a request that has not begun.
    void Write(std::string path, std::string bytes);
    // Waits until the newest request is written or has failed, without the interval's wait; a newest
    // request that failed before is tried once more. True if it is on disk (or nothing was asked);
    // otherwise `error` says why not. Quits, scene changes and going to the background call this.
    bool Finish(std::string* error = nullptr);
    // Every writer alive, one after the other.
    static void FinishAll();

    std::uint64_t writesAttempted() const;

    // What the writes so far came to, for whoever tells the player: a record is on disk only once it
    // counts in `written`. Read it on the caller's own thread; the writer's thread only counts.
    struct Tally {
        std::uint64_t written = 0;
        std::uint64_t failed = 0;
        bool lastOk = true;       // the newest write that settled landed
        std::string lastFailure;  // why the newest failed write failed
    };
    Tally tally() const;

    // Where a program may start no thread (the browser): from now on no writer starts one. Requests wait
    // for PumpAll, which the main loop calls after each frame, or for Finish; coalescing and the interval
    // are the same. Switch it only while no writer is alive.
    static void WriteAfterFrames(bool on = true);
    // Writes each writer's waiting request whose interval has passed. Nothing to do while writers have
    // their thread.
    static void PumpAll();
    // Writes attempted by every writer so far.
    static std::uint64_t TotalWrites();

private:
    struct Job {
        std::string path;
        std::string bytes;
    };
    void Run();
    // Writes the waiting request; called and returns with the lock held.
    void WriteWaiting(std::unique_lock<std::mutex>& lock);
    bool Idle() const { return !waiting_ && !busy_; }

    const std::chrono::milliseconds minInterval_;
    const WriteFn write_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // to the thread: a request, a hurry or the stop
    std::condition_variable idle_;  // from the thread: a write settled
    std::optional<Job> waiting_;
    std::optional<Job> failed_;  // the newest request, when its write failed and nothing newer came
    bool busy_ = false;
    bool hurry_ = false;  // someone waits in Finish: no interval now
    bool stop_ = false;
    std::uint64_t attempts_ = 0;
    Tally tally_;
    std::chrono::steady_clock::time_point lastStart_{};
    std::thread thread_;  // started by the first request
};

}  // namespace camp
