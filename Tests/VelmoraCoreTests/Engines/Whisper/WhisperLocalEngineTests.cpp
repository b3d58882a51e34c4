/*
 * Drives the local transcription engine end to end against real model files on disk, with a
 * scripted decoder in place of whisper.cpp except in the last test. The fixture generates one tiny
 * model per suite, copies it under catalogue names, builds a manager over that folder and hands
 * the manager, the settings store and a manual clock to an engine. Order matters: models are
 * placed first, then the manager is made, then the environment, because the environment takes the
 * manager's raw pointer. Each decode is recorded, so tests compare sample counts, timeouts,
 * parameters and the contexts used with what the result, the log and the thrown error say.
 */
#include "Support/GgmlWhisperModelWriter.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCoreTests/Engines/Whisper/GeneratedSpeechAudio.h"
#include "VelmoraCoreTests/Engines/Whisper/ScriptedWhisperSampleDecoder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace velmora {
namespace {
namespace whisperLocalEngineTests {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using dantrel::test::runTask;
using test::heard;
using test::RecordedDecode;

// Samples per second of the written WAV files, so 80'000 samples in the tests below are 5 s of
// audio.
constexpr int sampleRate = 16000;

// The id must be in the catalogue: the optional is dereferenced unchecked, so an unknown id is
// undefined behaviour and not a failed assertion.
WhisperModel catalogued(const char* id) {
    return *WhisperModelCatalog::model(QString::fromLatin1(id));
}

// Hands back a copy of the error when body throws Error, and nothing when it returns normally. An
// exception of another type passes through and fails the calling test, which is how a wrong error
// type shows up.
template <typename Error, typename Body>
std::optional<Error> errorOf(Body body) {
    try {
        body();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// What the error that body throws says; none when it throws nothing.
template <typename Body>
std::optional<QString> failureText(Body body) {
    try {
        // Catching the common base lets one table of cases mix errors of different classes and
        // compare them by their text alone.
        body();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

// Member order matters here: the manager is given the address of the clock and a share of the
// store, so both are declared before it and are destroyed after it. The temporary folder comes
// first because the store's path is built from it.
class WhisperLocalEngineTest : public testing::Test {
protected:
    // Runs once for the suite; the tests copy this file and do not change it, so generating it
    // again for each test would gain nothing.
    static void SetUpTestSuite() {
        generated_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(generated_->isValid());
        dantrel::test::GgmlWhisperModelWriter().write(generatedModel().toStdString());
    }
    // Deletes the generated folder when the suite ends and does not leave it to static destruction
    // at process exit.
    static void TearDownTestSuite() { generated_.reset(); }
    static QString generatedModel() {
        return generated_->filePath(QStringLiteral("ggml-hello.bin"));
    }

    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // This is the fallback for decodes without a scripted step. Steps queued with then,
        // thenReturn or thenThrow come first, so an unexpected extra decode shows up as "Hello."
        // in the result.
        decoder_->otherwise([](const RecordedDecode&) { return heard(QStringLiteral(" Hello.")); });
    }

    QString modelsFolder() const { return folder_.filePath(QStringLiteral("Models")); }
    QString modelFile(const char* id) const { return modelsFolder() + "/" + catalogued(id).name; }

    // The generated model (it hears " hello") under the catalogue name of id.
    void placeModel(const char* id) {
        QDir().mkpath(modelsFolder());
        // QFile::copy refuses to overwrite an existing file. Loops that place the same model once
        // per case would fail on the second round without this removal.
        QFile::remove(modelFile(id));
        ASSERT_TRUE(QFile::copy(generatedModel(), modelFile(id)));
    }

    // A file under the catalogue name of id that whisper.cpp cannot load.
    void placeBrokenModel(const char* id) {
        QDir().mkpath(modelsFolder());
        QFile file(modelFile(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text is long enough to exist as a file and starts with the letters ggml, but it
        // holds no model data, so the failure arises when the model is loaded and not when the
        // folder is scanned.
        file.write("ggml, but nothing more");
    }

    // A manager over the models folder with `active` as the stored active
    // model; the models must be placed first.
    void makeManager(std::optional<QString> active,
                     WhisperModelManager::Environment environment = {}) {
        // With no active id the stored value is left as it is, which is empty only in a fresh
        // fixture. Passing an id overwrites whatever an earlier case of the same test stored.
        if (active) {
            store_->setString(QStringLiteral("activeWhisperModelId"), *active);
        }
        // These four fields replace anything the caller put in them. Other fields, such as the hub
        // address and the free space probe, keep the caller's values.
        environment.defaults = store_;
        environment.modelsDirectory = modelsFolder();
        environment.clock = &clock_;
        environment.machine =
            SystemCapabilityProfile{.isAppleSilicon = true, .memoryGB = 8, .logicalCPUCount = 8};
        // The new manager is built before the assignment destroys the previous one. Environments
        // made earlier keep the old raw pointer, so call environment() again after this.
        manager_ = std::make_unique<WhisperModelManager>(environment);
    }

    // Needs makeManager to have run, and the engine must not outlive that manager. With scripted
    // false no decoder factory is set, so the engine decodes through whisper.cpp.
    WhisperLocalEngine::Environment environment(bool scripted = true) {
        WhisperLocalEngine::Environment environment;
        environment.modelManager = manager_.get();
        environment.defaults = store_;
        environment.clock = &clock_;
        if (scripted) {
            environment.makeDecoder = [this](std::shared_ptr<WhisperContext> context) {
                // Holding a share of each context keeps the object alive after the call, so a test
                // can ask later whether it was released. The decoder is read through this when the
                // engine asks for it, so a test may replace decoder_ between calls.
                decodedContexts_.push_back(std::move(context));
                return decoder_;
            };
        }
        return environment;
    }

    // Writes mono 16-bit PCM into the fixture's own folder, beside the models folder and not
    // inside it, so recordings do not appear among the models.
    fs::path writeWav(const char* name, std::vector<float> samples) {
        const fs::path path = fs::path(folder_.path().toStdString()) / name;
        dantrel::test::writeWavFile(
            path, {sampleRate, 1, std::move(samples), dantrel::test::WavSampleFormat::pcm16});
        return path;
    }
    fs::path writeSilence(const char* name, qint64 sampleCount) {
        return writeWav(name, std::vector<float>(static_cast<std::size_t>(sampleCount), 0.0F));
    }
    // A take the engine decodes: a tone that sounds and pauses by turns,
    // a quarter of a second each, as syllables do.
    fs::path writeTake(const char* name, qint64 sampleCount) {
        std::vector<test::SoundSpan> syllables;
        // Steps by half a second and sounds for the first half of each step: 80'000 samples give
        // ten bursts of 4'000. The end is clipped to the file, so 4'321'600 samples end with a
        // burst from 4'320'000 to 4'321'600, and 800 samples are one burst of 800.
        for (qint64 start = 0; start < sampleCount; start += sampleRate / 2) {
            syllables.push_back({start, std::min(start + sampleRate / 4, sampleCount)});
        }
        return writeWav(name, test::toneBursts(sampleCount, syllables));
    }

    // Takes the engine by value, so one engine can be passed to several calls, and the copy lives
    // until runTask has finished the task. The stop token comes from the fixture: once stop is
    // requested, later calls in the same test start out cancelled.
    TranscriptionResult transcribe(WhisperLocalEngine engine, const fs::path& file,
                                   std::optional<QString> language = std::nullopt,
                                   std::optional<TranscriptionReprocessProfile> profile = {},
                                   std::optional<QString> prompt = {}) {
        return runTask(engine.transcribe(file, std::move(language), std::move(profile),
                                         std::move(prompt), stop_.get_token()));
    }

    // Shared by the whole suite, unlike the members below, which are fresh for each test.
    static inline std::unique_ptr<QTemporaryDir> generated_;
    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> store_ =
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("defaults.json")));
    // Moves only when a test advances it, so timeouts measured on it do not depend on how fast the
    // machine is.
    dantrel::test::ManualClock clock_;
    std::shared_ptr<test::ScriptedWhisperSampleDecoder> decoder_ =
        std::make_shared<test::ScriptedWhisperSampleDecoder>();
    // Grows by one entry for each decoder the engine asks for. Making a new manager does not empty
    // it, so a test with several cases clears it itself.
    std::vector<std::shared_ptr<WhisperContext>> decodedContexts_;
    std::unique_ptr<WhisperModelManager> manager_;
    std::stop_source stop_;
};

// Five recordings pin the choice between one decode and windows, the beam size, and the timeout
// given to the decoder. The log line must name the same path and beam size as the recorded decodes
// show.
TEST_F(WhisperLocalEngineTest, AudioLengthAndSettingsChooseThePathBeamsAndTimeouts) {
    struct Decode {
        qint64 sampleCount;
        std::chrono::milliseconds timeout;
    };
    // userBeamSize is the stored setting, where 0 leaves the choice to the engine; beamSize is
    // what the decoder must receive in the end.
    struct Case {
        const char* name;
        const char* model;
        qint64 userBeamSize;
        qint64 sampleCount;
        std::int32_t beamSize;
        std::vector<Decode> decodes;
        QString pathLine;
    };
    // Greedy decoding gets four times the audio length and five beams get eight times, with 30 s
    // as the least. So 5 s greedy would be 20 s and is raised to 30 s, 5 s with five beams is 40
    // s, and 270 s greedy is 1080 s. The last file is 1'600 samples longer than the one before and
    // goes to windows: 240 s, then the 45.1 s from 225 s to the end, which allow 960 s and 180.4
    // s.
    const Case cases[] = {
        {"5 s greedy: the 30 s floor",
         "ggml-small",
         0,
         80'000,
         0,
         {{80'000, 30s}},
         "WhisperLocalEngine: short dictation (5.000000s), beamSize=0"},
        {"100 s with the user's five beams: 8 × 100 s",
         "ggml-small",
         5,
         1'600'000,
         5,
         {{1'600'000, 800s}},
         "WhisperLocalEngine: short dictation (100.000000s), beamSize=5"},
        {"accurate model: five beams by itself",
         "ggml-medium",
         0,
         80'000,
         5,
         {{80'000, 40s}},
         "WhisperLocalEngine: short dictation (5.000000s), beamSize=5"},
        {"exactly 270 s: still one piece",
         "ggml-small",
         0,
         4'320'000,
         0,
         {{4'320'000, 1080s}},
         "WhisperLocalEngine: short dictation (270.000000s), beamSize=0"},
        {"270.1 s: 240 s windows",
         "ggml-small",
         0,
         4'321'600,
         0,
         {{3'840'000, 960s}, {721'600, 180'400ms}},
         "WhisperLocalEngine: long audio (270.100000s), using chunked transcription, "
         "beamSize=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeModel(c.model);
        makeManager(QString::fromLatin1(c.model));
        // Written for each case, also when it is 0: the store is shared by the cases, and the five
        // beams of the second would otherwise carry over to the third.
        store_->setInteger(QStringLiteral("whisperBeamSize"), c.userBeamSize);
        // A new decoder starts with an empty record, so the count below covers this case alone. It
        // also lacks the fallback from SetUp and needs its own.
        decoder_ = std::make_shared<test::ScriptedWhisperSampleDecoder>();
        decoder_->otherwise([](const RecordedDecode&) {
            // Both windows hear the same segment. Its end at 30 s lies well before the overlap
            // from 225 s to 240 s, so joining the windows has no reason to drop or cut either one.
            return heard(QStringLiteral(" Hello."), std::nullopt, 0.5, 30.0);
        });
        const fs::path file = writeTake("length.wav", c.sampleCount);
        const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.WhisperLocal"));

        const TranscriptionResult result =
            transcribe(WhisperLocalEngine(std::nullopt, environment()), file);

        ASSERT_EQ(decoder_->decodes().size(), c.decodes.size());
        for (std::size_t index = 0; index < c.decodes.size(); ++index) {
            const RecordedDecode& decode = decoder_->decodes()[index];
            EXPECT_EQ(static_cast<qint64>(decode.samples.size()), c.decodes[index].sampleCount);
            EXPECT_EQ(decode.timeout, c.decodes[index].timeout);
            EXPECT_EQ(decode.advanced.beamSize, c.beamSize);
        }
        bool loggedPath = false;
        // The path line may stand among other messages of this category, but each of those
        // messages must have the critical level too.
        for (const auto& [type, message] : log.messages()) {
            EXPECT_EQ(type, QtCriticalMsg);
            loggedPath = loggedPath || message == c.pathLine;
        }
        EXPECT_TRUE(loggedPath);
        if (c.decodes.size() == 2) {
            // The second window starts 225 s into the file.
            EXPECT_EQ(result.segments,
                      (QList<TranscriptionSegment>{{0.5, 30.0, QStringLiteral(" Hello.")},
                                                   {225.5, 255.0, QStringLiteral(" Hello.")}}));
        }
    }
}

// The profile switches from decoding the whole file to decoding the regions that hold speech, and
// segment times must still refer to the whole file.
TEST_F(WhisperLocalEngineTest, ASpeechAwareProfileDecodesOnlyTheSpeechRegions) {
    placeModel("ggml-small");
    makeManager(QStringLiteral("ggml-small"));
    TranscriptionReprocessProfile profile;
    profile.segmentationPolicy = TranscriptionSegmentationPolicy::speechAwareVAD;
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.WhisperLocal"));
    // A tone from 1 s to 2 s of a 5 s file: one region, padded by 0.4 s on
    // each side and widened to whole 30 ms frames.
    const fs::path speech = writeWav("speech.wav", test::toneBursts(80'000, {{16'000, 32'000}}));

    const TranscriptionResult result =
        transcribe(WhisperLocalEngine(std::nullopt, environment()), speech, {}, profile);

    ASSERT_EQ(decoder_->decodes().size(), 1U);
    // The tone spans samples 16'000 to 32'000. Whole frames of 480 samples widen that to 15'840 to
    // 32'160, and 6'400 samples of padding on each side give 9'440 to 38'560, which is 29'120
    // samples.
    EXPECT_EQ(decoder_->decodes()[0].samples.size(), 29'120U);
    ASSERT_TRUE(result.segments);
    ASSERT_EQ(result.segments->size(), 1);
    // The region starts at sample 9'440, which is 0.59 s. The decoder reports 0 s to 1 s within
    // the region, so the engine has to add that start to both ends.
    EXPECT_DOUBLE_EQ(result.segments->at(0).start, 0.59);
    EXPECT_DOUBLE_EQ(result.segments->at(0).end, 1.59);
    EXPECT_TRUE(log.messages().contains(
        {QtCriticalMsg, QStringLiteral("WhisperLocalEngine: using speech-aware transcription plan "
                                       "with 1 region(s), beamSize=0")}));

    // Without a speech region nothing is decoded and nothing is heard.
    const fs::path silence = writeSilence("silence.wav", 80'000);
    const auto error = errorOf<TranscriptionError>(
        [&] { transcribe(WhisperLocalEngine(std::nullopt, environment()), silence, {}, profile); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->payloadText(), QStringLiteral("No speech detected"));
    // Still the one decode from the first recording: the silent file ended in an error without
    // reaching the decoder.
    EXPECT_EQ(decoder_->decodes().size(), 1U);
}

// Makes the same recording run twice, first with a profile and a prompt, then through the shorter
// overload, and compares the parameters that reached the decoder.
TEST_F(WhisperLocalEngineTest, DecodesWithTheUsersSettingsTheProfileAndThePrompt) {
    placeModel("ggml-small");
    makeManager(QStringLiteral("ggml-small"));
    // The beam size is not stored here, so the zero expected below is what the engine picks for
    // this model when the user has set nothing.
    store_->setNumber(QStringLiteral("whisperTemperature"), 0.25);
    store_->setNumber(QStringLiteral("whisperEntropyThreshold"), 2.0);
    TranscriptionReprocessProfile profile;
    profile.decoderContextPolicy = TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions;
    const fs::path file = writeTake("five.wav", 80'000);

    transcribe(WhisperLocalEngine(std::nullopt, environment()), file, QStringLiteral("de"), profile,
               QStringLiteral("Velmora, Dantrel"));
    WhisperLocalEngine engine(std::nullopt, environment());
    // Calls the engine directly because the fixture's helper always uses the overload that takes a
    // profile and a prompt.
    runTask(engine.transcribe(file, QStringLiteral("de"), stop_.get_token()));

    ASSERT_EQ(decoder_->decodes().size(), 2U);
    const WhisperAdvancedParams& prompted = decoder_->decodes()[0].advanced;
    EXPECT_FLOAT_EQ(prompted.temperature, 0.25F);
    EXPECT_FLOAT_EQ(prompted.entropyThreshold, 2.0F);
    EXPECT_EQ(prompted.beamSize, 0);
    EXPECT_TRUE(prompted.noContext);
    EXPECT_EQ(prompted.initialPrompt, QStringLiteral("Velmora, Dantrel"));
    EXPECT_EQ(decoder_->decodes()[0].language, QStringLiteral("de"));
    // The plain operation has no prompt.
    WhisperAdvancedParams plain = prompted;
    plain.initialPrompt = std::nullopt;
    // Compares the whole parameter set, so the prompt is the only permitted difference. It follows
    // that the context is also off in the plain call, which has no profile asking for it.
    EXPECT_EQ(decoder_->decodes()[1].advanced, plain);
}

// One scripted loop serves three language cases, so each case checks the reported language, the
// pruned text, the measured time, the log line and the quality verdict together.
TEST_F(WhisperLocalEngineTest, TheResultCarriesTheLanguagesTheDecodingTimeAndTheReport) {
    placeModel("ggml-small");
    makeManager(QStringLiteral("ggml-small"));
    const fs::path file = writeTake("five.wav", 80'000);
    struct Case {
        const char* name;
        std::optional<QString> requested;
        std::optional<QString> detected;
        std::optional<QString> language;
    };
    const Case cases[] = {
        {"detected wins", QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("de")},
        {"requested when none detected", QStringLiteral("fr"), std::nullopt, QStringLiteral("fr")},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    const QString looping =
        QStringLiteral(" Go to the store now. Go to the store now. Go to the store now.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The watchdogs' clock runs an hour during the decodes, which is
        // not decoding time; the loop comes back on the retry and is pruned.
        const auto loopingDecode = [this, &c, &looping](const RecordedDecode&) {
            clock_.advance(30min);
            return heard(looping, c.detected);
        };
        // Two steps per case: the first decode and its retry. If the engine decoded a third time,
        // the fallback would answer "Hello." and the text below would differ.
        decoder_->then(loopingDecode).then(loopingDecode);
        const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.WhisperLocal"));

        // Real time is taken around the call as an upper bound for the reported duration. The
        // manual clock moves on by an hour in the same span, so a duration taken from it would
        // exceed the bound at once.
        const auto called = std::chrono::steady_clock::now();
        const TranscriptionResult result =
            transcribe(WhisperLocalEngine(std::nullopt, environment()), file, c.requested);
        const double callSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - called).count();

        EXPECT_EQ(result.text, QStringLiteral("Go to the store now."));
        EXPECT_EQ(result.language, c.language);
        EXPECT_EQ(result.requestedLanguage, c.requested);
        EXPECT_GT(result.duration, 0.0);
        EXPECT_LE(result.duration, callSeconds);
        // The line is rebuilt from the result's own duration with six decimals, so it matches only
        // if the log and the result use the same measurement. The length 20 is that of the pruned
        // text, "Go to the store now."
        EXPECT_TRUE(log.messages().contains(
            {QtCriticalMsg,
             QStringLiteral("WhisperLocalEngine: transcription done in %1s, text length=20")
                 .arg(result.duration, 0, 'f', 6)}));
        // Pruning changes the text only: the segment keeps all three repetitions and the leading
        // space. The verdict below then marks the transcript for review.
        EXPECT_EQ(result.segments, (QList<TranscriptionSegment>{{0.0, 1.0, looping}}));
        EXPECT_EQ(result.qualityReport.state, TranscriptQualityState::reviewRecommended);
    }
}

// Each way a decode can fail must reach the caller with its own message, and the context that the
// manager shares between calls must survive it.
TEST_F(WhisperLocalEngineTest, DecodeFailuresPassThroughAndTheSharedModelStaysLoaded) {
    placeModel("ggml-small");
    makeManager(QStringLiteral("ggml-small"));
    const fs::path file = writeTake("five.wav", 80'000);
    struct Case {
        const char* name;
        test::ScriptedWhisperSampleDecoder::Step step;
        QString expected; // what() of the error
    };
    // Each case scripts a single step. Output without any words, such as white space, music marks
    // or punctuation, counts as no speech, just like no output at all. Were such a decode
    // repeated, the fallback would hear "Hello." and no error would arise.
    const Case cases[] = {
        {"timed out",
         [](const RecordedDecode&) -> test::DecodeOutput {
             throw WhisperError(WhisperError::Case::aborted);
         },
         "Whisper transcription was aborted (timeout or cancellation)"},
        {"whisper.cpp failed",
         [](const RecordedDecode&) -> test::DecodeOutput {
             throw WhisperError(WhisperError::Case::transcriptionFailed);
         },
         "Whisper transcription failed"},
        {"heard nothing", [](const RecordedDecode&) { return test::heardNothing(); },
         "Transcription failed: No speech detected"},
        {"heard only white space", [](const RecordedDecode&) { return heard(" \n "); },
         "Transcription failed: No speech detected"},
        {"heard only music marks", [](const RecordedDecode&) { return heard("\u266a\u266a"); },
         "Transcription failed: No speech detected"},
        {"heard only punctuation", [](const RecordedDecode&) { return heard("... -"); },
         "Transcription failed: No speech detected"},
        {"cancelled",
         [this](const RecordedDecode&) -> test::DecodeOutput {
             // This case has to stay last: a stop request cannot be taken back, and the cases
             // share one stop source, so a later case would begin already cancelled.
             stop_.request_stop();
             throw CancellationError();
         },
         "The operation was cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        decoder_->then(c.step);
        const auto error =
            failureText([&] { transcribe(WhisperLocalEngine(std::nullopt, environment()), file); });
        EXPECT_EQ(error, c.expected);
        // Checked after each case, so a failure that unloaded the model is blamed on the case that
        // caused it.
        EXPECT_TRUE(manager_->isModelLoaded());
        EXPECT_EQ(manager_->loadedModelId(), QStringLiteral("ggml-small"));
    }
}

TEST_F(WhisperLocalEngineTest, WithoutAnActiveModelNothingIsRead) {
    makeManager(std::nullopt);
    ASSERT_FALSE(manager_->activeModel());

    // The recording does not exist either. Getting the message about the model and not one about
    // the file shows that the model is checked first.
    const auto error = errorOf<TranscriptionError>([&] {
        transcribe(WhisperLocalEngine(std::nullopt, environment()),
                   folder_.filePath(QStringLiteral("absent.wav")).toStdString());
    });

    ASSERT_TRUE(error);
    EXPECT_EQ(error->payloadText(),
              QStringLiteral("No model selected. Download a model in the tray settings."));
}

// Covers a recording that is too short and one that is absent, both with a usable model in place,
// so the errors can only concern the audio.
TEST_F(WhisperLocalEngineTest, TheReadersErrorsPassThroughBeforeAnyDecode) {
    placeModel("ggml-small");
    makeManager(QStringLiteral("ggml-small"));

    // 800 samples are 50 ms of uninterrupted tone, so the length is at fault here and not a lack
    // of sound.
    const auto tooShort = errorOf<TranscriptionError>([&] {
        transcribe(WhisperLocalEngine(std::nullopt, environment()), writeTake("short.wav", 800));
    });
    ASSERT_TRUE(tooShort);
    EXPECT_EQ(tooShort->payloadText(),
              QStringLiteral("Audio too short \u2014 try holding the button longer"));

    // Any exception will do: only the fact that the call fails is required, not the type or text
    // of the error.
    EXPECT_ANY_THROW(transcribe(WhisperLocalEngine(std::nullopt, environment()),
                                folder_.filePath(QStringLiteral("absent.wav")).toStdString()));
    EXPECT_TRUE(decoder_->decodes().empty());
}

// The manager believes that a model is downloaded whose file has since gone. The engine may then
// switch to another downloaded model, unless there is none or the missing one is on its way.
TEST_F(WhisperLocalEngineTest, AMissingModelFileIsRecoveredByRescanningOnce) {
    struct Case {
        const char* name;
        std::vector<const char*> otherModels;
        bool downloadsActiveModel;
        std::optional<QString> recoveredWith;
    };
    const Case cases[] = {
        {"another model takes over", {"ggml-base"}, false, QStringLiteral("ggml-base")},
        {"nothing else downloaded", {}, false, std::nullopt},
        {"the missing model is being downloaded", {"ggml-base"}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the files of the previous case; otherwise the base model from the first case
        // would still be there to take over in the second, which expects nothing else to be
        // downloaded.
        QDir(modelsFolder()).removeRecursively();
        placeModel("ggml-small");
        for (const char* other : c.otherModels) {
            placeModel(other);
        }
        WhisperModelManager::Environment managerEnvironment;
        // Nothing answers there: a started download stays in flight for the
        // whole call.
        managerEnvironment.modelHubBase = QStringLiteral("http://127.0.0.1:9");
        // Reports plenty of room whatever the disk really has, so a download is not refused before
        // it starts.
        managerEnvironment.freeSpaceProbe = [](const QString&) {
            return std::optional<qint64>(1'000'000'000'000);
        };
        makeManager(QStringLiteral("ggml-small"), managerEnvironment);
        // Removed only after the manager was made. Had the file been gone earlier, the manager
        // would not have listed the model and the case would not arise.
        ASSERT_TRUE(QFile::remove(modelFile("ggml-small")));
        if (c.downloadsActiveModel) {
            manager_->downloadModel(catalogued("ggml-small"));
        }
        // Contexts of earlier cases would otherwise be counted below.
        decodedContexts_.clear();
        const fs::path file = writeTake("five.wav", 80'000);

        // Kept outside the lambda because errorOf returns only the error, while the recovered case
        // needs the transcription itself.
        std::optional<TranscriptionResult> result;
        const auto error = errorOf<TranscriptionError>(
            [&] { result = transcribe(WhisperLocalEngine(std::nullopt, environment()), file); });

        if (c.recoveredWith) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->text, QStringLiteral("Hello."));
            // The switch is lasting: the replacement becomes the active model and the loaded one,
            // and is not merely used for this call.
            EXPECT_EQ(manager_->activeModelId(), c.recoveredWith);
            EXPECT_EQ(manager_->loadedModelId(), c.recoveredWith);
            EXPECT_EQ(decodedContexts_.size(), 1U);
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->payloadText(),
                      QStringLiteral("The selected voice model file is missing. Re-download a "
                                     "model in Settings to continue local transcription."));
            // The decoder factory was not even asked, so the call ended before any decoding was
            // set up.
            EXPECT_TRUE(decodedContexts_.empty());
        }
        EXPECT_FALSE(manager_->isDownloaded(catalogued("ggml-small")));
    }
}

// A file that is present but will not load is treated differently from a missing one: the error
// reaches the caller and the selection stays, although a working base model lies beside it.
TEST_F(WhisperLocalEngineTest, AnUnloadableActiveModelIsNotRecovered) {
    placeBrokenModel("ggml-small");
    placeModel("ggml-base");
    makeManager(QStringLiteral("ggml-small"));

    const auto error = errorOf<WhisperError>([&] {
        transcribe(WhisperLocalEngine(std::nullopt, environment()), writeTake("five.wav", 80'000));
    });

    ASSERT_TRUE(error);
    EXPECT_EQ(QString::fromUtf8(error->what()),
              "Failed to load whisper model at: " + modelFile("ggml-small"));
    EXPECT_EQ(manager_->activeModelId(), QStringLiteral("ggml-small"));
}

// An engine made for a particular model works apart from the manager's active one. It loads its
// own context for each call and releases it on success and on failure.
TEST_F(WhisperLocalEngineTest, ANamedModelIsDecodedInAContextOfItsOwnThatIsReleasedAfterwards) {
    placeModel("ggml-small");
    placeModel("ggml-tiny");
    makeManager(QStringLiteral("ggml-small"));
    const fs::path file = writeTake("five.wav", 80'000);
    const QString looping =
        QStringLiteral(" Go to the store now. Go to the store now. Go to the store now.");
    // Two calls whose decodes loop twice, then a failing one.
    decoder_->thenReturn(heard(looping, QStringLiteral("de")))
        .thenReturn(heard(looping, QStringLiteral("de")))
        .thenReturn(heard(looping, QStringLiteral("de")))
        .thenReturn(heard(looping, QStringLiteral("de")))
        .thenThrow(WhisperError(WhisperError::Case::transcriptionFailed));
    const WhisperLocalEngine engine(QStringLiteral("ggml-tiny"), environment());

    // The result reports the requested language and no verdict.
    const TranscriptionResult withLanguage = transcribe(engine, file, QStringLiteral("en"));
    EXPECT_EQ(withLanguage.text, QStringLiteral("Go to the store now."));
    // The decoder detected "de", yet the result says "en", and the call without a language reports
    // none. An engine on the active model would report the detected language.
    EXPECT_EQ(withLanguage.language, QStringLiteral("en"));
    EXPECT_EQ(withLanguage.requestedLanguage, std::nullopt);
    // The same looping output leads to a review verdict on the active model; here the text is
    // pruned but the report stays good.
    EXPECT_EQ(withLanguage.qualityReport, TranscriptionQualityReport::good());
    EXPECT_EQ(withLanguage.segments, (QList<TranscriptionSegment>{{0.0, 1.0, looping}}));
    EXPECT_EQ(transcribe(engine, file).language, std::nullopt);

    // A failed decode releases the context as well.
    EXPECT_THROW(transcribe(engine, file), WhisperError);

    // One context per call and not per decode: the retries in the first two calls reuse the
    // context of the first attempt.
    ASSERT_EQ(decodedContexts_.size(), 3U);
    const std::vector<float> second(sampleRate, 0.0F);
    for (const auto& context : decodedContexts_) {
        // The objects still exist because decodedContexts_ shares them, so they can be asked
        // directly. A released context must refuse to work with this particular error.
        const auto released =
            errorOf<WhisperError>([&] { context->fullTranscribe(second, QStringLiteral("en")); });
        ASSERT_TRUE(released);
        EXPECT_EQ(released->errorCase(), WhisperError::Case::contextReleased);
    }
    // The manager's shared context was not touched.
    EXPECT_FALSE(manager_->isModelLoaded());
    EXPECT_EQ(manager_->activeModelId(), QStringLiteral("ggml-small"));
}

// The active model is present and loadable throughout, so the errors also show that a named model
// is not quietly replaced by the active one.
TEST_F(WhisperLocalEngineTest, ANamedModelMustBeCataloguedDownloadedAndLoadable) {
    placeModel("ggml-small");
    placeBrokenModel("ggml-base");
    makeManager(QStringLiteral("ggml-small"));
    const fs::path file = writeTake("five.wav", 80'000);
    struct Case {
        const char* modelID;
        QString expected; // what() of the error
    };
    // The three checks in turn: an id outside the catalogue, a catalogued model without a file,
    // and a file that whisper.cpp rejects. Each stops at its own stage with its own text.
    const Case cases[] = {
        {"ggml-custom", "Model not found: ggml-custom"},
        {"ggml-medium", "Transcription failed: " + catalogued("ggml-medium").displayName +
                            " is not downloaded yet."},
        {"ggml-base", "Failed to load whisper model at: " + modelFile("ggml-base")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelID);
        const auto error = failureText([&] {
            transcribe(WhisperLocalEngine(QString::fromLatin1(c.modelID), environment()), file);
        });
        EXPECT_EQ(error, c.expected);
    }
    EXPECT_TRUE(decoder_->decodes().empty());
}

TEST_F(WhisperLocalEngineTest, TranscribesARecordingWithWhisperCpp) {
    placeModel("ggml-small");
    makeManager(QStringLiteral("ggml-small"));
    // 24'000 samples are 1.5 s of unbroken tone.
    const fs::path file = writeWav("tone.wav", test::toneBursts(24'000, {{0, 24'000}}));
    // No scripted decoder here, so the call runs through the real library and the generated model.
    WhisperLocalEngine engine(std::nullopt, environment(false));

    const TranscriptionResult result =
        runTask(engine.transcribe(file, QStringLiteral("en"), stop_.get_token()));

    // The generated model hears " hello" from 0.5 s to the end of its
    // 30-second window.
    EXPECT_EQ(result.text, QStringLiteral("hello"));
    EXPECT_EQ(result.language, QStringLiteral("en"));
    EXPECT_EQ(result.requestedLanguage, QStringLiteral("en"));
    // The segment ends at 30 s although the recording lasts 1.5 s: times come from the model and
    // are not cut to the length of the file. The segment also keeps the leading space that the
    // text has lost.
    EXPECT_EQ(result.segments, (QList<TranscriptionSegment>{
                                   {dantrel::test::GgmlWhisperModelWriter::fixedTranscriptStart,
                                    30.0, QStringLiteral(" hello")}}));
    EXPECT_EQ(result.qualityReport, TranscriptionQualityReport::good());
    EXPECT_TRUE(manager_->isModelLoaded());
}

} // namespace whisperLocalEngineTests
} // namespace
} // namespace velmora
