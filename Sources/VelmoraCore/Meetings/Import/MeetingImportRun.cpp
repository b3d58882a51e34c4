/*
 * Runs one import or re-transcription at a time and reports it to a listener. A start method makes
 * the coordinator, lets begin stop the previous run and open a new generation, then launches a
 * coroutine that awaits the coordinator's work and turns its outcome into an Ended. The coroutines
 * hold the shared state weakly and compare generations before they report, so a replaced run, or
 * one whose owner is gone, stays silent.
 */
#include "MeetingImportRun.h"

#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/ExceptionDescription.h"

#include <utility>

namespace velmora {

namespace {

// The type behind an exception_ptr is found by throwing it again. The pointer must not be null,
// which ending checks before it calls this.
bool isCancellationError(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

struct MeetingImportRun::Current {
    Listener listener;
    // Tells a run's reports whether it is still the current run.
    quint64 generation = 0;
    // The run in flight: its stop source stands for its task.
    std::optional<std::stop_source> task;
};

MeetingImportRun::MeetingImportRun(Ports ports, Listener listener)
    : ports_(std::move(ports))
    , current_(std::make_shared<Current>(
          Current{.listener = std::move(listener), .generation = 0, .task = std::nullopt})) {}

bool MeetingImportRun::isRunning() const {
    return current_->task.has_value();
}

// A stopped run keeps its task until its coroutine comes back, so isRunning is still true while
// this is.
bool MeetingImportRun::cancellationRequested() const {
    return current_->task && current_->task->stop_requested();
}

bool MeetingImportRun::startImport(const ImportChoice& choice) {
    // Comes before begin, so a start that gets no coordinator leaves the run in flight alone.
    std::unique_ptr<MeetingImportCoordinator> coordinator = makeCoordinator();
    if (!coordinator) {
        return false;
    }
    // Trimming serves only the blank check here: a title with outer spaces is reported as typed,
    // while the coordinator trims it for the meeting's record.
    const QString title = choice.title.trimmed().isEmpty()
                              ? QString::fromStdString(choice.file.stem().string())
                              : choice.title;
    const Settings settings = ports_.settings();
    const auto [generation, stopToken] =
        begin({.title = title, .stage = importStage.toString(), .safetyDetail = std::nullopt});
    MeetingImportCoordinator::ImportRequest request{
        .from = choice.file,
        .title = title,
        .templateId = choice.templateID,
        .language = settings.language,
        .backendDisplayName = settings.backendDisplayName,
        .modelName = settings.modelName,
        .processingOptions = settings.processingOptions,
        .initialReprocessProfile = choice.initialReprocessProfile,
        .onMeetingCreated =
            [current = std::weak_ptr(current_), generation](const MeetingCaptureRecord& meeting) {
                if (const std::shared_ptr<Current> reporting = reportable(current, generation)) {
                    reporting->listener.meetingCreated(meeting);
                }
            },
    };
    // The coroutine runs at the call up to its first suspension, so meetingCreated, or ended after
    // an early failure, can reach the listener before this method returns. Dropping the QCoro task
    // does not stop the coroutine.
    [[maybe_unused]] const QCoro::Task<> running = run(
        current_, generation, std::move(coordinator),
        [request = std::move(request)](MeetingImportCoordinator& importer,
                                       std::stop_token stop) mutable {
            // Moves the request out of the closure, so the work is good for one call; run makes
            // just one.
            return importer.importMeeting(std::move(request), std::move(stop));
        },
        stopToken, {.retranscription = std::nullopt, .successVerb = QStringLiteral("Imported")});
    return true;
}

bool MeetingImportRun::startRetranscription(
    const MeetingCaptureRecord& meeting,
    const std::optional<TranscriptionReprocessRecommendation>& recommendation) {
    std::unique_ptr<MeetingImportCoordinator> coordinator = makeCoordinator();
    if (!coordinator) {
        return false;
    }
    // The recommendation alone decides the kind, and with it the stage, the verb and the title: a
    // profile named "Accurate" on the meeting "Weekly" is reported as "Weekly · Accurate".
    const MeetingImportRetranscriptionKind kind =
        recommendation ? MeetingImportRetranscriptionKind::replacement
                       : MeetingImportRetranscriptionKind::retry;
    const Settings settings = ports_.settings();
    const auto [generation, stopToken] = begin({
        .title = recommendation
                     ? meeting.title + QStringLiteral(" · ") + recommendation->profile.displayName
                     : meeting.title,
        .stage = (recommendation ? reprocessStage : retryStage).toString(),
        .safetyDetail = MeetingImportRetranscriptionPresentationSupport::safetyDetail(kind),
    });
    MeetingImportCoordinator::ReprocessRequest request{
        .recommendation = recommendation,
        .language = settings.language,
        .backendDisplayName = settings.backendDisplayName,
        .modelName = settings.modelName,
        .processingOptions = settings.processingOptions,
    };
    [[maybe_unused]] const QCoro::Task<> running =
        run(current_, generation, std::move(coordinator),
            [meeting, request = std::move(request)](MeetingImportCoordinator& importer,
                                                    std::stop_token stop) mutable {
                return importer.reprocessImportedMeeting(std::move(meeting), std::move(request),
                                                         std::move(stop));
            },
            stopToken,
            {.retranscription = kind,
             .successVerb = recommendation ? QStringLiteral("Reprocessed")
                                           : QStringLiteral("Re-transcribed")});
    return true;
}

std::unique_ptr<MeetingImportCoordinator> MeetingImportRun::makeCoordinator() const {
    return ports_.makeCoordinator ? ports_.makeCoordinator() : nullptr;
}

void MeetingImportRun::cancel() {
    if (current_->task) {
        current_->task->request_stop();
    }
}

std::pair<quint64, std::stop_token> MeetingImportRun::begin(const Started& started) {
    if (current_->task) {
        current_->task->request_stop();
    }
    // Puts a fresh stop source in place of the old one. The old run's token keeps seeing the stop
    // requested above.
    current_->task.emplace();
    // The first run gets 1. When a second begins, the first still carries 1, no longer matches 2,
    // and its later reports are dropped.
    ++current_->generation;
    // Taken before the listener is called: if the listener starts another run from there, this one
    // still keeps its own number and token.
    const std::pair<quint64, std::stop_token> run{current_->generation,
                                                  current_->task->get_token()};
    current_->listener.started(started);
    return run;
}

// Static, with its parameters taken by value, so the coroutine frame owns the coordinator, the
// work and the token and needs nothing of the MeetingImportRun after a suspension.
QCoro::Task<> MeetingImportRun::run(std::weak_ptr<Current> current, quint64 generation,
                                    std::unique_ptr<MeetingImportCoordinator> coordinator,
                                    Work work, std::stop_token stopToken, Wording wording) {
    std::optional<MeetingCaptureRecord> meeting;
    std::exception_ptr failure;
    try {
        QCoro::Task<MeetingCaptureRecord> working = work(*coordinator, stopToken);
        meeting = co_await std::move(working);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::shared_ptr<Current> reporting = reportable(current, generation);
    if (!reporting) {
        co_return;
    }
    // Reset before the listener hears of the end, so a new run can be started from that callback
    // without this one being stopped first. The token still answers for the stop, because it
    // shares the state of the dropped source.
    reporting->task.reset();
    reporting->listener.ended(ending(wording, meeting, failure, stopToken.stop_requested()));
}

std::shared_ptr<MeetingImportRun::Current>
MeetingImportRun::reportable(const std::weak_ptr<Current>& current, quint64 generation) {
    std::shared_ptr<Current> state = current.lock();
    return state && state->generation == generation ? state : nullptr;
}

MeetingImportRun::Ended MeetingImportRun::ending(const Wording& wording,
                                                 const std::optional<MeetingCaptureRecord>& meeting,
                                                 const std::exception_ptr& failure,
                                                 bool stopRequested) {
    // A stop request wins over the outcome, so even a run that came back with a meeting ends as
    // cancelled. An import then still names that meeting to show; a re-transcription names none.
    if (stopRequested || (failure && isCancellationError(failure))) {
        return {.result = Ended::Result::cancelled,
                .message = wording.retranscription
                               ? MeetingImportRetranscriptionPresentationSupport::cancelledMessage(
                                     *wording.retranscription)
                               : importCancelledText.toString(),
                .meetingToShow = meeting && !wording.retranscription ? std::optional(meeting->id)
                                                                     : std::nullopt};
    }
    if (failure) {
        const QString description = describeException(failure);
        return {.result = Ended::Result::failed,
                .message = wording.retranscription
                               ? MeetingImportRetranscriptionPresentationSupport::failureMessage(
                                     *wording.retranscription, description)
                               : description,
                .meetingToShow = std::nullopt};
    }
    // Without a failure the meeting is set, because run fills one or the other. "Imported" and a
    // meeting titled "Weekly" give "Imported Weekly".
    return {.result = Ended::Result::succeeded,
            .message = wording.successVerb + u' ' + meeting->title,
            .meetingToShow = meeting->id};
}

} // namespace velmora
