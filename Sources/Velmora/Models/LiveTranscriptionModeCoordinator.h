#pragma once

#include "VelmoraCore/Engines/TranscriptionResult.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Text/VoiceCommandFormatResult.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

// Decides what a finished dictation means under the mode of the application
// in front: plain text for the standard output (optionally rewritten by a
// language model, translated and shaped into the output format), an
// instruction for command mode, or a spoken command for the agent. It keeps
// no state: every step is an operation given to it, which the application
// state binds to one dictation session. Main thread only; made for one
// dictation and dropped after it.
class LiveTranscriptionModeCoordinator final {
public:
    // What the standard output delivers.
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

    struct Operations {
        // Rewrites text for the mode; never throws.
        std::function<QCoro::Task<QString>(QString, TranscriptionMode)> enhance;
        // Translates text (detected language, mode) or returns it unchanged.
        std::function<QCoro::Task<QString>(QString, std::optional<QString>, TranscriptionMode)>
            translate;
        std::function<QString(const QString&)> applyOutputFormat;
        std::function<void(const QString&)> onRawTranscription;
        std::function<void(const std::optional<QString>&)> onProcessingStage;
        std::function<void(bool)> onEnhancingState;
        std::function<QCoro::Task<>(QString, std::filesystem::path, std::stop_token)>
            handleAgentMode;
        std::function<QCoro::Task<>(QString, TranscriptionMode, std::filesystem::path,
                                    std::stop_token)>
            handleCommandMode;
        std::function<QCoro::Task<>(StandardCompletionRequest, std::stop_token)> completeStandard;
    };

    // One finished dictation.
    struct Request {
        // After spoken commands and clean-up.
        QString text;
        // The engine's result; its language is the detected one.
        TranscriptionResult result;
        VoiceCommandFormatResult voiceCommandResult;
        // The mode of the application in front.
        TranscriptionMode mode;
        // The temporary recording.
        std::filesystem::path audioURL;
    };

    static const QString runningAgentStage;
    static const QString applyingCommandStage;
    static const QString enhancingStage;
    static const QString insertingTextStage;

    explicit LiveTranscriptionModeCoordinator(Operations operations);

    // Routes the dictation. Throws CancellationError once stop is requested
    // (checked around the command and agent paths, after the rewrite and
    // after the translation) and whatever translate throws.
    QCoro::Task<> execute(Request request, std::stop_token stop = {});

private:
    QCoro::Task<> executeStandardMode(Request request, bool shouldEnhance, bool autoPaste,
                                      std::stop_token stop);

    const Operations operations_;
};

} // namespace velmora
