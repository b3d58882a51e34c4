#pragma once

#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class NotificationManager;

// The desktop notice that a dictation finished, posted while this program is
// not in front; a copy says so before the preview. A take the microphone's
// loss cut short is always announced, under the program's name, with its
// note first. The notice of a paste still on its way is kept until the
// paste settles, and is corrected into a copy's when no road carried the
// keystroke. Main thread only.
class CompletionNotice final {
public:
    CompletionNotice(NotificationManager& notifications, std::function<bool()> isApplicationActive);

    // Posts the notice for text delivered by plan (none: to the running
    // notes), forgetting any earlier paste's. interruptionNote: what the
    // take's interruption left to say.
    void post(const QString& text, const std::optional<TextInsertionPlan>& plan,
              const std::optional<QString>& interruptionNote = std::nullopt);
    // What the pending paste came to: a copy replaces its notice with the
    // copy's, naming text. Forgets the pending paste either way.
    void settle(const TextInsertionPlan& settled, const QString& text);

private:
    NotificationManager& notifications_;
    const std::function<bool()> isApplicationActive_;
    // The notice of a paste still on its way, and the note it led with.
    std::optional<QString> pendingPasteNoticeIdentifier_;
    std::optional<QString> pendingInterruptionNote_;
};

} // namespace velmora
