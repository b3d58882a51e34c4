#include "CompletionNotice.h"

#include "VelmoraCore/System/Notifications/NotificationManager.h"

#include <utility>

namespace velmora {

CompletionNotice::CompletionNotice(NotificationManager& notifications,
                                   std::function<bool()> isApplicationActive)
    : notifications_(notifications), isApplicationActive_(std::move(isApplicationActive)) {}

void CompletionNotice::post(const QString& text, const std::optional<TextInsertionPlan>& plan,
                            const std::optional<QString>& interruptionNote) {
    pendingPasteNoticeIdentifier_.reset();
    pendingInterruptionNote_.reset();
    if (!interruptionNote && isApplicationActive_()) {
        return;
    }
    const TextInsertionPlan::Copy* copy = plan ? plan->asCopy() : nullptr;
    const std::optional<QString> identifier = notifications_.sendTranscriptionComplete(
        text, copy != nullptr ? copy->reason.userFacingDetail() : std::nullopt, std::nullopt,
        interruptionNote);
    if (plan && plan->asPaste() != nullptr) {
        pendingPasteNoticeIdentifier_ = identifier;
        pendingInterruptionNote_ = interruptionNote;
    }
}

void CompletionNotice::settle(const TextInsertionPlan& settled, const QString& text) {
    const std::optional<QString> notice =
        std::exchange(pendingPasteNoticeIdentifier_, std::nullopt);
    const std::optional<QString> note = std::exchange(pendingInterruptionNote_, std::nullopt);
    const TextInsertionPlan::Copy* copy = settled.asCopy();
    if (copy != nullptr && notice) {
        notifications_.sendTranscriptionComplete(text, copy->reason.userFacingDetail(), notice,
                                                 note);
    }
}

} // namespace velmora
