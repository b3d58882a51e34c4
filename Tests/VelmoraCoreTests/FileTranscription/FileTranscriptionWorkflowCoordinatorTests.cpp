/*
 * Checks the order in which the coordinator takes a file through transcription, AI rewrite,
 * translation and output formatting, and which of these steps a mode leaves out. The fixture
 * builds a coordinator from scripted operations that write into one list, then drives its
 * coroutine to the end and returns the outcome. The mode, the translation plan and the failure
 * flag select the path and must be set before execute is called. Text suffixes added by the
 * scripted steps show in the final text which of them ran.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionWorkflowCoordinator.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {
namespace fileTranscriptionWorkflowCoordinatorTests {

using dantrel::test::runTask;
using Coordinator = FileTranscriptionWorkflowCoordinator;

// Scripted operations that record every call in order.
class FileTranscriptionWorkflowCoordinatorTest : public testing::Test {
protected:
    std::vector<QString> calls;
    // Returned by planTranslation when the coordinator asks for it, so a test changes the path by
    // assigning it between two executions.
    TranslationStrategy plan = TranslationStrategy::none();
    bool failTranslation = false;

    Coordinator make() {
        Coordinator::Operations operations;
        operations.transcribeFile =
            [this](std::filesystem::path, std::optional<QString> language, QString,
                   std::optional<QString>, TextProcessingOptions,
                   std::stop_token) -> QCoro::Task<AudioFileTranscriptionOutput> {
            calls.push_back(QStringLiteral("transcribe:") +
                            language.value_or(QStringLiteral("auto")));
            AudioFileTranscriptionOutput output;
            output.text = QStringLiteral("heard text");
            // Comes back in the list as "plan:de", which shows that translation is planned from
            // the language the engine detected, not from the requested one.
            output.language = QStringLiteral("de");
            co_return output;
        };
        operations.enhance = [this](QString text, TranscriptionMode) -> QCoro::Task<QString> {
            calls.push_back(QStringLiteral("enhance"));
            co_return text + QStringLiteral(" rewritten");
        };
        operations.planTranslation = [this](std::optional<QString> detected,
                                            const TranscriptionMode&) {
            calls.push_back(QStringLiteral("plan:") + detected.value_or(QString()));
            return plan;
        };
        operations.applyTranslation = [this](QString text,
                                             TranslationStrategy) -> QCoro::Task<QString> {
            // Recorded before the possible throw, so a failed translation still leaves its entry.
            calls.push_back(QStringLiteral("translate"));
            if (failTranslation) {
                throw std::runtime_error("provider down");
            }
            // Hands the text back unchanged, so a translation is visible in the list but not in
            // the final text.
            co_return text;
        };
        operations.applyOutputFormat = [this](const QString& text, const QString& format) {
            calls.push_back(QStringLiteral("format:") + format);
            return text + QStringLiteral(" formatted");
        };
        operations.onProcessingStage = [this](std::optional<QString> stage) {
            calls.push_back(QStringLiteral("stage:") + stage.value_or(QStringLiteral("none")));
        };
        operations.onRawTranscription = [this](const QString& text) {
            calls.push_back(QStringLiteral("raw:") + text);
        };
        operations.onEnhancingState = [this](bool enhancing) {
            calls.push_back(enhancing ? QStringLiteral("enhancing") : QStringLiteral("enhanced"));
        };
        return Coordinator(std::move(operations));
    }

    // The coordinator is a local here, which is enough because runTask returns only after the task
    // has ended. An error thrown by an operation comes out of this call.
    Coordinator::Outcome execute(TranscriptionMode mode) {
        const Coordinator coordinator = make();
        return runTask(coordinator.execute(request(std::move(mode))));
    }

    // Names an output format in each request, so a missing "format:" entry means that the
    // coordinator skipped the step, not that there was nothing to apply.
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

// These modes end after the raw text: no rewrite, no translation planning and no formatting. The
// stage is still reset to none at the end.
TEST_F(FileTranscriptionWorkflowCoordinatorTest, AgentAndCommandModesKeepTheCleanedTranscript) {
    for (const TranscriptionMode& mode : {BuiltInModes::agent(), BuiltInModes::command()}) {
        calls.clear();
        const Coordinator::Outcome outcome = execute(mode);
        EXPECT_EQ(outcome.text, QStringLiteral("heard text")) << mode.name.toStdString();
        EXPECT_FALSE(outcome.isAIEnhanced);
        EXPECT_EQ(calls, (std::vector<QString>{"stage:Transcribing file…", "transcribe:auto",
                                               "raw:heard text", "stage:none"}));
    }
}

TEST_F(FileTranscriptionWorkflowCoordinatorTest, ARewriteSkipsTheOutputFormatAndAPlainModeGetsIt) {
    // An AI plan makes the coordinator announce the "Translating…" stage before it translates.
    plan = TranslationStrategy::ai(AIProvider::openAI, QStringLiteral("en"));
    const Coordinator::Outcome rewritten = execute(BuiltInModes::email());
    EXPECT_EQ(rewritten.text, QStringLiteral("heard text rewritten"));
    EXPECT_TRUE(rewritten.isAIEnhanced);
    EXPECT_EQ(rewritten.audioOutput.language, QStringLiteral("de"));
    EXPECT_EQ(calls,
              (std::vector<QString>{"stage:Transcribing file…", "transcribe:auto", "raw:heard text",
                                    "stage:Enhancing with AI…", "enhancing", "enhance", "enhanced",
                                    "plan:de", "stage:Translating…", "translate", "stage:none"}));

    calls.clear();
    // With no translation planned, the translate operation is still called, but no translating
    // stage is announced for it. The plan is asked for in both cases.
    plan = TranslationStrategy::none();
    TranscriptionMode plain = BuiltInModes::email();
    // The email mode rewrites by default, as the first half shows. Switching that off leads to the
    // formatting step, which receives the plain text and yields "heard text formatted".
    plain.aiEnabled = false;
    const Coordinator::Outcome formatted = execute(plain);
    EXPECT_EQ(formatted.text, QStringLiteral("heard text formatted"));
    EXPECT_FALSE(formatted.isAIEnhanced);
    EXPECT_EQ(calls,
              (std::vector<QString>{"stage:Transcribing file…", "transcribe:auto", "raw:heard text",
                                    "plan:de", "translate", "format:bullets", "stage:none"}));
}

TEST_F(FileTranscriptionWorkflowCoordinatorTest,
       ATranslationErrorEndsTheStepsWithoutResettingTheStage) {
    plan = TranslationStrategy::ai(AIProvider::openAI, QStringLiteral("en"));
    failTranslation = true;
    TranscriptionMode plain = BuiltInModes::email();
    // Without a rewrite, formatting would be the next step after translation, so this path shows
    // that the error stops it.
    plain.aiEnabled = false;
    EXPECT_THROW(execute(plain), std::runtime_error);
    // As the last entry, this proves that neither "format:bullets" nor "stage:none" followed. The
    // last announced stage still stands when the error reaches the caller.
    EXPECT_EQ(calls.back(), QStringLiteral("translate"));
}

TEST(FileTranscriptionWorkflowCoordinator, RefusesMissingOperations) {
    // An empty set of operations is rejected at construction, before any file is touched.
    EXPECT_THROW(FileTranscriptionWorkflowCoordinator({}), std::invalid_argument);
}

} // namespace fileTranscriptionWorkflowCoordinatorTests
} // namespace
} // namespace velmora
