// The conversion a user's machine runs once after downloading Parakeet v3:
// ParakeetCheckpointConverter::convert on the publisher's checkpoint (the
// hub client's snapshot the suite's Parakeet setup fetched) into an empty
// folder, with LibTorch at the threads it picks itself.
//
// - BM_Convert/ParakeetV3: the wall time of one conversion, and its memory:
//   "peak_resident_mb", the process's peak resident size during the
//   conversion (the checkpoint is mapped, so the pages of it that were read
//   count); "peak_growth_mb", what that peak added to the resident size
//   before; "peak_anonymous_growth_mb", what the conversion added at most to
//   the memory of the process's own (not the mapped file's pages), sampled
//   every 5 ms; "checkpoint_mb" and
//   "written_mb", the sizes read and written.
//
// Skipped, with the reason, when the checkpoint is not in the test cache.

#include "Kestrune/ASR/Parakeet/Conversion/ParakeetCheckpoint.h"
#include "Kestrune/ASR/Parakeet/Conversion/ParakeetCheckpointConverter.h"
#include "Kestrune/Repo.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Support/ParakeetRealSpeech.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using dantrel::bench::BenchmarkRun;
using dantrel::bench::ParakeetRealSpeech;

constexpr double megabyte = 1024.0 * 1024.0;

// The process's resident memory of its own (heap and other anonymous
// mappings), in kilobytes.
long anonymousResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("RssAnon:")) {
            return std::stol(line.substr(8));
        }
    }
    return 0;
}

// The most anonymous resident memory seen while it exists, over what there
// was when it was made, sampled on a thread of its own.
class AnonymousPeakSampler {
public:
    AnonymousPeakSampler()
        : sampler_([this](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                peakKilobytes_.store(std::max(peakKilobytes_.load(), anonymousResidentKilobytes()));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }) {}

    long growthKilobytes() const { return peakKilobytes_.load() - startKilobytes_; }

private:
    const long startKilobytes_ = anonymousResidentKilobytes();
    std::atomic<long> peakKilobytes_{startKilobytes_};
    std::jthread sampler_;
};

double folderMegabytes(const std::filesystem::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            bytes += entry.file_size();
        }
    }
    return double(bytes) / megabyte;
}

void BM_ConvertParakeetV3(benchmark::State& state) {
    if (const std::string absent = ParakeetRealSpeech::checkpointMissing(); !absent.empty()) {
        BenchmarkRun::skip(state, absent);
        return;
    }
    const std::filesystem::path checkpointFolder =
        ParakeetRealSpeech::checkpointFolder().toStdString();
    const std::optional<kestrune::ParakeetCheckpoint> checkpoint =
        kestrune::ParakeetCheckpoint::forRepo(kestrune::Repo::parakeetV3);
    const dantrel::bench::BenchmarkFolder scratch("dantrel-bench-parakeet-conversion");
    const std::filesystem::path modelFolder = scratch.path() / "parakeet-tdt-0.6b-v3";
    double peakResident = 0;
    double peakGrowth = 0;
    double peakAnonymousGrowth = 0;
    double written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(modelFolder);
        std::filesystem::create_directory(modelFolder);
        dantrel::bench::resetPeakResident();
        const double before = dantrel::bench::residentMegabytes();
        state.ResumeTiming();
        try {
            const AnonymousPeakSampler sampler;
            kestrune::ParakeetCheckpointConverter::convert(*checkpoint, checkpointFolder,
                                                           modelFolder);
            peakAnonymousGrowth = double(sampler.growthKilobytes()) / 1024.0;
        } catch (const std::exception& failure) {
            state.SkipWithError((std::string("the conversion failed: ") + failure.what()).c_str());
            return;
        }
        state.PauseTiming();
        peakResident = double(dantrel::bench::peakResidentKilobytesSinceReset()) / 1024.0;
        peakGrowth = peakResident - before;
        written = folderMegabytes(modelFolder);
        state.ResumeTiming();
    }
    state.counters["peak_resident_mb"] = peakResident;
    state.counters["peak_growth_mb"] = peakGrowth;
    state.counters["peak_anonymous_growth_mb"] = peakAnonymousGrowth;
    state.counters["checkpoint_mb"] =
        double(std::filesystem::file_size(checkpointFolder / "model.safetensors")) / megabyte;
    state.counters["written_mb"] = written;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The LibTorch back end of this build, which the converter opens.
    setenv("KESTRUNE_TORCH_MODULE", KESTRUNE_TORCH_MODULE_FILE, 0);
    if (!BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    benchmark::RegisterBenchmark("BM_Convert/ParakeetV3", BM_ConvertParakeetV3)
        ->Iterations(BenchmarkRun::iterations(2))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return BenchmarkRun::runSelected();
}
