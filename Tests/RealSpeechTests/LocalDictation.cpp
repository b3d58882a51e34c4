/*
 * Builds the program's own model manager and engine factory over a temporary folder and settings
 * file, then runs one recorded file through DictationRun. The constructor links the cached model
 * into that folder and keeps the first failure as text, so setUpError() is to be checked before
 * transcribe(). Settings, prompt and engine reach each run through its ports, which lets a test
 * change settings() between takes.
 */
#include "LocalDictation.h"

#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Engines/Whisper/WhisperDecodingParameters.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Text/InitialPromptBuilder.h"

#include <QDir>
#include <QFile>

namespace dantrel::test {

using velmora::DictationRun;

LocalDictation::LocalDictation(const QString& modelID)
    : defaults_(std::make_shared<velmora::UserDefaultsStore>(
          folder_.filePath(QStringLiteral("defaults.json")))) {
    const std::optional<velmora::WhisperModel> model = velmora::WhisperModelCatalog::model(modelID);
    const QString modelsFolder = folder_.filePath(QStringLiteral("Models"));
    // The link is named by the catalogue's model->name and spares a copy of the weights. A failure
    // here does not end construction; the objects below are still built.
    if (!model) {
        setUpError_ = modelID + QStringLiteral(" is not in the catalogue");
    } else if (!QDir().mkpath(modelsFolder) ||
               !QFile::link(RealSpeechCache::whisperModel(modelID),
                            modelsFolder + QLatin1Char('/') + model->name)) {
        setUpError_ =
            QStringLiteral("could not place ") + modelID + QStringLiteral(" in ") + modelsFolder;
    }
    defaults_->setString(QStringLiteral("activeWhisperModelId"), modelID);
    velmora::WhisperModelManager::Environment environment;
    environment.defaults = defaults_;
    environment.modelsDirectory = modelsFolder;
    environment.clock = &clock_;
    models_ = std::make_unique<velmora::WhisperModelManager>(environment);
    velmora::TranscriptionEngineFactory::Services services;
    services.whisperModels = models_.get();
    services.preferences = velmora::AppPreferences(defaults_);
    services.clock = &clock_;
    engines_ = std::make_unique<velmora::TranscriptionEngineFactory>(std::move(services));
    // Asked only when nothing failed earlier, so the first cause is not overwritten.
    if (setUpError_.isEmpty() && !engines_->whisperModelReady()) {
        setUpError_ = QStringLiteral("the model manager does not see ") + modelID;
    }
}

// Defined here, where the manager and factory are complete types; the header only declares them,
// and unique_ptr needs the full type to delete. Members go in reverse order: the factory before
// the manager, and both before the clock they were given by address.
LocalDictation::~LocalDictation() = default;

DictationRun::TranscribedRecording
LocalDictation::transcribe(const QString& wavPath, const std::optional<QString>& language) const {
    DictationRun::Ports ports;
    ports.captureContext = [] {
        return velmora::AccessibilityContextCapture{};
    };
    // Reads the vocabulary when called, so a name taught after construction reaches the next take.
    ports.recognitionSettings = [this, language] {
        return DictationRun::RecognitionSettings{
            language, velmora::InitialPromptBuilder::learnedVocabularyTerms(*defaults_), true};
    };
    // Notes the prompt on its way to the engine. The store lies behind a shared_ptr, so this const
    // method may write it; a run that does not get here leaves the earlier take's prompt in
    // lastPrompt().
    ports.makeEngine = [this](const std::optional<QString>& prompt) {
        *lastPrompt_ = prompt;
        return std::shared_ptr<velmora::TranscriptionEngine>(engines_->makeEngine(
            velmora::TranscriptionBackend::whisperLocal, {.initialPrompt = prompt}));
    };
    velmora::WhisperModelManager* const models = models_.get();
    ports.withLocalModelActivity =
        [models](std::function<QCoro::Task<velmora::TranscriptionResult>()> transcription) {
            return models->withTranscriptionActivity(std::move(transcription));
        };
    ports.cleanUpSettings = [this] {
        return std::optional(DictationRun::CleanUpSettings{
            velmora::TextProcessingOptions::fromUserDefaults(*defaults_), false});
    };
    // Answers with no value whatever the recording, so no diarization is run here.
    ports.runSpeakerDiarization = [](std::filesystem::path, QString,
                                     QList<velmora::TranscriptionSegment>,
                                     std::stop_token) -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    };
    const DictationRun run(std::move(ports), {});
    // The task is driven to its end here, while run and its ports are still alive.
    return runTask(run.transcribe(wavPath.toStdString()));
}

int LocalDictation::decodingThreads() {
    return velmora::WhisperDecodingParameters::decodingThreadCount();
}

// Takes the thread count from the program, as a different count can change whisper.cpp's greedy
// words and break an exact comparison.
ReferenceRecognizers::WhisperCliOptions
LocalDictation::whisperCliOptions(const QString& language, const QString& initialPrompt) {
    ReferenceRecognizers::WhisperCliOptions options;
    options.threads = decodingThreads();
    options.language = language;
    options.initialPrompt = initialPrompt;
    return options;
}

} // namespace dantrel::test
