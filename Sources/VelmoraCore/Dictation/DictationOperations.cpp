/*
 * Builds the callback sets through which a dictation's recording, run, completion and mode
 * coordinators reach the services. Each factory method copies raw service pointers and the weak
 * lifetime token into lambdas, so the callbacks keep working without the object that made them.
 * The free coroutines at the top do the rewriting and translating that span a wait: they check the
 * token, and for a live dictation the session, before they start the work. What a callback gives
 * once the token has expired depends on what its caller can use: a neutral value, an empty
 * optional, a failed outcome or a thrown cancellation.
 */
#include "DictationOperations.h"

#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Dictation/FeedbackDismissal.h"
#include "VelmoraCore/Dictation/SmartModePreviewOffer.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEngineChoice.h"
#include "VelmoraCore/Engines/SpeakerTurnLabeller.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutor.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Enhancement/TranscriptEnhancer.h"
#include "VelmoraCore/Enhancement/Translation/TranscriptTranslator.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionJobs.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Text/InitialPromptBuilder.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/OutputTargetMemory.h"
#include "VelmoraCore/Text/SmartCapitalization.h"
#include "VelmoraCore/Text/TextProcessor.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Lifetime = DictationOperations::Lifetime;

// The token is only tested, never locked, so this does not keep the owner in existence. The answer
// holds until control goes back to the event loop, as at a co_await; after such a wait it has to
// be asked again.
bool alive(const Lifetime& lifetime) {
    return !lifetime.expired();
}

// The owner is there and the session is still the current one.
bool current(const Lifetime& lifetime, const LiveTranscriptionSessionGate* sessions,
             quint64 session) {
    // The order matters: the gate is a raw pointer, and the token is what vouches for it. With the
    // operands swapped, a callback that arrives late would read a gate that may already be
    // destroyed.
    return alive(lifetime) && sessions->isCurrent(session);
}

// The model a library record names for the selected backend.
std::function<std::optional<QString>()> selectedModelName(Lifetime lifetime,
                                                          TranscriptionEngineChoice* engines) {
    // Asks for the model at call time, so a change of model after the ports were built is seen.
    // The recording and completion ports both take their model name from here.
    return [lifetime, engines] {
        return alive(lifetime) ? engines->selectedModelName() : std::nullopt;
    };
}

// The parameters are taken by value because they must last in the coroutine's frame across the
// wait. A reference to the caller's text or token could dangle by the time the rewrite resumes.
QCoro::Task<QString> enhanceInSession(Lifetime lifetime,
                                      const LiveTranscriptionSessionGate* sessions, quint64 session,
                                      TranscriptEnhancer* enhancer, QString text,
                                      TranscriptionMode mode) {
    // A stale session gets its own text back instead of an error, since a missing rewrite still
    // leaves usable words. For example, "hello" sent for session 3 after the gate has moved on
    // comes back as "hello", and the enhancer is not called.
    if (!current(lifetime, sessions, session)) {
        co_return text;
    }
    QCoro::Task<QString> rewriting =
        enhancer->enhanceWithAI(std::move(text), std::move(mode), {.live = session});
    // No second check follows the wait because nothing after it touches the owner or a service.
    // The text is returned even if the session ended meanwhile, so whoever awaits it has to check
    // before using it.
    co_return co_await std::move(rewriting);
}

QCoro::Task<QString> translateInSession(Lifetime lifetime,
                                        const LiveTranscriptionSessionGate* sessions,
                                        quint64 session, TranscriptTranslator* translator,
                                        QString text, std::optional<QString> detectedLanguage,
                                        TranscriptionMode mode) {
    if (!current(lifetime, sessions, session)) {
        // Unlike the rewrite, translation stops with a cancellation here rather than passing
        // untranslated text on. Being thrown inside a coroutine, the exception is stored in the
        // task and surfaces when the caller awaits it.
        throw CancellationError();
    }
    QCoro::Task<QString> translating = translator->applyTranslationIfNeeded(
        std::move(text), std::move(detectedLanguage), std::move(mode));
    co_return co_await std::move(translating);
}

// A task that is finished without ever suspending. It gives the conditional expressions in the
// live mode operations a second arm of the same type, so a stale branch end can be awaited like a
// real one.
QCoro::Task<> nothingToComplete() {
    co_return;
}

