/*
 * Runs a table of recording states through forState, with one mode and one hotkey for the whole
 * table, and compares the symbol, tint and tooltip that come back. Of these rows, only idle shows
 * the hotkey, while idle, recording and paused name the mode. The accessibility help is checked
 * separately, since it takes just a hotkey.
 */
#include "Velmora/App/AppStatusItemPresentation.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AppStatusItemPresentationTest, EachStateHasItsSymbolTintAndTooltip) {
    const QString mode = QStringLiteral("Email");
    const QString hotkey = QStringLiteral("⌥ Space");
    struct Case {
        RecordingState state;
        AppStatusItemPresentation expected;
    };
    // Idle and starting share a symbol, so tint and tooltip must tell them apart. The two error
    // rows carry different failures but expect identical results.
    const QList<Case> cases{
        {RecordingState::idle(),
         {"waveform.circle", std::nullopt, "Dantrel - Email mode (⌥ Space)"}},
        {RecordingState::starting(),
         {"waveform.circle", VLColor::processingBlue(), "Starting recording…"}},
        {RecordingState::recording(),
         {"waveform.circle.fill", VLColor::primary(), "Recording — Email mode"}},
        {RecordingState::paused(),
         {"pause.circle.fill", VLColor::warning(), "Paused — Email mode"}},
        {RecordingState::processing(),
         {"ellipsis.circle", VLColor::processingBlue(), "Processing transcription…"}},
        {RecordingState::complete(),
         {"checkmark.circle.fill", VLColor::success(), "Transcription complete"}},
        {RecordingState::error(RecordingFailure::noSpeechDetected()),
         {"exclamationmark.circle", VLColor::error(), "Dantrel - Error occurred"}},
        {RecordingState::error(RecordingFailure::localModelRequired()),
         {"exclamationmark.circle", VLColor::error(), "Dantrel - Error occurred"}},
    };
    for (const Case& test : cases) {
        const AppStatusItemPresentation presentation =
            AppStatusItemPresentation::forState(test.state, mode, hotkey);
        EXPECT_EQ(presentation, test.expected) << test.expected.toolTip.toStdString();
        // Equality would still pass if both sides held the same unknown symbol name, so the name
        // is also looked up.
        EXPECT_TRUE(SymbolIcon::contains(presentation.symbolName));
    }
    EXPECT_EQ(AppStatusItemPresentation::accessibilityHelp(QStringLiteral("Alt+Space")),
              "Click to open Dantrel popover. Alt+Space to record.");
    // A second chord proves the text follows its argument.
    EXPECT_EQ(AppStatusItemPresentation::accessibilityHelp(QStringLiteral("Ctrl+Shift+R")),
              "Click to open Dantrel popover. Ctrl+Shift+R to record.");
}

} // namespace
} // namespace velmora
