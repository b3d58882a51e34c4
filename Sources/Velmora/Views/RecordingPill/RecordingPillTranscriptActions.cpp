/*
 * Finds the history record that holds the delivered text and fills menus with the actions that fit
 * it. Menu items keep only the record's id and look the record up again when chosen, so they act
 * on its present state. Calls go to the application state, the history or the callbacks, and
 * callbacks left unset are skipped. The application state and the history are held by reference
 * and must outlive this object.
 */
#include "RecordingPillTranscriptActions.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Models/AppState.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"

#include <QMenu>
#include <qcoro/qcorotask.h>

#include <exception>

namespace velmora {

namespace {

QIcon menuIcon(const QString& symbol) {
    return SymbolIcon::icon(symbol, VLColor::textPrimary(), 14);
}

// Runs the re-transcription to its end without anyone waiting: the workflow
// publishes the new text, or shows and logs its own failure.
QCoro::Task<> retranscribeDetached(AppState& appState, TranscriptionRecord record,
                                   HistoryRetranscriptionTarget target,
                                   TranscriptionHistoryManager& history) {
    // The record and target are coroutine parameters taken by value, because the caller's objects
    // may be gone once this suspends. The two references must stay valid until it ends. Nobody
    // awaits the outer task, so exceptions end here.
    try {
        QCoro::Task<TranscriptionRecord> running =
            appState.retranscribeHistoryRecord(std::move(record), std::move(target), history);
        co_await std::move(running);
    } catch (const std::exception&) {
        // Reported by the workflow itself.
    }
}

} // namespace

RecordingPillTranscriptActions::RecordingPillTranscriptActions(AppState& appState,
                                                               TranscriptionHistoryManager& history,
                                                               Callbacks callbacks, QObject* parent)
    : QObject(parent), appState_(appState), history_(history), callbacks_(std::move(callbacks)) {}

// Walks the list in its own order and returns the first match. Entries that hold their full text
// are compared directly; abbreviated ones need a second lookup.
std::optional<TranscriptionRecord> RecordingPillTranscriptActions::resolvedLastRecord() const {
    const QString& text = appState_.lastTranscription();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (const TranscriptionRecord& record : history_.records()) {
        if (!record.isTextAbbreviated && record.text == text) {
            return record;
        }
        // The list keeps only the start of a long text.
        if (record.isTextAbbreviated && text.contains(record.text)) {
            // contains() is a cheap filter before the full record is fetched; only the comparison
            // of the complete text decides. With "Hello wor" in the list and "Hello world"
            // delivered, the filter passes, and the fetched text must then equal "Hello world".
            if (std::optional<TranscriptionRecord> complete = history_.record(record.id);
                complete && complete->text == text) {
                return complete;
            }
        }
    }
    return std::nullopt;
}

void RecordingPillTranscriptActions::addActionsMenu(QMenu& menu) {
    menu.addAction(menuIcon(QStringLiteral("doc.on.doc")), QStringLiteral("Copy"), this, [this] {
        if (callbacks_.copy) {
            callbacks_.copy();
        }
    });
    menu.addAction(menuIcon(QStringLiteral("text.cursor")), QStringLiteral("Insert"), this,
                   [this] { insertLastTranscription(); });
    menu.addSeparator();
    addMoreActions(menu);
}

void RecordingPillTranscriptActions::addMoreActions(QMenu& menu) {
    // Resolved once per menu: the record decides which items appear and how they are worded, while
    // the actions below look it up afresh.
    const std::optional<TranscriptionRecord> record = resolvedLastRecord();
    if (!record) {
        menu.addAction(menuIcon(QStringLiteral("tray.full")), QStringLiteral("Open Transcripts"),
                       this, [this] { openTranscripts(); });
        return;
    }
    // The lambdas capture this id instead of the record, whose copy could be out of date by the
    // time an item is chosen. current() then returns none for a deleted record and the action is
    // skipped.
    const QUuid id = record->id;
    menu.addAction(
        menuIcon(record->isFavorite ? QStringLiteral("star.slash") : QStringLiteral("star")),
        record->isFavorite ? QStringLiteral("Remove from Favorites")
                           : QStringLiteral("Add to Favorites"),
        this, [this, id] {
            if (const std::optional<TranscriptionRecord> now = current(id)) {
                history_.toggleFavorite(*now);
            }
        });
    const QList<HistoryRetranscriptionTarget> targets =
        appState_.availableHistoryRetranscriptionTargets(*record);
    // With no engine to offer, the submenu is left out instead of being shown empty.
    if (!targets.isEmpty()) {
        QMenu* submenu = menu.addMenu(menuIcon(QStringLiteral("arrow.triangle.2.circlepath")),
                                      QStringLiteral("Retranscribe"));
        for (const HistoryRetranscriptionTarget& target : targets) {
            // The target is captured by value, since the loop variable refers into a local list
            // that is gone when the item is clicked.
            QAction* item = submenu->addAction(target.displayName(), this, [this, id, target] {
                if (const std::optional<TranscriptionRecord> now = current(id)) {
                    retranscribeLast(*now, target);
                }
            });
            // Lets an item be identified by its target's id instead of its displayed name.
            item->setData(target.id());
        }
    }
    // The item appears only if the record has audio to play; revealAudio() asks again on the
    // click, as that may have changed.
    if (history_.playbackURL(*record)) {
        menu.addAction(menuIcon(QStringLiteral("folder")),
                       QStringLiteral("Show Audio in File Manager"), this, [this, id] {
                           if (const std::optional<TranscriptionRecord> now = current(id)) {
                               revealAudio(*now);
                           }
                       });
    }
    menu.addAction(menuIcon(QStringLiteral("pencil")), QStringLiteral("Edit in Transcripts…"), this,
                   [this] { openTranscripts(); });
    menu.addSeparator();
    QAction* remove = menu.addAction(
        menuIcon(QStringLiteral("trash")), QStringLiteral("Delete"), this, [this, id] {
            if (const std::optional<TranscriptionRecord> now = current(id)) {
                history_.deleteRecord(*now);
            }
        });
    remove->setObjectName(QStringLiteral("deleteRecord"));
}

void RecordingPillTranscriptActions::insertLastTranscription() {
    // An empty text returns before the interaction time is touched, so only a real insertion
    // counts as use of the pill.
    if (appState_.lastTranscription().isEmpty()) {
        return;
    }
    appState_.insertLastTranscriptionFromPill();
    appState_.lastPillInteractionAt() = appState_.now();
}

void RecordingPillTranscriptActions::retranscribeLast(const TranscriptionRecord& record,
                                                      const HistoryRetranscriptionTarget& target) {
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, so this method returns at the first suspension.
    retranscribeDetached(appState_, record, target, history_);
}

void RecordingPillTranscriptActions::revealAudio(const TranscriptionRecord& record) {
    const std::optional<std::filesystem::path> audio = history_.playbackURL(record);
    if (!audio || !callbacks_.revealFile) {
        return;
    }
    callbacks_.revealFile(*audio);
}

void RecordingPillTranscriptActions::openTranscripts() {
    if (callbacks_.openMainTab) {
        callbacks_.openMainTab(MainWindowTab::history);
    }
}

std::optional<TranscriptionRecord> RecordingPillTranscriptActions::current(const QUuid& id) const {
    return history_.record(id);
}

} // namespace velmora