// Reports an absent owner as a failed outcome instead of throwing, so the command branch handles
// it like any other failed rewrite. Only the token is checked, as no session is passed in. An
// exception from the enhancer is not caught here and reaches whoever awaits the task.
QCoro::Task<CommandModeCoordinator::EnhancementOutcome>
enhanceCommandWhileAlive(Lifetime lifetime, TranscriptEnhancer* enhancer, QString text,
                         std::optional<AccessibilityContextCapture> context,
                         TranscriptionMode mode) {
    using EnhancementOutcome = CommandModeCoordinator::EnhancementOutcome;
    if (!alive(lifetime)) {
        co_return EnhancementOutcome::failed(RecordingFailure::generic(
            DictationOperations::commandModeUnavailableMessage, std::nullopt));
    }
    QCoro::Task<InstructionRewrite> asking = enhancer->enhanceCommandModeInstruction(
        std::move(text), std::move(context), std::move(mode));
    co_return EnhancementOutcome::from(co_await std::move(asking));
}

} // namespace

const QString DictationOperations::commandModeUnavailableMessage =
    QStringLiteral("Command mode is unavailable right now.");

DictationOperations::DictationOperations(Services services, DeliveryReports deliveryReports,
                                         Lifetime lifetime)
    : services_(std::move(services))
    , deliveryReports_(std::move(deliveryReports))
    , lifetime_(std::move(lifetime)) {}

DictationRecording::Ports DictationOperations::recordingPorts() const {
    // The lambdas below capture these locals and not the members. Naming a member inside a lambda
    // would need this to be captured, and would tie the ports to the life of this object.
    const Lifetime lifetime = lifetime_;
    TranscriptionEngineChoice* const engines = services_.engineChoice;
    APIKeyManager* const keys = services_.apiKeys;
    const DictationRun* const run = services_.dictationRun;
    DictationCompletion* const completion = services_.completion;
    OutputTargetMemory* const targets = services_.outputTargets;
    FeedbackDismissal* const dismissal = services_.feedbackDismissal;
    FileTranscriptionJobs* const fileJobs = services_.fileTranscriptionJobs;
    DictationRecording::Ports ports;
    // The port has to return some backend, so local Whisper stands in when the owner is gone. That
    // value alone therefore does not tell a caller whether the owner still exists.
    ports.resolvedBackend = [lifetime, engines] {
        return alive(lifetime) ? engines->resolvedBackendForCurrentConfiguration()
                               : TranscriptionBackend::whisperLocal;
    };
    ports.selectedBackend = [lifetime, engines] {
        return alive(lifetime) ? engines->selectedBackend() : TranscriptionBackend::whisperLocal;
    };
    ports.selectBackend = [lifetime, engines](TranscriptionBackend backend) {
        if (alive(lifetime)) {
            engines->setSelectedBackend(backend);
        }
    };
    ports.preferredLocalBackend = [lifetime, engines] {
        return alive(lifetime) ? engines->preferredLocalBackend()
                               : TranscriptionBackend::whisperLocal;
    };
    ports.prepareLocalFallback = [lifetime, engines] {
        return alive(lifetime) && engines->prepareLocalFallbackModelIfNeeded();
    };
    ports.hasAPIKey = [lifetime, keys](CloudProvider provider) {
        return alive(lifetime) && keys->hasAPIKey(provider);
    };
    ports.parakeetModelDownloaded = [lifetime, engines] {
        return alive(lifetime) && engines->engineFactory().parakeetModelDownloaded();
    };
    ports.streamingTranscriber =
        [lifetime, engines](TranscriptionBackend backend) -> std::optional<StreamingTranscriber> {
        return alive(lifetime) ? engines->engineFactory().streamingTranscriber(backend)
                               : std::nullopt;
    };
    ports.modelName = selectedModelName(lifetime, engines);
    // This lambda is a plain function that returns a task, not a coroutine. The cancellation is
    // thus thrown by the call itself, before any task exists, and a caller that wants to catch it
    // must have the call, not just the co_await, inside its try block.
    ports.transcribe = [lifetime, run](fs::path audioURL, std::stop_token stop) {
        if (!alive(lifetime)) {
            throw CancellationError();
        }
        return run->transcribe(std::move(audioURL), std::move(stop));
    };
    // An empty result covers both a recording that could not be kept and an owner that is gone.
    ports.retainAudioIfPossible = [lifetime, completion](const fs::path& recording) {
        return alive(lifetime) ? completion->retainAudioIfPossible(recording) : std::nullopt;
    };
    // Writes into the one slot that forgetOutputTarget below and clearOriginalTarget in the output
    // operations reset. A new capture replaces whatever target an earlier recording left there.
    ports.captureRecordingOutputTarget = [lifetime, targets] {
        if (alive(lifetime)) {
            targets->recordingOutputTarget() = targets->captureRecordingOutputTarget();
        }
    };
    ports.forgetOutputTarget = [lifetime, targets] {
        if (alive(lifetime)) {
            targets->recordingOutputTarget().reset();
        }
    };
    // Bound directly without the token, because it is called without an object and so touches
    // nothing that the owner keeps.
    ports.errorDismissalDelay = &FeedbackDismissal::errorDelay;
    // As with transcribe, an expired token makes the call itself throw, not the task.
    ports.autoDismissErrorStateIfNeeded = [lifetime, dismissal](RecordingFailure failure,
                                                                ContinuousClock::Duration delay,
                                                                std::stop_token stop) {
        if (!alive(lifetime)) {
            throw CancellationError();
        }
        return dismissal->autoDismissErrorStateIfNeeded(std::move(failure), delay, std::move(stop));
    };
    ports.cancelFileJob = [lifetime, fileJobs] {
        if (!alive(lifetime)) {
            return;
        }
        // The gate is invalidated before the cancel, so that whatever runs in response to the
        // cancel already finds its session outdated. This happens even when no task is stored.
        fileJobs->fileTranscriptionSessionGate().invalidate();
        // The reference is needed: reset has to empty the slot in the jobs object, not a local
        // copy. The cancel must come first, since after the reset there is no task left here to
        // cancel.
        if (std::optional<WorkflowTask>& task = fileJobs->fileTranscriptionTask()) {
            task->cancel();
            task.reset();
        }
    };
    return ports;
}

