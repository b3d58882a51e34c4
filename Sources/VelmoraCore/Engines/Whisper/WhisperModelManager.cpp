/*
 * Keeps three things in step: the catalogue models found in a folder, the stored id of the active
 * model, and one loaded WhisperContext. A download runs as a detached coroutine that validates its
 * temporary file, moves it into the folder and rescans. A rescan drops outdated damage marks,
 * publishes the list and then reconciles the active model, in that order, since each step reads
 * what the one before it left. Loading and unloading release the old context on a worker thread
 * and resume here, so state may have changed across each await. Coroutines therefore hold a weak
 * pointer to lifetime_ and compare the context or download they began with against the current
 * one. State changes go through setters that emit a signal when the value differs.
 */
#include "WhisperModelManager.h"

#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/GivenService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(modelManagerLog, "com.dantrel.ModelManager")

using Keys = AppPreferencesKeys;

// Kept free beyond the model itself when a download starts.
constexpr qint64 diskSpaceReserveBytes = 100'000'000;
// A downloaded file may be this much smaller or larger than its nominal size.
constexpr double sizeTolerance = 0.1;
// The first four bytes of a ggml file, read as a little-endian integer.
constexpr quint32 ggmlMagic = 0x67676d6c;
// How long a finished download keeps its progress at 1.
constexpr std::chrono::seconds finishedProgressLifetime{1};

// An unreadable volume is thrown while a negative figure becomes nullopt. checkDiskSpace tells the
// two apart just by logging the first; neither blocks a download.
std::optional<qint64> availableBytesForImportantUsage(const QString& folder) {
    const QStorageInfo volume(folder);
    if (!volume.isValid() || !volume.isReady()) {
        throw std::runtime_error("The volume of the models folder cannot be read.");
    }
    const qint64 available = volume.bytesAvailable();
    return available < 0 ? std::nullopt : std::optional<qint64>(available);
}

// The next four bytes of the open file are the ggml magic.
bool startsWithGgmlMagic(QIODevice& file) {
    // Reads from the current position, so the file must be freshly opened. A file of three bytes
    // gives a short read and fails before the comparison. On disk the magic is the byte sequence
    // 6c 6d 67 67.
    std::array<char, 4> magic{};
    return file.read(magic.data(), magic.size()) == static_cast<qint64>(magic.size()) &&
           qFromLittleEndian<quint32>(magic.data()) == ggmlMagic;
}

bool startsAsGgmlFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && startsWithGgmlMagic(file);
}

// Whole decimal megabytes, rounded down: 1,999,999 bytes gives "1".
QString megabytes(qint64 bytes) {
    return QString::number(bytes / 1'000'000);
}

QString downloadFailedMessage(const WhisperModel& model, const QString& reason) {
    return QStringLiteral("Download failed for ") + model.displayName + QStringLiteral(": ") +
           reason;
}

// Releases a context on a worker thread: the release waits for a decode
// running on it, which the main thread must not. (The work is named: g++ 12
// mishandles a capturing lambda temporary inside a co_await expression.)
QCoro::Task<> releaseOffMainThread(std::shared_ptr<WhisperContext> context) {
    // The lambda holds its own reference, so the context stays alive on the worker until the
    // release has ended, whatever happens to the manager's pointer meanwhile.
    const auto release = [context] {
        context->releaseResources();
    };
    co_await QtConcurrent::run(release);
}

} // namespace

WhisperModelManager& WhisperModelManager::shared() {
    return RootInstance<WhisperModelManager>::installed("WhisperModelManager");
}

