#pragma once

#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Engines/Whisper/ActiveModelReconciliation.h"
#include "VelmoraCore/Engines/Whisper/ModelFileIdentity.h"
#include "VelmoraCore/Engines/Whisper/WhisperContext.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelDownload.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace velmora {

class FileOperations;
class UserDefaultsStore;

// What a WhisperModelManager works with.
struct WhisperModelManagerEnvironment {
    // The bytes available for important use on the volume of a folder; none
    // when the system gives no figure. Throws std::exception (its what() is
    // the description) when the volume cannot be read.
    using FreeSpaceProbe = std::function<std::optional<qint64>(const QString& folder)>;

    // Where the active model is kept; required.
    std::shared_ptr<UserDefaultsStore> defaults{};
    // A models folder that replaces the standard one, the data locations'
    // modelsDirectory (VelmoraDataLocations).
    std::optional<QString> modelsDirectory{};
    // Resolves the standard models folder; required without a
    // modelsDirectory.
    std::shared_ptr<FileOperations> fileOperations{};
    // The model hub folder files are fetched from, without a trailing
    // slash; each model's file is this + "/" + its name.
    QString modelHubBase = WhisperModelCatalog::huggingFaceBase();
    // Reads free disk space; QStorageInfo when empty.
    FreeSpaceProbe freeSpaceProbe{};
    // Times the automatic unload and the clearing of finished progress;
    // required.
    ContinuousClock* clock = nullptr;
    // The machine whose memory picks a first model; this one when absent.
    std::optional<SystemCapabilityProfile> machine{};
};

// Everything about the local Whisper model files and the one loaded
// whisper.cpp context: which catalogue models are in the models folder,
// downloads with progress and validation, deletion, the user's active model
// (kept under "activeWhisperModelId"), loading a model into a WhisperContext
// off the main thread, releasing it after five idle minutes, and a guard
// that keeps it loaded while a transcription runs.
//
// Bound to the main thread: every operation is called there and every change
// is announced there, by the signal named after the value.
class WhisperModelManager final : public QObject {
    Q_OBJECT

public:
    using FreeSpaceProbe = WhisperModelManagerEnvironment::FreeSpaceProbe;
    using Environment = WhisperModelManagerEnvironment;

    // The application's instance, created on first use on the main thread.
    static WhisperModelManager& shared();

    explicit WhisperModelManager(Environment environment = {}, QObject* parent = nullptr);
    ~WhisperModelManager() override;

    // Observable values.
    // Catalogue entries whose file is in the models folder, in catalogue order.
    const QList<WhisperModel>& downloadedModels() const { return downloadedModels_; }
    // Model id to the completed fraction (0 to 1) of a running download; a
    // finished one stays at 1 for a second.
    const QMap<QString, double>& downloadProgress() const { return downloadProgress_; }
    // The last download, validation or availability message for the user.
    const std::optional<QString>& downloadError() const { return downloadError_; }
    // The download behind downloadError never reached the model hub: the
    // computer is offline or the hub cannot be found or connected to.
    bool downloadErrorNeedsNetwork() const { return downloadErrorNeedsNetwork_; }
    // downloadError tells of a download that failed or was refused, not
    // merely that no model is installed.
    bool downloadFailed() const {
        return downloadError_.has_value() && *downloadError_ != noModelsInstalledMessage();
    }
    const std::optional<QString>& activeModelId() const { return activeModelId_; }
    const std::optional<QString>& loadedModelId() const { return loadedModelId_; }
    // The model being loaded at this moment.
    const std::optional<WhisperModel>& loadingModel() const { return loadingModel_; }
    bool isModelLoaded() const { return isModelLoaded_; }
    bool isTranscribing() const { return runningTranscriptions_ > 0; }
    // Downloaded models whisper.cpp would not load, in the order they
    // failed; a model leaves the list when it loads, is downloaded again,
    // its file is gone, or a rescan or recheckDamagedModels() finds its file
    // changed into one that starts as a ggml file.
    const QStringList& damagedModelIds() const { return damagedModelIds_; }
    bool isDamaged(const WhisperModel& model) const { return damagedModelIds_.contains(model.id); }

