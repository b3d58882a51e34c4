/*
 * Checks the order in which FileTranscriptionWorkflowCoordinator calls its operations and the text
 * it ends with. The fixture's operations append to one shared log and mark the text they change,
 * so a run can be read from both: transcription first, then an optional rewrite, translation, and
 * output formatting where it applies. Tests set the plan or the failure flag, run a request from
 * request() on a coordinator from make(), and compare the whole log or its last entry.
 */
#include "Support/RunTask.h"
#include "Velmora/Models/FileTranscriptionWorkflowCoordinator.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

using dantrel::test::runTask;
using Coordinator = FileTranscriptionWorkflowCoordinator;

// Scripted operations that record every call in order.
class FileTranscriptionWorkflowCoordinatorTest : public testing::Test {
protected:
    // Grows across runs within a test, so it has to be cleared before a second run is compared
    // with an exact list.
    std::vector<QString> calls;
    TranslationStrategy plan = TranslationStrategy::none();
    bool failTranslation = false;

    // The operations capture the fixture by pointer, so the coordinator must not outlive it. They
    // read plan and failTranslation when called, not when built.
    Coordinator make() {
        Coordinator::Operations ops;
        // Logs the requested language, with "auto" for none, but reports "de" as the detected one.
        // That difference lets the log show which of the two reaches the planning step.
        ops.transcribeFile =
            [this](std::filesystem::path, std::optional<QString> language, QString,
                   std::optional<QString>,
                   TextProcessingOptions) -> QCoro::Task<AudioFileTranscriptionOutput> {
            calls.push_back(QStringLiteral("transcribe:") +
                            language.value_or(QStringLiteral("auto")));
            AudioFileTranscriptionOutput output;
            output.text = QStringLiteral("heard text");
            output.language = QStringLiteral("de");
            co_return output;
        };
        ops.enhance = [this](QString text, TranscriptionMode) -> QCoro::Task<QString> {
            calls.push_back(QStringLiteral("enhance"));
            co_return text + QStringLiteral(" rewritten");
        };
        ops.planTranslation = [this](std::optional<QString> detected, const TranscriptionMode&) {
            calls.push_back(QStringLiteral("plan:") + detected.value_or(QString()));
            return plan;
        };
        // Returns the text unchanged, so a translation shows in the log and not in the outcome.
        // The entry is written before the throw, so a failed attempt is logged as well.
        ops.applyTranslation = [this](QString text, TranslationStrategy) -> QCoro::Task<QString> {
            calls.push_back(QStringLiteral("translate"));
            if (failTranslation) {
                throw std::runtime_error("provider down");
            }
            co_return text;
        };
        ops.applyOutputFormat = [this](const QString& text, const QString& format) {
            calls.push_back(QStringLiteral("format:") + format);
            return text + QStringLiteral(" formatted");
        };
        // A stage without a value means that the display is cleared, and is logged as
        // "stage:none".
        ops.onProcessingStage = [this](std::optional<QString> stage) {
            calls.push_back(QStringLiteral("stage:") + stage.value_or(QStringLiteral("none")));
        };
        ops.onRawTranscription = [this](const QString& text) {
            calls.push_back(QStringLiteral("raw:") + text);
        };
        ops.onEnhancingState = [this](bool enhancing) {
            calls.push_back(enhancing ? QStringLiteral("enhancing") : QStringLiteral("enhanced"));
        };
        return Coordinator(std::move(ops));
    }

    // Each request asks for the "bullets" format, so a log without "format:bullets" means the
    // coordinator left the formatting out, not that none was wanted.
    static Coordinator::Request request(TranscriptionMode mode) {
        return Coordinator::Request{.inputURL = "/tmp/in.m4a",
                                    .language = std::nullopt,
                                    .backendDisplayName = QStringLiteral("Whisper"),
                                    .modelName = std::nullopt,
                                    .processingOptions = {},
                                    .mode = std::move(mode),
                                    .outputFormat = QStringLiteral("bullets")};
    }
};

// Agent and command modes stop after the raw transcript: no rewrite, no translation plan and no
// formatting, despite the requested "bullets".
TEST_F(FileTranscriptionWorkflowCoordinatorTest, AgentAndCommandModesKeepTheCleanedTranscript) {
    for (const TranscriptionMode& mode : {BuiltInModes::agent(), BuiltInModes::command()}) {
        calls.clear();
        const Coordinator::Outcome outcome = runTask(make().execute(request(mode)));
        EXPECT_EQ(outcome.text, QStringLiteral("heard text")) << mode.name.toStdString();
        EXPECT_FALSE(outcome.isAIEnhanced);
        EXPECT_EQ(calls, (std::vector<QString>{"stage:Transcribing file…", "transcribe:auto",
                                               "raw:heard text", "stage:none"}));
    }
}

TEST_F(FileTranscriptionWorkflowCoordinatorTest, ARewriteSkipsTheOutputFormatAndAPlainModeGetsIt) {
    plan = TranslationStrategy::ai(AIProvider::openAI, QStringLiteral("en"));
    const Coordinator::Outcome rewritten = runTask(make().execute(request(BuiltInModes::email())));
    EXPECT_EQ(rewritten.text, QStringLiteral("heard text rewritten"));
    EXPECT_TRUE(rewritten.isAIEnhanced);
    EXPECT_EQ(rewritten.audioOutput.language, QStringLiteral("de"));
    // The rewrite comes before the translation, and planning receives the detected "de" and not
    // the request's missing language. No format entry follows, because the rewritten text is not
    // formatted again.
    EXPECT_EQ(calls,
              (std::vector<QString>{"stage:Transcribing file…", "transcribe:auto", "raw:heard text",
                                    "stage:Enhancing with AI…", "enhancing", "enhance", "enhanced",
                                    "plan:de", "stage:Translating…", "translate", "stage:none"}));

    calls.clear();
    plan = TranslationStrategy::none();
    TranscriptionMode plain = BuiltInModes::email();
    plain.aiEnabled = false;
    const Coordinator::Outcome formatted = runTask(make().execute(request(plain)));
    EXPECT_EQ(formatted.text, QStringLiteral("heard text formatted"));
    EXPECT_FALSE(formatted.isAIEnhanced);
    // With an empty plan applyTranslation is still called and gets the strategy to act on; only
    // the "Translating…" stage is left out. Formatting comes after translation, so it works on the
    // final language.
    EXPECT_EQ(calls,
              (std::vector<QString>{"stage:Transcribing file…", "transcribe:auto", "raw:heard text",
                                    "plan:de", "translate", "format:bullets", "stage:none"}));
}

TEST_F(FileTranscriptionWorkflowCoordinatorTest,
       ATranslationErrorEndsTheRunWithoutResettingTheStage) {
    plan = TranslationStrategy::ai(AIProvider::openAI, QStringLiteral("en"));
    failTranslation = true;
    TranscriptionMode plain = BuiltInModes::email();
    plain.aiEnabled = false;
    EXPECT_THROW(runTask(make().execute(request(plain))), std::runtime_error);
    // The failed translation is the last entry, so neither formatting nor "stage:none" follows it.
    // The exception reaches the caller while the last reported stage is still the translating one.
    EXPECT_EQ(calls.back(), QStringLiteral("translate"));
}

// Empty operations are rejected in the constructor, before a run could get as far as calling one.
TEST(FileTranscriptionWorkflowCoordinator, RefusesMissingOperations) {
    EXPECT_THROW(FileTranscriptionWorkflowCoordinator({}), std::invalid_argument);
}

} // namespace
} // namespace velmora
