/*
 * Checks how StandardTranscriptionOutputCoordinator delivers a finished dictation: into running
 * notes, or through context capture, capitalization and insertion, followed by a summary.
 * RecordedOperations supplies the operations, logs each call as a line of text and answers from
 * fields that a test sets beforehand. A test builds a request with requestFor, passes it to
 * complete, and compares the log, the stored insertion arguments and the returned outcome. Since
 * one log covers all operations, comparing it in full checks both the order and the absence of
 * further calls.
 */
#include "VelmoraCore/Dictation/StandardTranscriptionOutputCoordinator.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The request starts in the editor while the capture reports the browser. Two different targets
// let a test see whether the original and the current one were swapped.
const TextInsertionTargetSnapshot editor{4242, QStringLiteral("org.gnome.TextEditor"),
                                         QStringLiteral("Text Editor")};
const TextInsertionTargetSnapshot browser{77, QStringLiteral("firefox"), QStringLiteral("Firefox")};

// Operations that write down every call, in order, and answer as scripted.
class RecordedOperations {
public:
    // Answer of appendToRunningNotes; true means the notes took the text and nothing is left to
    // insert.
    bool runningNotesTakeIt = false;
    // Read when insertText runs, not when make() builds the operations, because the lambda goes
    // through this.
    TextInsertionPlan plan = TextInsertionPlan::paste(QString(), std::nullopt, false, false);
    QStringList calls;
    std::optional<TextInsertionTargetSnapshot> insertedOriginal;
    std::optional<TextInsertionTargetSnapshot> insertedCurrent;
    bool insertedAutoPaste = false;
    bool insertedSubmit = false;

    // The lambdas write into this object, so it must outlive the coordinator that is returned.
    StandardTranscriptionOutputCoordinator make() {
        StandardTranscriptionOutputCoordinator::Operations operations;
        operations.appendToRunningNotes = [this](const QString& text) {
            calls << QStringLiteral("append ") + text;
            return runningNotesTakeIt;
        };
        operations.captureInsertionContext = [this] {
            calls << QStringLiteral("capture");
            return StandardTranscriptionOutputCoordinator::InsertionContext{
                QStringLiteral("Dear Sam, thanks for"), browser};
        };
        operations.applySmartCapitalization = [this](const QString& text,
                                                     const std::optional<QString>& field) {
            calls << QStringLiteral("capitalize ") + text + QStringLiteral(" after ") +
                         field.value_or(QString());
            // Lowercasing everything is a visible mark: "Great news" turns into "great news", so
            // the insert entry tells whether this step ran.
            return text.toLower();
        };
        operations.insertText =
            [this](const QString& text, bool autoPaste, bool submit,
                   const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                   const std::optional<TextInsertionTargetSnapshot>& currentTarget) {
                calls << QStringLiteral("insert ") + text;
                // The flags and targets are stored apart from the log, so tests that compare only
                // the log text are not affected by them.
                insertedAutoPaste = autoPaste;
                insertedSubmit = submit;
                insertedOriginal = originalTarget;
                insertedCurrent = currentTarget;
                return plan;
            };
        operations.updateCompletionSummary = [this](const QString& title,
                                                    const std::optional<QString>& detail) {
            // A missing detail is logged as "-", which keeps it apart from an empty one.
            calls << QStringLiteral("summary ") + title + QStringLiteral(" | ") +
                         detail.value_or(QStringLiteral("-"));
        };
        operations.clearOriginalTarget = [this] {
            calls << QStringLiteral("clear target");
        };
        operations.generateSmartModePreview = [this](const QString& raw) {
            calls << QStringLiteral("preview ") + raw;
        };
        return StandardTranscriptionOutputCoordinator(std::move(operations));
    }
};

// Paste and submit are switched on and the original target is the editor; the other fields keep
// the defaults of Request, and a test changes only what it is about.
StandardTranscriptionOutputCoordinator::Request requestFor(const QString& text) {
    StandardTranscriptionOutputCoordinator::Request request;
    request.text = text;
    request.autoPaste = true;
    request.submitAfterInsertion = true;
    request.originalTarget = editor;
    return request;
}

// Once the notes accept the text, only the summary and the clearing of the target follow. The log
// holds no capture, insertion or preview, and the outcome carries no plan.
TEST(StandardTranscriptionOutputCoordinatorTest, RunningNotesEndTheDeliveryBeforeAnyCapture) {
    RecordedOperations recorded;
    recorded.runningNotesTakeIt = true;
    const StandardTranscriptionOutputCoordinator coordinator = recorded.make();

    const auto outcome = coordinator.complete(requestFor(QStringLiteral("Buy more coffee")));

    EXPECT_EQ(outcome, (StandardTranscriptionOutputCoordinator::Outcome{std::nullopt, true}));
    EXPECT_EQ(recorded.calls,
              QStringList({QStringLiteral("append Buy more coffee"),
                           QStringLiteral("summary Saved · 3 words | Added to running notes."),
                           QStringLiteral("clear target")}));
}