// customModelsDirectory_ has to stay declared before fileOperations_, whose initialiser reads it:
// with a custom folder the file operations are taken as given, even null, and without one they
// must be supplied.
WhisperModelManager::WhisperModelManager(Environment environment, QObject* parent)
    : QObject(parent)
    , defaults_(
          givenHandle(std::move(environment.defaults), "WhisperModelManager", "settings store"))
    , customModelsDirectory_(std::move(environment.modelsDirectory))
    , fileOperations_(customModelsDirectory_
                          ? std::move(environment.fileOperations)
                          : givenHandle(std::move(environment.fileOperations),
                                        "WhisperModelManager", "file operations"))
    , modelHubBase_(std::move(environment.modelHubBase))
    , freeSpaceProbe_(environment.freeSpaceProbe ? std::move(environment.freeSpaceProbe)
                                                 : FreeSpaceProbe(availableBytesForImportantUsage))
    , clock_(givenService(environment.clock, "WhisperModelManager", "clock"))
    , machine_(environment.machine.value_or(SystemCapabilityProfile::current())) {
    // Set directly, without a signal, and before the scan: loadAvailableModels ends by reconciling
    // against this id, and would not see the stored choice if it were read later.
    activeModelId_ = defaults_->string(Keys::activeWhisperModelId);
    loadAvailableModels();
}

WhisperModelManager::~WhisperModelManager() {
    // Goes first, because the cancellations below may resume runDownload at once; it then finds
    // the lifetime expired and returns without touching the half-destroyed manager.
    lifetime_.reset();
    // Kept alive through the loop: each cancellation ends its task at once.
    const auto downloads = std::exchange(downloadTasks_, {});
    for (const auto& [modelId, download] : downloads) {
        download->cancel();
    }
}

// The text doubles as a marker: loadAvailableModels and downloadFailed compare downloadError_ with
// it to tell this notice from a real failure, so it must be the same on each call.
QString WhisperModelManager::noModelsInstalledMessage() {
    return QStringLiteral(
        "No voice quality profiles installed. Download one to use local transcription.");
}

// Models folder and active model

QString WhisperModelManager::modelsDirectory() const {
    // Resolved at each use, as every user of the data locations does: a
    // support folder moved meanwhile is followed.
    const QString folder =
        customModelsDirectory_
            ? *customModelsDirectory_
            : QString::fromStdString(
                  VelmoraDataLocations::resolve(fileOperations_).modelsDirectory.string());
    // Runs on each call, so even a path lookup through modelPath creates the folder.
    QDir().mkpath(folder);
    return folder;
}

// Matches by file name alone. Size and content are not looked at, so a file that cannot be loaded
// still counts as present; damage is tracked separately in damagedModelIds_.
QList<WhisperModel> WhisperModelManager::modelsInFolder() const {
    const QStringList entries =
        QDir(modelsDirectory())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QSet<QString> fileNames;
    for (const QString& entry : entries) {
        // The comparison is case-sensitive: an entry ending in ".BIN" is passed over.
        if (QFileInfo(entry).suffix() == QLatin1String("bin")) {
            fileNames.insert(entry);
        }
    }
    QList<WhisperModel> found;
    // Walking the catalogue instead of the listing gives a fixed order, which lets
    // refreshFromFolder compare two results with a plain inequality.
    for (const WhisperModel& model : WhisperModelCatalog::allModels()) {
        if (fileNames.contains(model.name)) {
            found.append(model);
        }
    }
    return found;
}

void WhisperModelManager::loadAvailableModels() {
    QList<WhisperModel> downloaded = modelsInFolder();
    // Iterates over a copy, because setDamaged removes ids from damagedModelIds_ during the loop.
    // A model whose file is gone loses its mark here, since recheckDamagedModels would keep it.
    for (const QString& damagedId : QStringList(damagedModelIds_)) {
        const bool present = std::any_of(downloaded.cbegin(), downloaded.cend(),
                                         [&](const WhisperModel& m) { return m.id == damagedId; });
        if (!present) {
            setDamaged(damagedId, false);
        }
    }
    recheckDamagedModels();
    setDownloadedModels(std::move(downloaded));

    // Just the no-models notice is withdrawn at this step; the message of a failed download does
    // not become untrue because some model is present.
    if (!downloadedModels_.isEmpty() && downloadError_ == noModelsInstalledMessage()) {
        setDownloadError(std::nullopt);
    }
    // Comes last because it reads downloadedModels_, and because it may set the no-models notice
    // that the step above clears.
    reconcileActiveModelSelection();
}

