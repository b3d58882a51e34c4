/*
 * Checks what a device card shows for a device and its selections, and that its buttons report to
 * the parent. makeCard() wires the two button actions to counters in Presses, so a test clicks and
 * then reads the counts. The selections passed in are fixed for the life of a card here: a click
 * is reported, and another state is tested with another card.
 */
#include "AudioSourcesTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/AudioSources/AudioSourceDeviceCard.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::child;
using test::inputDevice;

// Counts the parent's callbacks by purpose, so that swapped buttons would be noticed.
struct Presses {
    int dictation = 0;
    int meetings = 0;
};

// The card's callbacks keep a reference to presses, and the clock is passed by reference too. Both
// must outlive the card, which is why the tests declare them first.
std::unique_ptr<AudioSourceDeviceCard> makeCard(const AudioInputSourceDevice& device,
                                                bool dictation, bool meetings, bool showsMeetings,
                                                Presses& presses, ContinuousClock& clock) {
    return std::make_unique<AudioSourceDeviceCard>(
        AudioSourceDeviceCard::Model{device, dictation, meetings, showsMeetings,
                                     [&presses] { ++presses.dictation; },
                                     [&presses] {
                                         ++presses.meetings;
                                     }},
        clock);
}

TEST(AudioSourceDeviceCardTests, ChannelLineIsSingularOnlyForExactlyOneInput) {
    EXPECT_EQ(AudioSourceDeviceCard::channelLine(0), QStringLiteral("0 input channels"));
    EXPECT_EQ(AudioSourceDeviceCard::channelLine(1), QStringLiteral("1 input channel"));
    EXPECT_EQ(AudioSourceDeviceCard::channelLine(8), QStringLiteral("8 input channels"));

    // The static function was tested above; this goes through a real card to see that the line
    // reaches its label.
    Presses presses;
    BootTimeClock clock;
    const auto card = makeCard(inputDevice(4, QStringLiteral("Scarlett 18i20"), 18), false, false,
                               true, presses, clock);
    EXPECT_EQ(child<VLLabel>(*card, QStringLiteral("deviceChannels"))->text(),
              QStringLiteral("18 input channels"));
}

TEST(AudioSourceDeviceCardTests, VirtualDefaultDeviceShowsTheGroupSymbolAndBothTagsInOrder) {
    Presses presses;
    BootTimeClock clock;
    // The two flags after the channel count mark the device as default and as virtual. The tags
    // must come in this order, whichever the card finds first.
    const auto card = makeCard(inputDevice(2, QStringLiteral("Loopback"), 2, true, true), false,
                               false, true, presses, clock);
    EXPECT_EQ(child<VLIconTile>(*card, QStringLiteral("deviceIcon"))->symbol(),
              QStringLiteral("rectangle.3.group.bubble.left"));
    EXPECT_EQ(card->tagTexts(), (QStringList{"Default", "Virtual"}));

    // Without those flags the plain microphone symbol is used and just the selection tags are
    // left, dictation before meetings.
    const auto plain =
        makeCard(inputDevice(3, QStringLiteral("USB Mic")), true, true, true, presses, clock);
    EXPECT_EQ(child<VLIconTile>(*plain, QStringLiteral("deviceIcon"))->symbol(),
              QStringLiteral("mic"));
    EXPECT_EQ(plain->tagTexts(), (QStringList{"Selected for Dictation", "Selected for Meetings"}));
}

TEST(AudioSourceDeviceCardTests, WithoutMeetingActionTheMeetingSelectionStaysHidden) {
    Presses presses;
    BootTimeClock clock;
    // The device is selected for meetings, but the card is told not to offer them. Both the tag
    // and the button must then be missing, while dictation stays on offer.
    const auto card =
        makeCard(inputDevice(3, QStringLiteral("USB Mic")), false, true, false, presses, clock);
    EXPECT_TRUE(card->tagTexts().isEmpty());
    EXPECT_EQ(card->findChild<QPushButton*>(QStringLiteral("useForMeetingsButton")), nullptr);
    EXPECT_NE(card->findChild<QPushButton*>(QStringLiteral("useForDictationButton")), nullptr);
}

TEST(AudioSourceDeviceCardTests, SelectedPurposesDisableTheirButtonsAndOthersCallTheParent) {
    Presses presses;
    BootTimeClock clock;
    const auto both =
        makeCard(inputDevice(3, QStringLiteral("USB Mic")), true, true, true, presses, clock);
    auto* dictation = child<QPushButton>(*both, QStringLiteral("useForDictationButton"));
    auto* meetings = child<QPushButton>(*both, QStringLiteral("useForMeetingsButton"));
    ASSERT_TRUE(dictation && meetings);
    EXPECT_EQ(dictation->text(), QStringLiteral("Dictation Selected"));
    EXPECT_EQ(meetings->text(), QStringLiteral("Meetings Selected"));
    EXPECT_FALSE(dictation->isEnabled());
    EXPECT_FALSE(meetings->isEnabled());

    const auto neither =
        makeCard(inputDevice(5, QStringLiteral("Webcam")), false, false, true, presses, clock);
    auto* useDictation = child<QPushButton>(*neither, QStringLiteral("useForDictationButton"));
    auto* useMeetings = child<QPushButton>(*neither, QStringLiteral("useForMeetingsButton"));
    ASSERT_TRUE(useDictation && useMeetings);
    EXPECT_EQ(useDictation->text(), QStringLiteral("Use for Dictation"));
    EXPECT_EQ(useMeetings->text(), QStringLiteral("Use for Meetings"));
    EXPECT_EQ(useDictation->cursor().shape(), Qt::PointingHandCursor);
    // The click calls the parent before it returns, so the counters can be read without running
    // the event loop. The zero for meetings shows that the buttons are not crossed.
    useDictation->click();
    EXPECT_EQ(presses.dictation, 1);
    EXPECT_EQ(presses.meetings, 0);
    useMeetings->click();
    EXPECT_EQ(presses.meetings, 1);
}

TEST(AudioSourceDeviceCardTests, LongEmojiAndRightToLeftNamesElideInsteadOfWidening) {
    const test::DesignSystemScope design;
    // Three kinds of long text: one word without a break, symbols made of several code points, and
    // a script that runs from right to left.
    const QString names[] = {
        QString(300, QLatin1Char('W')),
        QString::fromUtf8("🎙️🎚️🎛️ Studio ").repeated(30),
        QString::fromUtf8("ميكروفون الاستوديو الرئيسي ").repeated(20),
    };
    Presses presses;
    BootTimeClock clock;
    int index = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(index);
        const auto card =
            makeCard(inputDevice(7, name, 2, true), true, false, true, presses, clock);
        // The name must not set the card's minimum width, or a single long name would widen the
        // whole page.
        EXPECT_LT(card->minimumSizeHint().width(), 400);
        // The width is fixed before the text is read, because the shortened text depends on the
        // room that the label has.
        card->resize(300, card->sizeHint().height());
        card->show();
        auto* label = child<VLLabel>(*card, QStringLiteral("deviceName"));
        ASSERT_NE(label, nullptr);
        // U+2026 is the ellipsis. It must end the string in reading order, which for the
        // right-to-left name is at the left on screen.
        EXPECT_TRUE(label->displayedText().endsWith(QChar(0x2026)));
        EXPECT_LE(label->width(), 300);
        // The index is raised here, after the checks, so the trace and the picture of one name
        // carry the same number.
        dantrel::test::saveScreenshot(
            *card, QStringLiteral("AudioSourceDeviceCard-long-name-%1").arg(index++));
    }
}

} // namespace
} // namespace velmora
