/*
 * Passes write requests from callers to one disk thread through a single waiting slot guarded by a
 * mutex. Write fills the slot, Run waits out the interval, and WriteWaiting empties the slot and
 * does the disk work unlocked; Finish cuts the interval short and waits for the outcome. In
 * after-frames mode no thread is started, and PumpAll or Finish writes on the caller's thread
 * instead. Writers alive are kept in a global list for FinishAll and PumpAll, which take the
 * list's lock before a writer's own, so code holding a writer's lock must not ask for the list's.
 */
#include "platform/io/BackgroundWriter.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/io/Storage.h"

namespace camp {

namespace {
std::atomic<bool> gAfterFrames{false};
std::atomic<std::uint64_t> gTotalWrites{0};
std::mutex gLiveMutex;
std::vector<BackgroundWriter*>& Live() {
    static std::vector<BackgroundWriter*> live;
    return live;
}
}  // namespace

BackgroundWriter::BackgroundWriter(std::chrono::milliseconds minInterval, WriteFn write)
    : minInterval_(minInterval),
      write_(write ? std::move(write)
                   : WriteFn([](const std::string& path, const std::string& bytes, std::string* error) {
                         return storage::WriteAtomic(path, bytes, error);
                     })) {
    std::lock_guard lock(gLiveMutex);
    Live().push_back(this);
}

BackgroundWriter::~BackgroundWriter() {
    {
        std::lock_guard lock(gLiveMutex);
        // Leaving the list comes first, so that FinishAll and PumpAll cannot reach a writer being
        // torn down. Both hold the list's lock while they work, so this waits for them to end.
        std::erase(Live(), this);
    }
    Finish();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::FinishAll() {
    std::lock_guard lock(gLiveMutex);
    for (BackgroundWriter* w : Live()) w->Finish();
}

void BackgroundWriter::Write(std::string path, std::string bytes) {
    {
        std::lock_guard lock(mutex_);
        waiting_ = Job{std::move(path), std::move(bytes)};
        failed_.reset();  // this one is newer than whatever failed
        // Checked and started under the lock, so two first requests cannot both start a thread.
        if (!gAfterFrames && !thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
}

bool BackgroundWriter::Finish(std::string* error) {
    std::unique_lock lock(mutex_);
    auto settle = [&] {
        if (gAfterFrames) {
            if (waiting_) WriteWaiting(lock);
            return;
        }
        hurry_ = true;
        wake_.notify_all();
        idle_.wait(lock, [&] { return Idle(); });
        hurry_ = false;
    };
    settle();
    if (failed_) {  // one more try before the game goes where it may not come back from
        waiting_ = std::move(failed_);
        failed_.reset();
        settle();
    }
    if (!tally_.lastOk && error) *error = tally_.lastFailure;
    return tally_.lastOk;
}

std::uint64_t BackgroundWriter::writesAttempted() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

BackgroundWriter::Tally BackgroundWriter::tally() const {
    std::lock_guard lock(mutex_);
    return tally_;
}

void BackgroundWriter::WriteAfterFrames(bool on) {
    gAfterFrames = on;
}

void BackgroundWriter::PumpAll() {
    if (!gAfterFrames) return;
    std::lock_guard live(gLiveMutex);
    for (BackgroundWriter* w : Live()) {
        std::unique_lock lock(w->mutex_);
        // The same interval as in Run, but tested once per call instead of slept through.
        if (w->waiting_ && !w->busy_ && std::chrono::steady_clock::now() >= w->lastStart_ + w->minInterval_)
            w->WriteWaiting(lock);
    }
}

std::uint64_t BackgroundWriter::TotalWrites() {
    return gTotalWrites;
}

void BackgroundWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || waiting_; });
        if (!waiting_) return;  // stopped with nothing left
        // Requests that come while we wait out the interval replace this one.
        wake_.wait_until(lock, lastStart_ + minInterval_, [&] { return stop_ || hurry_; });
        WriteWaiting(lock);
    }
}

void BackgroundWriter::WriteWaiting(std::unique_lock<std::mutex>& lock) {
    Job job = std::move(*waiting_);
    waiting_.reset();
    // Set before the lock is dropped: the slot is empty by now, and busy_ alone keeps Idle false
    // during the disk work. A Write arriving meanwhile simply refills the slot.
    busy_ = true;
    lastStart_ = std::chrono::steady_clock::now();
    lock.unlock();
    std::string error;
    bool ok = write_(job.path, job.bytes, &error);
    if (!ok) spdlog::error("could not write {}: {}; the next save tries again", job.path, error);
    lock.lock();
    ++attempts_;
    ++gTotalWrites;
    busy_ = false;
    ++(ok ? tally_.written : tally_.failed);
    tally_.lastOk = ok;
    if (!ok) tally_.lastFailure = error;
    // With a newer request waiting, the failed one is dropped, since retrying it later would put
    // older bytes over newer ones.
    if (!ok && !waiting_) failed_ = std::move(job);
    idle_.notify_all();
}

}  // namespace camp
