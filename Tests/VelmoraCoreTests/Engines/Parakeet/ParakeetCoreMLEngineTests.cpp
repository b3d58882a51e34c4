/*
 * Tests the engine that turns an audio file into a transcription result through a model manager.
 * The language tests need no models, while the fixture runs real loading and recognition on small
 * test models under a temporary root. Recognised text becomes a result, and blank text, missing
 * models and load failures each become a TranscriptionError, with log lines checked along the way.
 * The timing test swaps in a scripted package and a manual clock, so that it can hold the model
 * load and decide how much time passes.
 */
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetCoreMLEngine.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCoreTests/Engines/Parakeet/ParakeetTestModels.h"
#include "VelmoraCoreTests/Engines/Parakeet/ScriptedParakeetPackage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace velmora {
namespace {

using dantrel::test::LogCapture;
using dantrel::test::ParakeetTestModels;
using dantrel::test::ParakeetTestVocabulary;
using dantrel::test::runTask;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

constexpr char engineLogCategory[] = "com.dantrel.ParakeetEngine";

TEST(ParakeetCoreMLEngineLanguageTests, TheLanguageSettingBecomesTheRecognizersHint) {
    using kestrune::Language;
    // The hint comes from the first non-empty part between hyphens, with spaces and tabs trimmed
    // and case ignored: "\tDe\t-AT" becomes "de", and "-el" skips its empty start. An underscore
    // does not separate, so "pt_BR" gives no hint, and a leading line break is not trimmed. Codes
    // without a match, such as "ja", also give none, as does "auto" in either case.
    const struct {
        std::optional<QString> setting;
        std::optional<Language> hint;
    } cases[] = {
        {QStringLiteral("en-US"), Language::english},
        {QStringLiteral(" EN"), Language::english},
        {QStringLiteral("en"), Language::english},
        {QStringLiteral("\tDe\t-AT"), Language::german},
        {QStringLiteral("pt-BR"), Language::portuguese},
        {QStringLiteral("-el"), Language::greek},
        {QStringLiteral("pt_BR"), std::nullopt},
        {QStringLiteral("ja"), std::nullopt},
        {QStringLiteral("auto"), std::nullopt},
        {QStringLiteral("AUTO"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("-"), std::nullopt},
        {QStringLiteral("\n en"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [setting, hint] : cases) {
        SCOPED_TRACE(setting.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(ParakeetCoreMLEngine::languageHint(setting), hint);
    }
}

// The engine over a manager that uses the package's real model-set code on
// TorchScript folders in a temporary models root.
class ParakeetCoreMLEngineTests : public dantrel::test::ParakeetModelHubTest {
protected:
    // The engine holds pointers to the fixture's manager and clock, which outlive it. The tests
    // use it as a temporary, so the task has to be finished within the same full expression.
    ParakeetCoreMLEngine engine() {
        return ParakeetCoreMLEngine(ParakeetCoreMLEngineEnvironment{&manager_, &clock_});
    }

    BootTimeClock clock_;

    std::filesystem::path speechFile() const {
        const std::filesystem::path file = rootPath_ / "speech.wav";
        ParakeetTestModels::writeSpeechFile(file);
        return file;
    }

    // Catches only TranscriptionError; any other exception leaves this function and fails the
    // test. The value returned after ADD_FAILURE() merely lets the caller's remaining checks run.
    static TranscriptionError failureOf(QCoro::Task<TranscriptionResult> task) {
        try {
            runTask(std::move(task));
        } catch (const TranscriptionError& error) {
            return error;
        }
        ADD_FAILURE() << "the transcription succeeded";
        return TranscriptionError::invalidResponse();
    }

    ParakeetModelManager manager_{ParakeetModelManagerEnvironment{nullptr, modelsRoot_}};
};

TEST_F(ParakeetCoreMLEngineTests, TranscribesAFileAndEchoesTheCallersLanguage) {
    ParakeetTestModels::place(modelFolder_, ParakeetTestVocabulary::hello);
    const LogCapture logs(QString::fromLatin1(engineLogCategory));

    const TranscriptionResult result =
        runTask(engine().transcribe(speechFile(), QStringLiteral("en-US"), {}));

    EXPECT_EQ(result.text, "hello");
    // The result repeats the setting as the caller wrote it, not the shorter language the
    // recogniser was given as a hint.
    EXPECT_EQ(result.language, QStringLiteral("en-US"));
    EXPECT_EQ(result.requestedLanguage, QStringLiteral("en-US"));
    EXPECT_FALSE(result.segments.has_value());
    EXPECT_EQ(result.qualityReport, TranscriptionQualityReport::good());
    ASSERT_EQ(logs.messages().size(), 1);
    EXPECT_THAT(logs.messages().front().second.toStdString(),
                StartsWith("Parakeet transcribed 5 chars, confidence="));
}

TEST_F(ParakeetCoreMLEngineTests, EveryRecognitionStartsFromAFreshDecoderState) {
    ParakeetTestModels::place(modelFolder_, ParakeetTestVocabulary::hello);

    // Both calls go through the same manager. Decoder state left over from the first one could
    // change the second text, so an equal result shows that each call begins anew. The models
    // themselves stay loaded.
    for (int call = 0; call < 2; ++call) {
        const kestrune::ASRResult result =
            runTask(manager_.transcribe(ParakeetTestModels::speechSamples(), std::nullopt));
        EXPECT_EQ(result.text, "hello");
        EXPECT_EQ(result.duration, 1.0);
    }
    EXPECT_TRUE(manager_.isLoaded());
}

TEST_F(ParakeetCoreMLEngineTests, WhiteSpaceAloneIsNoSpeech) {
    ParakeetTestModels::place(modelFolder_, ParakeetTestVocabulary::whiteSpace);

    // The model does produce output here, but only white space, which must be reported as a
    // failure rather than returned as an empty transcript.
    const TranscriptionError error = failureOf(engine().transcribe(speechFile(), std::nullopt, {}));

    EXPECT_EQ(error, TranscriptionError::transcriptionFailed("No speech detected"));
    EXPECT_EQ(error.message(), "Transcription failed: No speech detected");
}

TEST_F(ParakeetCoreMLEngineTests, MissingModelFilesAskForTheDownloadWithoutALogLine) {
    const LogCapture logs(QString::fromLatin1(engineLogCategory));

    // No models were placed, so the manager finds nothing to load. This is an expected state with
    // its own error, and hence nothing is logged.
    const TranscriptionError error =
        failureOf(engine().transcribe(speechFile(), QStringLiteral("en"), {}));

    EXPECT_EQ(error, TranscriptionError::parakeetModelNotDownloaded());
    EXPECT_EQ(error.message(), "The Parakeet TorchScript model hasn't been downloaded yet");
    EXPECT_THAT(logs.messages(), IsEmpty());
}

TEST_F(ParakeetCoreMLEngineTests, AModelThatFailsToLoadIsATranscriptionFailure) {
    ParakeetTestModels::place(modelFolder_, ParakeetTestVocabulary::hello);
    // Overwrites one file after a complete set was placed. The folder still looks downloaded, so
    // the failure comes from loading and not from the check for missing files.
    ParakeetTestModels::writeFile(modelFolder_ / "Encoder.mlmodelc" / "model.pt", "not a model");
    const LogCapture logs(QString::fromLatin1(engineLogCategory));

    const TranscriptionError error = failureOf(engine().transcribe(speechFile(), std::nullopt, {}));

    EXPECT_EQ(error.errorCase(), TranscriptionError::Case::transcriptionFailed);
    EXPECT_FALSE(error.payloadText().isEmpty());
    ASSERT_EQ(logs.messages().size(), 1);
    EXPECT_EQ(logs.messages().front().first, QtCriticalMsg);
    // The log line and the error carry the same text, so a reported failure can be matched with
    // the log.
    EXPECT_EQ(logs.messages().front().second,
              QStringLiteral("Parakeet transcription failed: ") + error.payloadText());
    // A failed load must not leave the manager claiming to be ready.
    EXPECT_FALSE(manager_.isLoaded());
}

TEST(ParakeetCoreMLEngineTimingTests, TheDurationIsTheTimeSpentNotTheAudioLength) {
    const QTemporaryDir root;
    const std::filesystem::path rootPath(root.path().toStdString());
    const auto package = std::make_shared<dantrel::test::ScriptedParakeetPackage>();
    dantrel::test::ScriptedParakeetPackage::placeFiles(rootPath / "parakeet-tdt-0.6b-v3");
    ParakeetModelManager manager(ParakeetModelManagerEnvironment{package, rootPath});
    dantrel::test::ManualClock clock;
    ParakeetCoreMLEngine engine(ParakeetCoreMLEngineEnvironment{&manager, &clock});
    const std::filesystem::path file = rootPath / "long.wav";
    // 20 * 16,000 samples are 20 s of audio, far from the 2 s expected below, so the two durations
    // cannot be confused.
    dantrel::test::writeWavFile(
        file, dantrel::test::WavAudio{16000, 1,
                                      kestrune::test::FrameEchoModels::rampSamples(20 * 16000)});
    package->holdLoads();

    // The task is kept while the test goes on, which is why the engine is a named variable here
    // and not a temporary.
    QCoro::Task<TranscriptionResult> transcription = engine.transcribe(file, std::nullopt, {});
    package->waitForLoadCalls(1);
    // The order matters: the load is held before the call and has been reached by now, so the
    // engine is in the middle of its work. Advancing the clock earlier could fall before its start
    // time was taken, and advancing after the release could come too late to be counted.
    clock.advance(std::chrono::seconds(2));
    package->releaseLoads();
    const TranscriptionResult result = runTask(std::move(transcription));

    EXPECT_EQ(result.duration, 2.0);
}

} // namespace
} // namespace velmora
