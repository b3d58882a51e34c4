/*
 * Holds at most one recognizer for the model folder, together with a state that listeners follow
 * through stateChanged. Fetching, loading, recognizing and cleanup run on worker threads, and
 * progress comes back to the main thread as queued calls. Recognition and prewarming get the
 * recognizer from loadedManager, and callers that need a load at the same time share the one in
 * inFlightLoad_. No lock guards the members, so the methods have to be called on the main thread.
 */
#include "ParakeetModelManager.h"

#include "Kestrune/ASR/ASRConfig.h"
#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderState.h"
#include "VelmoraCore/Engines/Parakeet/KestruneParakeetModelPackage.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/FolderRemoval.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <QCoreApplication>
#include <QFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <exception>
#include <system_error>
#include <utility>

namespace velmora {

Q_LOGGING_CATEGORY(lcParakeetModel, "com.dantrel.ParakeetModel")

namespace {

// The text a failure shows: its description.
QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TranscriptionError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

std::filesystem::path modelFolderIn(const std::optional<std::filesystem::path>& modelsRoot,
                                    kestrune::AsrModelVersion version) {
    const std::filesystem::path standard = kestrune::AsrModels::defaultCacheDirectory(version);
    // Under a given root only the last component of the standard folder is kept: root /m and
    // standard /cache/x give /m/x.
    return modelsRoot ? *modelsRoot / standard.filename() : standard;
}

// Progress reports at or below 0 count as 0, above 1 as 1.
double clampedFraction(double fractionCompleted) {
    // A fraction that is not a number fails both comparisons and ends as 0.
    if (fractionCompleted > 1) {
        return 1;
    }
    return fractionCompleted > 0 ? fractionCompleted : 0;
}

// Runs `work` on the main thread at the next turn of its event loop.
template <typename Work>
void onMainThread(Work work) {
    // The call is queued even when made on the main thread, so the work does not run inside its
    // caller. Without an application object there is no event loop to run it, and it is dropped.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
    }
}

} // namespace

// One load of the model set into a new recognizer, shared by every caller
// that asks while it runs.
struct ParakeetModelManager::InFlightLoad {
    // A finished load has exactly one of the two set. Carrying the exception as a value lets each
    // waiter rethrow it for itself.
    struct Outcome {
        std::shared_ptr<kestrune::AsrManager> recognizer;
        std::exception_ptr failure;
    };
    QFuture<Outcome> future;
};

ParakeetModelManager& ParakeetModelManager::shared() {
    return RootInstance<ParakeetModelManager>::installed("ParakeetModelManager");
}

// stateOnDisk reads package_ and modelFolder_, and the folder depends on version_. Members are
// initialized in the order of their declaration, not of this list, so state_ has to be declared
// after those three.
ParakeetModelManager::ParakeetModelManager(Environment environment, QObject* parent)
    : QObject(parent)
    , package_(environment.package ? std::move(environment.package)
                                   : std::make_shared<KestruneParakeetModelPackage>())
    , modelFolder_(modelFolderIn(environment.modelsRoot, version_))
    , state_(stateOnDisk()) {}

ParakeetModelManager::~ParakeetModelManager() = default;

bool ParakeetModelManager::isDownloaded() const {
    return package_->modelsExist(modelFolder_);
}

// Walks the folder and adds up its regular files. A folder that cannot be opened, such as a
// missing one, gives 0, and an error during the walk ends it with the sum reached so far.
qint64 ParakeetModelManager::downloadedSizeBytes() const {
    std::error_code error;
    std::filesystem::recursive_directory_iterator entries(modelFolder_, error);
    if (error) {
        return 0;
    }
    qint64 total = 0;
    for (const std::filesystem::recursive_directory_iterator end; entries != end;
         entries.increment(error)) {
        if (error) {
            break;
        }
        // A separate error code, so one unreadable item counts as 0 without ending the walk.
        std::error_code itemError;
        if (entries->is_regular_file(itemError)) {
            const std::uintmax_t size = entries->file_size(itemError);
            // On failure file_size returns the largest uintmax_t, which would enter the sum as -1.
            total += itemError ? 0 : static_cast<qint64>(size);
        }
    }
    return total;
}

// Stores the state before the signal, so a slot that asks the manager sees the new one. The signal
// is sent on each call, even when the state is equal to the one before.
void ParakeetModelManager::setState(State state) {
    state_ = std::move(state);
    Q_EMIT stateChanged(state_);
}

// Looks at the files alone: a complete folder counts as ready even while no recognizer is loaded.
ParakeetModelManager::State ParakeetModelManager::stateOnDisk() const {
    return isDownloaded() ? State::ready() : State::notDownloaded();
}

