/*
 * Checks the card the pill shows for a failed dictation, once for each display style, "panel" and
 * "notch". The fixture joins a real view to a harness-made state and records which windows the
 * card asks for instead of opening them. Most tests put a failure straight into the state and read
 * or click the resulting card, while the last one lets a refused start produce the failure. Clicks
 * travel back through the view, either to the recorded requests or to the recording state, and
 * screenshots are saved per style along the way.
 */
#include "Design/ComponentTestSupport.h"
#include "Models/AppStateHarness.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/RecordingPill/RecordingPillDismissButton.h"
#include "Velmora/Views/RecordingPill/RecordingPillErrorContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "VelmoraCore/Engines/TranscriptionError.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A failed dictation on a pill over a real application state, in either
// style.
class RecordingPillErrorContentTests : public ::testing::TestWithParam<const char*> {
protected:
    // The view is sized and shown before a test sets a failure, so the card is laid out at a known
    // width of 400.
    RecordingPillErrorContentTests() {
        view.resize(400, 200);
        view.show();
    }

    // Called from the initializer of the view, so it may use only members declared above it. The
    // callbacks hold this and append to the two vectors, and the style is read from the test
    // parameter whenever the view asks for it.
    RecordingPillView::Settings settings() {
        RecordingPillView::Settings result;
        result.clock = &harness.clock;
        result.revealFile = [](const std::filesystem::path&) {
        };
        result.displayStyleRaw = [] {
            return QString::fromLatin1(GetParam());
        };
        result.onOpenSettingsTab = [this](SettingsWindowTab tab,
                                          std::optional<SettingsWindowSectionTarget> section) {
            openedSettings.emplace_back(tab, section);
        };
        result.onOpenMainTab = [this](MainWindowTab tab) {
            openedTabs.push_back(tab);
        };
        return result;
    }

    // Puts the state into the given error and lets pending events run, so that the card has been
    // built and laid out before it is read. It dereferences errorContent(), so the pill must be
    // showing an error by then. Take the reference afresh after each change of state, as the tests
    // do.
    RecordingPillErrorContent& fail(const RecordingFailure& failure) {
        state.setRecordingState(RecordingState::error(failure));
        QApplication::processEvents();
        return *view.errorContent();
    }

    // Declared first, so the design system is set up before any widget is made and is torn down
    // after the view is gone.
    test::DesignSystemScope design;
    test::AppStateHarness harness;
    AppState& state = harness.makeState();
    std::vector<std::pair<SettingsWindowTab, std::optional<SettingsWindowSectionTarget>>>
        openedSettings;
    std::vector<MainWindowTab> openedTabs;
    RecordingPillView view{state, settings()};
};

