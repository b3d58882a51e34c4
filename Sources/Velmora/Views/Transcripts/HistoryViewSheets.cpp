// The sheets and alerts of the Transcripts workspace: the detail panel, the
// edit sheet, the two delete confirmations and the two failure alerts.
#include "HistoryEditSheet.h"
#include "HistoryView.h"
#include "TranscriptDetailView.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "VelmoraCore/Library/Presentation/HistoryWorkspacePresentation.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace velmora {

// Sets both ids before calling openDetail, which reads viewingRecordID_ and clears it again if the
// record no longer resolves. The selection is kept in either case.
void HistoryView::selectAndView(const QUuid& id) {
    selectedRecordID_ = id;
    viewingRecordID_ = id;
    openDetail();
    refresh();
}

// Sets up the edit state that openEditSheet reads: editedText_ becomes the starting draft and
// editingRecordID_ names the record. Both must be set before that call. An id that no longer
// resolves returns early and leaves the selection and the draft as they were.
void HistoryView::startEditing(const QUuid& id) {
    const std::optional<TranscriptionRecord> record = resolve(id);
    if (!record) {
        return;
    }
    selectedRecordID_ = id;
    editedText_ = record->text;
    editingRecordID_ = id;
    openEditSheet();
    refresh();
}

// Shows the record behind viewingRecordID_. A panel that is already up is reused and given the new
// record through refreshDetail, so this method never stacks a second one on top.
void HistoryView::openDetail() {
    const std::optional<TranscriptionRecord> record = resolve(viewingRecordID_);
    if (!record) {
        viewingRecordID_.reset();
        return;
    }
    if (detail_) {
        refreshDetail();
        return;
    }
    // The panel's actions work on the record it shows when they are used: a
    // finished re-transcription switches it to the new record.
    const auto withRecord = [this](auto action) {
        // The lookup runs when the button is used. If the record has gone by then, or closeDetail
        // has cleared the id, the action does nothing.
        return [this, action] {
            if (const std::optional<TranscriptionRecord> current = resolve(viewingRecordID_)) {
                action(*current);
            }
        };
    };
    TranscriptDetailView::Actions actions{
        .onCopy = withRecord([this](const TranscriptionRecord& current) { copy(current.text); }),
        .onExport =
            [this](TranscriptExportFormat format) {
                if (const std::optional<TranscriptionRecord> current = resolve(viewingRecordID_)) {
                    exportRecords({*current}, format);
                }
            },
        .onEdit = withRecord([this](const TranscriptionRecord& current) {
            // The id is copied before closeDetail clears viewingRecordID_. Just the id travels
            // through the delay, and startEditing looks the record up again, so a record deleted
            // in between opens no sheet.
            const QUuid id = current.id;
            closeDetail();
            handOverFromPanel([this, id] { startEditing(id); });
        }),
        .onRetranscribe =
            [this](const HistoryRetranscriptionTarget& target) {
                if (const std::optional<TranscriptionRecord> current = resolve(viewingRecordID_)) {
                    retranscribe(*current, target);
                }
            },
        .onToggleFavorite = withRecord([this](const TranscriptionRecord& current) {
            environment_.historyManager.toggleFavorite(current);
        }),
        .onRevealAudio =
            withRecord([this](const TranscriptionRecord& current) { revealAudio(current); }),
        .onDelete = withRecord([this](const TranscriptionRecord& current) {
            const QUuid id = current.id;
            closeDetail();
            handOverFromPanel([this, id] { askToDelete(id); });
        }),
        .onClose = [this] { closeDetail(); },
        .onRecoveryAction =
            [this](const RecordingRecoveryAction& action) {
                closeDetail();
                NavigationEnvironment::of(*this).open(action);
            },
    };
    const QUuid id = record->id;
    // The running flag is true just for the record that is being re-transcribed; a run on another
    // record leaves this panel's menu usable.
    TranscriptDetailView::Inputs inputs{*record, canPlayAudio(*record),
                                        retranscribingRecordID_ == id, targetsFor(*record)};
    auto* detail = new TranscriptDetailView(std::move(inputs), std::move(actions),
                                            environment_.dates, environment_.clock, this);
    detail_ = detail;
    connect(detail, &QDialog::finished, this, [this, detail] {
        // The comparison keeps a late signal from an older panel from clearing the state of a
        // newer one.
        if (detail_ == detail) {
            detail_ = nullptr;
            viewingRecordID_.reset();
        }
        // Deletion waits for the event loop because closing often starts from a click inside the
        // panel, and that button must outlive its own signal.
        detail->deleteLater();
    });
    // open() returns at once, so the panel's results arrive through the callbacks and the finished
    // handler above.
    detail->open();
}

// Brings an open panel up to date, or closes it when its record has gone. setInputs rebuilds the
// whole content and so loses the scroll position and any text selection, which is why equal inputs
// are left alone.
void HistoryView::refreshDetail() {
    if (!detail_) {
        return;
    }
    const std::optional<TranscriptionRecord> record = resolve(viewingRecordID_);
    if (!record) {
        closeDetail();
        return;
    }
    TranscriptDetailView::Inputs inputs{*record, canPlayAudio(*record),
                                        retranscribingRecordID_ == record->id, targetsFor(*record)};
    if (!(detail_->inputs().record == inputs.record) ||
        detail_->inputs().isRetranscribing != inputs.isRetranscribing ||
        detail_->inputs().canRevealAudio != inputs.canRevealAudio ||
        detail_->inputs().retranscriptionTargets != inputs.retranscriptionTargets) {
        detail_->setInputs(std::move(inputs));
    }
}

// The id is cleared first, then reject() emits finished, whose handler drops detail_. With no
// panel up, just the id is cleared.
void HistoryView::closeDetail() {
    viewingRecordID_.reset();
    if (detail_) {
        detail_->reject();
    }
}