kestrune::DownloadProgressHandler ParakeetModelManager::progressHandler() {
    // The handler can be called on a worker thread and can outlive the manager. The guard is
    // therefore tested inside the queued call, on the main thread, and not when the progress
    // arrives.
    const QPointer<ParakeetModelManager> guard(this);
    return [guard](const kestrune::DownloadProgress& progress) {
        const double fractionCompleted = progress.fractionCompleted;
        onMainThread([guard, fractionCompleted] {
            if (guard) {
                guard->applyProgress(fractionCompleted);
            }
        });
    };
}

void ParakeetModelManager::applyProgress(double fractionCompleted) {
    // Reports wait in the event queue, so one can arrive after the download has ended. Without
    // this check it would turn ready or failed back into downloading.
    if (state_.isDownloading()) {
        setState(State::downloading(clampedFraction(fractionCompleted)));
    }
}

// loadRecognizer calls the notice on its worker, after the package has loaded the models and
// before the recognizer takes them. The state check drops a notice that arrives after the download
// has ended.
std::function<void()> ParakeetModelManager::preparingNotice() {
    const QPointer<ParakeetModelManager> guard(this);
    return [guard] {
        onMainThread([guard] {
            if (guard && guard->state_.isDownloading()) {
                guard->setState(State::preparing());
            }
        });
    };
}

