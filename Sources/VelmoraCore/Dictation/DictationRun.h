#pragma once

#include "VelmoraCore/Engines/TranscriptionResult.h"
#include "VelmoraCore/Engines/TranscriptionSegment.h"
#include "VelmoraCore/Enhancement/Agent/AgentAction.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutionResult.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Enhancement/Agent/CommandProcessingOutcome.h"
#include "VelmoraCore/Enhancement/InstructionRewrite.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextCapture.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"
#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"
#include "VelmoraCore/Text/VoiceCommandFormatResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class TranscriptionEngine;

// What happens to a dictation once it is recorded, step by step. The
// recording is transcribed by the chosen engine, prompted with the learned
// vocabulary and the focused window's context, its spoken commands applied,
// cleaned up and, with several speakers, labelled. Then the mode of the
// application in front routes it to the standard output
// (rewritten by a language model, translated and shaped into the output
// format, then delivered), to command mode (the instruction transforms the
// selection) or to the agent (a spoken command becomes an action on this
// computer). Delivery appends to the running notes when they take the text,
// else inserts it into the recording's target application (or leaves it on
// the clipboard), and says so in the completion summary.
//
// The run holds no state of its own: it asks the world through its ports and
// tells its listener what the dictation shows; both are given once when it is
// built. The routing's ports and reports carry the dictation's session, so
// that the owner acts only while that session is current. Main thread only.
class DictationRun final {
public:
    // What the recognition reads of the settings before the engine runs.
    struct RecognitionSettings {
        // None: automatic detection.
        std::optional<QString> language;
        QStringList vocabularyTerms;
        // The local Whisper engine is the chosen one.
        bool localWhisper = false;
    };

    // What the clean-up reads of the settings once the engine answered.
    struct CleanUpSettings {
        TextProcessingOptions processingOptions;
        // Speaker labels are on and the local Whisper engine is the chosen one.
        bool labelSpeakers = false;
    };

    // What the engine heard, with spoken commands applied and cleaned up.
    struct TranscribedRecording {
        TranscriptionResult result;
        VoiceCommandFormatResult voice;
        QString processedText;
    };

    // One finished dictation, after spoken commands and clean-up.
    struct RouteRequest {
        // The dictation's session.
        quint64 session = 0;
        QString text;
        // The engine's result; its language is the detected one.
        TranscriptionResult result;
        VoiceCommandFormatResult voiceCommandResult;
        // The mode of the application in front.
        TranscriptionMode mode;
        // The temporary recording.
        std::filesystem::path audioURL;
    };

    // What the standard output hands on to be published and delivered.
    struct StandardCompletionRequest {
        QString text;
        TranscriptionResult result;
        bool autoPaste = false;
        bool submitAfterInsertion = false;
        QString modeName;
        // The route asked for a rewrite (whatever the rewrite returned).
        bool isAIEnhanced = false;
        std::filesystem::path audioURL;

        bool operator==(const StandardCompletionRequest&) const = default;
    };

    // Where the caret is and who is in front, at delivery.
    struct InsertionContext {
        // The focused field's nearby text, as the capture reports it.
        std::optional<QString> nearbyText;
        // The frontmost application; all fields empty when none was found,
        // absent only when the owner is gone.
        std::optional<TextInsertionTargetSnapshot> currentTarget;

        bool operator==(const InsertionContext&) const = default;
    };

    struct DeliveryRequest {
        QString text;
        // The caller asks for insertion into the target.
        bool autoPaste = false;
        // Return after the paste.
        bool submitAfterInsertion = false;
        // The recording's output target.
        std::optional<TextInsertionTargetSnapshot> originalTarget;
        bool clipboardOnly = false;
        bool autoPasteAfterTranscriptionEnabled = true;
        bool smartCapitalizationEnabled = true;
    };

    struct DeliveryOutcome {
        // Absent exactly when the text went to the running notes.
        std::optional<TextInsertionPlan> plan;
        bool usedRunningNotes = false;

        bool operator==(const DeliveryOutcome&) const = default;
    };

    // The language model's answer to one spoken instruction.
    struct CommandEnhancement {
        // The result text; none after a failure.
        std::optional<QString> text;
        std::optional<RecordingFailure> failure;

        static CommandEnhancement enhanced(QString text) { return {std::move(text), {}}; }
        static CommandEnhancement failed(RecordingFailure failure) {
            return {std::nullopt, std::move(failure)};
        }
        // The language model's text, or the failure a command dictation
        // shows for what stopped it.
        static CommandEnhancement from(const InstructionRewrite& rewrite);

        bool operator==(const CommandEnhancement&) const = default;
    };

    struct CommandRequest {
        QString text;
        TranscriptionMode mode;
    };

    // What a finished command or agent dictation shows.
    struct CommandOutcome {
        QString publishedText;
        QString completionTitle;
        std::optional<QString> completionDetail;
        // Command mode only.
        std::optional<RecordingFailure> failure;

        bool operator==(const CommandOutcome&) const = default;
    };

