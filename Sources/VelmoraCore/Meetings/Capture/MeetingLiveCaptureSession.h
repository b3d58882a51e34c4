#pragma once

#include "VelmoraCore/Contracts/Audio/AudioCaptureIntent.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureBackend.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureLevels.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCapturePhase.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCapturePurpose.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Permissions/MeetingPermissionSummary.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class MeetingCaptureStore;
class MeetingLiveCaptureStopNotifier;
class MeetingLivePostProcessor;

// The one place where a live meeting is started and stopped, shared by the
// meetings workspace, the meeting shortcut, the dictation state (which starts
// only while the phase is idle) and the quit path.
//
// A start checks support, permissions and the backend (in that order),
// creates the meeting record with its two reserved track files, and drives
// the capture backend. A stop finishes the record, keeps the meetings folder
// under its cap (never deleting the meeting just captured) and hands the
// meeting to post-processing without waiting for it. A start or stop the
// backend refuses fails the record and rethrows the backend's error; a
// capture the backend loses by itself (its stop notice) fails the record too.
// Test captures stop themselves after their interval.
//
// Re-entry while the backend is awaited is guarded: a start does something
// only from idle, a stop only while a meeting is active and not already
// stopping, so the backend is never started or stopped twice.
//
// Main thread only.
class MeetingLiveCaptureSession final : public QObject {
    Q_OBJECT

public:
    using PostProcessorFactory =
        std::function<std::shared_ptr<MeetingLivePostProcessor>(const QUuid& meetingID)>;

    struct Dependencies {
        std::reference_wrapper<MeetingCaptureStore> meetingStore;
        MeetingAssetStore meetingAssetStore;
        std::shared_ptr<MeetingLiveCaptureBackend> backend;
        std::function<MeetingPermissionSummary()> permissionSummaryProvider;
        std::function<bool()> liveCaptureSupportedProvider;
        std::function<AudioSourceConfiguration(AudioCaptureIntent)>
            audioSourceConfigurationProvider;
        // The dates written to the record.
        std::function<QDateTime()> now = [] {
            return QDateTime::currentDateTimeUtc();
        };
        // The auto-stop of a test capture waits on it.
        std::reference_wrapper<ContinuousClock> clock;
        // Where the backend announces a capture it lost.
        std::reference_wrapper<MeetingLiveCaptureStopNotifier> stopNotifier;
        // Formats the start time of a meeting with a blank title.
        LocalizedDateFormatter dateFormatter = LocalizedDateFormatter::current();
    };

    // The application's session, made on first use over the shared meeting
    // store, permissions, preferences and stop notifier.
    static MeetingLiveCaptureSession& shared();

    explicit MeetingLiveCaptureSession(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingLiveCaptureSession() override;

    MeetingLiveCapturePhase phase() const { return phase_; }
    // The meeting being captured, from the backend's successful start on.
    const std::optional<QUuid>& activeMeetingID() const { return activeMeetingID_; }
    // The text of the last failure; cleared when a start passes its checks.
    const std::optional<QString>& lastErrorMessage() const { return lastErrorMessage_; }
    // The meeting whose capture last ended with a successful stop.
    const std::optional<QUuid>& lastCompletedMeetingID() const { return lastCompletedMeetingID_; }
    const std::optional<MeetingLiveCapturePurpose>& activeCapturePurpose() const {
        return activeCapturePurpose_;
    }
    const std::optional<MeetingLiveCapturePurpose>& lastCompletedCapturePurpose() const {
        return lastCompletedCapturePurpose_;
    }

    // Installed at launch; none, or a factory answering none, means a
    // captured meeting is not post-processed.
    void setPostProcessorFactory(PostProcessorFactory factory);
    bool hasPostProcessorFactory() const { return static_cast<bool>(postProcessorFactory_); }
    const PostProcessorFactory& postProcessorFactory() const { return postProcessorFactory_; }

    // Why a start would fail now, first rule that applies: unsupported,
    // missing permissions, the backend's reason; none when nothing blocks.
    std::optional<QString> startReadinessMessage() const;
    // Idle and nothing blocks a start.
    bool canStart() const;
    // A capture is running.
    bool canStop() const;
    // While capturing, the level of each source's last block (the backend's
    // reading, taken afresh at every call and announced by no signal: a
    // meter polls it); nothing in every other phase.
    MeetingLiveCaptureLevels levels() const;

    // A meeting capture. Does nothing unless idle. Throws
    // MeetingLiveCaptureError when a check fails, or the reservation's or
    // backend's own error (after failing the record) when capture could not
    // begin.
    QCoro::Task<> start(QString title, std::optional<QUuid> templateId);
    // A capture titled "Test capture" that stops itself after the interval
    // (never for none, zero or a negative interval).
    QCoro::Task<> startTestCapture(std::optional<QUuid> templateId,
                                   std::optional<double> autoStopAfterSeconds);
    // Stops the capture and starts post-processing. Throws noActiveSession
    // when nothing is captured, or the backend's error after failing the
    // record. A stop while one is already under way does nothing.
    QCoro::Task<> stop();
    // While capturing: stops without post-processing, ignoring any failure.
    // Otherwise does nothing.
    QCoro::Task<> finishForTermination();

    // "Live meeting capture stopped unexpectedly."
    static QString unexpectedStopFallbackMessage();
    // The trimmed title, or "Live meeting " and the start time (abbreviated
    // date, short time) when nothing is left.
    static QString normalizedTitle(const QString& title, const QDateTime& startedAt,
                                   const LocalizedDateFormatter& formatter);
    // {"microphone": …, "systemAudio": …} as compact JSON.
    static QString sourceConfigurationSummary(const AudioSourceConfiguration& microphone,
                                              const AudioSourceConfiguration& systemAudio);
    // "<microphone source> + <system-audio source>", naming "System Default"
    // and "Remote/System" where a side has no source.
    static QString sourceNamesSummary(const AudioSourceConfiguration& microphone,
                                      const AudioSourceConfiguration& systemAudio);

Q_SIGNALS:
    void phaseChanged(velmora::MeetingLiveCapturePhase phase);
    // Any published property but the phase changed.
    void stateChanged();

private:
    QCoro::Task<> start(QString title, std::optional<QUuid> templateId,
                        MeetingLiveCapturePurpose purpose);
    QCoro::Task<> stop(bool startPostProcessing);
    void scheduleAutoStop(std::optional<double> seconds);
    void handleUnexpectedBackendStop(const QVariantMap& userInfo);
    // Fails the stored meeting (when it reached the store) with the reason.
    void failMeeting(const MeetingCaptureRecord& meeting, const QDateTime& endedAt,
                     const QString& reason);
    void startPostProcessing(const QUuid& meetingID);
    void setPhase(MeetingLiveCapturePhase phase);
    void clearActiveCapture();

    Dependencies dependencies_;
    PostProcessorFactory postProcessorFactory_;

    MeetingLiveCapturePhase phase_ = MeetingLiveCapturePhase::idle;
    std::optional<QUuid> activeMeetingID_;
    std::optional<QString> lastErrorMessage_;
    std::optional<QUuid> lastCompletedMeetingID_;
    std::optional<MeetingLiveCapturePurpose> activeCapturePurpose_;
    std::optional<MeetingLiveCapturePurpose> lastCompletedCapturePurpose_;

    std::optional<MeetingCaptureRecord> activeMeeting_;
    DelayedMainActorTask::Handle autoStopTask_;
    // Tells running post-processing tasks and the auto-stop that the session
    // is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velmora
