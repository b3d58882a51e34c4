// The lower half of the Dictation home: the active mode and its chips, the
// mode guide, the capabilities, the last result with the Smart mode's
// preview, the empty card and the Library's statistics.
#include "Services/PrivateDisplayRerun.h"
#include "Velmora/Design/HoverChip.h"
#include "Velmora/Design/StatBadge.h"
#include "Velmora/Design/VLHoverStyle.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Services/QtClipboardPasteboard.h"
#include "Velmora/Views/Home/HomeCapabilitiesStrip.h"
#include "Velmora/Views/Home/HomeEmptyResultCard.h"
#include "Velmora/Views/Home/HomeLastResultSection.h"
#include "Velmora/Views/Home/HomeModeControlCard.h"
#include "Velmora/Views/Home/HomeModeGuide.h"
#include "Velmora/Views/Home/HomeSmartPreviewCard.h"
#include "Velmora/Views/Home/HomeStatisticsCard.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "Views/Home/MainWindowHomeViewFixture.h"
#include "Views/RecordingPill/GeneralPasteboardScope.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using test::saveHome;
using MainWindowHomeResultsTest = test::MainWindowHomeViewFixture;

// Keeps the menu's order, so comparing the list checks both the wording and the sequence of the
// actions.
QStringList actionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << action->text();
    }
    return texts;
}

TEST_F(MainWindowHomeResultsTest, EmptyHomeShowsTheFloatingEmptyCardOnly) {
    // A preview without a last text is never offered.
    state.setSmartModePreview(QStringLiteral("A cleaner sentence."));
    MainWindowHomeView& home = show(environment());
    // isVisibleTo(&home) asks whether a card would show if the home did, so the result does not
    // depend on the window being on screen.
    EXPECT_TRUE(home.emptyResultCard().isVisibleTo(&home));
    EXPECT_FALSE(home.lastResultSection().isVisibleTo(&home));
    EXPECT_FALSE(home.smartPreviewCard().isVisibleTo(&home));
    EXPECT_FALSE(home.statisticsCard().isVisibleTo(&home));
    // Only the ends of the hint are fixed here; the text between them is left open.
    EXPECT_TRUE(home.emptyResultCard().hint().text().startsWith(QStringLiteral("Press ")));
    EXPECT_TRUE(
        home.emptyResultCard().hint().text().endsWith(QStringLiteral(" to start recording")));
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-empty")));

    ASSERT_TRUE(home.emptyResultCard().isFloating());
    // The float follows the harness clock, so advancing it moves the icon without real waiting.
    // After 3.5 s the icon is at its full lift, compared with a tolerance because the offset is a
    // computed double.
    harness.clock.advance(3500ms);
    EXPECT_NEAR(home.emptyResultCard().iconOffset(), HomeEmptyResultCard::floatingLift, 1e-9);

    MainWindowHomeView::Environment still = environment();
    still.reduceMotion = true;
    MainWindowHomeView& reduced = show(std::move(still));
    // Half the time used above, when a floating icon would be on its way; with reduced motion it
    // has to stay at exactly 0.
    harness.clock.advance(1750ms);
    EXPECT_DOUBLE_EQ(reduced.emptyResultCard().iconOffset(), 0.0);
}