    // What the run asks of the world.
    struct Ports {
        // Recognition. The focused window's context, for the prompt.
        std::function<AccessibilityContextCapture()> captureContext;
        std::function<RecognitionSettings()> recognitionSettings;
        // The engine of the chosen backend; the prompt reaches only the
        // local Whisper engine.
        std::function<std::shared_ptr<TranscriptionEngine>(const std::optional<QString>& prompt)>
            makeEngine;
        // Runs a local Whisper transcription while the model counts as in use.
        std::function<QCoro::Task<TranscriptionResult>(
            std::function<QCoro::Task<TranscriptionResult>()>)>
            withLocalModelActivity;
        // None once the owner is gone: the transcription then ends with
        // CancellationError.
        std::function<std::optional<CleanUpSettings>()> cleanUpSettings;
        // "Speaker N: …" lines; none for one speaker.
        std::function<QCoro::Task<std::optional<QString>>(
            std::filesystem::path, QString, QList<TranscriptionSegment>, std::stop_token)>
            runSpeakerDiarization;

        // Routing. Rewrites text for the mode; never throws.
        std::function<QCoro::Task<QString>(quint64 session, QString, TranscriptionMode)> enhance;
        // Translates text (detected language, mode) or returns it unchanged.
        std::function<QCoro::Task<QString>(quint64 session, QString, std::optional<QString>,
                                           TranscriptionMode)>
            translate;
        std::function<QString(const QString&)> applyOutputFormat;
        // The branches' ends: each publishes what its branch came to.
        std::function<QCoro::Task<>(quint64 session, QString, std::filesystem::path,
                                    std::stop_token)>
            handleAgentMode;
        std::function<QCoro::Task<>(quint64 session, QString, TranscriptionMode,
                                    std::filesystem::path, std::stop_token)>
            handleCommandMode;
        std::function<QCoro::Task<>(quint64 session, StandardCompletionRequest, std::stop_token)>
            completeStandard;

        // Delivery. True when the text went to the running notes.
        std::function<bool(const QString& text)> appendToRunningNotes;
        std::function<InsertionContext()> captureInsertionContext;
        std::function<QString(const QString& text, const std::optional<QString>& existingFieldText)>
            applySmartCapitalization;
        std::function<TextInsertionPlan(
            const QString& text, bool autoPaste, bool submitAfterInsertion,
            const std::optional<TextInsertionTargetSnapshot>& originalTarget,
            const std::optional<TextInsertionTargetSnapshot>& currentTarget)>
            insertText;

        // Command mode. Runs the instruction through the transform in the
        // command session.
        std::function<QCoro::Task<CommandProcessingOutcome>(QString, CommandModeManager::Transform,
                                                            std::stop_token)>
            processCommand;
        // Asks the language model for the result of one instruction.
        std::function<QCoro::Task<CommandEnhancement>(
            QString, std::optional<AccessibilityContextCapture>, TranscriptionMode)>
            enhanceCommand;

        // Agent mode.
        std::function<AgentAction(const QString&)> parseAgentAction;
        // True means go ahead.
        std::function<QCoro::Task<bool>(AgentAction)> confirmAgentAction;
        std::function<QCoro::Task<AgentExecutionResult>(AgentAction)> executeAgentAction;
    };

    // What the run tells its owner.
    struct Listener {
        // The speaker labelling failed; the plain text goes on.
        std::function<void(const QString& reason)> speakerLabellingFailed;
        std::function<void(quint64 session, const QString&)> rawTranscription;
        std::function<void(quint64 session, const std::optional<QString>&)> processingStage;
        std::function<void(quint64 session, bool)> enhancing;
        std::function<void(const QString& title, const std::optional<QString>& detail)>
            completionSummary;
        std::function<void()> clearOriginalTarget;
        std::function<void(const QString& rawText)> generateSmartModePreview;
    };

    static const QString runningAgentStage;
    static const QString applyingCommandStage;
    static const QString enhancingStage;
    static const QString insertingTextStage;
    static inline const QString runningNotesDetail = QStringLiteral("Added to running notes.");

    DictationRun(Ports ports, Listener listener);

    // Transcribes the recording and cleans up the text. Throws what the
    // engine throws, and CancellationError once the owner is gone.
    QCoro::Task<TranscribedRecording> transcribe(std::filesystem::path audioURL,
                                                 std::stop_token stop = {}) const;

    // Routes one dictation. Throws CancellationError once stop is requested
    // (checked around the command and agent paths, after the rewrite and
    // after the translation) and whatever translate throws.
    QCoro::Task<> route(RouteRequest request, std::stop_token stop = {}) const;

    // Delivers the final text of a standard dictation.
    DeliveryOutcome deliver(const DeliveryRequest& request) const;

    // Carries out a spoken command over the selected text: the published
    // text is always the instruction; the selection is replaced by the
    // command session, never here. Never throws; a stop while the model
    // works leaves the selection alone.
    QCoro::Task<CommandOutcome> executeCommand(CommandRequest request,
                                               std::stop_token stop = {}) const;

    // Parses, has the user confirm, executes and tells what happened.
    // Nothing runs unless the confirmation answered yes and the dictation is
    // still wanted. Never throws.
    QCoro::Task<CommandOutcome> executeAgentCommand(QString text, std::stop_token stop = {}) const;

private:
    static QCoro::Task<> routeStandard(Ports ports, Listener listener, RouteRequest request,
                                       bool shouldEnhance, bool autoPaste, std::stop_token stop);

    const Ports ports_;
    const Listener listener_;
};

} // namespace velmora
