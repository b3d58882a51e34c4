#pragma once

#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// The title and detail line of the finished-state feedback. A title is a
// verb ("Done", "Saved", "Copied", ...) followed, when the delivered text has
// at least one word, by " · ", the count and " words" (also for one word).
struct CompletionSummary {
    QString title;
    std::optional<QString> detail;

    static inline const QString pasteDetail = QStringLiteral(
        "Sending text to the target app. If it does not appear, it is still saved in Library.");
    // While the desktop's dialog asks whether the program may type (the text
    // is on the clipboard already); the paste's outcome replaces it.
    static inline const QString waitingDetail =
        QStringLiteral("Waiting for your desktop to allow typing…");

    // The verb with the word-count suffix.
    static QString makeCompletionTitle(qsizetype wordCount, const QString& verb);
    // What a delivery plan shows: "Insert queued" for a paste, the copy
    // reason's title and detail for a copy, "Done" without detail for none.
    static CompletionSummary forPlan(const TextInsertionPlan& plan, qsizetype wordCount);
    // What the finished pill says beside its mark when the text was only
    // copied, or waits for the desktop: a copy's detail or waitingDetail;
    // none for any other detail.
    static std::optional<QString> clipboardNote(const std::optional<QString>& detail);
    // Whether the detail says the paste waits for the desktop's dialog.
    static bool isWaiting(const std::optional<QString>& detail) { return detail == waitingDetail; }

    bool operator==(const CompletionSummary&) const = default;
};

} // namespace velmora