    // The models folder, created (with its parents) when missing; a failure
    // to create it is ignored.
    QString modelsDirectory() const;
    // Rescans the models folder (rechecking damaged models), then
    // reconciles the active model.
    void loadAvailableModels();
    // Takes in model files put into or taken out of the models folder by
    // other means since the last scan: rescans as loadAvailableModels()
    // does when the folder's catalogue files differ from the downloaded
    // models, else only rechecks the damaged ones. Cheap: one listing.
    void refreshFromFolder();
    // Looks again at each damaged model whose file is no longer the one that
    // failed to load: one that starts as a ggml file is no longer damaged
    // (the next load is its real test); any other stays damaged as the file
    // it is now. Cheap: reads at most four bytes of a changed file.
    void recheckDamagedModels();
    bool isDownloaded(const WhisperModel& model) const;
    // The path of the model's file in the models folder.
    QString modelPath(const WhisperModel& model) const;
    // The catalogue entry of the active model id, downloaded or not.
    std::optional<WhisperModel> activeModel() const;
    // Makes the model the active one and keeps its id; loads nothing.
    void selectModel(const WhisperModel& model);
    // Keeps, replaces or clears the active model to suit the downloaded ones.
    ActiveModelReconciliation::Outcome reconcileActiveModelSelection();

    // Starts fetching the model's file and returns at once; progress and the
    // outcome arrive through the observable values. A model already
    // downloading is left alone, and so is one whose valid file is already
    // in the folder (put there by hand, say): it is taken in instead. The
    // file lands in the models folder only after its size and ggml magic
    // check out.
    void downloadModel(const WhisperModel& model);
    // Stops the model's running download and forgets its progress; a
    // cancelled download reports no error.
    void cancelDownload(const WhisperModel& model);

    // Makes this model's context the loaded one, creating it off the main
    // thread. Throws WhisperError: modelNotFound (the file name) when the
    // file is missing, modelLoadFailed (the path) when whisper.cpp cannot
    // load it; the model is then remembered as damaged.
    QCoro::Task<> loadModel(WhisperModel model);
    // Releases the loaded context, unless a transcription is running: then
    // the automatic unload starts over.
    QCoro::Task<> unloadModel();
    // Removes the model's file (unloading first when it is the active model)
    // and rescans.
    QCoro::Task<> deleteModel(WhisperModel model);
    // The loaded context of this model, loading the model when needed.
    // Throws as loadModel does.
    QCoro::Task<std::shared_ptr<WhisperContext>> context(WhisperModel model);
    // Whatever context is loaded (null when none); restarts the automatic
    // unload.
    std::shared_ptr<WhisperContext> getContext();

    // Runs body (a callable returning QCoro::Task<T>) as a transcription: the
    // context is not unloaded while any such body runs. Returns what the
    // body returns, rethrows what it throws. Inside a coroutine, name a
    // capturing lambda before awaiting this with it: g++ 12 destroys a
    // capturing lambda temporary of a co_await expression at a wrong address.
    template <typename Body>
    auto withTranscriptionActivity(Body body) -> decltype(body());

    // "Not enough disk space. Need <required> MB but only <available> MB
    // available." when the folder's volume has less than requiredBytes plus
    // a reserve of 100,000,000 bytes; none when there is room or the space
    // cannot be read (which is logged).
    static std::optional<QString> checkDiskSpace(qint64 requiredBytes, const QString& folder,
                                                 const FreeSpaceProbe& probe);
    // Why a downloaded file is not a usable model (unreadable, more than 10%
    // off the expected size, no ggml magic at its start); none when it is.
    static std::optional<QString> validateDownloadedModel(const QString& filePath,
                                                          qint64 expectedSizeBytes);

