// The meeting detail's actions on the meeting's files and text: playing and
// revealing its source audio, exporting, copying and the delete
// confirmation.
#include "Velmora/Design/CopyFeedbackController.h"
#include "Velmora/Design/VLClipboard.h"
#include "Velmora/Views/Meetings/Detail/MeetingDeleteConfirmation.h"
#include "Velmora/Views/Meetings/Detail/MeetingDetailView.h"
#include "Velmora/Views/Meetings/Detail/MeetingSourcePlaybackController.h"
#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportSupport.h"
#include "VelmoraCore/Meetings/Presentation/MeetingDetailPresentationSupport.h"
#include "VelmoraCore/Support/ExceptionDescription.h"

#include <QMessageBox>
#include <QPushButton>

#include <exception>

namespace velmora {

namespace {

// The asset's identifier is used directly as the file path, with no folder put in front of it.
std::filesystem::path assetPath(const MeetingAsset& asset) {
    return std::filesystem::path(asset.identifier.toStdString());
}

} // namespace

QString MeetingDetailView::sourcePlaybackButtonTitle(const MeetingCaptureRecord& meeting) const {
    return playback_->playingMeetingID() == meeting.id ? QStringLiteral("Stop source")
                                                       : QStringLiteral("Play source");
}

void MeetingDetailView::toggleSourcePlayback(const MeetingCaptureRecord& meeting) {
    const QList<MeetingAsset> assets = meeting.assets();
    if (assets.isEmpty()) {
        return;
    }
    // A live capture keeps two tracks; only the first plays.
    try {
        // Starting and stopping share this call, keyed by the meeting's id. When it throws, the
        // reset below is skipped and the catch block stores the new message, so an earlier error
        // is cleared only by a toggle that went through.
        playback_->togglePlayback(meeting.id, assetPath(assets.constFirst()));
        sourcePlaybackError_.reset();
    } catch (...) {
        sourcePlaybackError_ = MeetingDetailPresentationSupport::sourcePlaybackFailureMessage(
            describeException(std::current_exception()));
    }
    // Runs after success and failure alike, because the play button's title depends on the
    // controller's new state. The header is rebuilt from the meeting on show, not from the
    // argument, and with none selected there is nothing to rebuild.
    if (meeting_) {
        renderHeader(*meeting_);
    }
}

void MeetingDetailView::revealSource(const MeetingCaptureRecord& meeting) {
    QList<std::filesystem::path> files;
    // Playback takes the first asset only, whereas this collects the path of every asset, so a
    // capture with two tracks has both files revealed in one call.
    for (const MeetingAsset& asset : meeting.assets()) {
        files << assetPath(asset);
    }
    if (files.isEmpty()) {
        return;
    }
    environment_.desktop->revealFiles(files);
}

void MeetingDetailView::exportMeeting(const MeetingPresentationSnapshot& snapshot,
                                      const QString& title,
                                      const MeetingTranscriptExportRequest& request) {
    // Rendered now, so the file holds the meeting as it was when chosen.
    MeetingExportSavePanel::exportContent(
        *this, MeetingTranscriptExportSupport::render(snapshot, title, request),
        MeetingExportSavePanel::request(title, request.format), environment_.presentSavePanel);
}

void MeetingDetailView::copyEntireMeeting(const MeetingPresentationSnapshot& snapshot) {
    const QString text = MeetingTranscriptExportSupport::fullMeetingMarkdown(snapshot);
    // Trimming serves the test only; the copied text keeps its whitespace. Returning here also
    // skips the feedback below, so blank text never reports a copy.
    if (text.trimmed().isEmpty()) {
        return;
    }
    if (environment_.copyText) {
        environment_.copyText(text);
    } else {
        VLClipboard::copy(text);
    }
    copyFeedback_->trigger(CopyFeedbackController::standardResetDelay);
}

void MeetingDetailView::askToDelete(const MeetingCaptureRecord& meeting) {
    // The QPointer turns null once the alert is destroyed, so a further request is ignored for as
    // long as the earlier alert exists.
    if (deleteConfirmation_) {
        return;
    }
    const MeetingDeleteConfirmation confirmation =
        MeetingDeleteConfirmation::make(QStringLiteral("Delete Meeting?"), *this);
    QMessageBox* alert = confirmation.alert;
    QPushButton* confirm = confirmation.confirm;
    // The record is captured by value: the answer arrives later, and the selection may have
    // changed by then. The meeting deleted is the one the question was asked about.
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm, meeting] {
        if (alert->clickedButton() == confirm && onDeleteMeeting_) {
            // Calling a copy keeps the running callable alive even if the host replaces the stored
            // action during the deletion.
            const MeetingAction deleteMeeting = onDeleteMeeting_;
            deleteMeeting(meeting);
        }
    });
    deleteConfirmation_ = alert;
    // Returns at once, so the answer is handled in the lambda connected above.
    alert->open();
}

} // namespace velmora
