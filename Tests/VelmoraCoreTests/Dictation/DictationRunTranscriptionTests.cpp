/*
 * Checks how DictationRun::transcribe turns a recording into a raw result and a processed text. A
 * Script holds the scripted answers and builds the ports: recognition settings and screen context
 * form the prompt, an engine answers, and clean-up and speaker labelling follow. The engine and
 * the ports write to the Script's one call list, so the order between them can be compared.
 * Changes to a Script must be made before its transcribe is called.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Dictation/DictationRun.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace velmora {
namespace {
namespace dictationRunTranscriptionTests {

using dantrel::test::runTask;

// Together the two segments hold the words of the scripted text, "um ship it today".
const QList<TranscriptionSegment> twoSegments{
    TranscriptionSegment{0.0, 1.0, QStringLiteral("um ship it")},
    TranscriptionSegment{1.0, 2.0, QStringLiteral("today")},
};

// An engine that answers with the scripted result and notes the language
// it was asked for.
class AnsweringEngine final : public TranscriptionEngine {
public:
    // Keeps its own copy of the answer but only a reference to the call list, so the list's owner
    // must outlive the engine.
    AnsweringEngine(TranscriptionResult answer, QStringList& calls)
        : answer_(std::move(answer)), calls_(calls) {}

    using TranscriptionEngine::transcribe;
    // Without the using declaration above, this override would hide any other transcribe overloads
    // of the base class from callers that hold the derived type.
    QCoro::Task<TranscriptionResult>
    transcribe(std::filesystem::path, std::optional<QString> language, std::stop_token) override {
        // A missing language is noted as "auto", which keeps it apart from a named one.
        calls_ << QStringLiteral("engine ") + language.value_or(QStringLiteral("auto"));
        TranscriptionResult answer = answer_;
        co_return answer;
    }

private:
    const TranscriptionResult answer_;
    QStringList& calls_;
};

// Ports that answer as scripted and write down what they were asked.
struct Script {
    // The raw text keeps its filler word and has no capital or full stop, so cleaned text is easy
    // to tell from it.
    TranscriptionResult answer{QStringLiteral("um ship it today"), QStringLiteral("en"), 2.0,
                               std::nullopt, twoSegments};
    bool localWhisper = true;
    bool labelSpeakers = true;
    // Makes the clean-up settings come back empty, which is how the run learns that nobody is
    // waiting for the text.
    bool ownerGone = false;
    // What the labelling answers; it throws when labelsFail.
    std::optional<QString> labels = QStringLiteral("Speaker 1: Ship it\nSpeaker 2: Today");
    bool labelsFail = false;

    QStringList calls;
    // What makeEngine was last given; it stays empty if no engine was made.
    std::optional<QString> prompt;

    DictationRun make() {
        DictationRun::Ports ports;
        // The language "de" should reach the engine, and the two words should open its prompt. It
        // differs from the "en" in the answer, so the two cannot be mixed up unnoticed.
        ports.recognitionSettings = [this] {
            return DictationRun::RecognitionSettings{
                QStringLiteral("de"),
                {QStringLiteral("Dantrel"), QStringLiteral("Kubernetes")},
                localWhisper};
        };
        ports.captureContext = [] {
            AccessibilityContextCapture context;
            FrontmostAppContext app;
            app.applicationName = QStringLiteral("Text Editor");
            app.windowTitle = QStringLiteral("notes.txt");
            context.frontmostApp = app;
            return context;
        };
        ports.makeEngine = [this](const std::optional<QString>& given) {
            prompt = given;
            return std::make_shared<AnsweringEngine>(answer, calls);
        };
        // The body is awaited between the two notes, so "engine de" must appear between them when
        // the model is local.
        ports.withLocalModelActivity =
            [this](std::function<QCoro::Task<TranscriptionResult>()> body)
            -> QCoro::Task<TranscriptionResult> {
            calls << QStringLiteral("model in use");
            TranscriptionResult result = co_await body();
            calls << QStringLiteral("model free");
            co_return result;
        };
        ports.cleanUpSettings = [this]() -> std::optional<DictationRun::CleanUpSettings> {
            if (ownerGone) {
                return std::nullopt;
            }
            TextProcessingOptions options;
            options.removeFillerWords = true;
            return DictationRun::CleanUpSettings{options, labelSpeakers};
        };
        ports.runSpeakerDiarization =
            [this](std::filesystem::path, QString text, QList<TranscriptionSegment> segments,
                   std::stop_token) -> QCoro::Task<std::optional<QString>> {
            // Notes the text it was given, which shows that labelling receives the cleaned text
            // and not the raw one. This comes before the throw, so a failed attempt is listed too.
            calls << QStringLiteral("label %1 over %2 segments").arg(text).arg(segments.size());
            if (labelsFail) {
                throw std::runtime_error("unreadable file");
            }
            co_return labels;
        };
        DictationRun::Listener listener;
        listener.speakerLabellingFailed = [this](const QString& reason) {
            calls << QStringLiteral("labelling failed: ") + reason;
        };
        return DictationRun(std::move(ports), std::move(listener));
    }

    DictationRun::TranscribedRecording transcribe() {
        const DictationRun run = make();
        return runTask(run.transcribe("/tmp/take.wav"));
    }
};

// The rows vary where the model runs, whether labels are wanted, whether segments exist and
// whether labelling fails. Only a local model is wrapped in the activity port, and labelling needs
// both the setting and the segments.
TEST(DictationRunTranscriptionTest, TheEngineIsPromptedAndItsTextCleanedUpAndLabelled) {
    struct Case {
        const char* name;
        bool localWhisper;
        bool labelSpeakers;
        bool labelsFail;
        std::optional<QList<TranscriptionSegment>> segments;
        QStringList calls;
        QString processedText;
    };
    const QString cleaned = QStringLiteral("Ship it today.");
    const QString labelled = QStringLiteral("Speaker 1: Ship it\nSpeaker 2: Today");
    const QString labelling = QStringLiteral("label Ship it today. over 2 segments");
    // With filler removal on, "um ship it today" becomes "Ship it today.", which is the result in
    // rows without labels. When labelling throws, the exception's message goes to the listener and
    // the cleaned text is kept, so the dictation is not lost.
    const Case cases[] = {
        {"local, labelled",
         true,
         true,
         false,
         twoSegments,
         {"model in use", "engine de", "model free", labelling},
         labelled},
        {"cloud, no model activity",
         false,
         true,
         false,
         twoSegments,
         {"engine de", labelling},
         labelled},
        {"labels off",
         true,
         false,
         false,
         twoSegments,
         {"model in use", "engine de", "model free"},
         cleaned},
        {"no segments", false, true, false, std::nullopt, {"engine de"}, cleaned},
        {"labelling fails",
         false,
         true,
         true,
         twoSegments,
         {"engine de", labelling, "labelling failed: unreadable file"},
         cleaned},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        Script script;
        script.localWhisper = example.localWhisper;
        script.labelSpeakers = example.labelSpeakers;
        script.labelsFail = example.labelsFail;
        script.answer.segments = example.segments;

        const DictationRun::TranscribedRecording transcribed = script.transcribe();

        // The vocabulary is joined with commas, then the application name and window title follow,
        // each part set off by a full stop and a space.
        EXPECT_EQ(script.prompt, QStringLiteral("Dantrel, Kubernetes. Text Editor. notes.txt"));
        EXPECT_EQ(script.calls, example.calls);
        // The result stays as the engine gave it, "um" included; clean-up changes processedText
        // alone.
        EXPECT_EQ(transcribed.result, script.answer);
        EXPECT_EQ(transcribed.processedText, example.processedText);
    }
}

// The settings are asked for after the engine has finished, so the model is used and freed as
// usual. The run then ends with CancellationError instead of returning uncleaned text, and
// labelling is not tried.
TEST(DictationRunTranscriptionTest, NothingIsCleanedUpOnceTheOwnerIsGone) {
    Script script;
    script.ownerGone = true;
    EXPECT_THROW(script.transcribe(), CancellationError);
    EXPECT_EQ(script.calls,
              QStringList({QStringLiteral("model in use"), QStringLiteral("engine de"),
                           QStringLiteral("model free")}));
}

TEST(DictationRunTranscriptionTest, AnEmptyTextIsNeverLabelled) {
    Script script;
    // The two segments and the labelling setting stay in place, so the empty text alone has to
    // prevent the labelling.
    script.answer.text.clear();
    const DictationRun::TranscribedRecording transcribed = script.transcribe();
    EXPECT_EQ(transcribed.processedText, QString());
    // Searching for "label" covers both the labelling call and the report of its failure.
    EXPECT_FALSE(script.calls.join(QStringLiteral("; ")).contains(QStringLiteral("label")));
}

} // namespace dictationRunTranscriptionTests
} // namespace
} // namespace velmora
