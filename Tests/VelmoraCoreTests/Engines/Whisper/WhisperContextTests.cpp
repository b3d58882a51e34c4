/*
 * Runs WhisperContext against small generated whisper.cpp models, from loading through decoding,
 * aborting and releasing. The fixture writes a model and a recorded tone once, loads one context,
 * and most tests decode the same samples with it, comparing against helloIn. Tests that release a
 * context load their own, because the shared one must stay usable for the tests after them. The
 * cancellable decodes are steered by a manual clock, a stop source and a held thread pool, so
 * their outcome does not depend on real time. Tests that listen to the log replace process-wide Qt
 * settings and put them back before they end.
 */
#include "Support/GgmlWhisperModelWriter.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Engines/Whisper/WhisperAbortToken.h"
#include "VelmoraCore/Engines/Whisper/WhisperContext.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QByteArray>
#include <QFuture>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>
#include <whisper.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using dantrel::test::GgmlWhisperModelWriter;
using dantrel::test::WavAudio;

constexpr int whisperSampleRate = 16000;
// whisper.cpp decodes audio in windows of 30 seconds.
constexpr double windowSeconds = 30.0;

fs::path toPath(const QString& path) {
    return fs::path(path.toStdString());
}

QString toQString(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// 1.5 seconds of a 440 Hz tone, written to a WAV file and read back as a
// recording would be.
std::vector<float> recordedTone(const fs::path& folder) {
    WavAudio tone;
    // One and a half seconds is 24,000 samples.
    tone.samples.resize(whisperSampleRate * 3 / 2);
    for (std::size_t i = 0; i < tone.samples.size(); ++i) {
        tone.samples[i] =
            0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 *
                                               static_cast<double>(i) / whisperSampleRate));
    }
    const fs::path file = folder / "tone.wav";
    dantrel::test::writeWavFile(file, tone);
    const WavAudio recorded = dantrel::test::readWavFile(file);
    // These checks do not stop the helper, so a bad round trip is reported and the samples read
    // are still returned.
    EXPECT_EQ(recorded.sampleRate, whisperSampleRate);
    EXPECT_EQ(recorded.channelCount, 1);
    EXPECT_EQ(recorded.samples.size(), tone.samples.size());
    return recorded.samples;
}

using Output = WhisperContext::TranscriptionOutput;
using Segment = WhisperContext::TimestampedSegment;

// The generated model hears " hello" in every window, from 0.5 s to its end.
// The words and times of a decode, without the decoder's no-speech signals,
// which the generated model gives values of its own to.
template <typename Decoded>
Decoded words(Decoded decoded) {
    // The argument is a copy, so the caller's decode keeps its signals. Any result type with a
    // list of segments fits, which covers both the detailed output and the segmented transcript.
    for (WhisperContext::TimestampedSegment& segment : decoded.segments) {
        segment.noSpeechProbability = 0.0F;
        segment.averageLogProbability = 0.0F;
    }
    return decoded;
}

// The text is trimmed while the segment keeps the leading space of its token. The segment ends at
// 30 s although the tone lasts only 1.5 s, because the model's timestamps refer to the whole
// window.
Output helloIn(const QString& language) {
    return Output{QStringLiteral("hello"),
                  {Segment{GgmlWhisperModelWriter::fixedTranscriptStart, windowSeconds,
                           QStringLiteral(" hello")}},
                  language};
}

