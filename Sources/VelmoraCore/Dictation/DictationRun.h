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
// cleaned up and, with several speakers, labelled; what the text then means
// is the mode coordinators' to decide. A command dictation's instruction
// transforms the selection; an agent dictation's spoken command becomes an
// action on this computer.
//
// The run holds no state of its own: it asks the world through its ports and
// tells its listener what the dictation shows; both are given once when it is
// built. Main thread only.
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
            labelSpeakers;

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
    };

    DictationRun(Ports ports, Listener listener);

    // Transcribes the recording and cleans up the text. Throws what the
    // engine throws, and CancellationError once the owner is gone.
    QCoro::Task<TranscribedRecording> transcribe(std::filesystem::path audioURL,
                                                 std::stop_token stop = {}) const;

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
    const Ports ports_;
    const Listener listener_;
};

} // namespace velmora