// Follows one result through its texts, its Copy button, its context menu and the New Recording
// button. The steps build on each other: the clipboard content and the clock carry over from one
// to the next.
TEST_F(MainWindowHomeResultsTest, LastResultCopiesOncePerFeedbackAndInsertsAgain) {
    // The test ends here without failing when this is false, since what follows overwrites the
    // desktop's clipboard.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }

    const QString text = QStringLiteral("Send the revised budget to Priya before Thursday.");
    state.setLastTranscription(text);
    state.setCompletionTitle(QString());
    MainWindowHomeView& home = show(environment());
    HomeLastResultSection& result = home.lastResultSection();
    ASSERT_TRUE(result.isVisibleTo(&home));
    EXPECT_FALSE(home.emptyResultCard().isVisibleTo(&home));
    // Send, the, revised, budget, to, Priya, before, Thursday: eight words.
    EXPECT_EQ(result.wordCount().text(), QStringLiteral("8 words"));
    // The badge is drawn even without a title; no detail gives the default line.
    EXPECT_TRUE(result.outcomeBadge().isVisibleTo(&home));
    EXPECT_GT(result.outcomeBadge().width(), 0);
    EXPECT_EQ(result.detail().text(),
              QStringLiteral("Useful when you want to copy or quickly sanity-check the latest "
                             "result."));
    // A detail that is set but empty is shown as empty; only an unset one gives the default line
    // checked above.
    state.setCompletionDetail(QString());
    EXPECT_EQ(result.detail().text(), QString());
    EXPECT_EQ(result.newRecordingButton().toolTip(),
              QStringLiteral("Start a new recording (Ctrl+R)"));
    EXPECT_EQ(result.copyButton().toolTip(),
              QStringLiteral("Copy transcription to clipboard (Ctrl+C)"));

    // Copies go to the desktop's clipboard, read back through Qt.
    const test::GeneralPasteboardScope desktopClipboard(std::make_shared<QtClipboardPasteboard>());
    QClipboard& clipboard = *QGuiApplication::clipboard();
    // A different text goes in first, so the wait below can only end through the copy.
    clipboard.setText(QStringLiteral("before"));
    result.copyButton().click();
    ASSERT_TRUE(runEventLoopUntil([&] { return clipboard.text() == text; }));
    EXPECT_EQ(result.copyButton().text(), QStringLiteral("Copied!"));
    // A second press during the feedback neither copies nor extends it.
    clipboard.setText(QStringLiteral("elsewhere"));
    // The second press comes 1000 ms after the first, and the label is read at 1500 ms. Had that
    // press restarted the feedback, only 500 ms of it would have passed and the label would still
    // read "Copied!".
    harness.clock.advance(1000ms);
    result.copyButton().click();
    harness.clock.advance(500ms);
    EXPECT_EQ(result.copyButton().text(), QStringLiteral("Copy"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("elsewhere"));
    // With the feedback over, the button copies again and replaces "elsewhere".
    result.copyButton().click();
    ASSERT_TRUE(runEventLoopUntil([&] { return clipboard.text() == text; }));

    const std::unique_ptr<QMenu> menu = result.makeContextMenu();
    EXPECT_EQ(actionTexts(*menu),
              (QStringList{QStringLiteral("Insert at Cursor"), QStringLiteral("Copy")}));
    // Cleared first, so the text found afterwards must come from the insert action, which the list
    // above showed to be the first one. It is read from the harness pasteboard, not from the
    // desktop's clipboard.
    harness.pasteboard->clearContents();
    menu->actions().front()->trigger();
    ASSERT_TRUE(runEventLoopUntil([&] { return harness.pasteboard->string() == text; }));

    // New Recording waits while a recording or its transcription runs.
    struct Case {
        RecordingState state;
        bool enabled;
    };
    const Case cases[] = {
        {RecordingState::idle(), true},        {RecordingState::starting(), true},
        {RecordingState::recording(), false},  {RecordingState::paused(), false},
        {RecordingState::processing(), false}, {RecordingState::complete(), true},
    };
    for (const Case& c : cases) {
        // One home goes through all the states in turn, so the button must follow each change
        // while it is shown: it is disabled from recording through processing and enabled again at
        // complete.
        state.setRecordingState(c.state);
        EXPECT_EQ(result.newRecordingButton().isEnabled(), c.enabled);
    }
    state.setRecordingState(RecordingState::idle());
    const int before = records;
    result.newRecordingButton().click();
    EXPECT_EQ(records, before + 1);
}

// Feeds in texts that are hard to cut: a single word of 1,048,576 letters, a 5,000-letter word
// after a short one, 4,000 characters of right-to-left text, and emoji made of surrogate pairs.
TEST_F(MainWindowHomeResultsTest, HugeAndUnusualTextsStayWithinTwentyLines) {
    MainWindowHomeView& home = show(environment());
    const QString megabyte(1024 * 1024, QLatin1Char('a'));
    const QString longWord = QStringLiteral("word ") + QString(5000, QLatin1Char('w'));
    const QString rightToLeft =
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ").repeated(400);
    // The second emoji is two code points, a hand and a skin tone. One repeat takes 2 + 1 + 4 + 1
    // = 8 UTF-16 units, so the text has 6,400.
    const QString emoji = QStringLiteral("\U0001F600 \U0001F44D\U0001F3FD ").repeated(800);
    for (const QString& text : {megabyte, longWord, rightToLeft, emoji}) {
        state.setLastTranscription(text);
        // Lets pending layout work run, so the width read below belongs to the new text.
        QCoreApplication::processEvents();
        const VLTruncatedText& shown = home.lastResultSection().text();
        const int width = std::max(1, shown.width());
        // Counts the lines again from the text actually shown, with the label's own font and
        // width, instead of relying on the label's own cut.
        EXPECT_LE(VLTruncatedText::lineCount(shown.text(), shown.font(), width),
                  HomeLastResultSection::textLineLimit);
        // An empty label would meet the line limit too, so it is ruled out here.
        EXPECT_FALSE(shown.text().isEmpty());
    }
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-last-result-long")));
}

// Shows the preview card twice and closes it once by each button. Trying the mode also activates
// it.
TEST_F(MainWindowHomeResultsTest, SmartPreviewCanBeTriedOrDismissed) {
    state.setLastTranscription(QStringLiteral("um so I think we should uh ship it friday"));
    state.setSmartModePreview(QStringLiteral("I think we should ship it on Friday."));
    MainWindowHomeView& home = show(environment());
    HomeSmartPreviewCard& card = home.smartPreviewCard();
    ASSERT_TRUE(card.isVisibleTo(&home));
    EXPECT_EQ(card.preview().fullText(), QStringLiteral("I think we should ship it on Friday."));
    EXPECT_TRUE(card.preview().textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-last-result-smart")));

    card.trySmartModeButton().click();
    EXPECT_EQ(harness.modes->activeModeId(), BuiltInModes::smart().id);
    // The mode changes and the preview is cleared at the click itself; the card goes only after
    // its animation, which needs the clock to advance.
    EXPECT_FALSE(state.smartModePreview().has_value());
    // It moves down and fades before it goes.
    harness.clock.advance(1s);
    EXPECT_FALSE(card.isVisibleTo(&home));
    // Trying the mode stores the dismissed flag as well.
    EXPECT_TRUE(harness.defaults->boolean(AppPreferencesKeys::smartModePreviewDismissed));
    EXPECT_EQ(home.modeControlCard().modeName().text(), BuiltInModes::smart().name);

    // An empty text still counts as a preview, and the flag stored above does not keep the card
    // away: it comes back, ready for the Dismiss button.
    state.setSmartModePreview(QString());
    EXPECT_TRUE(card.isVisibleTo(&home));
    card.dismissButton().click();
    harness.clock.advance(1s);
    EXPECT_FALSE(card.isVisibleTo(&home));
}

// Uses a custom mode with every awkward value at once: no name, an unknown symbol and long hints.
// It starts as a copy of the email mode, so it needs an id of its own to be told apart from it.
TEST_F(MainWindowHomeResultsTest, ModeChipsSelectModesAndUnknownModesFallBack) {
    TranscriptionMode custom = BuiltInModes::email();
    custom.id = QUuid::createUuid();
    custom.name = QString();
    custom.isBuiltIn = false;
    custom.icon = QStringLiteral("no.such.symbol");
    // 27 characters repeated 12 times give 324, enough for the hints to need wrapping.
    custom.promptHints = QStringLiteral("Keep every sentence short. ").repeated(12);
    harness.modes->addMode(custom);
    MainWindowHomeView& home = show(environment());
    HomeModeControlCard& card = home.modeControlCard();
    // The counts must match before both lists are read by the same index. The chips are expected
    // in the order of the modes.
    ASSERT_EQ(card.chips().size(), harness.modes->modes().size());
    for (qsizetype index = 0; index < card.chips().size(); ++index) {
        EXPECT_EQ(card.chips()[index]->label(), harness.modes->modes()[index].name);
    }
    EXPECT_EQ(card.settingsLink().toolTip(), QStringLiteral("Open mode settings"));
    card.settingsLink().click();
    // The link asks for a settings tab only; `tabs`, which records main window navigation, stays
    // empty.
    EXPECT_EQ(settingsTabs, std::vector{SettingsWindowTab::aiModes});
    EXPECT_TRUE(tabs.empty());

    // The custom mode: an empty chip, the fallback symbol, wrapped hints.
    card.chips().back()->click();
    EXPECT_EQ(harness.modes->activeModeId(), custom.id);
    EXPECT_TRUE(card.chips().back()->isSelected());
    EXPECT_EQ(card.chips().back()->icon(), QStringLiteral("slider.horizontal.3"));
    EXPECT_EQ(card.modeIcon().symbol(), QStringLiteral("slider.horizontal.3"));
    EXPECT_TRUE(card.hints().isVisibleTo(&card));
    EXPECT_TRUE(card.hints().wordWrap());
    EXPECT_TRUE(card.contextLine().isElided());
    // The line is too long for its width, so only its start is compared.
    EXPECT_TRUE(card.contextLine().text().startsWith(QStringLiteral("AI-enhanced \u2022 Custom")));
    // No guide card is the custom mode's.
    for (const QPushButton* guide : home.modeGuide().guideCards()) {
        EXPECT_FALSE(guide->isChecked());
    }
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-custom-mode")));

    // An id that names no mode shows Voice, with no chip selected.
    harness.modes->setActiveModeId(QUuid::createUuid());
    EXPECT_EQ(card.modeName().text(), BuiltInModes::voice().name);
    for (const HoverChip* chip : card.chips()) {
        EXPECT_FALSE(chip->isSelected());
    }
    EXPECT_FALSE(card.hints().isVisibleTo(&card));
}

// The summed lightness of every pixel of an image.
double lightness(const QImage& image) {
    // Each pixel adds between 0 and 1, so sums can be compared only between images of the same
    // size, such as two grabs of one link.
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += image.pixelColor(x, y).lightnessF();
        }
    }
    return sum;
}

