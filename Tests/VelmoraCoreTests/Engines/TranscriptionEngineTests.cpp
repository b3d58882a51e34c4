/*
 * Checks the transcribe overloads of the two engine interfaces through a stub engine that writes
 * its arguments into its result. The three-argument override does the echoing; the four-argument
 * one awaits it and then replaces the text with the profile id, so the text shows which overload
 * ran. runTask drives each coroutine to its end, which lets the tests compare plain result fields.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/ProfiledTranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

// Answers with what it was asked, so a test sees the arguments that arrived.
class EchoEngine final : public ProfiledTranscriptionEngine {
public:
    using ProfiledTranscriptionEngine::transcribe;

    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token) override {
        // The language goes in twice, as the second and the fourth argument, so a test can read it
        // back from both language and requestedLanguage.
        co_return TranscriptionResult(QString::fromStdString(audioFile.string()), language, 1.5,
                                      language);
    }

    QCoro::Task<TranscriptionResult>
    transcribe(std::filesystem::path audioFile, std::optional<QString> language,
               std::optional<TranscriptionReprocessProfile> reprocessProfile,
               std::stop_token stopToken) override {
        // Three arguments select the echoing override above, so this doesn't call itself. The
        // profile isn't passed on or moved from, which is why it can still be read after the
        // await.
        TranscriptionResult result =
            co_await transcribe(std::move(audioFile), std::move(language), std::move(stopToken));
        result.text = reprocessProfile ? reprocessProfile->id : QStringLiteral("no profile");
        co_return result;
    }
};

TEST(TranscriptionEngineTests, ConvenienceTranscribeAsksForAutomaticDetection) {
    // Held through the base interface, so the call below uses the one-argument form that
    // TranscriptionEngine itself offers.
    const std::unique_ptr<TranscriptionEngine> engine = std::make_unique<EchoEngine>();
    const TranscriptionResult result = dantrel::test::runTask(engine->transcribe("/tmp/a.wav"));
    EXPECT_EQ(result.text, "/tmp/a.wav");
    EXPECT_EQ(result.language, std::nullopt);
    EXPECT_EQ(result.requestedLanguage, std::nullopt);
}

TEST(TranscriptionEngineTests, ResultBuiltInEngineOrderFillsTheRightFields) {
    EchoEngine engine;
    const TranscriptionResult result =
        dantrel::test::runTask(engine.transcribe("/tmp/b.wav", QStringLiteral("de"), {}));
    EXPECT_EQ(result.language, "de");
    EXPECT_EQ(result.detectedLanguage(), "de");
    EXPECT_EQ(result.requestedLanguage, "de");
    EXPECT_EQ(result.duration, 1.5);
    EXPECT_EQ(result.segments, std::nullopt);
    EXPECT_EQ(result.qualityReport, TranscriptionQualityReport::good());
}

TEST(TranscriptionEngineTests, ProfiledEngineKeepsBothOverloadsReachable) {
    EchoEngine engine;
    TranscriptionReprocessProfile profile;
    profile.id = QStringLiteral("left-channel");
    EXPECT_EQ(
        dantrel::test::runTask(engine.transcribe("/tmp/c.wav", std::nullopt, profile, {})).text,
        "left-channel");
    // An override named transcribe hides the inherited overloads of that name; the
    // using-declaration in EchoEngine is what lets this one-argument call compile on the concrete
    // type.
    EXPECT_EQ(dantrel::test::runTask(engine.transcribe("/tmp/c.wav")).text, "/tmp/c.wav");
}

} // namespace
} // namespace velmora
