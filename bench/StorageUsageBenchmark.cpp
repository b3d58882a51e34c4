// One storage measurement of the diagnostics page over a data folder of
// 20,000 retained recordings and 300 meeting folders (each with audio and a
// transcript), beside `du -sb` of the same tree, the command-line floor for
// visiting every file and adding its size. The measurement must stay within
// 1.5 times the `du` time; the page runs it on a worker thread.

#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Library/Data/DataManagementSupportUsage.h"
#include "VelmoraCore/Support/FileOperations.h"

#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// 1k recordings in a smoke run.
const int recordingCount = dantrel::bench::BenchmarkRun::measuredOrSmoke(20'000, 1'000);
constexpr int meetingCount = 300;

void writeBytes(const fs::path& path, std::size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// The data folder, made once and removed at the end.
class DataTree {
public:
    static const DataTree& shared() {
        static const DataTree instance;
        return instance;
    }

    DataTree() : folder_("dantrel-storage-bench") {
        locations_ = velmora::VelmoraDataLocations::make(folder_.path() / "com.dantrel.direct",
                                                         velmora::FileOperations::standard());
        fs::create_directories(locations_.retainedRecordingsDirectory);
        fs::create_directories(locations_.meetingsDirectory);
        fs::create_directories(locations_.modelsDirectory);
        writeBytes(locations_.historyStoreURL, 4'096'000);
        writeBytes(locations_.historyStoreURL.string() + "-wal", 400'000);
        writeBytes(locations_.historyStoreURL.string() + "-shm", 32'768);
        char name[40];
        for (int index = 0; index < recordingCount; ++index) {
            std::snprintf(name, sizeof name, "recording-%05d.wav", index);
            writeBytes(locations_.retainedRecordingsDirectory / name, 512 + index % 97);
        }
        for (int index = 0; index < meetingCount; ++index) {
            std::snprintf(name, sizeof name, "meeting-%03d", index);
            const fs::path meeting = locations_.meetingsDirectory / name;
            fs::create_directories(meeting);
            writeBytes(meeting / "audio.m4a", 2048 + index);
            writeBytes(meeting / "transcript.json", 700);
        }
        writeBytes(locations_.modelsDirectory / "ggml-base.bin", 1'000'000);
    }

    const velmora::VelmoraDataLocations& locations() const { return locations_; }
    const fs::path& root() const { return locations_.applicationSupportDirectory; }

private:
    dantrel::bench::BenchmarkFolder folder_;
    velmora::VelmoraDataLocations locations_;
};

void storageMeasurementOfTwentyThousandRecordings(benchmark::State& state) {
    const DataTree& tree = DataTree::shared();
    const auto operations = velmora::FileOperations::standard();
    for (auto _ : state) {
        const velmora::VelmoraDataUsageSnapshot snapshot =
            velmora::DataManagementSupport::makeUsageSnapshot(tree.locations(), *operations);
        if (snapshot.retainedRecordingsBytes == 0 || snapshot.meetingsBytes == 0) {
            state.SkipWithError("unexpected measurement");
        }
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(storageMeasurementOfTwentyThousandRecordings)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void duCommandOfTheSameTree(benchmark::State& state) {
    const DataTree& tree = DataTree::shared();
    for (auto _ : state) {
        dantrel::bench::run({"sh", "-c", "du -sb \"$0\" > /dev/null", tree.root().string()});
    }
}
BENCHMARK(duCommandOfTheSameTree)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("com.dantrel.*.info=false"));
    DataTree::shared();
    return dantrel::bench::BenchmarkRun::runSelected();
}
