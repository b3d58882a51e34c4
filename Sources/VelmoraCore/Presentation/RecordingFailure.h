#pragma once

#include "VelmoraCore/Presentation/RecordingRecoveryAction.h"

#include <QString>

#include <exception>
#include <optional>

namespace velmora {

// Why a dictation, file transcription, enhancement or command failed, as the
// user reads it: a message and at most one recovery action. Every failure the
// workflow reports goes through this one vocabulary.
class RecordingFailure {
public:
    enum class Kind {
        missingAPIKey,
        localModelRequired,
        startFailed,
        resumeFailed,
        generic,
        microphonePermissionRequired,
        soundServerUnavailable,
        microphoneWentAway,
        soundServerWentAway,
        networkUnavailable,
        localOnlyModeEnabled,
        noAudioRecorded,
        noSpeechDetected,
        commandModeNeedsAIProvider,
    };

    static RecordingFailure missingAPIKey(QString providerName);
    static RecordingFailure localModelRequired(std::optional<QString> profileName = std::nullopt);
    static RecordingFailure startFailed(QString detail);
    static RecordingFailure resumeFailed(QString detail);
    static RecordingFailure generic(QString message,
                                    std::optional<RecordingRecoveryAction> recoveryAction);
    static RecordingFailure microphonePermissionRequired();
    // No sound server answers: nothing to record from, no permission to give.
    static RecordingFailure soundServerUnavailable();
    // The microphone went away in the middle of a take whose secondsHeard
    // held no words; its message is MicrophoneLossNote's.
    static RecordingFailure microphoneWentAway(double secondsHeard);
    // The same when the sound server itself ended or froze.
    static RecordingFailure soundServerWentAway(double secondsHeard);
    static RecordingFailure networkUnavailable();
    static RecordingFailure localOnlyModeEnabled();
    static RecordingFailure noAudioRecorded();
    static RecordingFailure noSpeechDetected();
    static RecordingFailure commandModeNeedsAIProvider();

    // The failure the user sees for an error that an operation threw, by
    // fixed rules for recorded-audio validation, engine and enhancement
    // errors, then network errors by their code; an on-device engine's error
    // reads as EngineFailureTable words it, with the error's own description
    // as technical detail; any other error keeps its own description. A null
    // pointer reads as an unknown error. Never throws.
    static RecordingFailure from(std::exception_ptr error);
    // The failure whose message() is `message`, so that a message read back
    // from where it was kept offers its action again; a generic failure
    // without an action for a text that is no failure's message.
    static RecordingFailure fromMessage(const QString& message);

    Kind kind() const { return kind_; }
    // The carried text: the provider name, profile name, detail, seconds
    // heard or generic message; none for the kinds that carry nothing.
    const std::optional<QString>& carriedText() const { return text_; }

    QString message() const;
    std::optional<RecordingRecoveryAction> recoveryAction() const;
    // A start or resume failure whose detail names the current input device
    // (in any case): the audio device is to blame.
    bool needsAudioInputAttention() const;
    // The words of the error behind the failure (a path, a library's own
    // text) where they differ from the message: for the transcript detail
    // and the log, never for the message itself.
    const std::optional<QString>& technicalDetail() const { return technicalDetail_; }
    RecordingFailure withTechnicalDetail(QString detail) const;

    bool operator==(const RecordingFailure&) const = default;

private:
    RecordingFailure(Kind kind, std::optional<QString> text,
                     std::optional<RecordingRecoveryAction> genericAction)
        : kind_(kind), text_(std::move(text)), genericAction_(std::move(genericAction)) {}

    Kind kind_;
    std::optional<QString> text_;
    // The carried action of generic.
    std::optional<RecordingRecoveryAction> genericAction_;
    std::optional<QString> technicalDetail_;
};

} // namespace velmora