void WhisperModelManager::refreshFromFolder() {
    // A file replaced under the same name leaves both lists equal, so that case falls through to
    // the recheck below.
    if (modelsInFolder() != downloadedModels_) {
        qCInfo(modelManagerLog) << "The models folder changed; rescanning it";
        loadAvailableModels();
        return;
    }
    recheckDamagedModels();
}

void WhisperModelManager::recheckDamagedModels() {
    for (const QString& damagedId : QStringList(damagedModelIds_)) {
        const std::optional<WhisperModel> model = WhisperModelCatalog::model(damagedId);
        // An id the catalogue does not know has no file path to check. The next full scan drops
        // it, as it cannot be among the downloaded models.
        if (!model) {
            continue;
        }
        const QString path = modelPath(*model);
        const ModelFileIdentity now = ModelFileIdentity::of(path);
        auto remembered = damagedFiles_.find(damagedId);
        // The file is still the one that failed to load, so its good-looking first bytes prove
        // nothing and it stays damaged without being opened.
        if (remembered != damagedFiles_.end() && remembered->second == now) {
            continue;
        }
        if (startsAsGgmlFile(path)) {
            qCInfo(modelManagerLog).noquote()
                << QStringLiteral("The file of damaged model %1 changed; it loads again on the "
                                  "next use")
                       .arg(model->name);
            setDamaged(damagedId, false);
        } else {
            // Remembering the new identity keeps the next recheck from opening the same bad file
            // again. A missing file also ends up here, because it cannot be opened.
            damagedFiles_[damagedId] = now;
        }
    }
}

// Answers from the last scan, not from the disk.
bool WhisperModelManager::isDownloaded(const WhisperModel& model) const {
    return std::any_of(downloadedModels_.begin(), downloadedModels_.end(),
                       [&](const WhisperModel& downloaded) { return downloaded.id == model.id; });
}

QString WhisperModelManager::modelPath(const WhisperModel& model) const {
    return modelsDirectory() + QLatin1Char('/') + model.name;
}

std::optional<WhisperModel> WhisperModelManager::activeModel() const {
    return activeModelId_ ? WhisperModelCatalog::model(*activeModelId_) : std::nullopt;
}

// Also clears any download error, including when reconciliation makes the choice. The id is stored
// even if it was already the active one.
void WhisperModelManager::selectModel(const WhisperModel& model) {
    setActiveModelId(model.id);
    setDownloadError(std::nullopt);
    storeActiveModelId(model.id);
}

ActiveModelReconciliation::Outcome WhisperModelManager::reconcileActiveModelSelection() {
    // Running downloads are passed along so that an active model whose file has not arrived yet is
    // not treated like one that is simply missing.
    QSet<QString> inFlightDownloadIds;
    for (const auto& [modelId, download] : downloadTasks_) {
        inFlightDownloadIds.insert(modelId);
    }
    const ActiveModelReconciliation::Outcome outcome = ActiveModelReconciliation::resolve(
        activeModelId_, downloadedModels_, inFlightDownloadIds, machine_);

    switch (outcome.kind) {
    case ActiveModelReconciliation::Outcome::Kind::select:
        // Relies on a select outcome carrying a model.
        selectModel(*outcome.model);
        break;
    case ActiveModelReconciliation::Outcome::Kind::keep:
        break;
    case ActiveModelReconciliation::Outcome::Kind::clear: {
        setActiveModelId(std::nullopt);
        defaults_->removeObject(Keys::activeWhisperModelId);
        // The notice is meant for users of the local Whisper engine. With another backend stored,
        // or none, the active model is cleared silently.
        const std::optional<QString> backend = defaults_->string(Keys::selectedBackend);
        if (backend &&
            transcriptionBackendFromRawValue(*backend) == TranscriptionBackend::whisperLocal) {
            setDownloadError(noModelsInstalledMessage());
        }
        break;
    }
    }
    return outcome;
}