TEST_P(RecordingPillErrorContentTests, EachFailureShowsItsHeaderAndRecovery) {
    // A row without a recovery title has no settings tab either, and one with a title must name a
    // tab, because the loop dereferences it after the click. Rows that leave out the screenshot
    // get nullptr and save none.
    struct Case {
        RecordingFailure failure;
        const char* title;
        const char* symbol;
        const char* recovery; // nullptr: no recovery button
        std::optional<SettingsWindowTab> settingsTab;
        const char* screenshot = nullptr;
    };
    // The two startFailed rows differ just in their text: the one that mentions the current input
    // device leads to the audio settings, while "device busy" gets no recovery button. The last
    // row starts from an engine exception, which covers the conversion into a failure as well.
    const Case cases[] = {
        {RecordingFailure::noSpeechDetected(), "No speech detected", "waveform.badge.minus",
         nullptr, std::nullopt},
        {RecordingFailure::networkUnavailable(), "Transcription Failed",
         "exclamationmark.triangle.fill", "Open Dictation Settings", SettingsWindowTab::voiceSetup},
        {RecordingFailure::startFailed(QStringLiteral("CURRENT INPUT DEVICE lost")),
         "Transcription Failed", "exclamationmark.triangle.fill", "Open Audio Devices",
         SettingsWindowTab::audio},
        {RecordingFailure::startFailed(QStringLiteral("device busy")), "Transcription Failed",
         "exclamationmark.triangle.fill", nullptr, std::nullopt},
        {RecordingFailure::microphonePermissionRequired(), "Transcription Failed",
         "exclamationmark.triangle.fill", "Open Permissions", SettingsWindowTab::advanced},
        // The refusals of a start that has no engine to transcribe with.
        {RecordingFailure::localModelRequired(), "Transcription Failed",
         "exclamationmark.triangle.fill", "Open Dictation Settings", SettingsWindowTab::voiceSetup},
        {RecordingFailure::missingAPIKey(QStringLiteral("Groq")), "Transcription Failed",
         "exclamationmark.triangle.fill", "Open AI & Modes", SettingsWindowTab::aiModes,
         "error-missing-key"},
        {RecordingFailure::from(
             std::make_exception_ptr(TranscriptionError::parakeetModelNotDownloaded())),
         "Transcription Failed", "exclamationmark.triangle.fill", "Open Speech Engine",
         SettingsWindowTab::voiceSetup, "error-parakeet-model"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.failure.message().toStdString());
        // Requests from the row before are dropped, so the size check after the click counts this
        // row's click alone.
        openedSettings.clear();
        RecordingPillErrorContent& card = fail(example.failure);
        EXPECT_EQ(view.currentContent(), &card);
        EXPECT_EQ(card.titleLabel()->text(), QString::fromUtf8(example.title));
        EXPECT_EQ(RecordingPillErrorContent::headerSymbol(example.failure),
                  QString::fromLatin1(example.symbol));
        // Silence is shown more quietly than a real failure: tertiary text colour for the header
        // and the pill's own border at half strength, against the error colour for the header and
        // at 0.2 for the border.
        const bool noSpeech = example.failure == RecordingFailure::noSpeechDetected();
        EXPECT_EQ(RecordingPillErrorContent::headerColor(example.failure),
                  noSpeech ? VLColor::textTertiary() : VLColor::error());
        EXPECT_EQ(view.borderColor(), noSpeech ? VLColor::withOpacity(VLColor::pillBorder(), 0.5)
                                               : VLColor::withOpacity(VLColor::error(), 0.2));
        EXPECT_EQ(card.message()->fullText(), example.failure.message());
        // Each of these explanations fits the style's lines whole.
        EXPECT_EQ(card.message()->text(), card.message()->fullText());
        EXPECT_TRUE(card.retryButton()->isVisibleTo(&card));
        // The style and the row's name both go into the file name, as in
        // RecordingPill-notch-error-missing-key, so the two runs do not overwrite each other.
        if (example.screenshot != nullptr) {
            dantrel::test::saveScreenshot(view, QStringLiteral("RecordingPill-%1-%2")
                                                    .arg(QString::fromLatin1(GetParam()),
                                                         QString::fromLatin1(example.screenshot)));
        }
        EXPECT_EQ(card.dismissButton()->accessibleName(), QStringLiteral("Dismiss error"));
        EXPECT_EQ(card.recoveryButton()->isVisibleTo(&card), example.recovery != nullptr);
        if (example.recovery != nullptr) {
            // Shown as written: an ampersand is no mnemonic.
            EXPECT_EQ(card.recoveryButton()->text(),
                      QString::fromUtf8(example.recovery).replace(u'&', QStringLiteral("&&")));
            // Qt takes a single ampersand in a button's text as the mark of a shortcut key. "Open
            // AI & Modes" is therefore held as "Open AI && Modes", which draws one ampersand and
            // sets no shortcut.
            EXPECT_TRUE(card.recoveryButton()->shortcut().isEmpty());
            card.recoveryButton()->click();
            ASSERT_EQ(openedSettings.size(), 1U);
            EXPECT_EQ(openedSettings.front().first, *example.settingsTab);
            EXPECT_EQ(view.currentContent(), &card); // stays while the window opens
        }
    }
}

// With a main window tab set and no settings tab, the click must reach the other callback, and the
// settings one must stay silent.
TEST_P(RecordingPillErrorContentTests, ARecoveryNamingAMainWindowTabOpensIt) {
    RecordingRecoveryAction action;
    action.title = QStringLiteral("Open Transcripts");
    action.mainWindowTab = MainWindowTab::history;
    RecordingPillErrorContent& card =
        fail(RecordingFailure::generic(QStringLiteral("The file could not be read."), action));
    card.recoveryButton()->click();
    EXPECT_EQ(openedTabs, std::vector<MainWindowTab>{MainWindowTab::history});
    EXPECT_TRUE(openedSettings.empty());
}

