// Decoding real speech with the real Whisper weights of the test cache
// (tiny.en and base.en), the suite's espeak-ng dictation sentences composed
// into passages of whole sentences padded with silence to the duration, in
// the 16 kHz WAV a dictation records. Every decoder gets the same file, the
// same threads (the program's own count, "decoding threads" in the context)
// and English (but where said otherwise):
//
// - BM_Decode/Dantrel/<model>/seconds:10: the program's engine path, the
//   file read by the engines' sample reader and decoded through
//   WhisperContext with the decoding settings a dictation reads (greedy,
//   non-speech tokens suppressed, no previous text), ggml f16 weights;
// - BM_Decode/DantrelEngine/<model>/seconds:10: the same file through the
//   whole local engine of a dictation (WhisperLocalEngine with the model
//   manager's shared context, its worker threads and analysis); and
//   DantrelEngineDetectingLanguage: the same with the language setting left
//   at its default, "auto", which leaves the language to whisper.cpp: it
//   detects it, even with an English-only model, before decoding;
// - BM_Decode/WhisperCli/<model>/seconds:10: whisper.cpp's own program on
//   the same weights, greedy with timestamps (-bs 1 -sns, as the program
//   decodes: without them the decoder takes other paths), timed by its own
//   report: total time minus load time (the process's start and its model
//   load left out);
// - BM_Decode/FasterWhisper/<model>/<compute type>/seconds:10: faster-whisper
//   (Tests/RealSpeech/peer_timing.py) greedy, with CTranslate2 at float32 and
//   at int8, the model loaded before the timed decodes;
// - BM_ModelLoad/<model>: WhisperContext's creation from the file, with the
//   process's resident size after the load ("resident_after_load_mb") and
//   what the load added to it ("load_growth_mb");
// - BM_DecodeLength/<decoder>/base.en/seconds:S: how the decode grows from
//   5 to 60 s of speech, for the program and for whisper-cli.
//
// Each decode's word error rate against what was said ("wer", the suite's
// one measure) shows the decoders heard the same. Needs the test cache
// (ctest's RealSpeechWeights fixture fills it).

#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Support/PeerDecoders.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/SpokenPassage.h"
#include "Support/RunTask.h"
#include "Support/SpokenPassages.h"
#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Engines/TranscriptionAudioSampleReader.h"
#include "VelmoraCore/Engines/Whisper/WhisperAdvancedParams.h"
#include "VelmoraCore/Engines/Whisper/WhisperContext.h"
#include "VelmoraCore/Engines/Whisper/WhisperDecodingParameters.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperLog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <whisper.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using dantrel::bench::BenchmarkRun;
using dantrel::test::RealSpeechCache;
using dantrel::test::SpokenPassage;

const QString english = QStringLiteral("en");

dantrel::bench::BenchmarkFolder& folder() {
    static dantrel::bench::BenchmarkFolder made("dantrel-bench-real-speech");
    return made;
}

int threads() {
    return velmora::WhisperDecodingParameters::decodingThreadCount();
}

const SpokenPassage* passage(benchmark::State& state, int seconds) {
    static dantrel::bench::SpokenPassages passages(folder().path());
    return passages.passage(state, seconds);
}

void reportWordErrorRate(benchmark::State& state, const SpokenPassage& spoken,
                         const QString& heard) {
    dantrel::bench::SpokenPassages::reportWordErrorRate(state, spoken, heard);
}

// The decoding settings a dictation reads, from settings left at their
// defaults.
velmora::WhisperAdvancedParams dictationSettings() {
    const velmora::UserDefaultsStore defaults(
        QString::fromStdString((folder().path() / "settings.json").string()));
    return velmora::WhisperAdvancedParams::from(defaults, true);
}

void decodeWithDantrel(benchmark::State& state, const QString& model, int seconds) {
    const SpokenPassage* const spoken = passage(state, seconds);
    if (spoken == nullptr) {
        return;
    }
    const auto context = velmora::WhisperContext::createContextSynchronously(
        RealSpeechCache::whisperModel(QStringLiteral("ggml-") + model));
    const velmora::WhisperAdvancedParams advanced = dictationSettings();
    QString heard;
    for (auto _ : state) {
        const velmora::TranscriptionAudioSampleBuffer audio =
            velmora::TranscriptionAudioSampleReader::readMonoSamples(spoken->wavPath.toStdString());
        heard =
            context->fullTranscribeDetailed(audio.samples, english, true, advanced, nullptr).text;
        benchmark::DoNotOptimize(heard);
    }
    reportWordErrorRate(state, *spoken, heard);
}

