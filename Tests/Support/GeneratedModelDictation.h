#pragma once

#include "Support/GgmlWhisperModelWriter.h"
#include "Support/PulseTestSource.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <memory>
#include <optional>

namespace dantrel::test {

// Stores in the standard settings what a dictation of the real program
// needs: the generated Whisper model (it always hears " hello") written
// into the models folder and active, and microphone as the dictation input
// (none: the sound server's default input).
//
// Kept in this header alone: only programs that link VelmoraCore use it.
// The program's models folder under the standard settings.
inline QString standardWhisperModelsDirectory() {
    using namespace velmora;
    BootTimeClock clock;
    WhisperModelManager::Environment environment;
    environment.defaults =
        std::make_shared<UserDefaultsStore>(UserDefaultsStore::standardFilePath());
    environment.fileOperations = FileOperations::standard();
    environment.clock = &clock;
    return WhisperModelManager(environment).modelsDirectory();
}

inline void
storeGeneratedModelDictation(const std::optional<velmora::AudioSourceIdentity>& microphone) {
    using namespace velmora;
    const QString tiny = QStringLiteral("ggml-tiny");
    const auto settings =
        std::make_shared<UserDefaultsStore>(UserDefaultsStore::standardFilePath());
    GgmlWhisperModelWriter().write(
        (standardWhisperModelsDirectory() + "/" + WhisperModelCatalog::model(tiny)->name)
            .toStdString());
    settings->setString(QString(AppPreferencesKeys::activeWhisperModelId), tiny);
    AudioSourceConfiguration dictation =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    dictation.source = microphone;
    AppPreferences(settings).setAudioSourceConfiguration(dictation, AudioCaptureIntent::dictation);
}

// The settings' identity of a source of the suite's sound server.
inline velmora::AudioSourceIdentity inputIdentityOf(const PulseTestSource& microphone) {
    return velmora::AudioSourceIdentity{microphone.index(), microphone.name(), microphone.name(),
                                        microphone.description()};
}

inline void storeGeneratedModelDictation(const PulseTestSource& microphone) {
    storeGeneratedModelDictation(inputIdentityOf(microphone));
}

} // namespace dantrel::test