TEST_F(MainWindowHomeResultsTest, TheModeSettingsLinkLightsUpUnderThePointer) {
    MainWindowHomeView& home = show(environment());
    HomeModeControlCard& card = home.modeControlCard();
    QPushButton& link = card.settingsLink();
    // Renders the card and cuts out the link's rectangle, so the card's background behind the link
    // is part of the picture. Both the position and the size are read anew at each call.
    const auto linkPixels = [&] {
        return card.grab(QRect(link.mapTo(&card, QPoint(0, 0)), link.size())).toImage();
    };
    // Whatever fades in with the home has ended.
    harness.clock.advance(1s);
    const QImage resting = linkPixels();
    // The hover style is a child object of the link and is found by its type.
    const auto* hover = link.findChild<VLHoverStyle*>();
    ASSERT_NE(hover, nullptr);

    test::sendEnter(link);
    harness.clock.advance(1s);
    EXPECT_TRUE(hover->isHovered());
    EXPECT_DOUBLE_EQ(hover->brightness(), VLHoverStyle::hoverBrightness);
    // The brightness value alone would not show that anything is painted differently, so the
    // pixels are compared too.
    EXPECT_GT(lightness(linkPixels()), lightness(resting));
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-mode-link-hovered")));

    test::sendLeave(link);
    harness.clock.advance(1s);
    EXPECT_EQ(hover->brightness(), 0.0);
    // Compared pixel for pixel: the fade has to end exactly where it began. This works only
    // because the resting picture was taken after the home's own fades had ended.
    EXPECT_EQ(linkPixels(), resting);
}

