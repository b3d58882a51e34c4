/*
 * Connects the watched folder to transcription, installs the meeting post-processor factory and
 * preloads the active model, all through the given operations. start() sets the file handler
 * before it refreshes the folder, so a watch begun there already has somewhere to send files. Work
 * that can outlast the coordinator holds copies of the operations it needs and a weak pointer to
 * lifetime_, which tells it whether the coordinator still exists.
 */
#include "AppBackgroundServicesCoordinator.h"

#include "VelmoraCore/FileTranscription/WatchFolderPathResolver.h"
#include "VelmoraCore/Support/ExceptionDescription.h"

namespace velmora {

AppBackgroundServicesCoordinator::AppBackgroundServicesCoordinator(
    Operations operations, qint64 maximumLaunchPreloadModelSizeBytes)
    : operations_(std::move(operations))
    , maximumLaunchPreloadModelSizeBytes_(maximumLaunchPreloadModelSizeBytes) {}

// Destroying lifetime_, the only shared owner, is what expires the weak pointers held by the file
// handler and a running preload.
AppBackgroundServicesCoordinator::~AppBackgroundServicesCoordinator() = default;

void AppBackgroundServicesCoordinator::start() {
    const std::weak_ptr<int> alive = lifetime_;
    const auto transcribe = operations_.transcribeDetectedFile;
    operations_.setWatchFolderHandler(
        [alive, transcribe](std::filesystem::path file, std::stop_token) -> QCoro::Task<void> {
            if (alive.expired()) {
                co_return;
            }
            // A failure goes back to the watcher, which records it.
            QCoro::Task<> transcribing = transcribe(std::move(file));
            // The captures live in the lambda object, not in the coroutine's frame, so they are
            // read only before this suspension.
            co_await transcribing;
        });
    refreshWatchFolder();
    if (!operations_.hasMeetingPostProcessorFactory()) {
        operations_.installMeetingPostProcessorFactory(
            operations_.makeMeetingPostProcessorFactory());
    }
    // A QCoro task starts at once and runs on when its Task object is dropped, so the load
    // continues after start() returns.
    [[maybe_unused]] const QCoro::Task<> preload = preloadActiveModelIfNeeded();
}

void AppBackgroundServicesCoordinator::refreshWatchFolder() {
    const WatchFolderState state = operations_.currentWatchFolderState();
    if (state.preferenceEnabled && !operations_.supportsWatchFolder()) {
        operations_.stopWatching();
        operations_.setWatchFolderError(watchFolderUnavailableMessage);
        return;
    }
    const QString resolved =
        WatchFolderPathResolver::resolvedPath(state.storedPath, state.defaultPath);
    if (state.preferenceEnabled) {
        // Starts only when nothing is watched or the path differs, so repeated refreshes leave a
        // matching watch alone. A changed path goes to startWatching without a stopWatching before
        // it.
        if (!state.isWatching || !state.currentPath || *state.currentPath != resolved) {
            operations_.startWatching(resolved);
        }
        operations_.setWatchFolderError(std::nullopt);
    } else if (state.isWatching) {
        operations_.stopWatching();
    }
}

QCoro::Task<> AppBackgroundServicesCoordinator::preloadActiveModelIfNeeded() {
    const std::optional<WhisperModel> model = operations_.activeModel();
    if (!model || !operations_.isModelDownloaded(*model)) {
        co_return;
    }
    // The limit itself still loads: with the default, a model of exactly 600,000,000 bytes is
    // preloaded and one byte more is skipped.
    if (model->sizeBytes > maximumLaunchPreloadModelSizeBytes_) {
        operations_.logInfo(QStringLiteral("Skipping launch preload for memory-heavy model: ") +
                            model->displayName);
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    // The operations outlive a coordinator destroyed while the model loads.
    const Operations operations = operations_;
    std::optional<QString> failure;
    try {
        QCoro::Task<> loading = operations.loadModel(*model);
        co_await loading;
    } catch (...) {
        // Kept as text rather than logged here, so that success and failure both pass the lifetime
        // check below before anything is logged.
        failure = describeException(std::current_exception());
    }
    if (alive.expired()) {
        co_return;
    }
    if (failure) {
        operations.logWarning(QStringLiteral("Failed to preload model: ") + *failure);
    } else {
        operations.logInfo(QStringLiteral("Preloaded model: ") + model->displayName);
    }
}

} // namespace velmora
