// One save (serialise the record, write it through a temporary file and a rename) beside a plain write
// of the same bytes to the same folder: the price of never leaving a torn save.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/SaveData.h"
#include "platform/Storage.h"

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

}  // namespace
