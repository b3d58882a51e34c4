// A 500 MB file from a loopback HTTP server, fetched through the hub
// transport's streaming download and by the curl command from the same
// address. The server makes the body as it sends it, so neither the server
// nor the client needs the file in memory. The transport must finish within
// 1.2 times the curl command's wall time, and the process's peak resident
// size may grow by less than 16 MB while it runs ("residentGrowthMB").

#include "Kestrune/Shared/Download/HubSession.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Support/LoopbackHttpServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using dantrel::bench::BenchmarkFolder;
using dantrel::bench::peakResidentKilobytesSinceReset;
using dantrel::bench::resetPeakResident;
using dantrel::bench::run;

// 500 MiB; 1 MiB in a smoke run.
const std::int64_t fileSize =
    dantrel::bench::BenchmarkRun::measuredOrSmoke<std::int64_t>(500LL * 1024 * 1024, 1024 * 1024);

// Serves `fileSize` bytes at /model.bin, written in blocks from one fixed
// buffer.
class LargeFileServer {
public:
    LargeFileServer() {
        block_.fill('m');
        server_.routes().Get(
            "/model.bin", [this](const httplib::Request&, httplib::Response& response) {
                response.set_content_provider(
                    static_cast<std::size_t>(fileSize), "application/octet-stream",
                    [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                        const std::size_t count = std::min(
                            {length, block_.size(), static_cast<std::size_t>(fileSize) - offset});
                        return sink.write(block_.data(), count);
                    });
            });
        server_.start();
    }

    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(server_.port()) + "/model.bin";
    }

private:
    std::array<char, 64 * 1024> block_{};
    dantrel::test::LoopbackHttpServer server_;
};

const LargeFileServer& server() {
    static const LargeFileServer instance;
    return instance;
}

const BenchmarkFolder& folder() {
    static const BenchmarkFolder instance("kestrune-hub-download-bench");
    return instance;
}

void checkLanded(const std::filesystem::path& file) {
    if (std::filesystem::file_size(file) != static_cast<std::uintmax_t>(fileSize)) {
        throw std::runtime_error("the downloaded file has the wrong size");
    }
}

void throughput(benchmark::State& state) {
    state.counters["MB/s"] = benchmark::Counter(double(fileSize) / (1024.0 * 1024.0),
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void hubSessionDownload(benchmark::State& state) {
    const kestrune::HubSession session(std::nullopt, std::chrono::seconds(1800));
    const kestrune::HubRequest request{server().url(), std::nullopt, ""};
    const std::filesystem::path file = folder().path() / "hub.bin";
    std::int64_t reported = 0;
    const kestrune::HubSession::ByteProgress progress = [&reported](std::int64_t written,
                                                                    std::int64_t) {
        reported = written;
    };
    // The process's first download sets up what every later one shares (the
    // loopback server's threads and their heaps, in this process too): one
    // download before measuring, so the growth is the transport's own in
    // every repetition.
    if (session.download(request, file, progress) != 200) {
        state.SkipWithError("the server did not answer 200");
        return;
    }
    std::filesystem::remove(file);
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakResident();
        const long before = peakResidentKilobytesSinceReset();
        state.ResumeTiming();
        if (session.download(request, file, progress) != 200) {
            state.SkipWithError("the server did not answer 200");
            break;
        }
        state.PauseTiming();
        growth = std::max(growth, double(peakResidentKilobytesSinceReset() - before) / 1024.0);
        checkLanded(file);
        std::filesystem::remove(file);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(reported);
    state.counters["residentGrowthMB"] = growth;
    throughput(state);
}
BENCHMARK(hubSessionDownload)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(5));

void curlCommand(benchmark::State& state) {
    const std::filesystem::path file = folder().path() / "curl.bin";
    for (auto _ : state) {
        run({"curl", "--silent", "--fail", "--noproxy", "*", "--output", file.string(),
             server().url()});
        state.PauseTiming();
        checkLanded(file);
        std::filesystem::remove(file);
        state.ResumeTiming();
    }
    throughput(state);
}
BENCHMARK(curlCommand)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(5));

} // namespace

int main(int argc, char** argv) {
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    server();
    return dantrel::bench::BenchmarkRun::runSelected();
}
