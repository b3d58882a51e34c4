/*
 * Decides whether and when a finished dictation is announced. A copy, or text without a plan, is
 * announced at once, while a paste is parked in pendingPaste_ until settle() brings the plan it
 * ended with.
 */
#include "CompletionNotice.h"

#include "VelmoraCore/System/Notifications/NotificationManager.h"

#include <utility>

namespace velmora {

CompletionNotice::CompletionNotice(NotificationManager& notifications,
                                   std::function<bool()> isApplicationActive)
    : notifications_(notifications), isApplicationActive_(std::move(isApplicationActive)) {}

void CompletionNotice::post(const QString& text, const std::optional<TextInsertionPlan>& plan,
                            const std::optional<QString>& interruptionNote) {
    // Cleared ahead of the early return, so that a dictation needing no notice still drops the
    // older paste.
    pendingPaste_.reset();
    if (!interruptionNote && isApplicationActive_()) {
        return;
    }
    if (plan && plan->asPaste() != nullptr) {
        pendingPaste_ = PendingPaste{text, interruptionNote};
        return;
    }
    send(text, plan ? plan->asCopy() : nullptr, interruptionNote);
}

void CompletionNotice::settle(const TextInsertionPlan& settled) {
    // The slot is emptied before sending, so a second settle() for the same paste posts nothing.
    if (const std::optional<PendingPaste> paste = std::exchange(pendingPaste_, std::nullopt)) {
        send(paste->text, settled.asCopy(), paste->interruptionNote);
    }
}

void CompletionNotice::send(const QString& text, const TextInsertionPlan::Copy* copy,
                            const std::optional<QString>& interruptionNote) {
    notifications_.sendTranscriptionComplete(
        text, copy != nullptr ? copy->reason.userFacingDetail() : std::nullopt, std::nullopt,
        interruptionNote);
}

} // namespace velmora