    // The text shown when the local Whisper engine is chosen and no model is
    // downloaded.
    static QString noModelsInstalledMessage();

Q_SIGNALS:
    void downloadedModelsChanged();
    void downloadProgressChanged();
    void downloadErrorChanged();
    void activeModelIdChanged();
    void loadedModelIdChanged();
    void loadingModelChanged();
    void isModelLoadedChanged();
    void isTranscribingChanged();
    void damagedModelIdsChanged();

private:
    // Marks a guarded transcription as running while it exists.
    class TranscriptionActivity {
    public:
        explicit TranscriptionActivity(WhisperModelManager& manager);
        ~TranscriptionActivity();
        TranscriptionActivity(const TranscriptionActivity&) = delete;
        TranscriptionActivity& operator=(const TranscriptionActivity&) = delete;

    private:
        QPointer<WhisperModelManager> manager_;
    };

    // The catalogue models whose file the folder lists, in catalogue order.
    QList<WhisperModel> modelsInFolder() const;
    QCoro::Task<> runDownload(WhisperModel model, std::shared_ptr<WhisperModelDownload> download);
    void finishDownload(const WhisperModel& model,
                        const std::shared_ptr<WhisperModelDownload>& download,
                        WhisperModelDownload::Outcome outcome);
    // Moves a validated file into place; the failure's description.
    std::optional<QString> installDownloadedFile(const WhisperModel& model, QTemporaryFile& file);
    void keepFinishedProgressBriefly(const QString& modelId);
    bool isCurrentDownload(const QString& modelId,
                           const std::shared_ptr<WhisperModelDownload>& download) const;
    void scheduleAutoUnload();
    QUrl downloadURL(const WhisperModel& model) const;
    QNetworkAccessManager& network();

    void setDownloadedModels(QList<WhisperModel> models);
    void setDownloadProgress(const QString& modelId, std::optional<double> fraction);
    void setDownloadError(std::optional<QString> message, bool needsNetwork = false);
    void setActiveModelId(std::optional<QString> modelId);
    void setLoadedModel(std::optional<QString> modelId, std::shared_ptr<WhisperContext> context);
    void setLoadingModel(std::optional<WhisperModel> model);
    void storeActiveModelId(const QString& modelId);
    void changeRunningTranscriptions(int delta);
    void setDamaged(const QString& modelId, bool damaged);

    const std::shared_ptr<UserDefaultsStore> defaults_;
    const std::optional<QString> customModelsDirectory_;
    const std::shared_ptr<FileOperations> fileOperations_;
    const QString modelHubBase_;
    const FreeSpaceProbe freeSpaceProbe_;
    ContinuousClock& clock_;
    const SystemCapabilityProfile machine_;
    const std::chrono::seconds autoUnloadDelay_ =
        ServiceInitialValues::WhisperModelManager::autoUnloadDelay;

    QList<WhisperModel> downloadedModels_;
    QMap<QString, double> downloadProgress_;
    std::optional<QString> downloadError_;
    bool downloadErrorNeedsNetwork_ = false;
    std::optional<QString> activeModelId_;
    std::optional<QString> loadedModelId_;
    std::optional<WhisperModel> loadingModel_;
    bool isModelLoaded_ = false;
    int runningTranscriptions_ = 0;
    QStringList damagedModelIds_;
    // The file of each damaged model as it was when found damaged.
    std::map<QString, ModelFileIdentity> damagedFiles_;
    std::shared_ptr<WhisperContext> whisperContext_;

    std::map<QString, std::shared_ptr<WhisperModelDownload>> downloadTasks_;
    std::map<QString, DelayedMainActorTask::Handle> progressRemovals_;
    DelayedMainActorTask::Handle autoUnloadTask_;
    QNetworkAccessManager* network_ = nullptr; // a child, made on first use
    // Expires when the manager starts going away; tasks that resume after an
    // await check it before touching the manager.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

template <typename Body>
auto WhisperModelManager::withTranscriptionActivity(Body body) -> decltype(body()) {
    const TranscriptionActivity activity(*this);
    co_return co_await body();
}

} // namespace velmora
