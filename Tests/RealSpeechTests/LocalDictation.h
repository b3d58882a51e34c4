#pragma once

#include "Support/RealSpeech/ReferenceRecognizers.h"
#include "VelmoraCore/Dictation/DictationRun.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace velmora {
class TranscriptionEngineFactory;
class UserDefaultsStore;
class WhisperModelManager;
} // namespace velmora

namespace dantrel::test {

// A dictation's way from the recorded take to the text that is typed, with
// the local whisper.cpp engine and real weights: the program's model
// manager with the cache's model as the active one, the engine factory, and
// the dictation run with its prompt and clean-up read from the user's
// settings as the program reads them. No window is focused, so the prompt
// holds the learned vocabulary only. Main thread.
class LocalDictation {
public:
    // modelID: a catalogue id ("ggml-base.en") whose file the cache holds.
    explicit LocalDictation(const QString& modelID);
    ~LocalDictation();
    LocalDictation(const LocalDictation&) = delete;
    LocalDictation& operator=(const LocalDictation&) = delete;

    // Empty when the models folder holds the model; else what went wrong.
    const QString& setUpError() const { return setUpError_; }

    // The user's settings the dictation reads.
    velmora::UserDefaultsStore& settings() const { return *defaults_; }

    // Recognises and cleans up one take; language absent: detected. Throws
    // what the engine throws.
    velmora::DictationRun::TranscribedRecording
    transcribe(const QString& wavPath, const std::optional<QString>& language) const;

    // The prompt the last transcription gave the engine.
    const std::optional<QString>& lastPrompt() const { return *lastPrompt_; }

    // The threads each of the program's decodes runs on.
    static int decodingThreads();
    // whisper-cli decoding as the dictation decodes: greedy, non-speech
    // tokens suppressed, the dictation's threads, language and prompt.
    static ReferenceRecognizers::WhisperCliOptions
    whisperCliOptions(const QString& language, const QString& initialPrompt = {});

private:
    QTemporaryDir folder_;
    velmora::BootTimeClock clock_;
    QString setUpError_;
    std::shared_ptr<velmora::UserDefaultsStore> defaults_;
    std::unique_ptr<velmora::WhisperModelManager> models_;
    std::unique_ptr<velmora::TranscriptionEngineFactory> engines_;
    std::shared_ptr<std::optional<QString>> lastPrompt_ =
        std::make_shared<std::optional<QString>>();
};

} // namespace dantrel::test