// The whole local engine a dictation transcribes with: the model manager's
// active model (the cache's weights linked into a models folder of its own)
// and its shared context, the file read, the decode with its watchdog on a
// worker thread, the loop guard and the quality analysis. language absent:
// the dictation's default language setting, detected by whisper.cpp.
void transcribeWithDantrelEngine(benchmark::State& state, const QString& model,
                                 const std::optional<QString>& language, int seconds) {
    const SpokenPassage* const spoken = passage(state, seconds);
    if (spoken == nullptr) {
        return;
    }
    const QString id = QStringLiteral("ggml-") + model;
    const QString models =
        QString::fromStdString((folder().path() / ("models-" + model.toStdString())).string());
    QDir().mkpath(models);
    QFile::link(RealSpeechCache::whisperModel(id),
                models + QStringLiteral("/") + velmora::WhisperModelCatalog::model(id)->name);
    const auto defaults = std::make_shared<velmora::UserDefaultsStore>(QString::fromStdString(
        (folder().path() / ("engine-settings-" + model.toStdString() + ".json")).string()));
    velmora::BootTimeClock clock;
    velmora::WhisperModelManager::Environment modelEnvironment;
    modelEnvironment.defaults = defaults;
    modelEnvironment.modelsDirectory = models;
    modelEnvironment.clock = &clock;
    modelEnvironment.machine = velmora::SystemCapabilityProfile{
        .isAppleSilicon = false, .memoryGB = 8, .logicalCPUCount = 8};
    velmora::WhisperModelManager manager(modelEnvironment);
    manager.loadAvailableModels();
    velmora::WhisperLocalEngine engine(
        std::nullopt, {.modelManager = &manager, .defaults = defaults, .clock = &clock});
    // The first transcription loads the shared context.
    dantrel::test::runTask(
        engine.transcribe(spoken->wavPath.toStdString(), language, std::stop_token()));
    QString heard;
    for (auto _ : state) {
        heard = dantrel::test::runTask(
                    engine.transcribe(spoken->wavPath.toStdString(), language, std::stop_token()))
                    .text;
    }
    reportWordErrorRate(state, *spoken, heard);
}

void decodeWithWhisperCli(benchmark::State& state, const QString& model, int seconds) {
    const SpokenPassage* const spoken = passage(state, seconds);
    if (spoken == nullptr) {
        return;
    }
    QString heard;
    for (auto _ : state) {
        const dantrel::bench::WhisperCliDecode decode =
            dantrel::bench::PeerDecoders::decodeWithWhisperCli(model, spoken->wavPath, threads(),
                                                               english);
        if (decode.milliseconds < 0) {
            state.SkipWithError(decode.error.toStdString().c_str());
            return;
        }
        heard = decode.text;
        state.SetIterationTime(decode.milliseconds / 1000.0);
    }
    reportWordErrorRate(state, *spoken, heard);
}

void decodeWithFasterWhisper(benchmark::State& state, const QString& model,
                             const QString& computeType, int seconds) {
    const SpokenPassage* const spoken = passage(state, seconds);
    if (spoken == nullptr) {
        return;
    }
    const dantrel::bench::PeerTimingReport timing = dantrel::bench::PeerDecoders::timeFasterWhisper(
        model, spoken->wavPath, threads(), computeType, int(state.max_iterations), english);
    if (!timing.error.isEmpty()) {
        state.SkipWithError(timing.error.toStdString().c_str());
        return;
    }
    std::size_t index = 0;
    for (auto _ : state) {
        state.SetIterationTime(timing.decodeSeconds.at(index++));
    }
    state.counters["model_load_ms"] = timing.loadSeconds * 1000;
    reportWordErrorRate(state, *spoken, timing.text);
}

void loadModel(benchmark::State& state, const QString& model) {
    const QString path = RealSpeechCache::whisperModel(QStringLiteral("ggml-") + model);
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dantrel::bench::releaseFreedHeap();
        before = dantrel::bench::residentMegabytes();
        state.ResumeTiming();
        auto context = velmora::WhisperContext::createContextSynchronously(path);
        state.PauseTiming();
        after = dantrel::bench::residentMegabytes();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["resident_after_load_mb"] = after;
    state.counters["load_growth_mb"] = after - before;
}

