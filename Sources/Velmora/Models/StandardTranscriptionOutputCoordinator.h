#pragma once

#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"
#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// Delivers the final text of a standard dictation: appended to the running
// notes when they are on and the append works, else inserted into the
// recording's target application (or left on the clipboard), and says so in
// the completion summary. Holds nothing but the operations it was built
// with; the application state supplies them, each holding the state weakly.
// Main thread only.
class StandardTranscriptionOutputCoordinator final {
public:
    // Where the caret is and who is in front, at delivery.
    struct InsertionContext {
        // The focused field's nearby text, as the capture reports it.
        std::optional<QString> nearbyText;
        // The frontmost application; all fields empty when none was found,
        // absent only when the state is gone.
        std::optional<TextInsertionTargetSnapshot> currentTarget;

        bool operator==(const InsertionContext&) const = default;
    };

    struct Operations {
        // True when the text went to the running notes.
        std::function<bool(const QString& text)> appendToRunningNotes;
        std::function<InsertionContext()> captureInsertionContext;
        std::function<QString(const QString& text, const std::optional<QString>& existingFieldText)>
            applySmartCapitalization;
        std::function<TextInsertionPlan(
            const QString& text, bool autoPaste, bool submitAfterInsertion,
            const std::optional<TextInsertionTargetSnapshot>& originalTarget,
            const std::optional<TextInsertionTargetSnapshot>& currentTarget)>
            insertText;
        std::function<void(const QString& title, const std::optional<QString>& detail)>
            updateCompletionSummary;
        std::function<void()> clearOriginalTarget;
        std::function<void(const QString& rawText)> generateSmartModePreview;
    };

    struct Request {
        QString text;
        // The caller asks for insertion into the target.
        bool autoPaste = false;
        // Return after the paste.
        bool submitAfterInsertion = false;
        // The recording's output target.
        std::optional<TextInsertionTargetSnapshot> originalTarget;
        bool clipboardOnly = false;
        bool autoPasteAfterTranscriptionEnabled = true;
        bool smartCapitalizationEnabled = true;
    };

    struct Outcome {
        // Absent exactly when the text went to the running notes.
        std::optional<TextInsertionPlan> plan;
        bool usedRunningNotes = false;

        bool operator==(const Outcome&) const = default;
    };

    static inline const QString runningNotesDetail = QStringLiteral("Added to running notes.");

    explicit StandardTranscriptionOutputCoordinator(Operations operations);

    // Delivers one text; see the class comment.
    Outcome complete(const Request& request) const;

private:
    const Operations operations_;
};

} // namespace velmora
