#include "DictationRun.h"

#include "CompletionSummary.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutionPresentation.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionModeRouter.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/WordCount.h"
#include "VelmoraCore/Text/InitialPromptBuilder.h"
#include "VelmoraCore/Text/TextProcessor.h"
#include "VelmoraCore/Text/VoiceCommandFormatter.h"

#include <memory>
#include <utility>

namespace velmora {
namespace {

void throwIfDictationStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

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

const QString DictationRun::runningAgentStage = QStringLiteral("Running agent…");
const QString DictationRun::applyingCommandStage = QStringLiteral("Applying command…");
const QString DictationRun::enhancingStage = QStringLiteral("Enhancing with AI…");
const QString DictationRun::insertingTextStage = QStringLiteral("Inserting text…");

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
                ports.runSpeakerDiarization(audioURL, processedText, *result.segments, stop);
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

QCoro::Task<> DictationRun::route(RouteRequest request, std::stop_token stop) const {
    const TranscriptionModeRoute route = TranscriptionModeRouter::route(request.mode);
    const quint64 session = request.session;
    switch (route.kind) {
    case TranscriptionModeRoute::Kind::agent: {
        throwIfDictationStopped(stop);
        listener_.processingStage(session, runningAgentStage);
        QCoro::Task<> agent = ports_.handleAgentMode(session, std::move(request.text),
                                                     std::move(request.audioURL), stop);
        co_await std::move(agent);
        throwIfDictationStopped(stop);
        co_return;
    }
    case TranscriptionModeRoute::Kind::command: {
        throwIfDictationStopped(stop);
        listener_.processingStage(session, applyingCommandStage);
        QCoro::Task<> command =
            ports_.handleCommandMode(session, std::move(request.text), std::move(request.mode),
                                     std::move(request.audioURL), stop);
        co_await std::move(command);
        throwIfDictationStopped(stop);
        co_return;
    }
    case TranscriptionModeRoute::Kind::standard: {
        QCoro::Task<> standard = routeStandard(ports_, listener_, std::move(request),
                                               route.shouldEnhance, route.autoPaste, stop);
        co_await std::move(standard);
        co_return;
    }
    }
}

QCoro::Task<> DictationRun::routeStandard(Ports ports, Listener listener, RouteRequest request,
                                          bool shouldEnhance, bool autoPaste,
                                          std::stop_token stop) {
    const quint64 session = request.session;
    listener.rawTranscription(session, request.text);
    QString text = request.text;
    if (shouldEnhance) {
        listener.processingStage(session, enhancingStage);
        listener.enhancing(session, true);
        QCoro::Task<QString> rewriting = ports.enhance(session, text, request.mode);
        QString rewritten = co_await std::move(rewriting);
        listener.enhancing(session, false);
        throwIfDictationStopped(stop);
        text = std::move(rewritten);
    }
    QCoro::Task<QString> translating =
        ports.translate(session, text, request.result.language, request.mode);
    text = co_await std::move(translating);
    throwIfDictationStopped(stop);
    if (!shouldEnhance) {
        text = ports.applyOutputFormat(text);
    }
    listener.processingStage(session, insertingTextStage);
    StandardCompletionRequest completion{
        .text = std::move(text),
        .result = request.result,
        .autoPaste = autoPaste,
        .submitAfterInsertion = request.voiceCommandResult.submitAfterInsertion,
        .modeName = request.mode.name,
        .isAIEnhanced = shouldEnhance,
        .audioURL = request.audioURL,
    };
    QCoro::Task<> completing = ports.completeStandard(session, std::move(completion), stop);
    co_await std::move(completing);
}

DictationRun::DeliveryOutcome DictationRun::deliver(const DeliveryRequest& request) const {
    if (ports_.appendToRunningNotes(request.text)) {
        listener_.completionSummary(
            CompletionSummary::titleFor(QStringLiteral("Saved"), wordCount(request.text)),
            runningNotesDetail);
        listener_.clearOriginalTarget();
        return {std::nullopt, true};
    }

    const InsertionContext context = ports_.captureInsertionContext();
    const bool autoPaste =
        !request.clipboardOnly && request.autoPaste && request.autoPasteAfterTranscriptionEnabled;
    const QString text = autoPaste && request.smartCapitalizationEnabled
                             ? ports_.applySmartCapitalization(request.text, context.nearbyText)
                             : request.text;
    const TextInsertionPlan plan = ports_.insertText(text, autoPaste, request.submitAfterInsertion,
                                                     request.originalTarget, context.currentTarget);
    const CompletionSummary summary = CompletionSummary::forPlan(plan, wordCount(text));
    listener_.completionSummary(summary.title, summary.detail);
    listener_.clearOriginalTarget();
    listener_.generateSmartModePreview(request.text);
    return {plan, false};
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