// The case of the WhisperError that `body` throws; none when it throws nothing.
template <typename Body>
std::optional<WhisperError::Case> caseOf(Body body) {
    // Only WhisperError is caught, so another exception type still fails the test. An empty result
    // never equals a case, which means that a body that wrongly succeeds fails the comparison too.
    try {
        body();
    } catch (const WhisperError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// Holds what the tests share: one temporary folder, one model file, one loaded context and one
// recording. They are static, so they are made once for the suite rather than for each test.
class WhisperContextTest : public testing::Test {
protected:
    // Each step needs the one before it: the folder gives the path, the model is written there,
    // and only then can it be loaded. If the folder is not valid, the assertion returns early and
    // leaves the rest unset.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder_->isValid());
        modelPath_ = toPath(folder_->filePath(QStringLiteral("ggml-hello.bin")));
        GgmlWhisperModelWriter().write(modelPath_);
        context_ = WhisperContext::createContextSynchronously(toQString(modelPath_));
        samples_ = recordedTone(toPath(folder_->path()));
    }

    static void TearDownTestSuite() {
        // The context is let go before the folder, whose destructor deletes the model file.
        // Statics would otherwise live until the process ends, and the folder with them.
        context_.reset();
        folder_.reset();
    }

    static inline std::unique_ptr<QTemporaryDir> folder_;
    static inline fs::path modelPath_;
    // With timestamps and the default parameters.
    static Output detailed(const std::optional<QString>& language) {
        return context_->fullTranscribeDetailed(samples_, language, true, WhisperAdvancedParams{},
                                                nullptr);
    }

    // Shared by the tests, so none of them may call releaseResources on it.
    static inline std::shared_ptr<WhisperContext> context_;
    static inline std::vector<float> samples_;
};

TEST_F(WhisperContextTest, DecodesARecordingIntoTimedSegmentsAndTheirTrimmedText) {
    const Output first = detailed(QStringLiteral("en"));
    EXPECT_EQ(words(first), helloIn("en"));
    // Nothing of the first decode is left over in the second.
    EXPECT_EQ(words(detailed(QStringLiteral("en"))), helloIn("en"));
    // Without the previous text, and warm enough to draw at random, a decode
    // comes out the same to the last signal every time.
    const WhisperAdvancedParams afresh{.temperature = 0.6F, .noContext = true};
    // Outputs are compared whole here, without words(), so the two signals must match exactly as
    // well. State carried over from one decode to the next would show up as a difference.
    const Output again =
        context_->fullTranscribeDetailed(samples_, QStringLiteral("en"), true, afresh, nullptr);
    EXPECT_EQ(
        context_->fullTranscribeDetailed(samples_, QStringLiteral("en"), true, afresh, nullptr),
        again);
    // The decoder's own signals: a probability, and a mean of logarithms of
    // probabilities.
    ASSERT_EQ(first.segments.size(), 1U);
    // A logarithm of a probability is at most zero, but minus infinity, the logarithm of zero,
    // would pass that check as well. The last check rules it out.
    EXPECT_GE(first.segments[0].noSpeechProbability, 0.0F);
    EXPECT_LE(first.segments[0].noSpeechProbability, 1.0F);
    EXPECT_LE(first.segments[0].averageLogProbability, 0.0F);
    EXPECT_TRUE(std::isfinite(first.segments[0].averageLogProbability));
}

TEST_F(WhisperContextTest, ReportsTheGivenLanguageOrTheOneItDetected) {
    struct Case {
        const char* name;
        std::optional<QString> language;
        std::optional<QString> expected; // absent: any language whisper.cpp knows
    };
    const Case cases[] = {
        {"given language is kept", QStringLiteral("de"), QStringLiteral("de")},
        {"absent language is detected", std::nullopt, std::nullopt},
        {"\"auto\" is detected", QStringLiteral("auto"), std::nullopt},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Output output = detailed(c.language);
        // The value is dereferenced on the next line, so the test has to stop here when it is
        // absent.
        ASSERT_TRUE(output.detectedLanguage.has_value());
        // The reported language is fed back into the expected output, so this line checks only the
        // text and the segments. The language is checked below.
        EXPECT_EQ(words(output), helloIn(*output.detectedLanguage));
        if (c.expected) {
            EXPECT_EQ(output.detectedLanguage, c.expected);
        } else {
            // whisper_lang_id returns a negative number for a code it does not know. "auto" is not
            // a language either, so handing the request back unchanged would fail here. The
            // temporary byte array lives until the call has returned, which keeps the pointer
            // valid.
            EXPECT_GE(whisper_lang_id(output.detectedLanguage->toUtf8().constData()), 0)
                << output.detectedLanguage->toStdString();
        }
    }
}

// An English-only model is decoded as English whatever language is asked
// for, without the detection pass whisper.cpp would otherwise run first.
TEST_F(WhisperContextTest, AnEnglishOnlyModelIsDecodedAsEnglishWithoutDetectingALanguage) {
    dantrel::test::GgmlWhisperModelConfig config;
    // whisper.cpp tells the two kinds of model apart by vocabulary size: multilingual ones start
    // at 51,865 tokens, so one fewer makes this model English-only.
    config.vocabularySize = 51864;
    const fs::path path = toPath(folder_->filePath(QStringLiteral("ggml-hello.en.bin")));
    GgmlWhisperModelWriter(config).write(path);
    const auto english = WhisperContext::createContextSynchronously(toQString(path));

    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything and
    // reaches these as statics. Statics outlive the test, hence the clear before use in case it
    // runs again in the same process.
    static std::mutex mutex;
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& text) {
            // Wrapping the category in a QByteArray compares the characters. Comparing the two
            // pointers would not.
            if (QByteArray(context.category) == "com.dantrel.whisper") {
                const std::lock_guard lock(mutex);
                messages.append(text);
            }
        });
    // Detection is seen only through a debug message, so the category has to be switched on before
    // the first decode.
    QLoggingCategory::setFilterRules(QStringLiteral("com.dantrel.whisper.debug=true"));
    const auto detected = [&](const std::optional<QString>& language) {
        return english
            ->fullTranscribeDetailed(samples_, language, true, WhisperAdvancedParams{}, nullptr)
            .detectedLanguage;
    };
    for (const std::optional<QString>& language :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("auto")),
          std::optional<QString>(QStringLiteral("de"))}) {
        EXPECT_EQ(detected(language), QStringLiteral("en"))
            << language.value_or(u"none"_qs).toStdString();
    }
    // The multilingual model still detects one.
    detailed(std::nullopt);
    // Both settings belong to the whole process. They are restored before the check so that later
    // tests log as usual.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    const std::lock_guard lock(mutex);
    // Exactly one message is expected, from the multilingual decode. None would mean that the
    // capture does not work and the test proves nothing; more would mean that the English-only
    // model ran a detection.
    EXPECT_EQ(messages.filter(QStringLiteral("auto-detected language")).size(), 1)
        << messages.join(u'\n').toStdString();
}