DictationRun::Ports DictationOperations::dictationRunPorts() const {
    const Lifetime lifetime = lifetime_;
    const AppPreferences preferences = services_.preferences;
    TranscriptionEngineChoice* const engines = services_.engineChoice;
    WhisperModelManager* const models = services_.whisperModels;
    AccessibilityContextProvider* const context = services_.accessibilityContext;
    DictationRun::Ports ports;
    ports.captureContext = [lifetime, context] {
        return alive(lifetime) ? context->captureContext() : AccessibilityContextCapture{};
    };
    // The preferences and the backend are read at each call, so a changed language applies to the
    // next run. Without an owner the settings keep their default values.
    ports.recognitionSettings = [lifetime, preferences, engines] {
        DictationRun::RecognitionSettings settings;
        if (alive(lifetime)) {
            settings.language =
                TranscriptionLanguageResolver::resolvedLanguage(preferences.selectedLanguage());
            settings.vocabularyTerms =
                InitialPromptBuilder::learnedVocabularyTerms(*preferences.defaultsPointer());
            settings.localWhisper =
                engines->selectedBackend() == TranscriptionBackend::whisperLocal;
        }
        return settings;
    };
    // The pointer starts out null and stays so when the owner is gone, so the result has to be
    // tested before use. The named variable also gives the lambda a single return type.
    ports.makeEngine = [lifetime, engines](const std::optional<QString>& prompt) {
        std::shared_ptr<TranscriptionEngine> engine;
        if (alive(lifetime)) {
            engine = engines->makeDictationEngine(prompt);
        }
        return engine;
    };
    ports.withLocalModelActivity =
        [models](std::function<QCoro::Task<TranscriptionResult>()> transcription) {
            return models->withTranscriptionActivity(std::move(transcription));
        };
    // Empty means that there is no owner, which differs from settings with everything switched
    // off. The return type is spelled out because the two return statements have different types
    // and could not be deduced together.
    ports.cleanUpSettings = [lifetime, preferences,
                             engines]() -> std::optional<DictationRun::CleanUpSettings> {
        if (!alive(lifetime)) {
            return std::nullopt;
        }
        // Speaker labels need both the preference and local Whisper as the selected backend. With
        // the preference on and another backend selected, the flag is false.
        return DictationRun::CleanUpSettings{
            TextProcessingOptions::fromUserDefaults(*preferences.defaultsPointer()),
            preferences.diarizationEnabled() &&
                engines->selectedBackend() == TranscriptionBackend::whisperLocal};
    };
    ports.runSpeakerDiarization = &SpeakerTurnLabeller::runSpeakerDiarization;
    return ports;
}

