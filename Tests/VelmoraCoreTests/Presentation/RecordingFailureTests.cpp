/*
 * Covers both halves of failure reporting: how a RecordingFailure turns into a message, a recovery
 * action and an audio input flag, and how RecordingFailure::from picks a failure for a caught
 * exception. Failures compare by kind and by the values they carry, which the mapping test relies
 * on when it compares whole failures. The messages are checked word for word, so any change to
 * user-visible text has to be made here too.
 */
#include "VelmoraCore/Audio/Capture/AudioCaptureError.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

// Builds an expected action; the section is optional because most actions open a whole tab, and
// the last field stays empty in every expectation here.
RecordingRecoveryAction action(const char* title, SettingsWindowTab tab,
                               std::optional<SettingsWindowSectionTarget> section = std::nullopt) {
    return {QString::fromUtf8(title), tab, section, std::nullopt};
}

// These two actions recur in both tables and also serve as the differing values in the equality
// test.
const RecordingRecoveryAction openAIModes = action("Open AI & Modes", SettingsWindowTab::aiModes);
const RecordingRecoveryAction openDictation =
    action("Open Dictation Settings", SettingsWindowTab::voiceSetup);

// The attention flag comes last and defaults to false, so only rows that expect it have to mention
// it.
struct PresentationCase {
    const char* name;
    RecordingFailure failure;
    QString message;
    std::optional<RecordingRecoveryAction> recoveryAction;
    bool needsAudioInputAttention = false;
};

// A start or resume failure points to the audio devices when its text contains "current input
// device", in upper or lower case; "input device" alone is not enough, as the second resume row
// shows. Lost devices report the kept duration with one decimal, so 2.44 appears as "2.4 s". The
// model message has separate wording for when no profile name is given.
TEST(RecordingFailureTests, EveryKindHasItsMessageAndRecoveryAction) {
    // A generic failure carries its own action, and this one must come back unchanged.
    const RecordingRecoveryAction custom = action("Open General", SettingsWindowTab::general);
    const PresentationCase cases[] = {
        {"missing key", RecordingFailure::missingAPIKey("Groq"),
         "No API key for Groq. Add one in AI & Modes or switch to a local engine.", openAIModes},
        {"model with profile", RecordingFailure::localModelRequired("Balanced"),
         "Download the Balanced voice quality profile to keep local transcription ready.",
         openDictation},
        {"model without profile", RecordingFailure::localModelRequired(),
         "Download a local voice quality profile so Dantrel has a whisper.cpp fallback ready.",
         openDictation},
        {"start failed", RecordingFailure::startFailed("engine busy"),
         "Failed to start recording: engine busy", std::nullopt},
        {"start failed on the device",
         RecordingFailure::startFailed("Linux couldn't open the CURRENT INPUT DEVICE"),
         "Failed to start recording: Linux couldn't open the CURRENT INPUT DEVICE",
         action("Open Audio Devices", SettingsWindowTab::audio), true},
        {"resume failed on the device",
         RecordingFailure::resumeFailed("the current input device went away"),
         "Failed to resume recording: the current input device went away",
         action("Open Audio Devices", SettingsWindowTab::audio), true},
        {"resume failed", RecordingFailure::resumeFailed("input device"),
         "Failed to resume recording: input device", std::nullopt},
        {"generic with action", RecordingFailure::generic("Something broke", custom),
         "Something broke", custom},
        {"generic without action", RecordingFailure::generic("Something broke", std::nullopt),
         "Something broke", std::nullopt},
        {"microphone", RecordingFailure::microphonePermissionRequired(),
         "Microphone access is required before Dantrel can start recording.",
         action("Open Permissions", SettingsWindowTab::advanced)},
        {"no sound server", RecordingFailure::soundServerUnavailable(),
         "The sound server is not running (PulseAudio or PipeWire): start it, then try again",
         std::nullopt},
        {"microphone went away", RecordingFailure::microphoneWentAway(2.44),
         "Recording stopped: the microphone went away. Dantrel kept what it heard (2.4 s).",
         std::nullopt},
        {"sound server went away", RecordingFailure::soundServerWentAway(2.44),
         "Recording stopped: the sound server stopped (PulseAudio or PipeWire). Dantrel kept what "
         "it heard (2.4 s).",
         std::nullopt},
        {"offline", RecordingFailure::networkUnavailable(),
         "No internet connection. Switch to a local engine or check your network.", openDictation},
        {"local only", RecordingFailure::localOnlyModeEnabled(),
         "Local-only mode is enabled. Switch to whisper.cpp or Parakeet, or turn cloud "
         "access back on.",
         action("Open General", SettingsWindowTab::general)},
        {"no audio", RecordingFailure::noAudioRecorded(),
         "No audio was recorded. Check your microphone and try again.", std::nullopt},
        {"no speech", RecordingFailure::noSpeechDetected(),
         "No speech was detected in that recording.", std::nullopt},
        {"command mode", RecordingFailure::commandModeNeedsAIProvider(),
         "Command mode needs a configured AI provider. Add one in AI & Modes to keep voice "
         "actions available.",
         openAIModes},
    };
    // All three checks are EXPECTs, so one wrong message does not hide a wrong action or flag in
    // the same row.
    for (const PresentationCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.failure.message(), testCase.message);
        EXPECT_EQ(testCase.failure.recoveryAction(), testCase.recoveryAction);
        EXPECT_EQ(testCase.failure.needsAudioInputAttention(), testCase.needsAudioInputAttention);
    }
}