// Downloads

void WhisperModelManager::downloadModel(const WhisperModel& model) {
    if (downloadTasks_.contains(model.id)) {
        return;
    }
    // A file the user put into the folder is never fetched again: it is
    // taken in as it is, unless it is the damaged file being replaced. (The
    // folder is rescanned only then: a rescan now would pass the missing
    // active model over before its download counts as under way.)
    recheckDamagedModels();
    const QString existing = modelPath(model);
    // validateDownloadedModel returns the reason a file is unusable, so an empty result means it
    // is good. Damaged models are excluded because their file can pass the size and magic checks
    // and still fail to load; otherwise a replacement could not be downloaded.
    if (!isDamaged(model) && QFileInfo::exists(existing) &&
        !validateDownloadedModel(existing, model.sizeBytes)) {
        refreshFromFolder();
        qCInfo(modelManagerLog).noquote()
            << QStringLiteral("%1 is already in the models folder; nothing to download")
                   .arg(model.name);
        setDownloadError(std::nullopt);
        return;
    }
    const QString folder = modelsDirectory();
    if (const auto message = checkDiskSpace(model.sizeBytes, folder, freeSpaceProbe_)) {
        setDownloadError(*message);
        qCCritical(modelManagerLog).noquote()
            << QStringLiteral("Download blocked for %1: %2").arg(model.name, *message);
        return;
    }

    setDownloadError(std::nullopt);
    // Drops the pending removal left by an earlier finished download of this model, which would
    // otherwise concern the progress entry started on the next line.
    progressRemovals_.erase(model.id);
    setDownloadProgress(model.id, 0.0);
    auto download = std::make_shared<WhisperModelDownload>(downloadURL(model), folder, model.name);
    // Has to happen before runDownload starts: progress is accepted only from the object
    // registered here, and finishDownload treats an unregistered one as cancelled.
    downloadTasks_.emplace(model.id, download);
    // Runs on by itself; its end is handled inside.
    runDownload(model, std::move(download));
}

void WhisperModelManager::cancelDownload(const WhisperModel& model) {
    const auto task = downloadTasks_.find(model.id);
    if (task == downloadTasks_.end()) {
        return;
    }
    // The local reference keeps the download alive once its map entry is erased. Erasing before
    // cancel() matters too: finishDownload then sees a download that is no longer current and
    // reports no error for the aborted transfer.
    const std::shared_ptr<WhisperModelDownload> download = task->second;
    downloadTasks_.erase(task);
    setDownloadProgress(model.id, std::nullopt);
    download->cancel();
}

// Both arguments are taken by value, since the coroutine goes on after downloadModel has returned
// and its references are gone.
QCoro::Task<> WhisperModelManager::runDownload(WhisperModel model,
                                               std::shared_ptr<WhisperModelDownload> download) {
    const std::weak_ptr<int> alive = lifetime_;
    // The progress handler gets a weak pointer so that it does not itself keep the download alive.
    const std::weak_ptr<WhisperModelDownload> weakDownload = download;
    const WhisperModelDownload::ProgressHandler onProgress = [this, alive, weakDownload,
                                                              modelId = model.id](double fraction) {
        // A cancelled download reports nothing more.
        if (!alive.expired() && isCurrentDownload(modelId, weakDownload.lock())) {
            setDownloadProgress(modelId, fraction);
        }
    };
    WhisperModelDownload::Outcome outcome = co_await download->run(network(), onProgress);
    if (alive.expired()) {
        co_return;
    }
    finishDownload(model, download, std::move(outcome));
}

bool WhisperModelManager::isCurrentDownload(
    const QString& modelId, const std::shared_ptr<WhisperModelDownload>& download) const {
    // Compares the object and not just the id. After a cancel and a restart the same id maps to a
    // new download, and late reports from the old one must not pass for it. A null pointer, from
    // an expired weak reference, is not current either.
    const auto task = downloadTasks_.find(modelId);
    return download && task != downloadTasks_.end() && task->second == download;
}