DictationCompletion::Ports DictationOperations::completionPorts() const {
    const Lifetime lifetime = lifetime_;
    TranscriptionEngineChoice* const engines = services_.engineChoice;
    DictationCompletion::Ports ports;
    ports.stillThere = [lifetime] {
        return alive(lifetime);
    };
    ports.backendDisplayName = [lifetime, engines] {
        return alive(lifetime) ? displayName(engines->selectedBackend()) : QString();
    };
    ports.modelName = selectedModelName(lifetime, engines);
    // Four ports are still empty here: enhancementSucceeded, now, completionDetail and
    // interruptionNote. Calling an empty std::function throws std::bad_function_call, so they have
    // to be filled before the completion uses them.
    return ports;
}

LiveTranscriptionModeCoordinator::Operations DictationOperations::liveTranscriptionModeOperations(
    quint64 session, const LiveTranscriptionSessionGate& sessions) const {
    const Lifetime lifetime = lifetime_;
    // Only the address of the gate is kept, so the gate must exist for as long as the token lives.
    // The session number is copied, which ties these operations to one dictation: if they were
    // built for session 7 and the gate moves on to 8, enhance returns its text, translate throws
    // and the three branch ends do nothing.
    const LiveTranscriptionSessionGate* const gate = &sessions;
    TranscriptEnhancer* const enhancer = services_.enhancer;
    TranscriptTranslator* const translator = services_.translator;
    DictationCompletion* const completion = services_.completion;
    const AppPreferences preferences = services_.preferences;
    LiveTranscriptionModeCoordinator::Operations operations;
    // The lambda forwards to a free coroutine instead of being one. A lambda coroutine would read
    // its captures from the closure, which may be destroyed while the coroutine is suspended;
    // passed as parameters, they live in the frame.
    operations.enhance = [lifetime, gate, session, enhancer](QString text, TranscriptionMode mode) {
        return enhanceInSession(lifetime, gate, session, enhancer, std::move(text),
                                std::move(mode));
    };
    operations.translate = [lifetime, gate, session, translator](QString text,
                                                                 std::optional<QString> language,
                                                                 TranscriptionMode mode) {
        return translateInSession(lifetime, gate, session, translator, std::move(text),
                                  std::move(language), std::move(mode));
    };
    operations.applyOutputFormat = [lifetime, preferences](const QString& text) {
        return alive(lifetime) ? TextProcessor::applyOutputFormat(text, preferences.outputFormat())
                               : text;
    };
    // The session is checked once, when the branch starts. From then on finishAgent has to guard
    // its own waits, through the stillThere port and the stop token.
    operations.handleAgentMode = [lifetime, gate, session, completion](
                                     QString text, fs::path audioURL, std::stop_token stop) {
        return current(lifetime, gate, session)
                   ? completion->finishAgent(std::move(text), std::move(audioURL), std::move(stop))
                   : nothingToComplete();
    };
    operations.handleCommandMode = [lifetime, gate, session,
                                    completion](QString text, TranscriptionMode mode,
                                                fs::path audioURL, std::stop_token stop) {
        return current(lifetime, gate, session)
                   ? completion->finishCommand(std::move(text), std::move(mode),
                                               std::move(audioURL), std::move(stop))
                   : nothingToComplete();
    };
    operations.completeStandard =
        [lifetime, gate, session,
         completion](LiveTranscriptionModeCoordinator::StandardCompletionRequest request,
                     std::stop_token stop) {
            return current(lifetime, gate, session)
                       ? completion->completeStandard(std::move(request), std::move(stop))
                       : nothingToComplete();
        };
    return operations;
}

