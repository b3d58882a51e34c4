#pragma once

#include "Kestrune/ASR/ASRResult.h"
#include "Kestrune/ASR/Parakeet/AsrModelVersion.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Text/Language.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelState.h"

#include <QObject>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace kestrune {
class AsrManager;
}

namespace velmora {

class ParakeetModelPackage;

// What a ParakeetModelManager works with; the defaults are the application's.
struct ParakeetModelManagerEnvironment {
    // The package's model-set operations; KestruneParakeetModelPackage when
    // null.
    std::shared_ptr<ParakeetModelPackage> package{};
    // The folder that holds the model folder; the package's models folder
    // ($XDG_DATA_HOME/Kestrune/Models) when absent.
    std::optional<std::filesystem::path> modelsRoot{};
};

// The one on-device Parakeet TDT recognizer of the application: whether its
// files are in the model folder (parakeet-tdt-0.6b-v3), downloading and
// loading them, one loaded recognizer kept until it is unloaded, pre-warming,
// deleting the files, their size, and recognition of a file or of samples.
// The state it publishes is what the settings show and what the dictation
// workflow consults before it picks Parakeet.
//
// Bound to the main thread: every operation is started there and every change
// of the state is announced there. The package's blocking work runs on
// worker threads and is awaited, so other calls may run meanwhile. Loads that
// overlap (a pre-warm and the first recognition, a second download while the
// first prepares) share one load and end with the same recognizer. A
// recognition keeps its recognizer alive until it ends, even when the
// manager unloads or deletes the model meanwhile.
class ParakeetModelManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(velmora::ParakeetModelState state READ state NOTIFY stateChanged)

public:
    using State = ParakeetModelState;
    using Environment = ParakeetModelManagerEnvironment;

    // The model's name where a transcript records what made it.
    static constexpr char modelDisplayName[] = "Parakeet TDT 0.6B v3";

    // The application's instance, created on first use on the main thread.
    static ParakeetModelManager& shared();

    // The state starts as ready when the model files are complete, else as
    // notDownloaded; nothing is loaded.
    explicit ParakeetModelManager(Environment environment = {}, QObject* parent = nullptr);
    ~ParakeetModelManager() override;

    const State& state() const { return state_; }
    // The model generation worked with: always v3.
    kestrune::AsrModelVersion version() const { return version_; }
    const std::filesystem::path& modelFolder() const { return modelFolder_; }

    // Whether the model folder holds the complete file set, read now.
    bool isDownloaded() const;
    // Whether a recognizer is held.
    bool isLoaded() const { return asrManager_ != nullptr; }
    // Bytes of every file under the model folder, read now; 0 when it is
    // missing.
    qint64 downloadedSizeBytes() const;

    // Fetches, compiles and loads the model, publishing progress, then
    // preparing, then ready or failed with the error's text. Returns at once
    // while a download runs. Never throws.
    QCoro::Task<> download();
    // Loads the recognizer in advance when the files are there and nothing
    // is loaded; a failure is logged only.
    QCoro::Task<> prepareIfDownloaded();
    // Releases the recognizer; the state becomes ready or notDownloaded by
    // what is on disk.
    QCoro::Task<> unload();
    // Unloads, removes the model folder (a failure is ignored) and publishes
    // notDownloaded.
    QCoro::Task<> deleteModel();

    // Recognises a file, or 16 kHz mono samples, with a fresh decoder state,
    // loading the recognizer first when needed. Throws
    // TranscriptionError::modelNotFound when the model files are missing
    // (even with a recognizer held), the package's errors unchanged, and
    // CancellationError once the stop token is triggered.
    QCoro::Task<kestrune::ASRResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<kestrune::Language> language,
                                                std::stop_token stopToken = {});
    QCoro::Task<kestrune::ASRResult> transcribe(std::vector<float> samples,
                                                std::optional<kestrune::Language> language,
                                                std::stop_token stopToken = {});

Q_SIGNALS:
    // Every assignment of the state, equal or not.
    void stateChanged(const velmora::ParakeetModelState& state);

private:
    struct InFlightLoad;
    using Recognition = std::function<kestrune::ASRResult(kestrune::AsrManager&)>;

    void setState(State state);
    // The state a load or unload leaves behind: what is on disk.
    State stateOnDisk() const;
    // Reports of any thread reach the state in queued calls on the main
    // thread, while this manager exists and a download runs.
    kestrune::DownloadProgressHandler progressHandler();
    void applyProgress(double fractionCompleted);
    // Called on a worker thread when a download's model set has loaded.
    std::function<void()> preparingNotice();

    // The held recognizer, loaded first when there is none.
    QCoro::Task<std::shared_ptr<kestrune::AsrManager>> loadedManager();
    // A new recognizer over the model folder's set, from the load in flight
    // when there is one, else from a new load.
    QCoro::Task<std::shared_ptr<kestrune::AsrManager>>
    loadRecognizer(kestrune::DownloadProgressHandler progressHandler,
                   std::function<void()> modelsLoaded);
    QCoro::Task<kestrune::ASRResult> recognize(Recognition recognition);

    const std::shared_ptr<ParakeetModelPackage> package_;
    const kestrune::AsrModelVersion version_ = kestrune::AsrModelVersion::v3;
    const std::filesystem::path modelFolder_;
    State state_;
    std::shared_ptr<kestrune::AsrManager> asrManager_;
    std::shared_ptr<InFlightLoad> inFlightLoad_;
};

} // namespace velmora
