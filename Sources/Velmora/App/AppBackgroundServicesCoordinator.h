#pragma once

#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// Starts and keeps in step what runs without the user asking each time: the
// watched folder whose new audio files are transcribed, the factory with
// which a live meeting capture is post-processed, and the loading of the
// active local model right after launch. Reaches every service through the
// operations the delegate gives it; keeps no state of its own between calls.
// Main thread only.
class AppBackgroundServicesCoordinator {
public:
    struct WatchFolderState {
        bool preferenceEnabled = false;
        std::optional<QString> storedPath;
        bool isWatching = false;
        std::optional<QString> currentPath;
        QString defaultPath;

        bool operator==(const WatchFolderState&) const = default;
    };

    struct Operations {
        std::function<std::optional<WhisperModel>()> activeModel;
        std::function<bool(const WhisperModel&)> isModelDownloaded;
        std::function<QCoro::Task<>(WhisperModel)> loadModel;
        std::function<void(const QString&)> logInfo;
        std::function<void(const QString&)> logWarning;
        std::function<void(WatchFolderManager::FileHandler)> setWatchFolderHandler;
        std::function<QCoro::Task<>(std::filesystem::path)> transcribeDetectedFile;
        std::function<WatchFolderState()> currentWatchFolderState;
        std::function<void(const QString&)> startWatching;
        std::function<void()> stopWatching;
        std::function<void(std::optional<QString>)> setWatchFolderError;
        std::function<bool()> hasMeetingPostProcessorFactory;
        std::function<void(MeetingLiveCaptureSession::PostProcessorFactory)>
            installMeetingPostProcessorFactory;
        std::function<MeetingLiveCaptureSession::PostProcessorFactory()>
            makeMeetingPostProcessorFactory;
        // Whether this build offers the watched folder.
        std::function<bool()> supportsWatchFolder = [] {
            return true;
        };
    };

    static constexpr qint64 defaultMaximumLaunchPreloadModelSizeBytes = 600'000'000;
    static inline const QString watchFolderUnavailableMessage =
        QStringLiteral("The watch folder is not available in this version of Dantrel.");

    explicit AppBackgroundServicesCoordinator(
        Operations operations,
        qint64 maximumLaunchPreloadModelSizeBytes = defaultMaximumLaunchPreloadModelSizeBytes);
    ~AppBackgroundServicesCoordinator();
    AppBackgroundServicesCoordinator(const AppBackgroundServicesCoordinator&) = delete;
    AppBackgroundServicesCoordinator& operator=(const AppBackgroundServicesCoordinator&) = delete;

    // Once after launch: the watch-folder handler and the folder, the
    // meeting post-processor factory (never replaced), and the preload,
    // which runs on without holding up the caller.
    void start();
    // Brings the watcher in line with the settings.
    void refreshWatchFolder();
    QCoro::Task<> preloadActiveModelIfNeeded();

    qint64 maximumLaunchPreloadModelSizeBytes() const {
        return maximumLaunchPreloadModelSizeBytes_;
    }

private:
    const Operations operations_;
    const qint64 maximumLaunchPreloadModelSizeBytes_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace velmora
