/*
 * Checks how the stored output settings become a destination, a reliability line, a paste delay
 * and a footer. Tests build a State through stateWith() and pass it to free functions that return
 * a value to compare. Running notes come before clipboard-only mode, and cursor insertion is what
 * remains when neither is on. The permission, the insertion method and the delay matter just for
 * that last case.
 */
#include "VelmoraCore/Settings/General/TextDestination.h"
#include "VelmoraCore/Settings/General/TextOutputPresentationSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

using namespace TextOutputPresentationSupport;
using Tone = PasteReliability::Tone;

// Starts from a default State and lets the callable change it by reference, so a row spells out
// only the fields that matter to it.
template <typename Change>
State stateWith(Change change) {
    State state;
    change(state);
    return state;
}

TEST(TextDestinationTests, ReadingPrefersNotesThenClipboardAndWritingLeavesExactlyOneFlag) {
    // The notes flag is the first argument and the clipboard flag the second. Both can be true in
    // stored settings, and notes then win.
    EXPECT_EQ(textDestination(false, false), TextDestination::paste);
    EXPECT_EQ(textDestination(false, true), TextDestination::clipboard);
    EXPECT_EQ(textDestination(true, false), TextDestination::notes);
    EXPECT_EQ(textDestination(true, true), TextDestination::notes);

    // The flags stand in the order paste, clipboard, notes. Writing sets one and clears the other
    // two, so a conflict such as the one read above can't be written.
    EXPECT_EQ(flags(TextDestination::paste), (TextDestinationFlags{true, false, false}));
    EXPECT_EQ(flags(TextDestination::clipboard), (TextDestinationFlags{false, true, false}));
    EXPECT_EQ(flags(TextDestination::notes), (TextDestinationFlags{false, false, true}));

    // Each destination must survive being stored as its raw value and read back.
    for (const TextDestination destination : allTextDestinations) {
        EXPECT_EQ(textDestinationFromRawValue(toRawValue(destination)), destination);
    }
    // Text that is no raw value gives nothing, rather than a destination picked as a default.
    EXPECT_EQ(textDestinationFromRawValue(QStringLiteral("Paste")), std::nullopt);
}

