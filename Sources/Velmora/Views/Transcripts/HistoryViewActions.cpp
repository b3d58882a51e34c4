// The transcripts actions of the workspace: export through a save panel,
// re-transcription through the application state, playback of retained
// audio and revealing it in the file manager.
#include "HistoryAudioPlayerController.h"
#include "HistoryView.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Library/Exports/TranscriptExportSupport.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Support/ExceptionDescription.h"

#include <QFile>

#include <exception>

namespace velmora {

void HistoryView::exportRecords(const QList<TranscriptionRecord>& records,
                                TranscriptExportFormat format) {
    // The list keeps only the start of long texts; the file gets them whole,
    // with the timed segments kept for their subtitles.
    const std::optional<QList<TranscriptExportItem>> items =
        environment_.historyManager.exportItems(records);
    // Rendered now, so the file holds the records as they were when chosen.
    const std::optional<QByteArray> data =
        items ? TranscriptExportSupport::data(format, *items, AppBranding::displayName,
                                              environment_.now(), environment_.dates)
              : std::nullopt;
    // Empty both when the full records could not be fetched and when the format could not be
    // rendered. Either way the user gets the same message and no save panel opens.
    if (!data) {
        showExportError(
            TranscriptExportSupport::exportFailureMessage(AppBranding::displayName, format));
        return;
    }
    const TranscriptExportSavePanel::Request request =
        TranscriptExportSavePanel::request(format, AppBranding::displayName);
    // The panel may answer after the workspace is gone, so the completion holds a guarded pointer
    // and its own copy of the rendered bytes rather than references into this call.
    const QPointer<HistoryView> self(this);
    TranscriptExportSavePanel::Completion completion =
        [self, data = *data](std::optional<std::filesystem::path> location) {
            // A panel closed without a location ends the export quietly: nothing is written and no
            // error is shown.
            if (self && location) {
                self->saveExport(data, *location);
            }
        };
    if (environment_.presentSavePanel) {
        environment_.presentSavePanel(*this, request, std::move(completion));
    } else {
        TranscriptExportSavePanel::present(*this, request, std::move(completion));
    }
}

void HistoryView::saveExport(const QByteArray& data, const std::filesystem::path& location) {
    QFile file(QString::fromStdString(location.string()));
    // QFile buffers writes, so a full count from write() does not yet mean the system took the
    // bytes; flush() brings out a late failure such as a full disk. The chain stops at the first
    // step that fails, which leaves errorString() describing that step.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(data) == data.size() && file.flush();
    if (!written) {
        showExportError(TranscriptExportSupport::saveFailureMessage(AppBranding::displayName,
                                                                    file.errorString()));
    }
}

void HistoryView::retranscribe(const TranscriptionRecord& record,
                               const HistoryRetranscriptionTarget& target) {
    // One job at a time, for whichever record.
    if (retranscribingRecordID_ || !environment_.retranscribeRecord) {
        return;
    }
    // Marked before the job starts: a QCoro task runs at once up to its first suspension, so a job
    // that fails immediately clears the mark inside the call below. Marking afterwards would leave
    // the id set and turn away every later request.
    setRetranscribingRecordID(record.id);
    // Not kept: the workspace cannot cancel it, and a workspace gone by its
    // end hears nothing.
    [[maybe_unused]] const QCoro::Task<> running = runRetranscription(
        QPointer<HistoryView>(this), environment_.retranscribeRecord, record, target);
}

// Static, with its arguments taken by value, so the coroutine frame owns the job and the record
// while suspended and nothing depends on the workspace still existing.
QCoro::Task<> HistoryView::runRetranscription(QPointer<HistoryView> view, RetranscribeRecord job,
                                              TranscriptionRecord record,
                                              HistoryRetranscriptionTarget target) {
    std::optional<TranscriptionRecord> derived;
    QString failure;
    try {
        // The call sits inside the try along with the await, so an exception thrown while creating
        // the task is reported like one thrown by the job itself.
        QCoro::Task<TranscriptionRecord> started = job(std::move(record), std::move(target));
        derived = co_await std::move(started);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // The workspace may have been destroyed during the await; the guarded pointer is null then and
    // the result goes unreported.
    if (!view) {
        co_return;
    }
    if (derived) {
        view->finishRetranscription(*derived);
    } else {
        view->failRetranscription(failure);
    }
}

void HistoryView::finishRetranscription(const TranscriptionRecord& derived) {
    selectedRecordID_ = derived.id;
    // An open detail panel moves on to the new record, while a closed one stays closed.
    if (viewingRecordID_) {
        viewingRecordID_ = derived.id;
    }
    // Cleared before refresh(), so the rebuilt workspace no longer counts a job as running.
    retranscribingRecordID_.reset();
    refresh();
}

// Selection and viewed record stay as they were; only the running mark is cleared, which allows
// another attempt.
void HistoryView::failRetranscription(const QString& description) {
    showActionError(AppBranding::displayName +
                    QStringLiteral(" couldn't retranscribe this recording: ") + description);
    setRetranscribingRecordID(std::nullopt);
}

void HistoryView::togglePlayback(const TranscriptionRecord& record) {
    const std::optional<std::filesystem::path> audio =
        environment_.historyManager.playbackURL(record);
    if (!audio) {
        showActionError(
            QStringLiteral("This transcription no longer has retained audio to play back."));
        return;
    }
    // Opening the audio can throw; caught here, the failure becomes an alert instead of escaping
    // into the caller's event handling.
    try {
        playback_->togglePlayback(record.id, *audio);
    } catch (...) {
        showActionError(AppBranding::displayName + QStringLiteral(" couldn't start playback: ") +
                        describeException(std::current_exception()));
    }
}

void HistoryView::revealAudio(const TranscriptionRecord& record) {
    const std::optional<std::filesystem::path> audio =
        environment_.historyManager.playbackURL(record);
    if (!audio) {
        showActionError(
            QStringLiteral("This transcription no longer has retained audio to reveal."));
        return;
    }
    environment_.desktop->revealFile(*audio);
}

} // namespace velmora