TEST_F(WhisperContextTest, DecodesCalledFromSeveralThreadsRunOneAtATime) {
    // The vector has its final size before a thread starts, so the references stay valid. Each
    // thread writes only its own element, and the joins come before the reads, so no lock is
    // needed.
    std::vector<Output> outputs(4);
    std::vector<std::thread> threads;
    for (Output& output : outputs) {
        threads.emplace_back([&output] { output = detailed(QStringLiteral("en")); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (const Output& output : outputs) {
        EXPECT_EQ(words(output), helloIn("en"));
    }
}

TEST_F(WhisperContextTest, DecodesMeaninglessTextFromRandomWeightsIntoOrderedSegments) {
    dantrel::test::GgmlWhisperModelConfig config;
    // Without a fixed transcript the words cannot be predicted, so the checks below cover only
    // what must hold for any text.
    config.fixedTranscript = std::nullopt;
    const fs::path path = toPath(folder_->filePath(QStringLiteral("ggml-random.bin")));
    GgmlWhisperModelWriter(config).write(path);
    const auto context = WhisperContext::createContextSynchronously(toQString(path));

    const Output output = context->fullTranscribeDetailed(samples_, QStringLiteral("en"), true,
                                                          WhisperAdvancedParams{}, nullptr);

    ASSERT_FALSE(output.segments.empty());
    QString joined;
    // Starting from zero also checks that the first segment does not begin before the recording.
    double previousEnd = 0.0;
    for (const Segment& segment : output.segments) {
        SCOPED_TRACE(segment.text.toStdString());
        EXPECT_GE(segment.start, previousEnd);
        // A segment may have no length, and one may start exactly where the last ended; only going
        // backwards is wrong.
        EXPECT_LE(segment.start, segment.end);
        EXPECT_LE(segment.end, windowSeconds);
        previousEnd = segment.end;
        joined += segment.text;
    }
    EXPECT_FALSE(output.text.isEmpty());
    // Segments carry their own spaces, so they are joined with nothing between them and only the
    // ends are trimmed: " a" and " b" become "a b".
    EXPECT_EQ(output.text, joined.trimmed());
    EXPECT_EQ(output.detectedLanguage, QStringLiteral("en"));
}

TEST_F(WhisperContextTest, RoutesWhisperLogOutputToItsCategoryAtDebugLevel) {
    struct Captured {
        std::mutex mutex;
        std::vector<std::pair<QtMsgType, QString>> whisperMessages;
    };
    // Static because the handler below has to be a function pointer and so cannot capture it. The
    // messages are cleared for the case that the test runs twice in one process.
    static Captured captured;
    captured.whisperMessages.clear();
    const auto capture = [](QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
        if (QByteArray(context.category) == "com.dantrel.whisper") {
            const std::lock_guard lock(captured.mutex);
            captured.whisperMessages.emplace_back(type, message);
        }
    };
    const QtMessageHandler previous = qInstallMessageHandler(capture);

    // Quiet unless asked for.
    WhisperContext::createContextSynchronously(toQString(modelPath_));
    EXPECT_TRUE(captured.whisperMessages.empty());

    QLoggingCategory::setFilterRules(QStringLiteral("com.dantrel.whisper.debug=true"));
    WhisperContext::createContextSynchronously(toQString(modelPath_));
    // Restored before the search, so a failed check cannot leave the handler or the rule in force.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    // The text is compared in full. whisper.cpp ends its log lines with a newline, so a match also
    // shows that it was removed before the message reached Qt.
    const bool loadLogged = std::any_of(
        captured.whisperMessages.begin(), captured.whisperMessages.end(), [](const auto& entry) {
            return entry.first == QtDebugMsg &&
                   entry.second == QStringLiteral("whisper_model_load: loading model");
        });
    EXPECT_TRUE(loadLogged);
}

TEST_F(WhisperContextTest, FailsToLoadAMissingOrDamagedModelFile) {
    const fs::path folder = toPath(folder_->path());
    // Read in binary mode, since a translated line ending would change the bytes of the model.
    const auto model = [] {
        std::ifstream in(modelPath_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    const auto writeFile = [](const fs::path& path, const std::string& bytes) {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before anything tries to load it.
        std::ofstream(path, std::ios::binary) << bytes;
    };

    const fs::path missing = folder / "missing.bin";
    // Cut inside the tensors: whisper.cpp notices a short file only by the
    // tensors missing from it. A file that ends before the first tensor loads
    // as an empty test model, and one that ends inside the last tensor loads.
    const fs::path truncated = folder / "truncated.bin";
    writeFile(truncated, model.substr(0, model.size() / 2));
    const fs::path garbage = folder / "garbage.bin";
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random() & 0xff);
    }
    writeFile(garbage, noise);

    for (const fs::path& path : {missing, truncated, garbage}) {
        SCOPED_TRACE(path.filename().string());
        const QString qPath = toQString(path);
        try {
            WhisperContext::createContextSynchronously(qPath);
            // This only records a failure and throws nothing, so the loop goes on to the next
            // file.
            ADD_FAILURE() << "the model loaded";
        } catch (const WhisperError& error) {
            EXPECT_EQ(error.errorCase(), WhisperError::Case::modelLoadFailed);
            // The payload is the path exactly as it was passed in, while the message below
            // contains it as readable text.
            EXPECT_EQ(error.payload(), qPath);
            EXPECT_EQ(std::string(error.what()),
                      "Failed to load whisper model at: " + path.string());
        }
    }
}

TEST_F(WhisperContextTest, EveryDecodingFormGivesTheSameTextAndSegmentsOnlyWhenAsked) {
    const QString en = QStringLiteral("en");
    const WhisperAdvancedParams defaults;
    const Output expected = helloIn("en");

    // The two short forms return only the text, with default parameters either left out or passed
    // explicitly.
    EXPECT_EQ(context_->fullTranscribe(samples_, en), expected.text);
    EXPECT_EQ(context_->fullTranscribe(samples_, en, defaults), expected.text);
    EXPECT_EQ(words(context_->fullTranscribeWithSegments(samples_, en, defaults, nullptr)),
              (WhisperContext::SegmentedTranscript{expected.text, expected.segments}));
    EXPECT_EQ(words(context_->fullTranscribeWithTimestamps(samples_, en, true, defaults, nullptr)),
              (WhisperContext::SegmentedTranscript{expected.text, expected.segments}));
    // Without timestamps whisper.cpp still makes a segment; only the text is kept.
    EXPECT_EQ(context_->fullTranscribeWithTimestamps(samples_, en, false, defaults, nullptr),
              (WhisperContext::SegmentedTranscript{expected.text, {}}));
    EXPECT_EQ(context_->fullTranscribeDetailed(samples_, en, false, defaults, nullptr),
              (Output{expected.text, {}, en}));
}

TEST_F(WhisperContextTest, DecodesWithBeamSearchAPromptAndTranslation) {
    struct Case {
        const char* name;
        WhisperAdvancedParams advanced;
    };
    // Each case changes only the parameters it names; the others keep their defaults.
    const Case cases[] = {
        {"five beams", {.beamSize = 5}},
        {"initial prompt", {.initialPrompt = QStringLiteral("hello there")}},
        {"no context, warmer", {.temperature = 0.4F, .noContext = true}},
        {"translation", {.translate = true, .targetLanguage = QStringLiteral("en")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The generated model says "hello" whatever the options are, so this shows that each
        // option gets through a decode and leaves the times intact. The language stays "de" even
        // when translating, because it names what was spoken and not what was written.
        EXPECT_EQ(words(context_->fullTranscribeDetailed(samples_, QStringLiteral("de"), true,
                                                         c.advanced, nullptr)),
                  helloIn("de"));
    }
}

TEST_F(WhisperContextTest, CreatesAContextOffTheCallingThread) {
    const auto context =
        dantrel::test::runTask(WhisperContext::createContext(toQString(modelPath_)));
    // Decoding here proves that the context is usable on this thread after being created through a
    // task.
    EXPECT_EQ(context->fullTranscribe(samples_, QStringLiteral("en")), QStringLiteral("hello"));

    const QString missing = folder_->filePath(QStringLiteral("missing.bin"));
    try {
        // The error has to travel from the task to the caller with its case and payload unchanged.
        dantrel::test::runTask(WhisperContext::createContext(missing));
        ADD_FAILURE() << "a missing model loaded";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.errorCase(), WhisperError::Case::modelLoadFailed);
        EXPECT_EQ(error.payload(), missing);
    }
}

TEST_F(WhisperContextTest, ATokenSetBeforeTheDecodeAbortsItAndTheContextStaysUsable) {
    const auto token = std::make_shared<WhisperAbortToken>();
    // Aborting before the decode begins removes the race of hitting one that is already running.
    token->abort();

    EXPECT_EQ(caseOf([&] {
                  context_->fullTranscribeWithSegments(samples_, QStringLiteral("en"),
                                                       WhisperAdvancedParams{}, token);
              }),
              WhisperError::Case::aborted);
    // This decode passes no token, so the earlier abort must not have left a mark on the shared
    // context.
    EXPECT_EQ(words(detailed(QStringLiteral("en"))), helloIn("en"));
}

TEST_F(WhisperContextTest, AReleasedContextRefusesEveryDecode) {
    const auto context = WhisperContext::createContextSynchronously(toQString(modelPath_));
    context->releaseResources();
    // A second release must do no harm.
    context->releaseResources();
    // Time moves only when a test advances it, so the 60 s timeout below cannot be what ends the
    // decode.
    dantrel::test::ManualClock clock;

    EXPECT_EQ(caseOf([&] { context->fullTranscribe(samples_, QStringLiteral("en")); }),
              WhisperError::Case::contextReleased);
    EXPECT_EQ(caseOf([&] {
                  dantrel::test::runTask(context->fullTranscribeCancellable(
                      samples_, QStringLiteral("en"), true, WhisperAdvancedParams{},
                      std::chrono::seconds(60), {}, clock));
              }),
              WhisperError::Case::contextReleased);
}

TEST_F(WhisperContextTest, ReleaseWaitsForTheDecodeRunningOnTheContext) {
    const auto context = WhisperContext::createContextSynchronously(toQString(modelPath_));
    // Written on the decoder thread and read only after the join, which is what makes it visible
    // here without a lock.
    std::optional<WhisperError::Case> decodeFailure;
    QString decoded;
    std::thread decoder([&] {
        try {
            decoded = context->fullTranscribe(samples_, QStringLiteral("en"));
        } catch (const WhisperError& error) {
            decodeFailure = error.errorCase();
        }
    });
    // The thread may not have reached its decode yet, so either side can win. Both outcomes are
    // accepted below.
    context->releaseResources();
    decoder.join();

    // Either the decode went first and finished whole, or it found the
    // context released; it never ran on a freed context.
    if (decodeFailure) {
        EXPECT_EQ(*decodeFailure, WhisperError::Case::contextReleased);
    } else {
        EXPECT_EQ(decoded, QStringLiteral("hello"));
    }
}

// Cancellable decodes run on the global thread pool. Holding its only
// thread keeps a decode waiting, so a test can set off the watchdog or the
// caller's stop before whisper.cpp runs, whatever the machine's speed.
class HeldThreadPool {
public:
    // The old limit is read before the body changes it, so that the destructor can put it back.
    // The waiting job is queued first and takes the one thread, which leaves decodes queued behind
    // it.
    HeldThreadPool() : previousMaximum_(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        holder_ = QtConcurrent::run([this] { release_.wait(); });
    }
    ~HeldThreadPool() {
        // The order matters: without the release the wait would never end, and the job must be
        // over before the latch it waits on is destroyed. Only then does the pool get its old size
        // back.
        release();
        holder_.waitForFinished();
        QThreadPool::globalInstance()->setMaxThreadCount(previousMaximum_);
    }
    // The waiting job holds a pointer to this object, so it must stay where it was made. Deleting
    // the copies rules out moves as well.
    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    void release() {
        // Tests release early and the destructor releases again. Counting a latch below zero is
        // undefined, so the second call has to do nothing. The flag is not synchronized, so both
        // calls belong on the thread that owns the object.
        if (!released_) {
            released_ = true;
            release_.count_down();
        }
    }

private:
    const int previousMaximum_;
    std::latch release_{1};
    bool released_ = false;
    QFuture<void> holder_;
};

TEST_F(WhisperContextTest, CancellableDecodeReturnsTheOutputAndDisarmsItsWatchdog) {
    dantrel::test::ManualClock clock;
    const Output output = dantrel::test::runTask(context_->fullTranscribeCancellableDetailed(
        samples_, QStringLiteral("en"), true, WhisperAdvancedParams{}, std::chrono::seconds(5), {},
        clock));

    EXPECT_EQ(words(output), helloIn("en"));
    // The clock was never advanced, so the alarm cannot have fired; a count of zero means that the
    // finished decode removed it.
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
}

TEST_F(WhisperContextTest, CancellableDecodePastItsTimeoutIsAborted) {
    dantrel::test::ManualClock clock;
    // Must exist before the decode is started, or the decode could run at once and finish before
    // the clock moves.
    HeldThreadPool pool;
    auto decode = context_->fullTranscribeCancellable(samples_, QStringLiteral("en"), true,
                                                      WhisperAdvancedParams{},
                                                      std::chrono::seconds(5), {}, clock);
    // At 4,999 ms of the 5,000 allowed the alarm is still pending. The next millisecond reaches
    // the limit exactly and sets it off.
    clock.advance(std::chrono::milliseconds(4999));
    EXPECT_EQ(clock.pendingAlarmCount(), 1U);
    clock.advance(std::chrono::milliseconds(1));
    // Released only after the timeout, so the decode gets its thread with the abort already
    // requested.
    pool.release();

    EXPECT_EQ(caseOf([&] { dantrel::test::runTask(std::move(decode)); }),
              WhisperError::Case::aborted);
    // A timeout aborts one decode and not the context, which the tests after this one still need.
    EXPECT_EQ(words(detailed(QStringLiteral("en"))), helloIn("en"));
}

TEST_F(WhisperContextTest, CancellableDecodeWhoseCallerStopsThrowsCancellation) {
    dantrel::test::ManualClock clock;
    struct Case {
        const char* name;
        bool stopBeforeStart;
    };
    for (const Case c : {Case{"stopped while waiting", false}, Case{"stopped before", true}}) {
        SCOPED_TRACE(c.name);
        HeldThreadPool pool;
        // Made anew in each pass, because a stop request cannot be withdrawn.
        std::stop_source stop;
        if (c.stopBeforeStart) {
            stop.request_stop();
        }
        auto decode = context_->fullTranscribeCancellableDetailed(
            samples_, QStringLiteral("en"), true, WhisperAdvancedParams{}, std::chrono::seconds(60),
            stop.get_token(), clock);
        // In the case stopped beforehand this second request changes nothing. In the other it
        // arrives while the decode is still queued, and the pool is released only afterwards.
        stop.request_stop();
        pool.release();

        // A stop by the caller is reported as a cancellation, unlike a timeout, which gives a
        // WhisperError with the aborted case.
        EXPECT_THROW(dantrel::test::runTask(std::move(decode)), CancellationError);
    }
    // One clock serves both passes, so this covers the watchdog of each: a cancelled decode must
    // not leave its 60 s alarm behind.
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
}

} // namespace
} // namespace velmora