TEST_P(RecordingPillErrorContentTests, LongExplanationsStopAtTheStylesLineLimit) {
    const bool notch = QString::fromLatin1(GetParam()) == u"notch";
    // Sixty words from reason0 to reason59 make 529 characters once trimmed, far more than three
    // or four lines of this pill can hold.
    QString message;
    for (int index = 0; index < 60; ++index) {
        message += QStringLiteral("reason%1 ").arg(index);
    }
    RecordingPillErrorContent& card =
        fail(RecordingFailure::generic(message.trimmed(), std::nullopt));
    // The limit is the style's own: three lines in the notch, four in the panel. The shown text
    // then ends in an ellipsis (U+2026), while fullText() still has the whole message.
    EXPECT_EQ(card.message()->lineLimit(), notch ? 3 : 4);
    EXPECT_TRUE(card.message()->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(card.message()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    // QMargins runs left, top, right, bottom: 12 on every side in the notch, but 16 at the sides
    // and 8 above and below in the panel.
    const QMargins padding = card.layout()->contentsMargins();
    EXPECT_EQ(padding, notch ? QMargins(12, 12, 12, 12) : QMargins(16, 8, 16, 8));
    dantrel::test::saveScreenshot(
        view, QStringLiteral("RecordingPill-%1-error-long").arg(QString::fromLatin1(GetParam())));
}

// The two buttons are tried one after the other on the same pill, so this also shows that an error
// can appear again after a dismissal.
TEST_P(RecordingPillErrorContentTests, CloseReturnsToIdleAndRetryStartsAgain) {
    RecordingPillErrorContent& card = fail(RecordingFailure::networkUnavailable());
    dantrel::test::saveScreenshot(
        view, QStringLiteral("RecordingPill-%1-error").arg(QString::fromLatin1(GetParam())));
    card.dismissButton()->click();
    EXPECT_EQ(state.recordingState(), RecordingState::idle());

    fail(RecordingFailure::noSpeechDetected());
    dantrel::test::saveScreenshot(
        view,
        QStringLiteral("RecordingPill-%1-error-nospeech").arg(QString::fromLatin1(GetParam())));
    // The card is asked for again because the pill has been through idle since the first reference
    // was taken.
    view.errorContent()->retryButton()->click();
    // Just the departure from the old failure is checked; where the new start ends up depends on
    // the set-up.
    EXPECT_NE(state.recordingState(), RecordingState::error(RecordingFailure::noSpeechDetected()));
    // Cancels the dictation that the retry may have begun, so nothing is left running when the
    // fixture goes.
    state.cancelRecording(true);
}

// The failure is not set by hand here: startRecording() itself must refuse and put the error into
// the state, which ties the refusal to what the card shows.
TEST_P(RecordingPillErrorContentTests, TheHotkeyWithoutAModelShowsTheFailureWholeWithItsFix) {
    // No model on this computer, no cloud key: the start is refused.
    state.startRecording();
    QApplication::processEvents();
    // An assertion, because the next line dereferences a card that exists just when the start was
    // refused.
    ASSERT_EQ(state.recordingState(),
              RecordingState::error(RecordingFailure::localModelRequired()));
    RecordingPillErrorContent& card = *view.errorContent();
    ASSERT_EQ(view.currentContent(), &card);

    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("Transcription Failed"));
    EXPECT_EQ(card.message()->fullText(),
              QStringLiteral("Download a local voice quality profile so Dantrel has a whisper.cpp "
                             "fallback ready."));
    // A screen reader gets title and explanation in one value, joined by a colon, so the reason is
    // heard without moving into the card.
    EXPECT_EQ(view.recordingAccessibilityValue(),
              QStringLiteral("Transcription Failed: ") + card.message()->fullText());
    // The explanation is shown whole, and nothing of the card falls outside
    // the pill.
    EXPECT_EQ(card.message()->text(), card.message()->fullText());
    // The casts give the list one common element type, since the parts are of different widget
    // classes.
    for (const QWidget* part : {static_cast<const QWidget*>(card.titleLabel()),
                                static_cast<const QWidget*>(card.message()),
                                static_cast<const QWidget*>(card.recoveryButton()),
                                static_cast<const QWidget*>(card.retryButton())}) {
        // Maps the part's top left corner into the view's coordinates, the ones pillRect() uses,
        // and keeps its size. contains() then asks for the whole rectangle, so a button that
        // sticks out by a few pixels fails and is named by its object name.
        const QRectF inView(part->mapTo(&view, QPoint()), part->size());
        EXPECT_TRUE(view.pillRect().contains(inView)) << part->objectName().toStdString();
    }
    // Being inside the pill is not enough if the pill itself is taller than the widget, as its
    // lower part would be cut off.
    EXPECT_LE(view.pillRect().bottom(), view.height());
    EXPECT_TRUE(card.retryButton()->isVisibleTo(&card));
    // Looks for the retry by its handler and not by its title, so a change of wording does not
    // break this check.
    bool retryOffered = false;
    for (const RecordingPillAccessibilityActions::Action& action : view.accessibilityActions()) {
        retryOffered |= action.handler == RecordingPillAccessibilityActions::Handler::retry;
    }
    EXPECT_TRUE(retryOffered);
    dantrel::test::saveScreenshot(
        view,
        QStringLiteral("RecordingPill-%1-error-no-model").arg(QString::fromLatin1(GetParam())));

    // Visibility is asserted before the click, as click() would also work on a hidden button and
    // hide a layout that leaves the recovery out.
    ASSERT_TRUE(card.recoveryButton()->isVisibleTo(&card));
    EXPECT_EQ(card.recoveryButton()->text(), QStringLiteral("Open Dictation Settings"));
    card.recoveryButton()->click();
    ASSERT_EQ(openedSettings.size(), 1U);
    EXPECT_EQ(openedSettings.front().first, SettingsWindowTab::voiceSetup);
}

// Each test above runs twice. The string is handed to the view as the raw style and also ends up
// in the screenshot names, so a new style added here needs its own line limit and margins in the
// long explanation test, which treats whatever is not "notch" as the panel.
INSTANTIATE_TEST_SUITE_P(Styles, RecordingPillErrorContentTests,
                         ::testing::Values("panel", "notch"));

} // namespace
} // namespace velmora