void WhisperModelManager::finishDownload(const WhisperModel& model,
                                         const std::shared_ptr<WhisperModelDownload>& download,
                                         WhisperModelDownload::Outcome outcome) {
    // A cancelled download was already forgotten, and a newer download of
    // the same model may have taken its place: leave that one's entries.
    const bool isCurrent = isCurrentDownload(model.id, download);
    // Erased before the outcome is handled, so that the rescan and the delayed progress removal
    // further down no longer count this model as downloading.
    if (isCurrent) {
        downloadTasks_.erase(model.id);
    }
    // The progress entry is removed just for the current download, as otherwise it belongs to a
    // newer one. hubUnreachable ends up as downloadErrorNeedsNetwork_.
    const auto fail = [&](const QString& message) {
        if (isCurrent) {
            setDownloadProgress(model.id, std::nullopt);
        }
        setDownloadError(message, outcome.hubUnreachable);
    };

    if (outcome.transportError) {
        if (!isCurrent) {
            // Cancelled by the user: nothing failed.
            return;
        }
        const QString message = downloadFailedMessage(model, *outcome.transportError);
        fail(message);
        qCCritical(modelManagerLog).noquote() << message;
        return;
    }
    if (!outcome.file) {
        fail(downloadFailedMessage(model, QStringLiteral("no file received.")));
        return;
    }
    // Checked while still a temporary file, so a bad download does not displace a file already in
    // the folder.
    if (const auto message = validateDownloadedModel(outcome.file->fileName(), model.sizeBytes)) {
        fail(*message);
        outcome.file->remove();
        qCCritical(modelManagerLog).noquote()
            << QStringLiteral("Model validation failed: ") + *message;
        return;
    }
    if (const auto failure = installDownloadedFile(model, *outcome.file)) {
        fail(QStringLiteral("Failed to save ") + model.displayName + QStringLiteral(": ") +
             *failure);
        qCCritical(modelManagerLog).noquote()
            << QStringLiteral("Failed to save model %1: %2").arg(model.name, *failure);
        outcome.file->remove();
        return;
    }

    // The mark described the file that has just been replaced.
    setDamaged(model.id, false);
    setDownloadProgress(model.id, 1.0);
    loadAvailableModels();
    keepFinishedProgressBriefly(model.id);
}

std::optional<QString> WhisperModelManager::installDownloadedFile(const WhisperModel& model,
                                                                  QTemporaryFile& file) {
    const QString destination = modelPath(model);
    QFile existing(destination);
    // The symlink test catches a broken link, for which exists() is false although the name is
    // taken. The old entry has to go first because Qt's rename does not overwrite.
    if ((existing.exists() || QFileInfo(destination).isSymLink()) && !existing.remove()) {
        return existing.errorString();
    }
    // In the same folder, so the file appears under its name whole or not at all.
    if (!file.rename(destination)) {
        return file.errorString();
    }
    // A QTemporaryFile deletes its file when destroyed. Turning that off after the rename keeps
    // the installed model, while a file that could not be moved is still cleaned up.
    file.setAutoRemove(false);
    return std::nullopt;
}

void WhisperModelManager::keepFinishedProgressBriefly(const QString& modelId) {
    progressRemovals_[modelId] =
        DelayedMainActorTask::schedule(clock_, finishedProgressLifetime, [this, modelId] {
            // If the model is being downloaded again by then, the entry shows the new download's
            // progress and must stay.
            if (!downloadTasks_.contains(modelId)) {
                setDownloadProgress(modelId, std::nullopt);
            }
        });
}

QUrl WhisperModelManager::downloadURL(const WhisperModel& model) const {
    // With the standard base the catalogue entry's own URL is used; another base gets a URL built
    // from it and the file name.
    if (modelHubBase_ == WhisperModelCatalog::huggingFaceBase()) {
        return model.downloadURL;
    }
    return WhisperModelCatalog::downloadURL(model.name, modelHubBase_);
}

