#pragma once

#include "Support/ManualClock.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureDraft.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCoreTests/Meetings/MeetingLibraryFixture.h"
#include "VelmoraCoreTests/Meetings/ScriptedLiveCaptureBackend.h"
#include "VelmoraCoreTests/Permissions/ScriptedPermissionSystem.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velmora::test {

// The live-capture cards' world: the meeting store over the saved library,
// a permissions manager over a scripted system, the session over a scripted
// backend, the preferences in a temporary file, and one manual clock for
// all of them. The system's answers are set before permissions() is first
// called; the backend's script at any time.
class MeetingLiveCaptureCardsFixture : public MeetingLibraryFixture {
protected:
    void SetUp() override {
        MeetingLibraryFixture::SetUp();
        openStore();
    }
    void TearDown() override {
        restart();
        MeetingLibraryFixture::TearDown();
    }

    // Forgets the session and the permissions manager, so the next use reads
    // the system's answers afresh. Views built on them must go first.
    void restart() {
        pending_.reset();
        session_.reset();
        permissions_.reset();
    }

    PermissionsManager& permissions() {
        if (!permissions_) {
            permissions_ = std::make_unique<PermissionsManager>(
                defaults,
                AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                                  CodeSignatureStability::unknown()),
                system, clock_);
        }
        return *permissions_;
    }

    MeetingLiveCaptureSession& session() {
        if (!session_) {
            session_ =
                std::make_unique<MeetingLiveCaptureSession>(MeetingLiveCaptureSession::Dependencies{
                    .meetingStore = *store_,
                    .meetingAssetStore = MeetingAssetStore({
                        .fileOperations = FileOperations::standard(),
                        .baseDirectory = std::filesystem::path(assets.path().toStdString()),
                        .maxTotalSizeBytes = MeetingAssetStore::defaultMaxTotalSizeBytes,
                        .storageLimitBytesProvider = {},
                    }),
                    .backend = backend,
                    .permissionSummaryProvider =
                        [this] { return permissions().meetingPermissionSummary(); },
                    .liveCaptureSupportedProvider = [] { return true; },
                    .audioSourceConfigurationProvider =
                        [this](AudioCaptureIntent intent) {
                            return preferences.audioSourceConfiguration(intent);
                        },
                    .clock = clock_,
                    .stopNotifier = notifier,
                });
        }
        return *session_;
    }

    void grantBoth() {
        system->microphone = MicrophoneAuthorization::authorized;
        system->screenCapture = true;
    }

    // Starts a task that may stay suspended at a gate of the backend; kept
    // until the next one or the end of the test.
    void begin(QCoro::Task<> task) {
        pending_.emplace(std::move(task));
        QCoreApplication::processEvents();
    }
    void startMeeting() { begin(session().start(QStringLiteral("Weekly sync"), std::nullopt)); }
    void stopMeeting() { begin(session().stop()); }

    // The widget of that name inside `parent` that is not hidden.
    template <typename Widget>
    static Widget* shown(const QWidget& parent, const QString& name) {
        for (Widget* widget : parent.findChildren<Widget*>(name)) {
            if (!widget->isHidden()) {
                return widget;
            }
        }
        return nullptr;
    }

    const DesignSystemScope design;
    QTemporaryDir folder;
    QTemporaryDir assets;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    AppPreferences preferences{defaults};
    std::shared_ptr<ScriptedPermissionSystem> system = std::make_shared<ScriptedPermissionSystem>();
    std::shared_ptr<ScriptedLiveCaptureBackend> backend =
        std::make_shared<ScriptedLiveCaptureBackend>();
    MeetingLiveCaptureStopNotifier notifier;
    MeetingLiveCaptureDraft draft;

private:
    std::unique_ptr<PermissionsManager> permissions_;
    std::unique_ptr<MeetingLiveCaptureSession> session_;
    std::optional<QCoro::Task<>> pending_;
};

} // namespace velmora::test