// Selects a mode through the guide, looks at the capability pills, then hides the guide and builds
// a second home to see that it stays hidden.
TEST_F(MainWindowHomeResultsTest, GuideSelectsBuiltInModesAndHidesForGood) {
    MainWindowHomeView& home = show(environment());
    HomeModeGuide& guide = home.modeGuide();
    ASSERT_TRUE(guide.isVisibleTo(&home));
    // Makes sure that index 4 exists; it is the fifth card and selects the notes mode.
    ASSERT_EQ(guide.guideCards().size(), BuiltInModes::allBuiltIn().size());
    guide.guideCards()[4]->click();
    EXPECT_EQ(harness.modes->activeModeId(), BuiltInModes::notes().id);
    EXPECT_TRUE(guide.guideCards()[4]->isChecked());
    EXPECT_FALSE(guide.guideCards()[0]->isChecked());

    const auto pills = home.capabilitiesStrip().pills();
    ASSERT_EQ(pills.size(), 5);
    EXPECT_EQ(pills.front()->accessibleName(), QStringLiteral("AI Enhancement, available"));
    EXPECT_EQ(pills.back()->toolTip(), QStringLiteral("Export is available"));

    EXPECT_EQ(guide.hideButton().toolTip(), QStringLiteral("Hide mode guide"));
    guide.hideButton().click();
    // It moves up and fades before it goes.
    harness.clock.advance(1s);
    EXPECT_FALSE(guide.isVisibleTo(&home));
    // Read through `reopenedSettings()` and not through `harness.defaults`, since a later home
    // depends on the stored value.
    EXPECT_TRUE(harness.reopenedSettings()->boolean(AppPreferencesKeys::modeGuideCollapsed));
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-guide-hidden")));
    // A new home (the next launch) shows no guide either.
    MainWindowHomeView& later = show(environment());
    EXPECT_FALSE(later.modeGuide().isVisibleTo(&later));
}