QNetworkAccessManager& WhisperModelManager::network() {
    if (network_ == nullptr) {
        network_ = new QNetworkAccessManager(this);
    }
    return *network_;
}

std::optional<QString> WhisperModelManager::checkDiskSpace(qint64 requiredBytes,
                                                           const QString& folder,
                                                           const FreeSpaceProbe& probe) {
    std::optional<qint64> available;
    try {
        available = probe(folder);
    } catch (const std::exception& error) {
        qCCritical(modelManagerLog, "Could not check disk space: %s", error.what());
        // An unreadable volume does not stand in the way of the download.
        return std::nullopt;
    }
    // For a model of 500,000,000 bytes the limit is 600,000,000: exactly that much passes, one
    // byte less is refused.
    if (!available || *available >= requiredBytes + diskSpaceReserveBytes) {
        return std::nullopt;
    }
    return QStringLiteral("Not enough disk space. Need %1 MB but only %2 MB available.")
        .arg(megabytes(requiredBytes), megabytes(*available));
}

std::optional<QString> WhisperModelManager::validateDownloadedModel(const QString& filePath,
                                                                    qint64 expectedSizeBytes) {
    const QString unreadable = QStringLiteral("Could not read downloaded model file.");
    const QString notAModel =
        QStringLiteral("Downloaded file is not a valid Whisper model. Try downloading again.");

    const QFileInfo info(filePath);
    if (!info.exists()) {
        return unreadable;
    }
    const qint64 size = info.size();
    const double expected = static_cast<double>(expectedSizeBytes);
    // For an expected 1,000,000,000 bytes the accepted range is about 900,000,000 to
    // 1,100,000,000, both ends included.
    const auto lower = static_cast<qint64>(expected * (1.0 - sizeTolerance));
    const auto upper = static_cast<qint64>(expected * (1.0 + sizeTolerance));
    // Size is tested before content because a truncated download still begins with the right
    // magic; this is the check that catches it.
    if (size < lower) {
        return QStringLiteral("Downloaded model is too small (%1 MB vs expected %2 MB). The "
                              "download may be incomplete.")
            .arg(megabytes(size), megabytes(expectedSizeBytes));
    }
    if (size > upper) {
        return QStringLiteral("Downloaded model is unexpectedly large (%1 MB vs expected %2 MB).")
            .arg(megabytes(size), megabytes(expectedSizeBytes));
    }

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return unreadable;
    }
    if (!startsWithGgmlMagic(file)) {
        return notAModel;
    }
    return std::nullopt;
}

// Loading and unloading

QCoro::Task<> WhisperModelManager::loadModel(WhisperModel model) {
    const QString path = modelPath(model);
    if (!QFileInfo::exists(path)) {
        throw WhisperError::modelNotFound(model.name);
    }
    const std::weak_ptr<int> alive = lifetime_;

    // Kept for the whole call: it is what gets released, and later it shows whether
    // whisperContext_ is still the context this load began with.
    const std::shared_ptr<WhisperContext> previous = whisperContext_;
    if (previous) {
        // Awaited before the new context is created, so the old one has let go of its resources by
        // then.
        co_await releaseOffMainThread(previous);
        if (alive.expired()) {
            co_return;
        }
    }

    setLoadingModel(model);
    std::shared_ptr<WhisperContext> context;
    try {
        context = co_await WhisperContext::createContext(path);
    } catch (const WhisperError& error) {
        if (!alive.expired()) {
            // Other error cases say nothing about the file, so they do not mark the model as
            // damaged.
            if (error.errorCase() == WhisperError::Case::modelLoadFailed) {
                setDamaged(model.id, true);
            }
            setLoadingModel(std::nullopt);
            // The earlier context is gone: say so rather than keep naming it.
            if (previous && whisperContext_ == previous) {
                setLoadedModel(std::nullopt, nullptr);
            }
        }
        // Rethrown even if the manager is gone, so the awaiting caller still learns of the
        // failure.
        throw;
    }
    if (alive.expired()) {
        co_return;
    }

    setDamaged(model.id, false);
    setLoadedModel(model.id, std::move(context));
    // Loading a model also makes it the active one, as selectModel does, but leaves downloadError_
    // alone.
    setActiveModelId(model.id);
    storeActiveModelId(model.id);
    scheduleAutoUnload();
    // Cleared last, so that a slot on loadingModelChanged already finds the new loadedModelId.
    setLoadingModel(std::nullopt);
}