// The field's text reaches the capitalization, and its result is what gets inserted. The preview
// still receives "Great news" as it was dictated, so the changed text must not replace the
// original on the way.
TEST(StandardTranscriptionOutputCoordinatorTest,
     APasteIsCapitalizedForTheFieldButPreviewedAsDictated) {
    RecordedOperations recorded;
    recorded.plan =
        TextInsertionPlan::paste(QStringLiteral("great news"), std::nullopt, false, true);
    const StandardTranscriptionOutputCoordinator coordinator = recorded.make();

    const auto outcome = coordinator.complete(requestFor(QStringLiteral("Great news")));

    EXPECT_EQ(outcome.plan, recorded.plan);
    EXPECT_FALSE(outcome.usedRunningNotes);
    // The target is cleared only after the insertion, which still needs it, and the preview comes
    // last.
    EXPECT_EQ(recorded.calls,
              QStringList({
                  QStringLiteral("append Great news"),
                  QStringLiteral("capture"),
                  QStringLiteral("capitalize Great news after Dear Sam, thanks for"),
                  QStringLiteral("insert great news"),
                  QStringLiteral("summary Insert queued · 2 words | Sending text to the target "
                                 "app. If it does not appear, it is still saved in Library."),
                  QStringLiteral("clear target"),
                  QStringLiteral("preview Great news"),
              }));
    EXPECT_TRUE(recorded.insertedAutoPaste);
    EXPECT_TRUE(recorded.insertedSubmit);
    // The original target comes from the request and the current one from the capture made just
    // before the insertion.
    EXPECT_EQ(recorded.insertedOriginal, editor);
    EXPECT_EQ(recorded.insertedCurrent, browser);
}

TEST(StandardTranscriptionOutputCoordinatorTest,
     AutoPasteNeedsAllThreeSwitchesAndCapitalizationItsOwn) {
    struct Case {
        bool clipboardOnly;
        bool autoPaste;
        bool autoPasteSetting;
        bool smartCapitalization;
        bool pastes;
        bool capitalizes;
    };
    // Columns follow the fields of Case. Pasting requires clipboardOnly off and both paste
    // switches on; changing any one of them, as in the second to fourth rows, turns pasting off
    // and capitalization with it. The last row pastes but leaves the text as dictated, because
    // only the capitalization switch is off.
    const std::vector<Case> cases{
        {false, true, true, true, true, true},    {true, true, true, true, false, false},
        {false, false, true, true, false, false}, {false, true, false, true, false, false},
        {false, true, true, false, true, false},
    };
    for (const Case& example : cases) {
        RecordedOperations recorded;
        // The plan is a copy in every case, so the summary stays the same and only the arguments
        // of the insertion vary.
        recorded.plan = TextInsertionPlan::copy(QStringLiteral("x"),
                                                TextInsertionFallbackReason::autoPasteDisabled());
        const StandardTranscriptionOutputCoordinator coordinator = recorded.make();
        auto request = requestFor(QStringLiteral("Great news"));
        request.clipboardOnly = example.clipboardOnly;
        request.autoPaste = example.autoPaste;
        request.autoPasteAfterTranscriptionEnabled = example.autoPasteSetting;
        request.smartCapitalizationEnabled = example.smartCapitalization;

        coordinator.complete(request);

        // Set after the run so that a failing check prints the finished log.
        SCOPED_TRACE(recorded.calls.join(QStringLiteral("; ")).toStdString());
        EXPECT_EQ(recorded.insertedAutoPaste, example.pastes);
        // The context is captured even when nothing will be pasted.
        EXPECT_EQ(recorded.calls.contains(QStringLiteral("capture")), true);
        // Without capitalization the entry reads "insert Great news", which this case-sensitive
        // lookup does not match.
        EXPECT_EQ(recorded.calls.contains(QStringLiteral("insert great news")),
                  example.capitalizes);
        // The count of 2 belongs to the dictated text; the plan's own text "x" would give 1.
        EXPECT_EQ(recorded.calls.contains(QStringLiteral("summary Copied · 2 words | Copied to "
                                                         "clipboard. Press Ctrl+V to paste it "
                                                         "where you want.")),
                  true);
    }
}

TEST(StandardTranscriptionOutputCoordinatorTest, EveryPlanHasItsSummary) {
    struct Case {
        TextInsertionPlan plan;
        QString summary;
    };
    // A plan of none has no detail, hence the "-". The message about moved focus takes its two
    // names from the snapshots in the fallback reason, and a count of one uses the singular
    // "word".
    const std::vector<Case> cases{
        {TextInsertionPlan::none(), QStringLiteral("summary Done | -")},
        {TextInsertionPlan::copy(
             QStringLiteral("x"),
             TextInsertionFallbackReason::targetApplicationChanged(editor, browser)),
         QStringLiteral("summary Copied instead of pasted · 1 word | Copied to clipboard because "
                        "focus moved from Text Editor to Firefox.")},
        {TextInsertionPlan::copy(QStringLiteral("x"),
                                 TextInsertionFallbackReason::focusedTextFieldUnavailable()),
         QStringLiteral("summary Copied instead of pasted · 1 word | Copied to clipboard because "
                        "the focused field did not accept direct insertion.")},
    };
    for (const Case& example : cases) {
        RecordedOperations recorded;
        recorded.plan = example.plan;
        const StandardTranscriptionOutputCoordinator coordinator = recorded.make();
        coordinator.complete(requestFor(QStringLiteral("Word")));
        EXPECT_TRUE(recorded.calls.contains(example.summary))
            << recorded.calls.join(QStringLiteral("; ")).toStdString();
    }
}

} // namespace
} // namespace velmora
