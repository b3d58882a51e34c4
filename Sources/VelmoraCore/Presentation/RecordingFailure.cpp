/*
 * Turns exceptions and plain message strings into failure values, whose text and recovery action
 * are worked out on request. A value holds a kind, an optional text whose meaning depends on that
 * kind, and, for generic failures, the action given at creation. RecordingFailure::from sorts an
 * exception by type and hands it to the matching helper. RecordingFailure::fromMessage goes the
 * other way and finds the failure whose message() equals a given text. The wording is therefore
 * also a key: changing it changes which older texts are recognised.
 */
#include "RecordingFailure.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Permissions/MicrophoneAuthorization.h"
#include "VelmoraCore/Presentation/EngineFailureTable.h"
#include "VelmoraCore/Presentation/FailureTextPattern.h"
#include "VelmoraCore/Presentation/MicrophoneLossNote.h"
#include "VelmoraCore/Support/PlatformError.h"

namespace velmora {

namespace {

// The domain of network failures, with the URL-loading error codes.
const QString urlErrorDomain = QStringLiteral("NSURLErrorDomain");
// These numbers count only together with the domain above; fromPlatformError checks the domain
// before it compares them.
constexpr int urlErrorTimedOut = -1001;
constexpr int urlErrorNetworkConnectionLost = -1005;
constexpr int urlErrorNotConnectedToInternet = -1009;
constexpr int urlErrorSecureConnectionFailed = -1200;

// Names a tab but no section within it; parakeetModelNotDownloaded builds its action by hand
// because it also sets a section.
RecordingRecoveryAction settingsAction(const char* title, SettingsWindowTab tab) {
    return {QString::fromUtf8(title), tab, std::nullopt, std::nullopt};
}

RecordingRecoveryAction openAIModes() {
    return settingsAction("Open AI & Modes", SettingsWindowTab::aiModes);
}

RecordingRecoveryAction openDictationSettings() {
    return settingsAction("Open Dictation Settings", SettingsWindowTab::voiceSetup);
}

// The generic failures whose texts are fixed here, each with its action.
RecordingFailure parakeetModelNotDownloaded() {
    // A generic failure cannot derive its action from its kind, so it carries one. fromMessage
    // lists this failure too, which gives the button back when only the text is known.
    return RecordingFailure::generic(
        QStringLiteral("The Parakeet TorchScript model isn't downloaded yet. Download it from "
                       "Speech Engine — a one-time ~600 MB download for on-device CPU "
                       "dictation."),
        RecordingRecoveryAction{QStringLiteral("Open Speech Engine"), SettingsWindowTab::voiceSetup,
                                SettingsWindowSectionTarget::speechEngine, std::nullopt});
}

// The account, with its sign-in, is part of the About & Support section.
RecordingFailure notSignedIn() {
    return RecordingFailure::generic(QStringLiteral("Sign in to use ") + AppBranding::displayName +
                                         QStringLiteral(" Cloud"),
                                     settingsAction("Open Account", SettingsWindowTab::advanced));
}

RecordingFailure requestTimedOut() {
    return RecordingFailure::generic(
        QStringLiteral("Request timed out. Try a shorter recording or a faster connection."),
        openDictationSettings());
}

RecordingFailure networkError(const QString& description) {
    // The fixed prefix lets fromMessage split the text again: "Network error: host not found"
    // yields the description "host not found" and the same action.
    return RecordingFailure::generic(QStringLiteral("Network error: ") + description,
                                     openDictationSettings());
}

// Shared by fromEnhancementError and fromMessage. Only this wording is recognised from text alone;
// a provider's own description comes back from there without the action.
const QString providerUnavailableFallback =
    QStringLiteral("The AI provider is unavailable right now.");

RecordingFailure providerUnavailable(const QString& description) {
    return RecordingFailure::generic(description, openAIModes());
}

// Takes a plain string because the table in fromMessage holds function pointers of that signature,
// while localModelRequired takes an optional.
RecordingFailure localModelRequiredFor(const QString& profileName) {
    return RecordingFailure::localModelRequired(profileName);
}

RecordingFailure fromValidationError(const TranscriptionAudioValidationError& error) {
    switch (error.errorCase()) {
    case TranscriptionAudioValidationError::Case::noFrames:
        // An empty recording has a kind of its own, while one that is too short is a generic text
        // without an action.
        return RecordingFailure::noAudioRecorded();
    case TranscriptionAudioValidationError::Case::tooShort:
        return RecordingFailure::generic(
            QStringLiteral("Audio too short — try holding the button longer"), std::nullopt);
    }
    Q_UNREACHABLE();
    return RecordingFailure::noAudioRecorded();
}

RecordingFailure fromTranscriptionError(const TranscriptionError& error) {
    using Case = TranscriptionError::Case;
    switch (error.errorCase()) {
    case Case::apiError:
        // Both values go into one arg call, which fills the places in a single pass, so a "%1"
        // inside the service's text is left as it is. That form takes strings, hence the
        // conversion of the status code.
        return RecordingFailure::generic(
            QStringLiteral("Transcription API error (%1): %2")
                .arg(QString::number(error.statusCode()), error.payloadText()),
            std::nullopt);
    case Case::transcriptionFailed:
        // An engine that wraps what went wrong keeps the words of the error
        // it wrapped; the engine failures among them read as such.
        if (std::optional<RecordingFailure> engineFailure =
                EngineFailureTable::failure(error.payloadText())) {
            return *std::move(engineFailure);
        }
        // Reached when the table does not recognise the words; they are still shown after the
        // prefix.
        return RecordingFailure::generic(
            QStringLiteral("Transcription failed: ") + error.payloadText(), std::nullopt);
    case Case::audioFileTooLarge:
        return RecordingFailure::generic(
            QStringLiteral("Audio file too large (%1 MB). Try a shorter recording.")
                .arg(error.sizeMegabytes()),
            std::nullopt);
    case Case::rateLimited:
        // The payload is the whole message here, with no prefix.
        return RecordingFailure::generic(error.payloadText(), std::nullopt);
    case Case::missingAPIKey:
        // A general phrase takes the place of a provider's name, so the message begins "No API key
        // for selected provider."
        return RecordingFailure::missingAPIKey(QStringLiteral("selected provider"));
    case Case::invalidResponse:
        return RecordingFailure::generic(
            QStringLiteral("The transcription service returned an invalid response."),
            std::nullopt);
    case Case::modelNotFound:
        // Without a profile name, message() picks its general sentence about a local voice quality
        // profile.
        return RecordingFailure::localModelRequired();
    case Case::parakeetModelNotDownloaded:
        return parakeetModelNotDownloaded();
    case Case::notSignedIn:
        return notSignedIn();
    }
    Q_UNREACHABLE();
    return RecordingFailure::generic(error.message(), std::nullopt);
}

RecordingFailure fromEnhancementError(const AIEnhancementError& error) {
    // Prefers the error's own words and uses the fallback when they are empty, so the failure does
    // not show a blank text.
    const auto describedAs = [&error](const QString& fallback) {
        const QString description = error.message();
        return description.isEmpty() ? fallback : description;
    };
    switch (error.errorCase()) {
    case AIEnhancementError::Case::noAPIKey:
        return RecordingFailure::missingAPIKey(QStringLiteral("AI provider"));
    case AIEnhancementError::Case::providerUnavailable:
        // The action to open AI & Modes is attached whichever of the two texts is used.
        return providerUnavailable(describedAs(providerUnavailableFallback));
    case AIEnhancementError::Case::apiError:
    case AIEnhancementError::Case::invalidResponse:
        return RecordingFailure::generic(describedAs(QStringLiteral("AI enhancement failed.")),
                                         std::nullopt);
    }
    Q_UNREACHABLE();
    return RecordingFailure::generic(error.message(), std::nullopt);
}

RecordingFailure fromPlatformError(const PlatformError& error) {
    // The same number can mean something else in another domain, so foreign errors keep their
    // description and skip the codes below.
    if (error.domain() != urlErrorDomain) {
        return RecordingFailure::generic(error.description(), std::nullopt);
    }
    switch (error.code()) {
    // These three codes share one kind with a fixed text, so the error's own description is
    // dropped. The default case keeps it after the network prefix.
    case urlErrorNotConnectedToInternet:
    case urlErrorNetworkConnectionLost:
    case urlErrorSecureConnectionFailed:
        return RecordingFailure::networkUnavailable();
    case urlErrorTimedOut:
        return requestTimedOut();
    default:
        return networkError(error.description());
    }
}

} // namespace

RecordingFailure RecordingFailure::missingAPIKey(QString providerName) {
    return RecordingFailure(Kind::missingAPIKey, std::move(providerName), std::nullopt);
}

// Whether a name is present, not just its content, selects the sentence in message().
RecordingFailure RecordingFailure::localModelRequired(std::optional<QString> profileName) {
    return RecordingFailure(Kind::localModelRequired, std::move(profileName), std::nullopt);
}

RecordingFailure RecordingFailure::startFailed(QString detail) {
    return RecordingFailure(Kind::startFailed, std::move(detail), std::nullopt);
}

RecordingFailure RecordingFailure::resumeFailed(QString detail) {
    return RecordingFailure(Kind::resumeFailed, std::move(detail), std::nullopt);
}

// The one factory here that passes on an action; for the other kinds recoveryAction() derives it
// from the kind.
RecordingFailure RecordingFailure::generic(QString message,
                                           std::optional<RecordingRecoveryAction> recoveryAction) {
    return RecordingFailure(Kind::generic, std::move(message), std::move(recoveryAction));
}

RecordingFailure RecordingFailure::microphonePermissionRequired() {
    return RecordingFailure(Kind::microphonePermissionRequired, std::nullopt, std::nullopt);
}

RecordingFailure RecordingFailure::soundServerUnavailable() {
    return RecordingFailure(Kind::soundServerUnavailable, std::nullopt, std::nullopt);
}

RecordingFailure RecordingFailure::microphoneWentAway(double secondsHeard) {
    // The duration is turned into text at once and only that text is kept, so a later reader gets
    // the wording and not the number.
    return RecordingFailure(Kind::microphoneWentAway, MicrophoneLossNote::seconds(secondsHeard),
                            std::nullopt);
}

RecordingFailure RecordingFailure::soundServerWentAway(double secondsHeard) {
    return RecordingFailure(Kind::soundServerWentAway, MicrophoneLossNote::seconds(secondsHeard),
                            std::nullopt);
}

RecordingFailure RecordingFailure::networkUnavailable() {
    return RecordingFailure(Kind::networkUnavailable, std::nullopt, std::nullopt);
}

RecordingFailure RecordingFailure::localOnlyModeEnabled() {
    return RecordingFailure(Kind::localOnlyModeEnabled, std::nullopt, std::nullopt);
}

RecordingFailure RecordingFailure::noAudioRecorded() {
    return RecordingFailure(Kind::noAudioRecorded, std::nullopt, std::nullopt);
}

RecordingFailure RecordingFailure::noSpeechDetected() {
    return RecordingFailure(Kind::noSpeechDetected, std::nullopt, std::nullopt);
}

RecordingFailure RecordingFailure::commandModeNeedsAIProvider() {
    return RecordingFailure(Kind::commandModeNeedsAIProvider, std::nullopt, std::nullopt);
}

RecordingFailure RecordingFailure::from(std::exception_ptr error) {
    try {
        // A null pointer is accepted and ends at the last return. Rethrowing is what recovers the
        // error's real type. The specific handlers must stay ahead of the std::exception one,
        // since the first handler that matches wins and a base class would take its derived types.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const TranscriptionAudioValidationError& validationError) {
        return fromValidationError(validationError);
    } catch (const TranscriptionError& transcriptionError) {
        return fromTranscriptionError(transcriptionError);
    } catch (const AIEnhancementError& enhancementError) {
        return fromEnhancementError(enhancementError);
    } catch (const PlatformError& platformError) {
        return fromPlatformError(platformError);
    } catch (const std::exception& otherError) {
        const QString description = QString::fromUtf8(otherError.what());
        // Other exceptions are known only by their words, so the table gets a chance to recognise
        // them before they become a generic failure.
        if (std::optional<RecordingFailure> engineFailure =
                EngineFailureTable::failure(description)) {
            return *std::move(engineFailure);
        }
        return generic(description, std::nullopt);
    } catch (...) {
    }
    // Reached for a null pointer and for thrown objects that do not derive from std::exception.
    return generic(QStringLiteral("The operation couldn’t be completed."), std::nullopt);
}

RecordingFailure RecordingFailure::fromMessage(const QString& message) {
    // Failures whose whole text is known in advance, compared first. The two losses are built with
    // 0.0 to cover the text they have when nothing was heard.
    const RecordingFailure fixedTexts[] = {
        localModelRequired(),
        microphonePermissionRequired(),
        soundServerUnavailable(),
        networkUnavailable(),
        localOnlyModeEnabled(),
        noAudioRecorded(),
        noSpeechDetected(),
        commandModeNeedsAIProvider(),
        parakeetModelNotDownloaded(),
        notSignedIn(),
        requestTimedOut(),
        providerUnavailable(providerUnavailableFallback),
        microphoneWentAway(0.0),
        soundServerWentAway(0.0),
    };
    for (const RecordingFailure& failure : fixedTexts) {
        // Comparison is exact, so a different blank or letter case is enough to miss.
        if (failure.message() == message) {
            return failure;
        }
    }
    using Make = RecordingFailure (*)(const QString&);
    // Failures whose text wraps a variable part. Lambdas without captures convert to this pointer
    // type, and they bridge factories that take their string by value. The two loss entries call
    // the constructor because their factories want a number, while the payload is already
    // formatted text.
    const Make framedTexts[] = {
        [](const QString& name) { return missingAPIKey(name); },
        localModelRequiredFor,
        [](const QString& detail) { return startFailed(detail); },
        [](const QString& detail) { return resumeFailed(detail); },
        [](const QString& seconds) {
            return RecordingFailure(Kind::microphoneWentAway, seconds, std::nullopt);
        },
        [](const QString& seconds) {
            return RecordingFailure(Kind::soundServerWentAway, seconds, std::nullopt);
        },
        networkError,
    };
    for (const Make make : framedTexts) {
        // Building a message around the marker yields the frame from message() itself, so the
        // wording is not repeated here and cannot drift from it.
        const FailureTextPattern frame(make(FailureTextPattern::payloadMarker).message());
        if (const std::optional<QString> payload = frame.payload(message)) {
            const RecordingFailure failure = make(*payload);
            // A payload is accepted only if it rebuilds the exact input. For "Failed to start
            // recording: busy" the payload "busy" gives the same text again, so the kind is
            // startFailed; otherwise the next frame is tried.
            if (failure.message() == message) {
                return failure;
            }
        }
    }
    // Unrecognised text is still shown unchanged, since a generic message is its own text, but
    // there is no action.
    return generic(message, std::nullopt);
}

RecordingFailure RecordingFailure::withTechnicalDetail(QString detail) const {
    // Works on a copy, so the original keeps its detail. message() does not read the detail, so
    // the displayed text stays the same.
    RecordingFailure failure = *this;
    failure.technicalDetail_ = std::move(detail);
    return failure;
}

QString RecordingFailure::message() const {
    const QString& product = AppBranding::displayName;
    // Absent and empty text look alike in this variable, which is why localModelRequired below
    // tests text_ itself.
    const QString text = text_.value_or(QString());
    switch (kind_) {
    case Kind::missingAPIKey:
        return QStringLiteral("No API key for ") + text +
               QStringLiteral(". Add one in AI & Modes or switch to a local engine.");
    case Kind::localModelRequired:
        if (text_) {
            return QStringLiteral("Download the ") + text +
                   QStringLiteral(" voice quality profile to keep local transcription ready.");
        }
        return QStringLiteral("Download a local voice quality profile so ") + product +
               QStringLiteral(" has a whisper.cpp fallback ready.");
    case Kind::startFailed:
        return QStringLiteral("Failed to start recording: ") + text;
    case Kind::resumeFailed:
        return QStringLiteral("Failed to resume recording: ") + text;
    case Kind::generic:
        return text;
    case Kind::microphonePermissionRequired:
        return QStringLiteral("Microphone access is required before ") + product +
               QStringLiteral(" can start recording.");
    case Kind::soundServerUnavailable:
        return soundServerNotRunningMessage;
    case Kind::microphoneWentAway:
        return MicrophoneLossNote::text(text);
    case Kind::soundServerWentAway:
        return MicrophoneLossNote::text(text, MicrophoneLossNote::Lost::soundServer);
    case Kind::networkUnavailable:
        return QStringLiteral(
            "No internet connection. Switch to a local engine or check your network.");
    case Kind::localOnlyModeEnabled:
        return QStringLiteral("Local-only mode is enabled. Switch to whisper.cpp or Parakeet, "
                              "or turn cloud access back on.");
    case Kind::noAudioRecorded:
        return QStringLiteral("No audio was recorded. Check your microphone and try again.");
    case Kind::noSpeechDetected:
        return QStringLiteral("No speech was detected in that recording.");
    case Kind::commandModeNeedsAIProvider:
        return QStringLiteral("Command mode needs a configured AI provider. Add one in AI & Modes "
                              "to keep voice actions available.");
    }
    // Each kind returns above. Without a default, a compiler can point out a new kind that still
    // needs its text.
    Q_UNREACHABLE();
    return {};
}

std::optional<RecordingRecoveryAction> RecordingFailure::recoveryAction() const {
    switch (kind_) {
    case Kind::missingAPIKey:
    case Kind::commandModeNeedsAIProvider:
        return openAIModes();
    case Kind::localModelRequired:
    case Kind::networkUnavailable:
        return openDictationSettings();
    case Kind::startFailed:
    case Kind::resumeFailed:
        // The button appears only when the detail points at the input device; other start and
        // resume failures offer no action.
        if (needsAudioInputAttention()) {
            return settingsAction("Open Audio Devices", SettingsWindowTab::audio);
        }
        return std::nullopt;
    case Kind::generic:
        // Empty when the failure was created without an action.
        return genericAction_;
    case Kind::microphonePermissionRequired:
        return settingsAction("Open Permissions", SettingsWindowTab::advanced);
    case Kind::localOnlyModeEnabled:
        return settingsAction("Open General", SettingsWindowTab::general);
    // Spelt out instead of left to a default, so that a new kind needs a decision here.
    case Kind::soundServerUnavailable:
    case Kind::microphoneWentAway:
    case Kind::soundServerWentAway:
    case Kind::noAudioRecorded:
    case Kind::noSpeechDetected:
        return std::nullopt;
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

bool RecordingFailure::needsAudioInputAttention() const {
    if (kind_ != Kind::startFailed && kind_ != Kind::resumeFailed) {
        return false;
    }
    // Decided by the wording of the detail, ignoring case: "Current input device is busy" matches,
    // "Microphone is busy" does not. Rewording such details can therefore remove the Open Audio
    // Devices button.
    return text_.value_or(QString()).contains(QStringLiteral("current input device"),
                                              Qt::CaseInsensitive);
}

} // namespace velmora
