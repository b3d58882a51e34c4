#pragma once

#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"
#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// Delivers the final text of a standard dictation: appended to the running
// notes when they take it, else inserted into the recording's target
// application (or left on the clipboard). It writes the completion summary
// that says which, forgets the recording's target and asks for the Smart
// mode's preview of what was dictated.
//
// It holds nothing but its operations, given once when it is built; the
// owner's operations do nothing (and answer their empty value) once the
// owner is gone. Main thread only.
class StandardTranscriptionOutputCoordinator final {
public:
    // Where the caret is and who is in front, at delivery.
    struct InsertionContext {
        // The focused field's nearby text, as the capture reports it.
        std::optional<QString> nearbyText;
        // The frontmost application; all fields empty when none was found,
        // absent only when the owner is gone.
        std::optional<TextInsertionTargetSnapshot> currentTarget;

        bool operator==(const InsertionContext&) const = default;
    };

    // One delivery.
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

    // What the delivery asks of its owner, in the order it may ask.
    struct Operations {
        // True when the text went to the running notes.
        std::function<bool(const QString& text)> appendToRunningNotes;
        std::function<InsertionContext()> captureInsertionContext;
        std::function<QString(const QString& text, const std::optional<QString>& existingFieldText)>
            applySmartCapitalization;
        // Plans the insertion, pastes or copies, and returns the plan.
        std::function<TextInsertionPlan(
            const QString& text, bool autoPaste, bool submitAfterInsertion,
            const std::optional<TextInsertionTargetSnapshot>& originalTarget,
            const std::optional<TextInsertionTargetSnapshot>& currentTarget)>
            insertText;
        // The title first, then the detail.
        std::function<void(const QString& title, const std::optional<QString>& detail)>
            updateCompletionSummary;
        // Forgets the recording's output target.
        std::function<void()> clearOriginalTarget;
        std::function<void(const QString& rawText)> generateSmartModePreview;
    };

    static inline const QString runningNotesDetail = QStringLiteral("Added to running notes.");

    explicit StandardTranscriptionOutputCoordinator(Operations operations);

    // Pastes only when the clipboard-only setting is off and both the caller
    // and the auto-paste setting ask for it; capitalises for the field only
    // then. The preview gets the text as dictated.
    Outcome complete(const Request& request) const;

private:
    const Operations operations_;
};

} // namespace velmora
