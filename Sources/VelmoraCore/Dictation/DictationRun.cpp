#include "DictationRun.h"

#include "CompletionSummary.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutionPresentation.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/WordCount.h"
#include "VelmoraCore/Text/InitialPromptBuilder.h"
#include "VelmoraCore/Text/TextProcessor.h"
#include "VelmoraCore/Text/VoiceCommandFormatter.h"

#include <memory>
#include <utility>

namespace velmora {
namespace {

QCoro::Task<TranscriptionResult> runDictationEngine(std::shared_ptr<TranscriptionEngine> engine,
                                                    std::filesystem::path audioURL,
                                                    std::optional<QString> language,
                                                    std::stop_token stop) {
    QCoro::Task<TranscriptionResult> transcribing =
        engine->transcribe(std::move(audioURL), std::move(language), std::move(stop));
    co_return co_await std::move(transcribing);
}

} // namespace

DictationRun::CommandEnhancement
DictationRun::CommandEnhancement::from(const InstructionRewrite& rewrite) {
    using Failure = InstructionRewrite::Failure;
    if (rewrite.text) {
        return enhanced(*rewrite.text);
    }
    switch (rewrite.failure.value_or(Failure::requestFailed)) {
    case Failure::noProvider:
        return failed(RecordingFailure::commandModeNeedsAIProvider());
    case Failure::providerUnavailable:
        return failed(RecordingFailure::generic(
            QStringLiteral("AI provider temporarily unavailable — original text preserved"),
            std::nullopt));
    case Failure::requestFailed:
        break;
    }
    return failed(
        RecordingFailure::generic(CommandModeManager::enhancementFailedMessage, std::nullopt));
}

DictationRun::DictationRun(Ports ports, Listener listener)
    : ports_(std::move(ports)), listener_(std::move(listener)) {}

// The coroutines below copy the ports they need into their frames before
// the first suspension, so that a run dropped meanwhile is never touched.

QCoro::Task<DictationRun::TranscribedRecording>
DictationRun::transcribe(std::filesystem::path audioURL, std::stop_token stop) const {
    const Ports ports = ports_;
    const Listener listener = listener_;
    const RecognitionSettings settings = ports.recognitionSettings();
    const AccessibilityContextCapture context = ports.captureContext();
    const std::optional<FrontmostAppContext>& frontmost = context.frontmostApp;
    const std::optional<QString> prompt = InitialPromptBuilder::build(
        settings.vocabularyTerms, frontmost ? frontmost->applicationName : std::nullopt,
        frontmost ? frontmost->windowTitle : std::nullopt, context.selectedText,
        context.nearbyText);
    const std::shared_ptr<TranscriptionEngine> engine = ports.makeEngine(prompt);
    const std::optional<QString> language = settings.language;
    const auto runEngineOnce = [engine, audioURL, language, stop] {
        return runDictationEngine(engine, audioURL, language, stop);
    };
    QCoro::Task<TranscriptionResult> transcribing =
        settings.localWhisper ? ports.withLocalModelActivity(runEngineOnce) : runEngineOnce();
    TranscriptionResult result = co_await std::move(transcribing);
    const std::optional<CleanUpSettings> cleanUp = ports.cleanUpSettings();
    if (!cleanUp) {
        throw CancellationError();
    }

    VoiceCommandFormatResult voice = VoiceCommandFormatter::format(result.text, true);
    QString processedText = TextProcessor::process(voice.text, cleanUp->processingOptions);
    if (!result.text.isEmpty() && cleanUp->labelSpeakers && result.segments &&
        !result.segments->isEmpty()) {
        std::optional<QString> labelled;
        try {
            QCoro::Task<std::optional<QString>> labelling =
                ports.labelSpeakers(audioURL, processedText, *result.segments, stop);
            labelled = co_await std::move(labelling);
        } catch (const std::exception& error) {
            listener.speakerLabellingFailed(QString::fromUtf8(error.what()));
        }
        if (labelled) {
            processedText = std::move(*labelled);
        }
    }
    co_return TranscribedRecording{std::move(result), std::move(voice), std::move(processedText)};
}

QCoro::Task<DictationRun::CommandOutcome> DictationRun::executeCommand(CommandRequest request,
                                                                       std::stop_token stop) const {
    // Written only by the transform, read once the session answered.
    const auto failureHolder = std::make_shared<std::optional<RecordingFailure>>();
    const auto enhanceCommand = ports_.enhanceCommand;
    const TranscriptionMode mode = request.mode;
    CommandModeManager::Transform transform =
        [enhanceCommand, mode, failureHolder,
         stop](QString instruction, std::optional<AccessibilityContextCapture> context)
        -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<CommandEnhancement> asking =
            enhanceCommand(std::move(instruction), std::move(context), mode);
        const CommandEnhancement outcome = co_await std::move(asking);
        if (stop.stop_requested()) {
            co_return std::nullopt;
        }
        if (outcome.failure) {
            *failureHolder = outcome.failure;
            co_return std::nullopt;
        }
        co_return outcome.text;
    };
    QCoro::Task<CommandProcessingOutcome> processing =
        ports_.processCommand(request.text, std::move(transform), stop);
    const CommandProcessingOutcome answer = co_await std::move(processing);

    std::optional<RecordingFailure> failure = *failureHolder;
    if (!failure && !answer.isSuccess()) {
        failure = RecordingFailure::generic(answer.text, std::nullopt);
    }
    const QString title =
        CompletionSummary::titleFor(QStringLiteral("Done"), wordCount(request.text));
    co_return CommandOutcome{request.text, title, std::nullopt, failure};
}

QCoro::Task<DictationRun::CommandOutcome>
DictationRun::executeAgentCommand(QString text, std::stop_token stop) const {
    const AgentAction action = ports_.parseAgentAction(text);
    if (action.type == AgentActionType::unknown) {
        co_return CommandOutcome{QStringLiteral("Could not understand: ") + text,
                                 QStringLiteral("Agent needs a clearer command"),
                                 QStringLiteral("No supported action was detected."), std::nullopt};
    }
    const auto executeAgentAction = ports_.executeAgentAction;
    const CommandOutcome cancelled{QStringLiteral("Cancelled: ") + text,
                                   QStringLiteral("Agent cancelled"), action.displayDescription,
                                   std::nullopt};
    QCoro::Task<bool> confirming = ports_.confirmAgentAction(action);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || stop.stop_requested()) {
        co_return cancelled;
    }
    QCoro::Task<AgentExecutionResult> executing = executeAgentAction(action);
    const AgentExecutionResult result = co_await std::move(executing);
    if (stop.stop_requested()) {
        co_return cancelled;
    }
    co_return CommandOutcome{result.output, AgentExecutionPresentation::title(result),
                             action.displayDescription, std::nullopt};
}

} // namespace velmora
