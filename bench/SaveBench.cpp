// One save (serialise the record, write it through a temporary file and a rename) beside a plain write
// of the same bytes to the same folder: the price of never leaving a torn save. Then what a save costs the
// frame now that a writer of its own takes the bytes, and how many writes a burst of saves makes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/SaveData.h"
#include "platform/io/BackgroundWriter.h"
#include "platform/io/Storage.h"

namespace {

camp::SaveData Record() {
    camp::SaveData d;
    d.saveName = "player";
    d.playerSaveData = camp::PlayerSaveData{};
    d.playerSaveData->currency = 12345.5f;
    d.playerUpgradesData = camp::PlayerUpgradesData{};
    d.playerUpgradesData->unlockableFencesSaveData =
        std::vector<camp::UnlockableFencesSaveData>{{0, 150, true}, {1, 1200, false}};
    return d;
}

std::filesystem::path Folder() {
    auto p = std::filesystem::temp_directory_path() / "camp-bench";
    std::filesystem::create_directories(p);
    return p;
}

void BM_SaveAtomic(benchmark::State& state) {
    camp::SaveData d = Record();
    std::string path = (Folder() / "bench.save").string();
    for (auto _ : state) {
        std::string error;
        bool ok = camp::storage::WriteAtomic(path, camp::savefile::Write(d), &error);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_SaveAtomic);

void BM_SerialiseOnly(benchmark::State& state) {
    camp::SaveData d = Record();
    for (auto _ : state) benchmark::DoNotOptimize(camp::savefile::Write(d));
}
BENCHMARK(BM_SerialiseOnly);

void BM_RawWriteSameBytes(benchmark::State& state) {
    std::string bytes = camp::savefile::Write(Record());
    std::string path = (Folder() / "raw.save").string();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
BENCHMARK(BM_RawWriteSameBytes);

double& RawWriteSeconds() {
    static double s = 0;
    return s;
}

void BM_RawWriteForComparison(benchmark::State& state) {
    std::string bytes = camp::savefile::Write(Record());
    std::string path = (Folder() / "raw.save").string();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    RawWriteSeconds() = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                        static_cast<double>(state.iterations());
}
BENCHMARK(BM_RawWriteForComparison)->UseRealTime();

// What the frame pays for SaveManager.Save now: the record serialised and handed to the writer.
void BM_SaveOnTheFrame(benchmark::State& state) {
    camp::SaveData d = Record();
    std::string path = (Folder() / "frame.save").string();
    camp::BackgroundWriter writer;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) writer.Write(path, camp::savefile::Write(d));
    double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                  static_cast<double>(state.iterations());
    writer.Finish();
    if (RawWriteSeconds() > 0) state.counters["xRawWrite"] = each / RawWriteSeconds();
    state.SetLabel("goal: xRawWrite <= 0.5");
}
BENCHMARK(BM_SaveOnTheFrame)->UseRealTime();

// A hundred saves within one second, as a fence paying up step by step asks for them.
void BM_SaveBurst(benchmark::State& state) {
    camp::SaveData d = Record();
    std::string path = (Folder() / "burst.save").string();
    for (auto _ : state) {
        camp::BackgroundWriter writer;
        for (int i = 0; i < 100; ++i) {
            d.playerSaveData->currency = static_cast<float>(i);
            writer.Write(path, camp::savefile::Write(d));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        writer.Finish();
        state.counters["writes"] = static_cast<double>(writer.writesAttempted());
    }
    state.SetLabel("goal: writes <= 10 for 100 saves");
}
BENCHMARK(BM_SaveBurst)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