// Takes the statistics from an empty Library through one record, its deletion and a second record.
// The card is hidden whenever there is nothing to count.
TEST_F(MainWindowHomeResultsTest, StatisticsFollowTheLibrary) {
    MainWindowHomeView& home = show(environment());
    HomeStatisticsCard& statistics = home.statisticsCard();
    EXPECT_FALSE(statistics.isVisibleTo(&home));

    // Only the text and the duration differ between records. The result is empty when no record
    // was added, so callers check it before using it.
    const auto add = [this](const QString& text, double duration) {
        return harness.history->addRecord(text, std::nullopt, QStringLiteral("en"), duration,
                                          QStringLiteral("Local (whisper.cpp)"), std::nullopt,
                                          std::nullopt, TranscriptQualityState::good, std::nullopt,
                                          std::nullopt, std::nullopt, false, harness.wallClock());
    };
    const auto values = [&] {
        QStringList shown;
        for (const StatBadge* badge : statistics.badges()) {
            shown << badge->value();
        }
        return shown;
    };
    // A record without duration: no rate and no time.
    const std::optional<TranscriptionRecord> untimed = add(QStringLiteral("no time"), 0);
    ASSERT_TRUE(untimed.has_value());
    // The card learns of the new record through the event loop, so it is awaited and not checked
    // at once.
    ASSERT_TRUE(runEventLoopUntil([&] { return statistics.isVisibleTo(&home); }));
    // One record with two words. Its duration of 0 has to give a rate of 0 instead of a division
    // by zero.
    EXPECT_EQ(values(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0s"),
                                     QStringLiteral("0"), QStringLiteral("0s")}));
    harness.history->deleteRecord(*untimed);
    // The card slides away along the clock once the Library reports the change.
    ASSERT_TRUE(runEventLoopUntil([&] {
        // Each round runs the event loop and moves the clock 100 ms. Both are needed: the
        // Library's report arrives through the loop, the slide advances only with the clock.
        harness.clock.advance(100ms);
        return !statistics.isVisibleTo(&home);
    }));

    ASSERT_TRUE(add(QStringLiteral("word ").repeated(150).trimmed(), 90).has_value());
    ASSERT_TRUE(runEventLoopUntil([&] { return statistics.isVisibleTo(&home); }));
    // 150 words in 90 s are 150 / 1.5 = 100 words a minute, and 90 s is shown as "1m", without the
    // remaining seconds. A record count of 1 also shows that the deleted record is no longer
    // included.
    EXPECT_EQ(values(),
              (QStringList{QStringLiteral("1"), QStringLiteral("150"), QStringLiteral("1m"),
                           QStringLiteral("100"), QStringLiteral("1m")}));
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-statistics")));
    // Leads to the history tab of the main window, the only navigation this test records.
    statistics.viewTranscriptsButton().click();
    EXPECT_EQ(tabs, std::vector{MainWindowTab::history});
    EXPECT_EQ(statistics.viewTranscriptsButton().toolTip(),
              QStringLiteral("View saved dictations and imported file transcripts"));
}

} // namespace
} // namespace velmora