TEST(TextOutputPresentationSupportTests, AccessibilityIsNeededOnlyToInsertAtTheCursor) {
    struct Case {
        const char* name;
        State state;
        bool needed;
    };
    // Any status but granted needs attention when text goes to the cursor. The last two rows leave
    // the permission at its default and still need none, because they don't insert.
    const Case cases[] = {
        {"insert, not determined",
         stateWith([](State& s) { s.accessibility = PermissionStatus::notDetermined; }), true},
        {"insert, denied", stateWith([](State& s) { s.accessibility = PermissionStatus::denied; }),
         true},
        {"insert, restricted",
         stateWith([](State& s) { s.accessibility = PermissionStatus::restricted; }), true},
        {"insert, granted",
         stateWith([](State& s) { s.accessibility = PermissionStatus::granted; }), false},
        {"clipboard only", stateWith([](State& s) { s.clipboardOnly = true; }), false},
        {"running notes", stateWith([](State& s) { s.runningNotesEnabled = true; }), false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(needsAccessibilityForInsert(item.state), item.needed) << item.name;
    }
}

TEST(TextOutputPresentationSupportTests, TheFirstMatchingLineDecidesTheReliability) {
    struct Case {
        const char* name;
        State state;
        PasteReliability expected;
    };
    const QString automatic = QStringLiteral("Automatic paste reliability");
    const QString check = QStringLiteral("checkmark.circle.fill");

    // The rows follow the order of decision: notes, clipboard only, lack of access, then the
    // insertion method. An earlier match hides all that comes after it.
    const Case cases[] = {
        {"notes win over everything",
         stateWith([](State& s) {
             s.runningNotesEnabled = true;
             // Both modes are on, so this row fails if the clipboard is looked at first.
             s.clipboardOnly = true;
         }),
         {QStringLiteral("note.text"), Tone::success, QStringLiteral("Running Notes mode"),
          QStringLiteral("New transcripts append to your notes file; no cursor paste is "
                         "attempted.")}},
        {"clipboard only",
         stateWith([](State& s) { s.clipboardOnly = true; }),
         {QStringLiteral("doc.on.doc"), Tone::success, QStringLiteral("Clipboard-only mode"),
          QStringLiteral("New transcripts stay on the clipboard until you paste manually.")}},
        {"no Accessibility",
         stateWith([](State& s) { s.accessibility = PermissionStatus::denied; }),
         {QStringLiteral("exclamationmark.triangle.fill"), Tone::warning,
          QStringLiteral("Paste access needs attention"),
          QStringLiteral("Dantrel will copy instead of insert until paste access is enabled.")}},
        {"clipboard shortcut",
         stateWith([](State& s) {
             // Access is granted in this row and in those after it, since the warning would
             // otherwise be chosen before the method and the delay are looked at.
             s.accessibility = PermissionStatus::granted;
             s.textInsertionMethodRaw = QStringLiteral("clipboardShortcut");
             s.storedPasteDelay = 150;
         }),
         {check, Tone::success, QStringLiteral("Clipboard shortcut paste"),
          QStringLiteral("Uses Ctrl+V after 150 ms, then restores the clipboard when enabled.")}},
        {"fraction dropped",
         stateWith([](State& s) {
             s.accessibility = PermissionStatus::granted;
             // The text cuts the fraction off instead of rounding: 62.9 reads as 62, not 63.
             s.storedPasteDelay = 62.9;
         }),
         {check, Tone::success, automatic,
          QStringLiteral("Tries direct insertion first, falls back to Ctrl+V after 62 ms.")}},
        {"above the maximum, unknown method",
         stateWith([](State& s) {
             s.accessibility = PermissionStatus::granted;
             // An unknown method is treated as the automatic one.
             s.textInsertionMethodRaw = QStringLiteral("typing");
             // The upper limit is 1000 ms, so 5000 is shown as 1000.
             s.storedPasteDelay = 5000;
         }),
         {check, Tone::success, automatic,
          QStringLiteral("Tries direct insertion first, falls back to Ctrl+V after 1000 ms.")}},
        {"not a number",
         stateWith([](State& s) {
             s.accessibility = PermissionStatus::granted;
             // NaN compares false with both limits, so clamping alone wouldn't catch it; the
             // default of 50 takes its place.
             s.storedPasteDelay = std::numeric_limits<double>::quiet_NaN();
         }),
         {check, Tone::success, automatic,
          QStringLiteral("Tries direct insertion first, falls back to Ctrl+V after 50 ms.")}},
        {"negative",
         stateWith([](State& s) {
             s.accessibility = PermissionStatus::granted;
             // A negative delay is a number below the range, so it moves to the limit 0 and not to
             // the default of 50.
             s.storedPasteDelay = -5;
         }),
         {check, Tone::success, automatic,
          QStringLiteral("Tries direct insertion first, falls back to Ctrl+V after 0 ms.")}},
        {"absent",
         stateWith([](State& s) { s.accessibility = PermissionStatus::granted; }),
         {check, Tone::success, automatic,
          QStringLiteral("Tries direct insertion first, falls back to Ctrl+V after 50 ms.")}},
    };
    for (const Case& item : cases) {
        // Symbol, tone, title and detail are compared together.
        EXPECT_EQ(pasteReliability(item.state), item.expected) << item.name;
    }
}

TEST(TextOutputPresentationSupportTests, DelaysAreShownAndStoredWithinTheirRange) {
    // Infinity counts as no usable number. It gives the default of 50, unlike 5000, which is
    // finite and moves to the upper limit.
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(displayedPasteDelay(std::nullopt), 50);
    EXPECT_EQ(displayedPasteDelay(std::numeric_limits<double>::quiet_NaN()), 50);
    EXPECT_EQ(displayedPasteDelay(infinity), 50);
    EXPECT_EQ(displayedPasteDelay(-5), 0);
    EXPECT_EQ(displayedPasteDelay(5000), 1000);
    // The value keeps its fraction here; it is dropped when the reliability text is made.
    EXPECT_EQ(displayedPasteDelay(62.9), 62.9);
    // Storing follows the same range, so 1200 is saved as 1000.
    EXPECT_EQ(storablePasteDelay(1200), 1000);
    // Negative infinity becomes 50 and not the lower limit 0, because it is refused before any
    // clamping could apply.
    EXPECT_EQ(storablePasteDelay(-infinity), 50);
}

TEST(TextOutputPresentationSupportTests, TheFooterFollowsTheDestination) {
    // With both modes on, the footer speaks of the file, in step with the reliability line for the
    // same state.
    EXPECT_EQ(footer(stateWith([](State& s) {
                  s.runningNotesEnabled = true;
                  s.clipboardOnly = true;
              })),
              QStringLiteral("Each transcription is appended to a file. Great for journaling, "
                             "brainstorming, and meeting notes."));
    EXPECT_EQ(footer(stateWith([](State& s) { s.clipboardOnly = true; })),
              QStringLiteral("Transcriptions are copied to the clipboard. Paste manually with "
                             "Ctrl+V when you are ready."));
    // The default State has neither mode on, so the footer describes insertion at the cursor.
    EXPECT_EQ(footer({}), QStringLiteral("Transcriptions insert right at your cursor once "
                                         "paste access is on \u2014 it's the one permission that "
                                         "enables direct insertion. Until then, text is copied to "
                                         "the clipboard."));
}

} // namespace
} // namespace velmora