QCoro::Task<> WhisperModelManager::unloadModel() {
    if (isTranscribing()) {
        qCInfo(modelManagerLog) << "Skipping auto-unload: transcription in progress";
        // Starts a fresh countdown; without it a model skipped here would have no unload pending
        // once the transcription ends.
        scheduleAutoUnload();
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    const std::shared_ptr<WhisperContext> released = whisperContext_;
    if (released) {
        co_await releaseOffMainThread(released);
        if (alive.expired()) {
            co_return;
        }
    }
    // A load that finished meanwhile keeps its new context.
    if (whisperContext_ == released) {
        // Also reached when nothing was loaded, where it changes nothing and emits nothing.
        setLoadedModel(std::nullopt, nullptr);
    }
}

QCoro::Task<> WhisperModelManager::deleteModel(WhisperModel model) {
    const QString path = modelPath(model);
    const std::weak_ptr<int> alive = lifetime_;
    if (activeModelId_ == model.id) {
        co_await unloadModel();
        if (alive.expired()) {
            co_return;
        }
    }
    QFile::remove(path);
    // The rescan also reconciles, so a deleted active model is replaced or cleared here.
    loadAvailableModels();
}

QCoro::Task<std::shared_ptr<WhisperContext>> WhisperModelManager::context(WhisperModel model) {
    if (isModelLoaded_ && loadedModelId_ == model.id && whisperContext_) {
        // Each use counts as activity and restarts the idle countdown.
        scheduleAutoUnload();
        std::shared_ptr<WhisperContext> loaded = whisperContext_;
        co_return loaded;
    }
    // Worked out before the await: model is moved into loadModel, and the manager may no longer
    // exist when the error needs the path.
    const QString path = modelPath(model);
    const std::weak_ptr<int> alive = lifetime_;
    co_await loadModel(std::move(model));
    // loadModel returns quietly when the manager goes away during the load. Callers expect a
    // usable context, so that case becomes an exception here.
    if (alive.expired() || !whisperContext_) {
        throw WhisperError::modelLoadFailed(path);
    }
    std::shared_ptr<WhisperContext> loaded = whisperContext_;
    co_return loaded;
}

std::shared_ptr<WhisperContext> WhisperModelManager::getContext() {
    scheduleAutoUnload();
    return whisperContext_;
}

void WhisperModelManager::scheduleAutoUnload() {
    // Assigning the new handle replaces the previous one, so a single countdown is kept, measured
    // from the latest call.
    autoUnloadTask_ = DelayedMainActorTask::schedule(clock_, autoUnloadDelay_, [this] {
        // Checked when the delay ends, as the model may have been unloaded in the meantime. A
        // running transcription is handled by unloadModel itself.
        if (!isModelLoaded_) {
            return;
        }
        qCInfo(modelManagerLog) << "Auto-unloading model after inactivity";
        // Runs on by itself.
        unloadModel();
    });
}

// Transcription activity

WhisperModelManager::TranscriptionActivity::TranscriptionActivity(WhisperModelManager& manager)
    : manager_(&manager) {
    manager.changeRunningTranscriptions(1);
}

WhisperModelManager::TranscriptionActivity::~TranscriptionActivity() {
    // Qt clears a QPointer when its object is destroyed, so a transcription that outlives the
    // manager skips the count.
    if (manager_) {
        manager_->changeRunningTranscriptions(-1);
    }
}

void WhisperModelManager::setDamaged(const QString& modelId, bool damaged) {
    // Leaves early when nothing changes, which keeps duplicates out of the list and the signal for
    // real changes. The list and damagedFiles_ are updated together below.
    if (damagedModelIds_.contains(modelId) == damaged) {
        return;
    }
    if (damaged) {
        damagedModelIds_.append(modelId);
        const std::optional<WhisperModel> model = WhisperModelCatalog::model(modelId);
        damagedFiles_[modelId] =
            model ? ModelFileIdentity::of(modelPath(*model)) : ModelFileIdentity{};
    } else {
        damagedModelIds_.removeAll(modelId);
        damagedFiles_.erase(modelId);
    }
    Q_EMIT damagedModelIdsChanged();
}

void WhisperModelManager::changeRunningTranscriptions(int delta) {
    const bool wasTranscribing = isTranscribing();
    runningTranscriptions_ += delta;
    // The signal marks the edges of activity: going 0 to 1 or 1 to 0 emits, while 1 to 2 and back
    // does not, since isTranscribing() stays true.
    if (isTranscribing() != wasTranscribing) {
        Q_EMIT isTranscribingChanged();
    }
}

// Observable values

void WhisperModelManager::setDownloadedModels(QList<WhisperModel> models) {
    if (models != downloadedModels_) {
        // Assigned before the signal, as in the other setters, so that slots read the new value.
        downloadedModels_ = std::move(models);
        Q_EMIT downloadedModelsChanged();
    }
}

void WhisperModelManager::setDownloadProgress(const QString& modelId,
                                              std::optional<double> fraction) {
    if (fraction) {
        // The contains test is needed because value() gives 0.0 for a missing key: a new
        // download's first progress of 0.0 would look unchanged and not be entered.
        if (downloadProgress_.contains(modelId) && downloadProgress_.value(modelId) == *fraction) {
            return;
        }
        downloadProgress_.insert(modelId, *fraction);
    } else if (downloadProgress_.remove(modelId) == 0) {
        return;
    }
    Q_EMIT downloadProgressChanged();
}

void WhisperModelManager::setDownloadError(std::optional<QString> message, bool needsNetwork) {
    // The flag qualifies a message, so it is dropped when there is none. Below, a change of the
    // flag alone is enough to emit.
    needsNetwork = needsNetwork && message.has_value();
    if (message != downloadError_ || needsNetwork != downloadErrorNeedsNetwork_) {
        downloadError_ = std::move(message);
        downloadErrorNeedsNetwork_ = needsNetwork;
        Q_EMIT downloadErrorChanged();
    }
}

void WhisperModelManager::setActiveModelId(std::optional<QString> modelId) {
    if (modelId != activeModelId_) {
        activeModelId_ = std::move(modelId);
        Q_EMIT activeModelIdChanged();
    }
}

void WhisperModelManager::setLoadedModel(std::optional<QString> modelId,
                                         std::shared_ptr<WhisperContext> context) {
    const bool loaded = context != nullptr;
    // Stored before either signal goes out. Reloading the same model swaps the context without a
    // signal, as neither the id nor the loaded state differs. When both differ,
    // loadedModelIdChanged is emitted while isModelLoaded_ still has its old value.
    whisperContext_ = std::move(context);
    if (modelId != loadedModelId_) {
        loadedModelId_ = std::move(modelId);
        Q_EMIT loadedModelIdChanged();
    }
    if (loaded != isModelLoaded_) {
        isModelLoaded_ = loaded;
        Q_EMIT isModelLoadedChanged();
    }
}

void WhisperModelManager::setLoadingModel(std::optional<WhisperModel> model) {
    if (model != loadingModel_) {
        loadingModel_ = std::move(model);
        Q_EMIT loadingModelChanged();
    }
}

void WhisperModelManager::storeActiveModelId(const QString& modelId) {
    defaults_->setString(Keys::activeWhisperModelId, modelId);
}

} // namespace velmora
