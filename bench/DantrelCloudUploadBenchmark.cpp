// The hosted upload path. Converting an hour-long stereo 48 kHz WAV to the
// 16 kHz mono 32 kbit/s AAC upload, beside the ffmpeg command doing the same
// conversion on one core: the converter must finish within 1.2 times the
// command's wall time. Converting 10 and 120 minutes must each raise the
// peak resident size by less than 64 MB ("residentGrowthMB"), which shows
// the conversion streams. Assembling the request body of a 200 MiB upload
// on disk and sending it to a loopback server must raise the peak resident
// size by less than 32 MiB: the body is read from its file as it goes out.

#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Hosted/DantrelCloudAudioPreparer.h"
#include "VelmoraCore/Engines/Hosted/DantrelCloudEngine.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using dantrel::bench::BenchmarkFolder;
using dantrel::bench::peakResidentKilobytesSinceReset;
using dantrel::bench::resetPeakResident;
using dantrel::bench::run;

const BenchmarkFolder& folder() {
    static const BenchmarkFolder instance("dantrel-cloud-upload-bench");
    return instance;
}

// Speech-band tones with a little noise on each channel, as a stereo 48 kHz
// 16-bit WAV of the given minutes; made once per length.
// A smoke run writes a minute whatever the length asked.
std::filesystem::path stereoWav(int measuredMinutes) {
    const int minutes = dantrel::bench::BenchmarkRun::measuredOrSmoke(measuredMinutes, 1);
    const std::filesystem::path path =
        folder().path() / ("recording-" + std::to_string(minutes) + "min.wav");
    if (!std::filesystem::exists(path)) {
        std::fprintf(stderr, "Writing %d minutes of stereo 48 kHz WAV with ffmpeg...\n", minutes);
        run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "aevalsrc=0.3*sin(2*PI*220*t)+0.02*(random(0)-0.5)|"
             "0.2*sin(2*PI*330*t)+0.02*(random(1)-0.5):s=48000:d=" +
                 std::to_string(minutes * 60),
             "-c:a", "pcm_s16le", path.string()});
    }
    return path;
}

std::filesystem::path convert(const std::filesystem::path& input) {
    return dantrel::test::runTask(velmora::DantrelCloudAudioPreparer::prepare(
                                      input, velmora::HostedCloudUploadPlan::transcodeFirst()))
        .url;
}

void preparerOfHourLongStereoWav(benchmark::State& state) {
    const std::filesystem::path input = stereoWav(60);
    for (auto _ : state) {
        const std::filesystem::path output = convert(input);
        state.PauseTiming();
        std::filesystem::remove(output);
        state.ResumeTiming();
    }
}
BENCHMARK(preparerOfHourLongStereoWav)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

void ffmpegCommandOfHourLongStereoWav(benchmark::State& state) {
    const std::filesystem::path input = stereoWav(60);
    const std::filesystem::path output = folder().path() / "ffmpeg.m4a";
    for (auto _ : state) {
        run({"ffmpeg", "-v", "error", "-y", "-threads", "1", "-i", input.string(), "-ac", "1",
             "-ar", "16000", "-c:a", "aac", "-b:a", "32k", output.string()});
    }
    std::filesystem::remove(output);
}
BENCHMARK(ffmpegCommandOfHourLongStereoWav)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

void preparerResidentGrowth(benchmark::State& state) {
    const std::filesystem::path input = stereoWav(static_cast<int>(state.range(0)));
    long growth = 0;
    for (auto _ : state) {
        resetPeakResident();
        const long before = peakResidentKilobytesSinceReset();
        const std::filesystem::path output = convert(input);
        growth = std::max(growth, peakResidentKilobytesSinceReset() - before);
        std::filesystem::remove(output);
    }
    state.counters["residentGrowthMB"] = double(growth) / 1024.0;
}
BENCHMARK(preparerResidentGrowth)
    ->Arg(10)
    ->Arg(dantrel::bench::BenchmarkRun::measuredOrSmoke(120, 10))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Takes the create request and throws its body away as it arrives.
class DiscardingUploadServer {
public:
    DiscardingUploadServer() {
        server_.routes().Post("/v1/transcriptions",
                              [this](const httplib::Request&, httplib::Response& response,
                                     const httplib::ContentReader& reader) {
                                  // The multipart form of the reader: cpp-httplib insists on it
                                  // for a multipart body.
                                  reader([](const httplib::MultipartFormData&) { return true; },
                                         [this](const char*, std::size_t length) {
                                             received_ += length;
                                             return true;
                                         });
                                  response.status = 201;
                                  response.set_content(R"({"job_id":"job-1"})", "application/json");
                              });
        server_.start();
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.port()); }
    std::size_t received() const { return received_; }

private:
    std::atomic<std::size_t> received_{0};
    dantrel::test::LoopbackHttpServer server_;
};

void uploadOf200MiB(benchmark::State& state) {
    velmora::BootTimeClock machineClock;
    const std::size_t uploadBytes = dantrel::bench::BenchmarkRun::measuredOrSmoke<std::size_t>(
        200ULL * 1024 * 1024, 1024 * 1024);
    const std::filesystem::path audio = folder().path() / "upload.m4a";
    {
        std::ofstream out(audio, std::ios::binary);
        const std::vector<char> block(1 << 20, 'a');
        for (std::size_t written = 0; written < uploadBytes; written += block.size()) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    DiscardingUploadServer server;
    QNetworkAccessManager network;
    velmora::ProviderHTTPTransport transport(network, machineClock);
    const velmora::DantrelCloudEngine engine(
        QUrl(server.origin()),
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        velmora::CloudProviderConsent(
            velmora::AppPreferences(std::make_shared<velmora::UserDefaultsStore>(
                QString::fromStdString((folder().path() / "settings.json").string())))),
        transport, {}, 600);
    const auto upload = [&] {
        const QString boundary = QStringLiteral("Boundary-bench");
        const std::filesystem::path body = velmora::DantrelCloudEngine::buildMultipartBodyFile(
            boundary, QStringLiteral("recording_final"), std::nullopt, audio,
            QStringLiteral("upload.m4a"), QStringLiteral("audio/mp4"));
        const velmora::ProviderHTTPResponse response = dantrel::test::runTask(
            transport.send(engine.createJobRequest(boundary, body, QStringLiteral("token"))));
        std::filesystem::remove(body);
        if (response.statusCode != 201) {
            throw std::runtime_error("the upload was not accepted");
        }
    };
    // The process's first upload sets up what every later one shares (the
    // network stack's threads and their heaps): one upload before
    // measuring, so the growth is the upload's own in every repetition.
    upload();
    long growth = 0;
    for (auto _ : state) {
        resetPeakResident();
        const long before = peakResidentKilobytesSinceReset();
        upload();
        growth = std::max(growth, peakResidentKilobytesSinceReset() - before);
    }
    std::filesystem::remove(audio);
    state.counters["residentGrowthMB"] = double(growth) / 1024.0;
    state.counters["receivedMiB"] = double(server.received()) / (1024.0 * 1024.0);
}
BENCHMARK(uploadOf200MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(2));

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("com.dantrel.*.info=false"));
    dantrel::bench::pinToOneCore();
    return dantrel::bench::BenchmarkRun::runSelected();
}
