#pragma once

#include "Kestrune/Shared/Text/Language.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <optional>
#include <stop_token>

namespace velmora {

class ContinuousClock;
class ParakeetModelManager;

// What a ParakeetCoreMLEngine works with; both are required.
struct ParakeetCoreMLEngineEnvironment {
    // Holds the model and the recognizer.
    ParakeetModelManager* modelManager = nullptr;
    // Times the recognition.
    ContinuousClock* clock = nullptr;
};

// Transcribes one audio file on this computer with the Parakeet TDT model of
// the model manager: the engine of the backend "Parakeet (Core ML)".
//
// The caller's language becomes the recognizer's optional hint (one of its
// 28 languages, else none: the recognizer then decides). The text is trimmed
// and must not be empty; its quality report comes with the result, whose
// duration is the seconds the recognition took, model loading included.
// Missing model files fail as parakeetModelNotDownloaded, every other failure
// (but cancellation) as transcriptionFailed with its description.
//
// Start transcribe on the main thread, where the model manager lives. The
// engine keeps no state between calls.
class ParakeetCoreMLEngine final : public TranscriptionEngine {
public:
    using Environment = ParakeetCoreMLEngineEnvironment;

    static constexpr char noSpeechMessage[] = "No speech detected";

    // Throws std::logic_error when the environment lacks a service.
    explicit ParakeetCoreMLEngine(Environment environment);

    using TranscriptionEngine::transcribe;
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stopToken) override;

    // The recognizer's hint for a language setting: en-US, " EN" and en give
    // English, pt-BR Portuguese; auto, "", "-", pt_BR and languages the
    // recognizer does not know give none.
    static std::optional<kestrune::Language> languageHint(const std::optional<QString>& language);

private:
    // The lower-cased code before the first hyphen, trimmed of spaces and
    // tabs; none for no language, no code or "auto".
    static std::optional<QString> normalizedLanguageCode(const std::optional<QString>& language);

    ParakeetModelManager& modelManager() const;

    ParakeetModelManager* modelManager_;
    ContinuousClock* clock_;
};

} // namespace velmora