QCoro::Task<> ParakeetModelManager::download() {
    // A second call returns at once and does not wait for the running download to end.
    if (state_.isDownloading()) {
        co_return;
    }
    // Set before the first co_await, so that a call made while this one is suspended finds the
    // download under way.
    setState(State::downloading(0));
    const kestrune::DownloadProgressHandler progress = progressHandler();
    std::exception_ptr failure;
    try {
        // Captures the shared package and a copy of the folder instead of this, so the worker does
        // not touch the manager's members.
        const auto fetch = [package = package_, folder = modelFolder_, progress] {
            package->download(folder, progress);
            return true;
        };
        co_await runOnWorkerThread(fetch);
        const std::function<void()> modelsLoaded = preparingNotice();
        std::shared_ptr<kestrune::AsrManager> recognizer =
            co_await loadRecognizer(progress, modelsLoaded);
        // The notice may still be queued, or the load may have been started by loadedManager,
        // which passes none. Setting the state here lets listeners see preparing before ready in
        // those cases too.
        if (state_ != State::preparing()) {
            setState(State::preparing());
        }
        // The recognizer is stored before ready is announced, so a slot that starts a recognition
        // at once finds it and needs no second load.
        asrManager_ = std::move(recognizer);
        setState(State::ready());
        qCInfo(lcParakeetModel, "Parakeet model downloaded and loaded");
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure goes to the log and the state, not to the caller, whose await ends normally. The
    // state tells how the download went.
    if (failure) {
        const QString message = describe(failure);
        qCCritical(lcParakeetModel, "Parakeet download failed: %s", qUtf8Printable(message));
        setState(State::failed(message));
    }
}

QCoro::Task<> ParakeetModelManager::prepareIfDownloaded() {
    // Does not start a download: absent files end the call quietly, as does a recognizer already
    // held.
    if (asrManager_ || !isDownloaded()) {
        co_return;
    }
    try {
        co_await loadedManager();
    } catch (...) {
        // The error stops here and the state stays as it was. The next recognition tries the load
        // again and reports its own failure.
        const QString message = describe(std::current_exception());
        qCCritical(lcParakeetModel, "Parakeet prewarm failed: %s", qUtf8Printable(message));
    }
}

QCoro::Task<> ParakeetModelManager::unload() {
    // The local copy keeps the recognizer alive for the worker while cleanup runs.
    if (const std::shared_ptr<kestrune::AsrManager> recognizer = asrManager_) {
        const auto cleanup = [recognizer] {
            recognizer->cleanup();
            return true;
        };
        co_await runOnWorkerThread(cleanup);
    }
    asrManager_.reset();
    // With the model files still in place this gives ready, and the next recognition loads them
    // again.
    setState(stateOnDisk());
}

QCoro::Task<> ParakeetModelManager::deleteModel() {
    // Comes first, so the recognizer is cleaned up and released before its files go.
    co_await unload();
    // A file that cannot go must not keep the rest of the model complete:
    // every other file is still removed.
    FolderRemoval::removeAllThatCanGo(modelFolder_);
    // unload read the disk while the files were still there and may have announced ready, so the
    // state is set once more.
    setState(State::notDownloaded());
}

QCoro::Task<kestrune::ASRResult>
ParakeetModelManager::transcribe(std::filesystem::path audioFile,
                                 std::optional<kestrune::Language> language,
                                 std::stop_token stopToken) {
    Recognition recognition = [audioFile = std::move(audioFile), language,
                               stopToken = std::move(stopToken)](kestrune::AsrManager& recognizer) {
        // Each recognition gets a new decoder state, so nothing decoded from one recording carries
        // over into the next.
        kestrune::TdtDecoderState decoderState =
            kestrune::TdtDecoderState::make(recognizer.decoderLayerCount());
        return recognizer.transcribe(audioFile, decoderState, language, stopToken);
    };
    // Not a coroutine itself: it hands on the task of recognize, which takes the closure with the
    // path, hint and stop token by value.
    return recognize(std::move(recognition));
}

QCoro::Task<kestrune::ASRResult>
ParakeetModelManager::transcribe(std::vector<float> samples,
                                 std::optional<kestrune::Language> language,
                                 std::stop_token stopToken) {
    // Takes the same way as the file overload; only the audio source that the closure owns is
    // different.
    Recognition recognition = [samples = std::move(samples), language,
                               stopToken = std::move(stopToken)](kestrune::AsrManager& recognizer) {
        kestrune::TdtDecoderState decoderState =
            kestrune::TdtDecoderState::make(recognizer.decoderLayerCount());
        return recognizer.transcribe(samples, decoderState, language, stopToken);
    };
    return recognize(std::move(recognition));
}

QCoro::Task<kestrune::ASRResult> ParakeetModelManager::recognize(Recognition recognition) {
    // Checked even when a recognizer is held, so a recognition after the files are gone fails as
    // modelNotFound, which ParakeetCoreMLEngine turns into its own error for the user.
    if (!isDownloaded()) {
        throw TranscriptionError::modelNotFound();
    }
    const std::shared_ptr<kestrune::AsrManager> recognizer = co_await loadedManager();
    // The recognizer stays alive until the recognition ends, whatever the
    // manager does with it meanwhile.
    const auto work = [recognizer, recognition = std::move(recognition)] {
        return recognition(*recognizer);
    };
    co_return co_await runOnWorkerThread(work);
}

QCoro::Task<std::shared_ptr<kestrune::AsrManager>> ParakeetModelManager::loadedManager() {
    if (asrManager_) {
        // A copy: QCoro moves from the lvalue it is given.
        std::shared_ptr<kestrune::AsrManager> held = asrManager_;
        co_return held;
    }
    // Empty handlers: a load outside download reports no progress and no preparing state.
    std::shared_ptr<kestrune::AsrManager> recognizer = co_await loadRecognizer({}, {});
    asrManager_ = recognizer;
    // A load that succeeds shows the files are usable, so it clears a failure left by an earlier
    // download. Other states stay, among them that of a download still running.
    if (state_.stateCase() == State::Case::failed) {
        setState(State::ready());
    }
    qCInfo(lcParakeetModel, "Parakeet models loaded");
    co_return recognizer;
}

QCoro::Task<std::shared_ptr<kestrune::AsrManager>>
ParakeetModelManager::loadRecognizer(kestrune::DownloadProgressHandler progressHandler,
                                     std::function<void()> modelsLoaded) {
    // This copy keeps the load alive after the member is reset, and is what the comparison below
    // relies on.
    std::shared_ptr<InFlightLoad> load = inFlightLoad_;
    // Only the caller that starts the load has its handlers used; those of a caller that joins are
    // dropped.
    if (!load) {
        load = std::make_shared<InFlightLoad>();
        auto work = [package = package_, folder = modelFolder_,
                     progressHandler = std::move(progressHandler),
                     modelsLoaded = std::move(modelsLoaded)] {
            InFlightLoad::Outcome outcome;
            try {
                const kestrune::AsrModels models = package->load(folder, progressHandler);
                // Calling an empty std::function would throw, and loadedManager passes an empty
                // one.
                if (modelsLoaded) {
                    modelsLoaded();
                }
                auto recognizer =
                    std::make_shared<kestrune::AsrManager>(kestrune::ASRConfig::defaults());
                recognizer->loadModels(models);
                outcome.recognizer = std::move(recognizer);
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            return outcome;
        };
        load->future = QtConcurrent::run(std::move(work));
        // Stored before the await, so callers that arrive while the load runs find it and start no
        // second one.
        inFlightLoad_ = load;
    }
    // Copies of a QFuture share one result, so each caller can wait on its own.
    QFuture<InFlightLoad::Outcome> future = load->future;
    const InFlightLoad::Outcome outcome = co_await future;
    // The first waiter to resume clears the entry. The comparison keeps a later waiter from
    // clearing a newer load that began in between.
    if (inFlightLoad_ == load) {
        inFlightLoad_.reset();
    }
    // Rethrown after the entry is cleared, so the next call starts a new load instead of meeting
    // the old failure again.
    if (outcome.failure) {
        std::rethrow_exception(outcome.failure);
    }
    co_return outcome.recognizer;
}

} // namespace velmora
