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
// note first. The notice of a paste waits until the paste settles, so that
// it never claims a delivery still waiting on the desktop (its permission
// dialog): a paste that went out is announced as complete, one that no road
// carried as the copy it became. Main thread only.
class CompletionNotice final {
public:
    CompletionNotice(NotificationManager& notifications, std::function<bool()> isApplicationActive);

    // Posts the notice for text delivered by plan (none: to the running
    // notes), or for a paste keeps it until settle(); an earlier paste's
    // notice still kept is dropped. interruptionNote: what the take's
    // interruption left to say.
    void post(const QString& text, const std::optional<TextInsertionPlan>& plan,
              const std::optional<QString>& interruptionNote = std::nullopt);
    // What the pending paste came to: its notice is posted for it. Nothing
    // without a pending paste.
    void settle(const TextInsertionPlan& settled);

private:
    // A paste still on its way whose notice waits, with the text and the
    // note it names.
    struct PendingPaste {
        QString text;
        std::optional<QString> interruptionNote;
    };

    void send(const QString& text, const TextInsertionPlan::Copy* copy,
              const std::optional<QString>& interruptionNote);

    NotificationManager& notifications_;
    const std::function<bool()> isApplicationActive_;
    std::optional<PendingPaste> pendingPaste_;
};

} // namespace velmora