// Takes the date from the record but the text from editedText_, so the sheet shows the draft and
// not the stored text.
void HistoryView::openEditSheet() {
    const std::optional<TranscriptionRecord> record = resolve(editingRecordID_);
    if (!record) {
        editingRecordID_.reset();
        return;
    }
    if (editSheet_) {
        editSheet_->reject();
    }
    auto* sheet =
        new HistoryEditSheet({
                                 record->createdAt,
                                 editedText_,
                                 [this](const QString& text) { editedText_ = text; },
                                 [this] { closeEditSheet(); },
                                 [this] { saveEdit(); },
                             },
                             environment_.interfaceShortcutStore, environment_.dates, this);
    editSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Also covers a sheet dismissed without closeEditSheet, which would otherwise leave
        // editingRecordID_ set.
        if (editSheet_ == sheet) {
            editSheet_ = nullptr;
            editingRecordID_.reset();
        }
        sheet->deleteLater();
    });
    sheet->open();
}

void HistoryView::closeEditSheet() {
    editingRecordID_.reset();
    if (editSheet_) {
        editSheet_->reject();
    }
}

// The record is resolved before closeEditSheet clears editingRecordID_; in the other order the
// lookup would find nothing to update. The draft survives the closing. If the record has vanished,
// the sheet closes and nothing is stored.
void HistoryView::saveEdit() {
    if (const std::optional<TranscriptionRecord> record = resolve(editingRecordID_)) {
        closeEditSheet();
        environment_.historyManager.updateRecord(*record, editedText_);
    } else {
        closeEditSheet();
    }
}

// Builds an alert without buttons that deletes itself on closing. The caller adds the buttons,
// stores the pointer and calls open().
QMessageBox* HistoryView::makeAlert(const QString& objectName, const QString& title,
                                    const QString& text) {
    auto* alert = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, this);
    alert->setObjectName(objectName);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    return alert;
}

void HistoryView::askToDelete(const QUuid& id) {
    if (!resolve(id)) {
        return;
    }
    // Set before the check below, so a request made while the confirmation is up retargets it:
    // asked for A and then for B, Delete removes B.
    recordToDeleteID_ = id;
    if (deleteConfirmation_) {
        return;
    }
    QMessageBox* alert = makeAlert(
        QStringLiteral("deleteTranscriptionConfirmation"), QStringLiteral("Delete Transcription"),
        QStringLiteral("This transcription will be permanently deleted."));
    QPushButton* confirm = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("deleteConfirmButton"));
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("deleteCancelButton"));
    // Cancel is the default, so pressing Enter by reflex deletes nothing.
    alert->setDefaultButton(cancel);
    // Either button closes the confirmation and clears the pending deletion.
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        deleteConfirmation_ = nullptr;
        const std::optional<QUuid> pending = std::exchange(recordToDeleteID_, std::nullopt);
        // Closing the alert with Escape counts as a refusal too, since it is not the confirm
        // button.
        if (alert->clickedButton() != confirm) {
            return;
        }
        // Looked up again because the record may have disappeared while the question was open.
        if (const std::optional<TranscriptionRecord> record = resolve(pending)) {
            environment_.historyManager.deleteRecord(*record);
        }
    });
    deleteConfirmation_ = alert;
    alert->open();
}

void HistoryView::askToDeleteAll() {
    if (deleteAllConfirmation_) {
        return;
    }
    // The count names every record the deletion removes.
    environment_.historyManager.completeList();
    // The count is read after completeList and is then fixed in the message for as long as the
    // alert is open.
    QMessageBox* alert = makeAlert(QStringLiteral("deleteAllConfirmation"),
                                   QStringLiteral("Delete All Transcriptions"),
                                   HistoryWorkspacePresentation::deleteAllMessage(
                                       environment_.historyManager.totalRecordings()));
    QPushButton* confirm =
        alert->addButton(QStringLiteral("Delete All"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("deleteAllConfirmButton"));
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("deleteAllCancelButton"));
    alert->setDefaultButton(cancel);
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        deleteAllConfirmation_ = nullptr;
        if (alert->clickedButton() == confirm) {
            environment_.historyManager.deleteAll();
        }
    });
    deleteAllConfirmation_ = alert;
    alert->open();
}

// Replaces an export alert that is still open, so the latest failure is the one on screen. The
// hint is appended after a space, so the message should be a full sentence: "Disk full." becomes
// "Disk full. Try exporting as a different format."
void HistoryView::showExportError(const QString& message) {
    exportErrorMessage_ = message;
    if (exportAlert_) {
        exportAlert_->close();
    }
    QMessageBox* alert =
        makeAlert(QStringLiteral("exportFailedAlert"), QStringLiteral("Export Failed"),
                  exportErrorMessage_ + QStringLiteral(" Try exporting as a different format."));
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    exportAlert_ = alert;
    alert->open();
}

// Follows the same replacement pattern as showExportError, but shows the message as it stands.
void HistoryView::showActionError(const QString& message) {
    actionErrorMessage_ = message;
    if (actionAlert_) {
        actionAlert_->close();
    }
    QMessageBox* alert =
        makeAlert(QStringLiteral("transcriptsActionFailedAlert"),
                  QStringLiteral("Transcripts Action Failed"), actionErrorMessage_);
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    actionAlert_ = alert;
    alert->open();
}

// Runs the action after panelHandOverDelay on the environment's clock, which lets the detail panel
// close before the next sheet or alert opens. handOver_ holds one task at a time.
void HistoryView::handOverFromPanel(std::function<void()> action) {
    handOver_ =
        DelayedMainActorTask::schedule(environment_.clock, panelHandOverDelay, std::move(action));
}

} // namespace velmora