// Two generic failures with the same text still differ if their actions differ or if one has none,
// so comparing messages alone is not enough.
TEST(RecordingFailureTests, FailuresCompareByKindAndCarriedValues) {
    EXPECT_NE(RecordingFailure::generic("Failed", openAIModes),
              RecordingFailure::generic("Failed", openDictation));
    EXPECT_NE(RecordingFailure::generic("Failed", openAIModes),
              RecordingFailure::generic("Failed", std::nullopt));
    EXPECT_EQ(RecordingFailure::generic("Failed", openAIModes),
              RecordingFailure::generic("Failed", openAIModes));
    // The carried text is the same, so the kind must be part of the comparison.
    EXPECT_NE(RecordingFailure::startFailed("x"), RecordingFailure::resumeFailed("x"));
    // No profile and an empty profile name are distinct values, since nullopt does not equal an
    // empty string.
    EXPECT_NE(RecordingFailure::localModelRequired(), RecordingFailure::localModelRequired(""));
    // A generic failure with a kind's own text is still not that kind.
    EXPECT_NE(
        RecordingFailure::generic(RecordingFailure::noSpeechDetected().message(), std::nullopt),
        RecordingFailure::noSpeechDetected());
}

// An exception_ptr can hold any thrown type, or nothing, which lets one table mix library errors,
// standard exceptions, a plain int and an empty pointer.
struct ErrorCase {
    const char* name;
    std::exception_ptr error;
    RecordingFailure expected;
};

// Wraps the error without a throw and catch at each row. The stored exception has the static type
// Error, so pass the concrete type; a base type would slice it.
template <typename Error>
std::exception_ptr thrown(Error error) {
    return std::make_exception_ptr(std::move(error));
}

// Fixes the domain so that rows differ by code and description; the row with another domain builds
// its PlatformError directly.
std::exception_ptr urlError(int code, const char* description) {
    return thrown(PlatformError("NSURLErrorDomain", code, description));
}

