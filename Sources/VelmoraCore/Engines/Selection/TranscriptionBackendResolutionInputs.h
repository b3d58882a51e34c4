#pragma once

#include <optional>

namespace velmora {

class AppPreferences;

// The state of the machine and the settings that turn an engine preference
// into a backend.
struct TranscriptionBackendResolutionInputs {
    // The platform speech recognizer can transcribe. Never on Linux.
    bool appleSpeechAvailable = false;
    // Highest accuracy rating among the downloaded Whisper models; none when
    // no model is downloaded.
    std::optional<double> bestDownloadedWhisperAccuracy{};
    // The machine runs the on-device models and the Parakeet model is
    // downloaded.
    bool parakeetAvailable = false;
    // The selected transcription language is English.
    bool sessionLanguageIsEnglish = false;
    bool localOnlyMode = false;
    // The build offers the hosted service and its setting is on.
    bool hostedCloudAvailable = false;

    bool operator==(const TranscriptionBackendResolutionInputs&) const = default;

    // Which local engines this machine offers now, as the engine factory
    // answers.
    struct LocalEngines {
        bool parakeetAvailable = false;
        bool appleSpeechAvailable = false;
    };

    // The inputs of this build: the settings read from preferences, the
    // model state and the local engines from the arguments.
    static TranscriptionBackendResolutionInputs
    current(const AppPreferences& preferences, std::optional<double> bestDownloadedWhisperAccuracy,
            LocalEngines localEngines);
};

} // namespace velmora
