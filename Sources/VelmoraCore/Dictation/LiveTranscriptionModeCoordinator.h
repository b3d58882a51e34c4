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

// What a finished dictation means under the mode of the application in
// front: plain text for the standard output (rewritten by a language model
// when the mode asks, translated, and shaped into the output format when it
// was not rewritten), an instruction for command mode, or a spoken command
// for the agent.
//
// It holds no state of its own: its operations are given once when it is
// built, and its owner binds them to one dictation's session, so that a
// coordinator whose session was superseded changes nothing. One coordinator
// serves one dictation. Main thread only.
class LiveTranscriptionModeCoordinator final {
public:
    // One finished dictation, after spoken commands and clean-up.
    struct Request {
        QString text;
        // The engine's result; its language is the detected one.
        TranscriptionResult result;
        // Carries whether a trailing submit command was spoken.
        VoiceCommandFormatResult voiceCommandResult;
        // The mode of the application in front.
        TranscriptionMode mode;
        // The temporary recording.
        std::filesystem::path audioURL;
    };

    // What the standard branch hands on to be published and delivered.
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

    // What the routing asks of its owner and tells it.
    struct Operations {
        // Rewrites text for the mode; never throws.
        std::function<QCoro::Task<QString>(QString text, TranscriptionMode mode)> enhance;
        // Translates text (detected language, mode) or returns it unchanged.
        std::function<QCoro::Task<QString>(QString text, std::optional<QString> detectedLanguage,
                                           TranscriptionMode mode)>
            translate;
        std::function<QString(const QString& text)> applyOutputFormat;
        std::function<void(const QString& text)> onRawTranscription;
        std::function<void(const std::optional<QString>& stage)> onProcessingStage;
        std::function<void(bool enhancing)> onEnhancingState;
        // The branches' ends: each publishes what its branch came to.
        std::function<QCoro::Task<>(QString text, std::filesystem::path audioURL,
                                    std::stop_token stop)>
            handleAgentMode;
        std::function<QCoro::Task<>(QString text, TranscriptionMode mode,
                                    std::filesystem::path audioURL, std::stop_token stop)>
            handleCommandMode;
        std::function<QCoro::Task<>(StandardCompletionRequest request, std::stop_token stop)>
            completeStandard;
    };

    static const QString runningAgentStage;
    static const QString applyingCommandStage;
    static const QString enhancingStage;
    static const QString insertingTextStage;

    explicit LiveTranscriptionModeCoordinator(Operations operations);

    // Routes one dictation by its mode. Throws CancellationError once stop
    // is requested (checked around the command and agent branches, after the
    // rewrite and after the translation) and whatever translate throws.
    QCoro::Task<> execute(Request request, std::stop_token stop = {}) const;

private:
    static QCoro::Task<> executeStandardMode(Operations operations, Request request,
                                             bool shouldEnhance, bool autoPaste,
                                             std::stop_token stop);

    const Operations operations_;
};

} // namespace velmora