template <typename Work>
void add(const std::string& name, Work work, std::int64_t iterations, bool manualTime) {
    benchmark::internal::Benchmark* registered =
        benchmark::RegisterBenchmark(name.c_str(), work)
            ->Iterations(BenchmarkRun::iterations(iterations))
            ->Unit(benchmark::kMillisecond);
    if (manualTime) {
        registered->UseManualTime();
    } else {
        registered->UseRealTime();
    }
}

void registerBenchmarks() {
    const std::vector<QString> models = BenchmarkRun::measuredOrSmoke(
        std::vector<QString>{QStringLiteral("tiny.en"), QStringLiteral("base.en")},
        std::vector<QString>{QStringLiteral("tiny.en")});
    constexpr int decodeSeconds = 10;
    for (const QString& model : models) {
        const std::string tag = model.toStdString() + "/seconds:" + std::to_string(decodeSeconds);
        add(
            "BM_Decode/Dantrel/" + tag,
            [model](benchmark::State& state) { decodeWithDantrel(state, model, decodeSeconds); },
            10, false);
        add(
            "BM_Decode/DantrelEngine/" + tag,
            [model](benchmark::State& state) {
                transcribeWithDantrelEngine(state, model, english, decodeSeconds);
            },
            10, false);
        add(
            "BM_Decode/DantrelEngineDetectingLanguage/" + tag,
            [model](benchmark::State& state) {
                transcribeWithDantrelEngine(state, model, std::nullopt, decodeSeconds);
            },
            10, false);
        add(
            "BM_Decode/WhisperCli/" + tag,
            [model](benchmark::State& state) { decodeWithWhisperCli(state, model, decodeSeconds); },
            10, true);
        for (const QString& computeType : {QStringLiteral("float32"), QStringLiteral("int8")}) {
            add(
                "BM_Decode/FasterWhisper/" + model.toStdString() + "/" + computeType.toStdString() +
                    "/seconds:" + std::to_string(decodeSeconds),
                [model, computeType](benchmark::State& state) {
                    decodeWithFasterWhisper(state, model, computeType, decodeSeconds);
                },
                10, true);
        }
        add(
            "BM_ModelLoad/" + model.toStdString(),
            [model](benchmark::State& state) { loadModel(state, model); }, 10, false);
    }
    const QString lengthModel =
        BenchmarkRun::measuredOrSmoke(QStringLiteral("base.en"), QStringLiteral("tiny.en"));
    for (const std::int64_t seconds : BenchmarkRun::sizes({5, 10, 20, 30, 60})) {
        const std::string tag = lengthModel.toStdString() + "/seconds:" + std::to_string(seconds);
        const int length = int(seconds);
        add(
            "BM_DecodeLength/Dantrel/" + tag,
            [lengthModel, length](benchmark::State& state) {
                decodeWithDantrel(state, lengthModel, length);
            },
            5, false);
        add(
            "BM_DecodeLength/WhisperCli/" + tag,
            [lengthModel, length](benchmark::State& state) {
                decodeWithWhisperCli(state, lengthModel, length);
            },
            5, true);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // whisper.cpp's own messages go to their logging category, off by default.
    velmora::routeWhisperLogging();
    if (!BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    QStringList needed{RealSpeechCache::whisperCli(), RealSpeechCache::python()};
    for (const QString& model : {QStringLiteral("tiny.en"), QStringLiteral("base.en")}) {
        needed << RealSpeechCache::whisperModel(QStringLiteral("ggml-") + model)
               << RealSpeechCache::fasterWhisperModel(model);
    }
    if (const QString missing = RealSpeechCache::missing(needed); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", missing.toUtf8().constData());
        return 1;
    }
    registerBenchmarks();
    benchmark::AddCustomContext("whisper.cpp system info", whisper_print_system_info());
    benchmark::AddCustomContext("decoding threads", std::to_string(threads()));
    benchmark::AddCustomContext("precision",
                                "whisper.cpp: ggml f16 weights; faster-whisper: the compute "
                                "type in the name");
    return BenchmarkRun::runSelected();
}
