/*
 * Runs the default streaming transcriber against a real model manager and small generated model
 * files, partly through a StreamingWhisperEngine and partly by calling it directly. The fixture
 * shares one manual clock between manager, transcriber and engine, so chunk intervals and idle
 * time pass only when a test advances it. Decoding itself takes real time, which is why previews
 * are awaited in the event loop with a separate limit. The tests cover keeping a model loaded,
 * switching models, having no model and cancelling.
 */
#include "Support/EventLoopWait.h"
#include "Support/GgmlWhisperModelWriter.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Whisper/Streaming/DefaultStreamingError.h"
#include "VelmoraCore/Engines/Whisper/Streaming/DefaultStreamingTranscriber.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCoreTests/Engines/Whisper/GeneratedSpeechAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stop_token>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Mode = StreamingWhisperEngine::Mode;

// Generous: on a busy machine a decode of the small generated model can take
// seconds.
constexpr std::chrono::milliseconds decodeLimit = 60s;

WhisperModel catalogued(const char* id) {
    return *WhisperModelCatalog::model(QString::fromLatin1(id));
}

class DefaultStreamingTranscriberTest : public testing::Test {
protected:
    // Preferences and models both live in the temporary folder, so a test neither reads nor
    // changes the user's own. The manager must exist before the engine, whose transcriber is made
    // from it.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        QDir().mkpath(modelsFolder());
        WhisperModelManager::Environment environment;
        environment.defaults =
            std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("defaults.json")));
        environment.modelsDirectory = modelsFolder();
        environment.clock = &clock_;
        manager_ = std::make_unique<WhisperModelManager>(environment);
        // The transcriber argument is left empty; the one that decodes is supplied through the
        // environment. Chunks are 2 s apart at 16000 samples per second, which is what feedWindow
        // relies on.
        engine_ = std::make_unique<StreamingWhisperEngine>(
            2.0, 16000, 30, Mode::wholeBuffer, StreamingTranscriber{},
            StreamingWhisperEngine::Environment{
                &clock_, DefaultStreamingTranscriber::make(*manager_, clock_)});
    }

    QString modelsFolder() const { return folder_.filePath(QStringLiteral("Models")); }

    // A generated model under the catalogue name of `id` that hears `text`.
    void placeModel(const char* id, const char* text) {
        dantrel::test::GgmlWhisperModelConfig config;
        config.fixedTranscript = text;
        // The file takes its name from the catalogue entry, so the manager can find it when asked
        // to load that model.
        dantrel::test::GgmlWhisperModelWriter(config).write(
            (modelsFolder() + "/" + catalogued(id).name).toStdString());
    }

    // Appends 1.1 s of sound and lets one chunk interval pass.
    void feedWindow(const StreamingWhisperEngine::Session& session) {
        // 17,600 samples at 16,000 per second make 1.1 s, and the burst spans all of them, so the
        // window has no silent part.
        engine_->appendSamples(test::toneBursts(17'600, {{0, 17'600}}), session);
        clock_.advance(2s);
        // Delivers the events already posted and returns without waiting for a decode to finish; a
        // test that needs the text must wait for it.
        QCoreApplication::sendPostedEvents();
    }

    // Members are destroyed in reverse order: the engine goes first, then the manager, then the
    // clock both point to, and the folder with the model files last.
    QTemporaryDir folder_;
    dantrel::test::ManualClock clock_;
    std::unique_ptr<WhisperModelManager> manager_;
    std::unique_ptr<StreamingWhisperEngine> engine_;
};

TEST_F(DefaultStreamingTranscriberTest, PreviewsThroughTheLoadedModelAndKeepsItLoaded) {
    placeModel("ggml-tiny", " hello");
    placeModel("ggml-base", " world");
    dantrel::test::runTask(manager_->loadModel(catalogued("ggml-tiny")));
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.ModelManager"));
    const auto session = engine_->beginStreamingSession();
    dantrel::test::runTask(engine_->startStreaming(session));

    // Just before the model would have been unloaded, a window asks for it.
    clock_.advance(280s);
    feedWindow(session);
    // The generated transcript is " hello" with a leading space, while the preview shows it
    // trimmed.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return engine_->partialText() == "hello"; },
                                                 decodeLimit));
    // By now 280 + 2 + 100 = 382 s have passed since the load, but only 100 s since the window
    // asked for the model. An idle time counted from the load would have run out.
    clock_.advance(100s);
    EXPECT_FALSE(log.messages().contains({QtInfoMsg, "Auto-unloading model after inactivity"}));
    EXPECT_TRUE(manager_->isModelLoaded());

    // The next window decodes with whichever model is loaded now.
    dantrel::test::runTask(manager_->loadModel(catalogued("ggml-base")));
    feedWindow(session);
    // The preview must equal "world" alone: the second model's text replaces the earlier "hello"
    // and isn't appended to it.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return engine_->partialText() == "world"; },
                                                 decodeLimit));
    dantrel::test::runTask(engine_->stopStreaming(session));
}

// A missing model is reported once per window and doesn't end the session: two windows give two
// log entries, an empty preview and an engine that still streams.
TEST_F(DefaultStreamingTranscriberTest, WithoutALoadedModelEveryWindowLogsItAndShowsNothing) {
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.StreamingWhisper"));
    const auto session = engine_->beginStreamingSession();
    dantrel::test::runTask(engine_->startStreaming(session));

    feedWindow(session);
    feedWindow(session);
    // One more pass delivers anything the second window's handling has posted, so that its log
    // entry is there to be counted.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.messages().count({QtCriticalMsg, "No whisper context available for streaming"}),
              2);
    EXPECT_EQ(engine_->partialText(), QString());
    EXPECT_TRUE(engine_->isStreaming());
}

TEST_F(DefaultStreamingTranscriberTest, AStopRequestAbortsTheDecode) {
    placeModel("ggml-tiny", " hello");
    dantrel::test::runTask(manager_->loadModel(catalogued("ggml-tiny")));
    // Calling the transcriber directly lets its exception reach the test, where the engine would
    // stand in between.
    const StreamingTranscriber transcribe = DefaultStreamingTranscriber::make(*manager_, clock_);
    std::stop_source stop;
    // Requested before the call starts, so the outcome doesn't depend on how fast the machine
    // decodes.
    stop.request_stop();

    EXPECT_THROW(dantrel::test::runTask(
                     transcribe(test::toneBursts(16'000, {{0, 16'000}}), stop.get_token())),
                 CancellationError);
    // The same transcriber with a token that can't be stopped must still give the text, which
    // shows that the aborted call left the loaded model usable.
    EXPECT_EQ(dantrel::test::runTask(transcribe(test::toneBursts(16'000, {{0, 16'000}}), {})),
              "hello");
}

// No model is loaded in this test, so a single sample is enough to reach the error.
TEST_F(DefaultStreamingTranscriberTest, WithoutAContextItThrowsNoContext) {
    const StreamingTranscriber transcribe = DefaultStreamingTranscriber::make(*manager_, clock_);
    // A try block is used because the error's case has to be inspected, not just its type. FAIL
    // catches a call that returns normally.
    try {
        dantrel::test::runTask(transcribe({0.0F}, {}));
        FAIL() << "no error";
    } catch (const DefaultStreamingError& error) {
        EXPECT_EQ(error.errorCase(), DefaultStreamingError::Case::noContext);
    }
}

} // namespace
} // namespace velmora