StandardTranscriptionOutputCoordinator::Operations
DictationOperations::standardTranscriptionOutputOperations() const {
    const Lifetime lifetime = lifetime_;
    DictationCompletion* const completion = services_.completion;
    AccessibilityContextProvider* const context = services_.accessibilityContext;
    TextInsertionService* const insertion = services_.textInsertion;
    OutputTargetMemory* const targets = services_.outputTargets;
    SmartModePreviewOffer* const preview = services_.smartModePreview;
    const AppPreferences preferences = services_.preferences;
    const std::function<bool()> accessibilityTrusted = services_.accessibilityTrusted;
    const DeliveryReports reports = deliveryReports_;
    StandardTranscriptionOutputCoordinator::Operations operations;
    // False covers notes that are switched off, a failed append and an absent owner alike.
    operations.appendToRunningNotes = [lifetime, completion](const QString& text) {
        return alive(lifetime) && completion->appendToRunningNotesIfEnabled(text);
    };
    operations.captureInsertionContext = [lifetime, context] {
        if (!alive(lifetime)) {
            return StandardTranscriptionOutputCoordinator::InsertionContext{};
        }
        // One capture supplies both the nearby text and the target, so the two describe the same
        // moment. Two captures could straddle a change of focus and pair one window's text with
        // another's target.
        const AccessibilityContextCapture capture = context->captureContext();
        return StandardTranscriptionOutputCoordinator::InsertionContext{
            capture.nearbyText,
            TextInsertionTargetSnapshot::fromFrontmostApp(capture.frontmostApp)};
    };
    operations.applySmartCapitalization = &SmartCapitalization::apply;
    operations.insertText = [lifetime, insertion, preferences, accessibilityTrusted, reports](
                                const QString& text, bool autoPaste, bool submitAfterInsertion,
                                const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                                const std::optional<TextInsertionTargetSnapshot>& currentTarget) {
        if (!alive(lifetime)) {
            return TextInsertionPlan::none();
        }
        // Paste access and both report handlers are asked for at each insertion, so access granted
        // since the last one counts and the reports belong to this text. All three functions must
        // be set, as an empty one throws. C++ does not fix the order in which arguments are
        // evaluated, so none may rely on another having run first.
        return insertion->insertText(text, autoPaste, submitAfterInsertion, accessibilityTrusted(),
                                     preferences.textInsertionMethod(),
                                     preferences.restoreClipboardAfterPaste(), originalTarget,
                                     currentTarget, reports.settled(), reports.waiting());
    };
    // Empties the slot that captureRecordingOutputTarget filled, so that a later delivery does not
    // find this recording's target.
    operations.clearOriginalTarget = [lifetime, targets] {
        if (alive(lifetime)) {
            targets->recordingOutputTarget().reset();
        }
    };
    operations.generateSmartModePreview = [lifetime, preview](const QString& rawText) {
        if (alive(lifetime)) {
            preview->generateSmartModePreviewIfNeeded(rawText);
        }
    };
    return operations;
}

CommandModeCoordinator::Operations DictationOperations::commandModeOperations() const {
    const Lifetime lifetime = lifetime_;
    CommandModeManager* const manager = services_.commandModeManager;
    TranscriptEnhancer* const enhancer = services_.enhancer;
    // Designated initialisers must follow the order in which the struct declares its members, so a
    // reordering there has to be repeated here.
    return {
        .processCommand =
            [manager](QString instruction, CommandModeManager::Transform transform,
                      std::stop_token stop) {
                return manager->processCommand(std::move(instruction), std::move(transform),
                                               std::move(stop));
            },
        .enhanceCommand =
            [lifetime, enhancer](QString text, std::optional<AccessibilityContextCapture> context,
                                 TranscriptionMode mode) {
                return enhanceCommandWhileAlive(lifetime, enhancer, std::move(text),
                                                std::move(context), std::move(mode));
            },
        .makeCompletionTitle = &CompletionSummary::makeCompletionTitle,
    };
}

// Parsing and execution are bound as two operations because the confirmation comes between them.
// Merged into one, they would leave no point at which to ask before the action runs.
AgentModeCoordinator::Operations DictationOperations::agentModeOperations() const {
    AgentExecutor* const executor = services_.agentExecutor;
    AgentModeCoordinator::Operations operations;
    operations.parseAction = [executor](const QString& text) {
        return executor->parseCommand(text);
    };
    operations.executeAction = [executor](AgentAction action) {
        return executor->execute(std::move(action));
    };
    return operations;
}

} // namespace velmora