// Errors that match a known kind become that kind, for example noFrames becomes noAudioRecorded.
// The others become generic failures, with a recovery action where a settings page can help. Text
// supplied by a service must pass through literally: "Invalid key %1" keeps its "%1", which
// chained QString::arg calls could replace.
TEST(RecordingFailureTests, ThrownErrorsMapToTheFailureTheUserSees) {
    // Within the URL domain, codes -1009, -1005 and -1200 all become networkUnavailable, -1001
    // gets its own timeout advice, and -1004 falls back to "Network error: " plus the description.
    // The same -1009 under "PulseAudio" is just a generic failure, so the domain has to be checked
    // along with the code. The runtime_error row contains a dash outside ASCII, so what() has to
    // be read as UTF-8.
    const ErrorCase cases[] = {
        {"no frames", thrown(TranscriptionAudioValidationError::noFrames()),
         RecordingFailure::noAudioRecorded()},
        {"too short", thrown(TranscriptionAudioValidationError::tooShort(0.1)),
         RecordingFailure::generic("Audio too short — try holding the button longer",
                                   std::nullopt)},
        {"api error", thrown(TranscriptionError::apiError(401, "Invalid key %1")),
         RecordingFailure::generic("Transcription API error (401): Invalid key %1", std::nullopt)},
        {"transcription failed", thrown(TranscriptionError::transcriptionFailed("No speech")),
         RecordingFailure::generic("Transcription failed: No speech", std::nullopt)},
        {"too large", thrown(TranscriptionError::audioFileTooLarge(30)),
         RecordingFailure::generic("Audio file too large (30 MB). Try a shorter recording.",
                                   std::nullopt)},
        {"rate limited", thrown(TranscriptionError::rateLimited("Slow down for a minute.")),
         RecordingFailure::generic("Slow down for a minute.", std::nullopt)},
        {"engine missing key", thrown(TranscriptionError::missingAPIKey()),
         RecordingFailure::missingAPIKey("selected provider")},
        {"invalid response", thrown(TranscriptionError::invalidResponse()),
         RecordingFailure::generic("The transcription service returned an invalid response.",
                                   std::nullopt)},
        {"model not found", thrown(TranscriptionError::modelNotFound()),
         RecordingFailure::localModelRequired()},
        {"parakeet", thrown(TranscriptionError::parakeetModelNotDownloaded()),
         RecordingFailure::generic("The Parakeet TorchScript model isn't downloaded yet. Download "
                                   "it from Speech Engine — a one-time ~600 MB download for "
                                   "on-device CPU dictation.",
                                   action("Open Speech Engine", SettingsWindowTab::voiceSetup,
                                          SettingsWindowSectionTarget::speechEngine))},
        {"not signed in", thrown(TranscriptionError::notSignedIn()),
         RecordingFailure::generic("Sign in to use Dantrel Cloud",
                                   action("Open Account", SettingsWindowTab::advanced))},
        {"enhancement missing key", thrown(AIEnhancementError::noAPIKey()),
         RecordingFailure::missingAPIKey("AI provider")},
        {"provider unavailable", thrown(AIEnhancementError::providerUnavailable()),
         RecordingFailure::generic("AI provider is unavailable", openAIModes)},
        {"enhancement api error", thrown(AIEnhancementError::apiError("HTTP 500")),
         RecordingFailure::generic("AI enhancement failed: HTTP 500", std::nullopt)},
        {"enhancement invalid response", thrown(AIEnhancementError::invalidResponse()),
         RecordingFailure::generic("Invalid AI response", std::nullopt)},
        {"offline", urlError(-1009, "The Internet connection appears to be offline."),
         RecordingFailure::networkUnavailable()},
        {"connection lost", urlError(-1005, "The network connection was lost."),
         RecordingFailure::networkUnavailable()},
        {"secure connection", urlError(-1200, "A TLS error occurred."),
         RecordingFailure::networkUnavailable()},
        {"timed out", urlError(-1001, "The request timed out."),
         RecordingFailure::generic(
             "Request timed out. Try a shorter recording or a faster connection.", openDictation)},
        {"cannot connect", urlError(-1004, "Could not connect to the server."),
         RecordingFailure::generic("Network error: Could not connect to the server.",
                                   openDictation)},
        {"other domain", thrown(PlatformError("PulseAudio", -1009, "Connection refused")),
         RecordingFailure::generic("Connection refused", std::nullopt)},
        {"capture error",
         thrown(AudioCaptureError::engineStartFailed("Couldn't open the current input device")),
         RecordingFailure::generic(
             AudioCaptureError::engineStartFailed("Couldn't open the current input device")
                 .message(),
             std::nullopt)},
        {"any exception", thrown(std::runtime_error("Disk full — nothing written")),
         RecordingFailure::generic("Disk full — nothing written", std::nullopt)},
        {"not an exception", thrown(42),
         RecordingFailure::generic("The operation couldn’t be completed.", std::nullopt)},
        {"no error", std::exception_ptr(),
         RecordingFailure::generic("The operation couldn’t be completed.", std::nullopt)},
    };
    for (const ErrorCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The last rows pass an int and an empty pointer. The mapping therefore cannot rely on
        // catching std::exception alone, and it must test for null before rethrowing, because
        // rethrowing an empty exception_ptr is undefined.
        const RecordingFailure failure = RecordingFailure::from(testCase.error);
        // Prints the actual message on a mismatch, since the failure type itself may not print
        // readably.
        EXPECT_EQ(failure, testCase.expected) << failure.message().toStdString();
    }
}

// The same error text leads to two outcomes depending on the route. Passed through from, it
// becomes a generic failure, which does not look for the device phrase; wrapped by startFailed, it
// does need attention. Code that starts a recording must therefore wrap the message itself if the
// user is to be sent to the audio devices.
TEST(RecordingFailureTests, OnlyTheWorkflowsOwnWrappingMakesACaptureErrorNeedTheDevice) {
    // The message has to contain "current input device", or the second expectation would fail for
    // lack of the phrase rather than because of the wrapping.
    const AudioCaptureError error =
        AudioCaptureError::engineStartFailed("Linux couldn't open the current input device");
    EXPECT_FALSE(RecordingFailure::from(thrown(error)).needsAudioInputAttention());
    EXPECT_TRUE(RecordingFailure::startFailed(error.message()).needsAudioInputAttention());
}

} // namespace
} // namespace velmora
