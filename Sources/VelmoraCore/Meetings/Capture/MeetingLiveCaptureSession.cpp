/*
 * Runs one live meeting capture at a time, moving from idle through starting, capturing and
 * stopping back to idle while keeping the stored meeting record in step. start checks readiness,
 * stores a recording meeting and starts the backend; stop ends the backend, marks the meeting
 * captured and may launch post-processing. A loss reported by the backend enters through
 * handleUnexpectedBackendStop and fails the meeting instead. The paths share phase_ and
 * activeMeeting_, which can change whenever a coroutine is suspended, so stop checks them again
 * after awaiting the backend.
 */
#include "MeetingLiveCaptureSession.h"

#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureBackendNotification.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Meetings/Capture/DefaultMeetingLiveCaptureBackend.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureError.h"
#include "VelmoraCore/Meetings/Capture/MeetingLivePostProcessor.h"
#include "VelmoraCore/Meetings/Presentation/MeetingAvailability.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>

#include <exception>
#include <utility>

namespace velmora {

namespace {

// The failure's own text: a capture error's message, else what() of any
// other exception.
QString describe(const std::exception_ptr& failure) {
    try {
        // Rethrowing is how the type behind an exception_ptr is recovered, so that the catch
        // clauses can choose the text.
        std::rethrow_exception(failure);
    } catch (const MeetingLiveCaptureError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

MeetingAsset trackAsset(MeetingAssetKind kind, const std::filesystem::path& file,
                        const QString& displayName) {
    return {
        .id = QUuid::createUuid(),
        .kind = kind,
        .identifier = QString::fromStdString(file.string()),
        .displayName = displayName,
        .createdAt = QDateTime::currentDateTimeUtc(),
    };
}

} // namespace

MeetingLiveCaptureSession& MeetingLiveCaptureSession::shared() {
    return RootInstance<MeetingLiveCaptureSession>::installed("MeetingLiveCaptureSession");
}

MeetingLiveCaptureSession::MeetingLiveCaptureSession(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)) {
    // The queued connection runs the handler from the event loop rather than inside the backend's
    // emit. The session may have moved on by then, so the handler compares meeting ids first.
    connect(&dependencies_.stopNotifier.get(), &MeetingLiveCaptureStopNotifier::didStopUnexpectedly,
            this, &MeetingLiveCaptureSession::handleUnexpectedBackendStop, Qt::QueuedConnection);
}

MeetingLiveCaptureSession::~MeetingLiveCaptureSession() {
    *alive_ = false;
}

void MeetingLiveCaptureSession::setPostProcessorFactory(PostProcessorFactory factory) {
    postProcessorFactory_ = std::move(factory);
}

QString MeetingLiveCaptureSession::unexpectedStopFallbackMessage() {
    return QStringLiteral("Live meeting capture stopped unexpectedly.");
}

// Makes the same checks in the same order as start, but without touching lastErrorMessage_ or
// emitting signals. An empty result means that nothing stands in the way.
std::optional<QString> MeetingLiveCaptureSession::startReadinessMessage() const {
    if (!dependencies_.liveCaptureSupportedProvider()) {
        return MeetingLiveCaptureError::liveCaptureUnsupported().message();
    }
    const QStringList missing =
        dependencies_.permissionSummaryProvider().missingLiveCapturePermissions();
    if (!missing.isEmpty()) {
        return MeetingLiveCaptureError::missingPermissions(missing).message();
    }
    return dependencies_.backend->availability().unavailableReason();
}

bool MeetingLiveCaptureSession::canStart() const {
    return phase_ == MeetingLiveCapturePhase::idle && !startReadinessMessage();
}

bool MeetingLiveCaptureSession::canStop() const {
    return phase_ == MeetingLiveCapturePhase::capturing;
}

MeetingLiveCaptureLevels MeetingLiveCaptureSession::levels() const {
    // The backend is not asked for levels while it is still starting or already stopping.
    if (phase_ != MeetingLiveCapturePhase::capturing) {
        return {};
    }
    return dependencies_.backend->levels();
}

QCoro::Task<> MeetingLiveCaptureSession::start(QString title, std::optional<QUuid> templateId) {
    QCoro::Task<> starting =
        start(std::move(title), templateId, MeetingLiveCapturePurpose::meeting);
    co_await std::move(starting);
}

QCoro::Task<>
MeetingLiveCaptureSession::startTestCapture(std::optional<QUuid> templateId,
                                            std::optional<double> autoStopAfterSeconds) {
    // start also returns quietly when not idle, but control would then go on to scheduleAutoStop
    // and set a timer on a capture that this call did not begin.
    if (phase_ != MeetingLiveCapturePhase::idle) {
        co_return;
    }
    QCoro::Task<> starting =
        start(QStringLiteral("Test capture"), templateId, MeetingLiveCapturePurpose::testCapture);
    co_await std::move(starting);
    // Reached only when start did not throw, so a failed test capture leaves no timer behind.
    scheduleAutoStop(autoStopAfterSeconds);
}

QCoro::Task<> MeetingLiveCaptureSession::stop() {
    QCoro::Task<> stopping = stop(true);
    co_await std::move(stopping);
}

QCoro::Task<> MeetingLiveCaptureSession::finishForTermination() {
    // A capture still starting or already stopping is left alone.
    if (phase_ != MeetingLiveCapturePhase::capturing) {
        co_return;
    }
    try {
        // Passing false keeps post-processing from beginning while the application quits.
        QCoro::Task<> stopping = stop(false);
        co_await std::move(stopping);
    } catch (...) {
        // Quitting goes on; the next launch turns the meeting into a failed
        // one with its sources kept.
    }
}

QCoro::Task<> MeetingLiveCaptureSession::start(QString title, std::optional<QUuid> templateId,
                                               MeetingLiveCapturePurpose purpose) {
    if (phase_ != MeetingLiveCapturePhase::idle) {
        co_return;
    }
    // A timer left from an earlier test capture must not end the capture that begins here.
    autoStopTask_.cancel();

    if (!dependencies_.liveCaptureSupportedProvider()) {
        const MeetingLiveCaptureError error = MeetingLiveCaptureError::liveCaptureUnsupported();
        lastErrorMessage_ = error.message();
        Q_EMIT stateChanged();
        throw error;
    }
    const QStringList missing =
        dependencies_.permissionSummaryProvider().missingLiveCapturePermissions();
    if (!missing.isEmpty()) {
        const MeetingLiveCaptureError error = MeetingLiveCaptureError::missingPermissions(missing);
        lastErrorMessage_ = error.message();
        Q_EMIT stateChanged();
        throw error;
    }
    if (const std::optional<QString> reason =
            dependencies_.backend->availability().unavailableReason()) {
        lastErrorMessage_ = *reason;
        Q_EMIT stateChanged();
        throw MeetingLiveCaptureError::captureEngineUnavailable(*reason);
    }

    // The previous outcome is cleared only once every check has passed, so a refused start still
    // leaves the last completed meeting readable.
    lastErrorMessage_.reset();
    lastCompletedMeetingID_.reset();
    lastCompletedCapturePurpose_.reset();
    activeCapturePurpose_ = purpose;
    // Set before the first suspension, so a second start arriving while the backend is being
    // started returns at the phase check.
    setPhase(MeetingLiveCapturePhase::starting);
    Q_EMIT stateChanged();

    const QDateTime startedAt = dependencies_.now();
    const QString meetingTitle = normalizedTitle(title, startedAt, dependencies_.dateFormatter);
    const AudioSourceConfiguration microphone =
        dependencies_.audioSourceConfigurationProvider(AudioCaptureIntent::meetingMicrophone);
    const AudioSourceConfiguration systemAudio =
        dependencies_.audioSourceConfigurationProvider(AudioCaptureIntent::meetingSystemAudio);
    MeetingCaptureRecord meeting = MeetingCaptureRecord::make(
        meetingTitle, startedAt, startedAt, std::nullopt, MeetingCaptureStatus::recording,
        std::nullopt, sourceConfigurationSummary(microphone, systemAudio), templateId);

    // Tells the cleanup whether the store holds the meeting: when reserving a file throws, there
    // is no record to mark as failed.
    bool stored = false;
    std::exception_ptr failure;
    try {
        const MeetingAssetStore& assets = dependencies_.meetingAssetStore;
        const std::filesystem::path microphoneFile =
            assets.reserveAssetURL(meeting.id, MeetingAssetKind::microphone, QStringLiteral("wav"));
        const std::filesystem::path systemAudioFile = assets.reserveAssetURL(
            meeting.id, MeetingAssetKind::systemAudio, QStringLiteral("wav"));
        meeting.setAssets({
            trackAsset(MeetingAssetKind::microphone, microphoneFile, QStringLiteral("Microphone")),
            trackAsset(MeetingAssetKind::systemAudio, systemAudioFile,
                       QStringLiteral("Remote/System")),
        });
        // The record the store returns replaces the local one, and its id is used for the request,
        // the cleanup and activeMeeting_.
        meeting = dependencies_.meetingStore.get().addMeeting(meeting);
        stored = true;

        MeetingLiveCaptureRequest request{
            .meetingID = meeting.id,
            .title = meetingTitle,
            .microphoneAssetURL = microphoneFile,
            .systemAudioAssetURL = systemAudioFile,
            .startedAt = startedAt,
            .microphoneConfiguration = microphone,
            .systemAudioConfiguration = systemAudio,
        };
        QCoro::Task<> starting = dependencies_.backend->startCapture(std::move(request));
        co_await std::move(starting);
    } catch (...) {
        // Kept beyond the catch block so that the state can be put back first and the same
        // exception then rethrown to the caller.
        failure = std::current_exception();
    }

    if (failure) {
        const QString reason = describe(failure);
        if (stored) {
            // The start time doubles as the end time, so a meeting that never began capturing has
            // no duration.
            failMeeting(meeting, startedAt, reason);
        }
        try {
            // Runs even when the meeting was not stored, since one file may have been reserved
            // before the failure.
            dependencies_.meetingAssetStore.deleteAssets(meeting.id);
        } catch (const std::exception&) {
            // The failed meeting keeps whatever could not be removed.
        }
        activeCapturePurpose_.reset();
        lastErrorMessage_ = reason;
        setPhase(MeetingLiveCapturePhase::idle);
        Q_EMIT stateChanged();
        std::rethrow_exception(failure);
    }

    // From here on stop and handleUnexpectedBackendStop can act on the capture, as both go by
    // activeMeeting_. Until then stop throws noActiveSession.
    activeMeeting_ = meeting;
    activeMeetingID_ = meeting.id;
    // Listeners of this signal already see the meeting id but still the starting phase;
    // phaseChanged follows with both in place.
    Q_EMIT stateChanged();
    setPhase(MeetingLiveCapturePhase::capturing);
}

QCoro::Task<> MeetingLiveCaptureSession::stop(bool startPostProcessing) {
    if (!activeMeeting_) {
        const MeetingLiveCaptureError error = MeetingLiveCaptureError::noActiveSession();
        lastErrorMessage_ = error.message();
        Q_EMIT stateChanged();
        throw error;
    }
    // The second caller's task completes at once, without waiting for the first stop to finish.
    if (phase_ == MeetingLiveCapturePhase::stopping) {
        // The stop under way finishes the meeting; the backend is asked once.
        co_return;
    }
    setPhase(MeetingLiveCapturePhase::stopping);
    autoStopTask_.cancel();
    const std::optional<MeetingLiveCapturePurpose> purpose = activeCapturePurpose_;
    // A copy, because the unexpected-stop handler may clear activeMeeting_ while the backend is
    // stopping.
    const MeetingCaptureRecord meeting = *activeMeeting_;

    std::exception_ptr failure;
    try {
        QCoro::Task<> stopping = dependencies_.backend->stopCapture();
        co_await std::move(stopping);
    } catch (...) {
        failure = std::current_exception();
    }

    // Comparing ids covers a new start as well: the handler returns the phase to idle, so another
    // meeting may be active by now. An exception from stopCapture is dropped here too, since the
    // meeting already carries its failure reason.
    if (!activeMeeting_ || activeMeeting_->id != meeting.id) {
        // The backend reported the capture lost while it was stopping; that
        // already failed the meeting, which must not turn captured now.
        co_return;
    }

    if (failure) {
        const QString reason = describe(failure);
        failMeeting(meeting, dependencies_.now(), reason);
        clearActiveCapture();
        lastCompletedCapturePurpose_.reset();
        lastErrorMessage_ = reason;
        setPhase(MeetingLiveCapturePhase::idle);
        Q_EMIT stateChanged();
        std::rethrow_exception(failure);
    }

    MeetingCaptureStore& store = dependencies_.meetingStore;
    const QDateTime endedAt = dependencies_.now();
    store.modify(meeting.id, [&endedAt](MeetingCaptureRecord& record) {
        record.endedAt = endedAt;
        record.setStatus(MeetingCaptureStatus::captured);
        record.failureReason.reset();
    });
    QList<QUuid> deleted;
    try {
        deleted = dependencies_.meetingAssetStore.enforceStorageLimit({meeting.id});
    } catch (const std::exception&) {
        // Nothing is known to be deleted; the next capture tries again.
    }
    // Takes just the ids that enforceStorageLimit returned, so references are dropped after the
    // assets behind them.
    store.pruneAssetReferences(deleted);

    // The outcome is recorded before the phase turns idle, so a phaseChanged listener can already
    // read which meeting finished and why it ran.
    lastCompletedMeetingID_ = meeting.id;
    lastCompletedCapturePurpose_ = purpose;
    clearActiveCapture();
    Q_EMIT stateChanged();
    setPhase(MeetingLiveCapturePhase::idle);

    if (startPostProcessing) {
        // Only a captured meeting gets this far, as the failure paths have thrown or returned. The
        // explicit this is needed because the parameter hides the method of the same name.
        this->startPostProcessing(meeting.id);
    }
}

void MeetingLiveCaptureSession::startPostProcessing(const QUuid& meetingID) {
    // With no factory, or a factory that answers null, the meeting simply stays captured.
    if (!postProcessorFactory_) {
        return;
    }
    std::shared_ptr<MeetingLivePostProcessor> processor = postProcessorFactory_(meetingID);
    if (!processor) {
        return;
    }
    // Not awaited: the meeting list follows the run. The task keeps its
    // processor alive until it ends.
    const auto run = [](std::shared_ptr<MeetingLivePostProcessor> owner,
                        QUuid id) -> QCoro::Task<> {
        // owner and id are parameters, so the coroutine's frame holds its own copies. Captures
        // would live in the lambda object, which is gone once startPostProcessing returns, while
        // the run may still be suspended.
        QCoro::Task<> processing = owner->process(id);
        co_await std::move(processing);
    };
    // The coroutine starts running right here, and letting go of the task object does not cancel
    // it.
    const QCoro::Task<> running = run(std::move(processor), meetingID);
}

void MeetingLiveCaptureSession::scheduleAutoStop(std::optional<double> seconds) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values.
    if (!seconds || !(*seconds > 0)) {
        return;
    }
    const ContinuousClock::Duration delay = ContinuousClock::durationFromSeconds(*seconds);
    autoStopTask_ = DelayedMainActorTask::schedule(dependencies_.clock, delay, [this] {
        // The handle belongs to this session, so the work never outlives it.
        const auto stopIgnoringFailure = [](MeetingLiveCaptureSession* session) -> QCoro::Task<> {
            try {
                // Takes the same path as a stop by the user, so post-processing follows a timed
                // stop too.
                QCoro::Task<> stopping = session->stop(true);
                co_await std::move(stopping);
            } catch (...) {
                // The failure is already on the meeting and in lastErrorMessage.
            }
        };
        const QCoro::Task<> stopping = stopIgnoringFailure(this);
    });
}

void MeetingLiveCaptureSession::handleUnexpectedBackendStop(const QVariantMap& userInfo) {
    const QVariant idValue =
        userInfo.value(QString(MeetingLiveCaptureBackendNotification::meetingID));
    // The exact type is required because QVariant could otherwise convert a string into an id. A
    // missing id is ignored as well.
    if (idValue.metaType() != QMetaType::fromType<QUuid>()) {
        return;
    }
    const QUuid meetingID = idValue.value<QUuid>();
    // Drops a notice that arrives after its meeting has ended or while another one is active.
    if (!activeMeeting_ || activeMeeting_->id != meetingID) {
        return;
    }
    const QVariant messageValue =
        userInfo.value(QString(MeetingLiveCaptureBackendNotification::errorMessage));
    // Only a missing or non-string message falls back; an empty string is kept as it is.
    const QString message = messageValue.metaType() == QMetaType::fromType<QString>()
                                ? messageValue.toString()
                                : unexpectedStopFallbackMessage();

    // Must come before clearActiveCapture, which destroys the record passed here by reference.
    // Unlike a failed start, this leaves the assets in place. If a stop is waiting on the backend,
    // it later finds activeMeeting_ changed and returns without marking the meeting captured.
    failMeeting(*activeMeeting_, dependencies_.now(), message);
    clearActiveCapture();
    lastCompletedMeetingID_.reset();
    lastCompletedCapturePurpose_.reset();
    lastErrorMessage_ = message;
    setPhase(MeetingLiveCapturePhase::idle);
    Q_EMIT stateChanged();
    // A timer left running would call stop with no active meeting and replace the message above
    // with "There is no active live meeting to stop.".
    autoStopTask_.cancel();
}

// Edits the stored record by id; the record passed in supplies nothing else, so its possibly older
// fields are not written back.
void MeetingLiveCaptureSession::failMeeting(const MeetingCaptureRecord& meeting,
                                            const QDateTime& endedAt, const QString& reason) {
    dependencies_.meetingStore.get().modify(meeting.id,
                                            [&endedAt, &reason](MeetingCaptureRecord& record) {
                                                record.setStatus(MeetingCaptureStatus::failed);
                                                record.endedAt = endedAt;
                                                record.failureReason = reason;
                                            });
}

// Leaves phase_ and the last-completed fields to the callers, which set them differently for
// success and failure.
void MeetingLiveCaptureSession::clearActiveCapture() {
    activeMeetingID_.reset();
    activeCapturePurpose_.reset();
    activeMeeting_.reset();
}

void MeetingLiveCaptureSession::setPhase(MeetingLiveCapturePhase phase) {
    // Setting the current phase again emits nothing. Otherwise phase_ is updated first, so
    // listeners read the new value; stateChanged remains the caller's to emit.
    if (phase_ == phase) {
        return;
    }
    phase_ = phase;
    Q_EMIT phaseChanged(phase);
}

QString MeetingLiveCaptureSession::normalizedTitle(const QString& title, const QDateTime& startedAt,
                                                   const LocalizedDateFormatter& formatter) {
    // "  Standup " becomes "Standup"; a title of spaces alone becomes "Live meeting " followed by
    // the formatted start time.
    const QString trimmed = title.trimmed();
    if (!trimmed.isEmpty()) {
        return trimmed;
    }
    return QStringLiteral("Live meeting ") + formatter.abbreviatedDateShortTime(startedAt);
}

QString
MeetingLiveCaptureSession::sourceConfigurationSummary(const AudioSourceConfiguration& microphone,
                                                      const AudioSourceConfiguration& systemAudio) {
    const QJsonObject summary{
        {QStringLiteral("microphone"), microphone.toJson()},
        {QStringLiteral("systemAudio"), systemAudio.toJson()},
    };
    const QString json = QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact));
    // The plain names stand in only if serialising gives no text.
    return json.isEmpty() ? sourceNamesSummary(microphone, systemAudio) : json;
}

QString MeetingLiveCaptureSession::sourceNamesSummary(const AudioSourceConfiguration& microphone,
                                                      const AudioSourceConfiguration& systemAudio) {
    // A chosen microphone named "USB Mic" and no chosen system source give "USB Mic +
    // Remote/System".
    const QString microphoneName = microphone.source
                                       ? microphone.source->displayName
                                       : AudioSourceConfiguration::systemDefaultSourceName;
    const QString systemAudioName =
        systemAudio.source ? systemAudio.source->displayName : QStringLiteral("Remote/System");
    return microphoneName + QStringLiteral(" + ") + systemAudioName;
}

} // namespace velmora
