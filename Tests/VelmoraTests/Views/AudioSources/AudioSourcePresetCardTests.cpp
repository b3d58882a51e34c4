/*
 * Checks the card that edits one capture configuration: its source menu, its channel menu and the
 * result of a test capture. The fixture's makeCard() builds the card, points sourceMenu and
 * policyMenu at its menus and collects what the card reports to its parent. A choice travels as
 * text in a menu entry's data, is parsed into a source or a policy, and comes back as a whole
 * configuration. The tests without the fixture check that parsing alone. Changes made by the
 * parent must not be reported back.
 */
#include "AudioSourcesTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/AudioSources/AudioChannelMeterView.h"
#include "Velmora/Views/AudioSources/AudioSourcePresetCard.h"
#include "VelmoraCore/Presentation/AudioSourcePresentationSupport.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using test::child;
using test::inputDevice;

// The visible labels in menu order. The values behind them are read separately with itemData() or
// currentData().
QStringList entries(const QComboBox& menu) {
    QStringList texts;
    for (int i = 0; i < menu.count(); ++i) {
        texts.append(menu.itemText(i));
    }
    return texts;
}

// Starts from the dictation default, so fields that a test does not name stay as the app sets
// them. No source means that the system's default device is used.
AudioSourceConfiguration
dictationWith(std::optional<AudioSourceIdentity> source,
              AudioChannelPolicy policy = AudioChannelPolicy::automaticActiveChannel()) {
    AudioSourceConfiguration configuration =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    configuration.source = std::move(source);
    configuration.channelPolicy = policy;
    return configuration;
}

// Builds channels numbered from 1 with evenly rising peaks. With 8 channels they run from 0.125 to
// 1.0: even ones are active, and the last alone reaches 0.98 and clips. With 64, channel 63 clips
// as well, at about 0.984. Zero channels skip the loop, and with it the division. The health is
// set apart from the peaks and need not agree with them.
AudioSourceDiagnosticsSnapshot snapshotOf(int channels, AudioSourceHealth health) {
    AudioSourceDiagnosticsSnapshot snapshot;
    snapshot.sourceName = QStringLiteral("Scarlett");
    snapshot.health = std::move(health);
    snapshot.intent = AudioCaptureIntent::dictation;
    for (int i = 1; i <= channels; ++i) {
        const float peak = static_cast<float>(i) / static_cast<float>(channels);
        snapshot.channels.append({i, peak / 3, peak, i % 2 == 0, peak >= 0.98F});
    }
    return snapshot;
}

class AudioSourcePresetCardTests : public ::testing::Test {
protected:
    // Hands the card callbacks that write into the fixture, which outlives the cards made in the
    // tests. The two menu pointers are set anew on each call, so they belong to the latest card
    // and must not be used once it is gone.
    std::unique_ptr<AudioSourcePresetCard> makeCard(const AudioSourceConfiguration& configuration,
                                                    const QList<AudioInputSourceDevice>& devices) {
        auto card = std::make_unique<AudioSourcePresetCard>(
            AudioSourcePresetCard::Model{
                QStringLiteral("Dictation microphone"),
                QStringLiteral("Used by the Dictation tab."),
                QStringLiteral("mic.fill"),
                [this](const AudioSourceConfiguration& changed) { reported.push_back(changed); },
                [this] { ++testPresses; },
            },
            configuration, devices, clock);
        sourceMenu = child<QComboBox>(*card, QStringLiteral("sourcePicker"));
        policyMenu = child<QComboBox>(*card, QStringLiteral("channelPolicyPicker"));
        return card;
    }

    test::DesignSystemScope design;
    // The machine's clock, for what animates in real time.
    BootTimeClock clock;
    // The configurations that the card reported, oldest first. The size shows whether one edit was
    // reported once, twice or not at all.
    std::vector<AudioSourceConfiguration> reported;
    int testPresses = 0;
    QComboBox* sourceMenu = nullptr;
    QComboBox* policyMenu = nullptr;
};

TEST_F(AudioSourcePresetCardTests, EmptyDeviceListOffersSystemDefaultAndInputOne) {
    const auto card = makeCard(dictationWith(std::nullopt), {});
    EXPECT_EQ(entries(*sourceMenu), QStringList{QStringLiteral("System Default")});
    // Without a device there is no channel count to go by, and the menu falls back to a single
    // input between the two automatic choices.
    EXPECT_EQ(entries(*policyMenu),
              (QStringList{"Use active input", "Input 1", "Mix active inputs"}));
    EXPECT_EQ(sourceMenu->currentData().toString(), QString());
    EXPECT_EQ(policyMenu->currentData().toString(), QStringLiteral("automatic"));
    EXPECT_EQ(sourceMenu->toolTip(), QStringLiteral("Choose the source for dictation microphone"));
    EXPECT_EQ(policyMenu->toolTip(),
              QStringLiteral("Choose how Dantrel reads multichannel sources"));
}

TEST_F(AudioSourcePresetCardTests, DefaultDeviceNamesTheDefaultEntryAndSetsTheChannels) {
    const QList devices{inputDevice(7, QStringLiteral("Webcam")),
                        inputDevice(9, QStringLiteral("Scarlett 4i4"), 4, true)};
    const auto card = makeCard(dictationWith(std::nullopt), devices);
    // With no source stored, the first entry names the default device, and the channel menu takes
    // its four inputs, not the one of the webcam listed first.
    EXPECT_EQ(entries(*sourceMenu),
              (QStringList{"System Default (Scarlett 4i4)", "Webcam", "Scarlett 4i4"}));
    // Entry 0 is the system default, so entry 2 is the second device. Its data is the device
    // number as text, not its place in the list.
    EXPECT_EQ(sourceMenu->itemData(2).toString(), QStringLiteral("9"));
    EXPECT_EQ(card->sourceSelection(), QString());
    EXPECT_EQ(sourceMenu->currentIndex(), 0);
    EXPECT_EQ(entries(*policyMenu), (QStringList{"Use active input", "Input 1", "Input 2",
                                                 "Input 3", "Input 4", "Mix active inputs"}));
}

TEST_F(AudioSourcePresetCardTests, SixtyFourChannelDeviceOffersEveryInput) {
    const QList devices{inputDevice(3, QStringLiteral("MADI Bridge"), 64)};
    const auto card = makeCard(dictationWith(devices[0].sourceIdentity()), devices);
    // 64 inputs plus "Use active input" in front and "Mix active inputs" at the end make 66. The
    // entry in front shifts the inputs by one, so index 64 is Input 64.
    ASSERT_EQ(policyMenu->count(), 66);
    EXPECT_EQ(policyMenu->itemText(64), QStringLiteral("Input 64"));
    EXPECT_EQ(policyMenu->itemData(64).toString(), QStringLiteral("channel:64"));
    EXPECT_EQ(sourceMenu->currentData().toString(), QStringLiteral("3"));
}

TEST_F(AudioSourcePresetCardTests, StoredSourcesThatAreGoneOrWithoutADeviceNumber) {
    const QList devices{inputDevice(9, QStringLiteral("Scarlett 4i4"), 4, true)};
    // Gone: the menu keeps its number and shows its name; one input only.
    const AudioSourceIdentity gone{42, QStringLiteral("usb.gone"), std::nullopt,
                                   QStringLiteral("Old Interface")};
    auto card = makeCard(dictationWith(gone, AudioChannelPolicy::specificChannel(3)), devices);
    EXPECT_EQ(card->sourceSelection(), QStringLiteral("42"));
    // No entry fits the missing device, so nothing is selected. A combo box shows its placeholder
    // just in that state, which is how the old name stays readable.
    EXPECT_EQ(sourceMenu->currentIndex(), -1);
    EXPECT_EQ(sourceMenu->placeholderText(), QStringLiteral("Old Interface"));
    EXPECT_EQ(AudioSourcePresetCard::channelChoices(card->configuration(), devices),
              QList<qint64>{1});
    // Input 3 is kept although the menu offers Input 1 alone. The stored choice must survive until
    // the device is back, so it too is shown as a placeholder.
    EXPECT_EQ(card->policySelection(), QStringLiteral("channel:3"));
    EXPECT_EQ(policyMenu->placeholderText(), QStringLiteral("Input 3"));
    // Merely showing a configuration that the menus cannot match must not report a change, or the
    // stored choice would be overwritten.
    EXPECT_TRUE(reported.empty());

    // No device number: reads as the default entry and follows the default device.
    const AudioSourceIdentity unnumbered{std::nullopt, std::nullopt, QStringLiteral("cam"),
                                         QStringLiteral("Webcam")};
    // The new card is built, and the menus point to it, before the assignment destroys the old
    // one.
    card = makeCard(dictationWith(unnumbered), devices);
    EXPECT_EQ(card->sourceSelection(), QString());
    EXPECT_EQ(sourceMenu->currentIndex(), 0);
    // The default device's four inputs and the two other choices, as for a configuration without a
    // source.
    EXPECT_EQ(policyMenu->count(), 6);
}

TEST(AudioSourcePresetCardRules, PolicyValuesParseAsWritten) {
    // What cannot be read falls back to the automatic policy, and matching is case-sensitive, so
    // "Mix" does too. The number is parsed without a range check, which lets -3 through, and a
    // repeated prefix still leads to the number behind it.
    const std::pair<QString, AudioChannelPolicy> cases[] = {
        {"mix", AudioChannelPolicy::mixActiveChannels()},
        {"automatic", AudioChannelPolicy::automaticActiveChannel()},
        {"channel:2", AudioChannelPolicy::specificChannel(2)},
        {"channel:", AudioChannelPolicy::automaticActiveChannel()},
        {"channel:abc", AudioChannelPolicy::automaticActiveChannel()},
        {"channel:-3", AudioChannelPolicy::specificChannel(-3)},
        {"channel:channel:5", AudioChannelPolicy::specificChannel(5)},
        {"Mix", AudioChannelPolicy::automaticActiveChannel()},
        {"", AudioChannelPolicy::automaticActiveChannel()},
    };
    for (const auto& [value, policy] : cases) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(AudioSourcePresetCard::policyForSelection(value), policy);
    }
    // The way back from policy to text, in the same form that the parser reads, so that a stored
    // policy can be matched to a menu entry.
    EXPECT_EQ(AudioSourcePresetCard::policySelection(AudioChannelPolicy::specificChannel(12)),
              QStringLiteral("channel:12"));
    EXPECT_EQ(AudioSourcePresetCard::policySelection(AudioChannelPolicy::mixActiveChannels()),
              QStringLiteral("mix"));
}

TEST(AudioSourcePresetCardRules, SourceValuesParseAsDeviceNumbers) {
    const QList devices{inputDevice(0, QStringLiteral("Built-in")),
                        inputDevice(9, QStringLiteral("Scarlett"), 4)};
    EXPECT_EQ(AudioSourcePresetCard::sourceForSelection(QStringLiteral("9"), devices),
              devices[1].sourceIdentity());
    // Zero is a valid device number and must not be mistaken for having none.
    EXPECT_EQ(AudioSourcePresetCard::sourceForSelection(QStringLiteral("0"), devices),
              devices[0].sourceIdentity());
    // 4294967296 is 2 to the power of 32. Cut to 32 bits it would become 0 and pick the built-in
    // device, so it has to be refused. "10" is a proper number, but no listed device has it.
    for (const QString bad : {"", "x9", "-1", "4294967296", "10"}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(AudioSourcePresetCard::sourceForSelection(bad, devices), std::nullopt);
    }
}

TEST_F(AudioSourcePresetCardTests, EveryMenuChangeIsReportedOnceAndKeepsTheOtherChoice) {
    const QList devices{inputDevice(7, QStringLiteral("Webcam"), 1, true),
                        inputDevice(9, QStringLiteral("Scarlett 4i4"), 4)};
    const auto card =
        makeCard(dictationWith(std::nullopt, AudioChannelPolicy::specificChannel(3)), devices);
    // Input 3 is beyond the default device's one channel; choosing a source keeps it.
    sourceMenu->setCurrentIndex(2);
    // Changing the source also refills the channel menu. The count of one proves that the refill
    // is not reported as a second edit.
    ASSERT_EQ(reported.size(), 1U);
    EXPECT_EQ(reported[0].source, devices[1].sourceIdentity());
    EXPECT_EQ(reported[0].channelPolicy, AudioChannelPolicy::specificChannel(3));
    EXPECT_EQ(reported[0], card->configuration());
    // The new device has four inputs, so the policy kept from before now matches a real entry.
    EXPECT_EQ(policyMenu->currentText(), QStringLiteral("Input 3"));

    // Looked up by its data, since the position of this entry moves with the number of inputs.
    policyMenu->setCurrentIndex(policyMenu->findData(QStringLiteral("mix")));
    ASSERT_EQ(reported.size(), 2U);
    EXPECT_EQ(reported[1].channelPolicy, AudioChannelPolicy::mixActiveChannels());
    EXPECT_EQ(reported[1].source, devices[1].sourceIdentity());

    // Text that cannot be parsed counts as a choice of the automatic policy and is reported like
    // any other edit.
    card->setPolicySelection(QStringLiteral("channel:zz"));
    ASSERT_EQ(reported.size(), 3U);
    EXPECT_EQ(reported[2].channelPolicy, AudioChannelPolicy::automaticActiveChannel());

    sourceMenu->setCurrentIndex(0);
    ASSERT_EQ(reported.size(), 4U);
    // Back to the default entry: the source is cleared, while the intent stays that of the
    // original configuration.
    EXPECT_EQ(reported[3].source, std::nullopt);
    EXPECT_EQ(reported[3].intent, AudioCaptureIntent::dictation);

    // The parent's own updates are not edits.
    card->setDevices({devices[1]});
    card->setConfiguration(dictationWith(devices[1].sourceIdentity()));
    EXPECT_EQ(reported.size(), 4U);
}

TEST_F(AudioSourcePresetCardTests, TestResultFollowsTheSnapshotAndTheRunningFlag) {
    const auto card = makeCard(dictationWith(std::nullopt), {});
    card->resize(420, 600);
    // isVisible() is true only when the parents are shown too, so the card must be on screen
    // before hint and result are compared.
    card->show();
    auto* hint = child<VLLabel>(*card, QStringLiteral("testHint"));
    auto* result = child<QWidget>(*card, QStringLiteral("testResult"));
    auto* status = child<VLSymbolLabel>(*card, QStringLiteral("testStatus"));
    auto* button = child<QPushButton>(*card, QStringLiteral("testCaptureButton"));
    ASSERT_TRUE(hint && result && status && button);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(result->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Test Capture"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Test capture for Dictation microphone"));
    button->click();
    EXPECT_EQ(testPresses, 1);

    // No channels and a missing permission: the result area has to work with a status and a detail
    // text but no meters.
    const AudioSourceDiagnosticsSnapshot waiting =
        snapshotOf(0, AudioSourceHealth::permissionRequired(QStringLiteral("Microphone")));
    // The snapshot decides the status and the result area, the flag decides the button. While the
    // test runs, the button is disabled so that it cannot be started twice.
    card->setTestState(waiting, true);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(status->symbol(), QStringLiteral("info.circle.fill"));
    EXPECT_EQ(status->color(), VLColor::textSecondary());
    EXPECT_EQ(status->text(), AudioSourcePresentationSupport::primaryStatus(waiting));
    EXPECT_EQ(status->accessibleName(), status->text());
    EXPECT_EQ(child<VLLabel>(*card, QStringLiteral("testDetail"))->text(),
              AudioSourcePresentationSupport::detail(waiting));
    EXPECT_TRUE(card->findChildren<AudioChannelMeterView*>().isEmpty());
    EXPECT_EQ(button->text(), QStringLiteral("Listening..."));
    EXPECT_FALSE(button->isEnabled());

    card->setTestState(snapshotOf(64, AudioSourceHealth::clipping()), true);
    EXPECT_EQ(card->findChildren<AudioChannelMeterView*>().size(), 64);
    EXPECT_EQ(status->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(status->color(), VLColor::error());

    // Goes from 64 meters to 8. No events are processed in between, so surplus meters that stayed
    // children while waiting for a deferred deletion would still be counted.
    card->setTestState(snapshotOf(8, AudioSourceHealth::ready()), false);
    const auto meters = card->findChildren<AudioChannelMeterView*>();
    ASSERT_EQ(meters.size(), 8);
    // The last of the meters found belongs to channel 8, so the remaining ones carry the new
    // measurements in channel order.
    EXPECT_EQ(meters[7]->activity().index, 8);
    // The eighth channel clips in this snapshot, yet the status shows ready: it follows the
    // snapshot's health and is not worked out from the channels.
    EXPECT_EQ(status->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(status->color(), VLColor::primary());
    EXPECT_EQ(button->text(), QStringLiteral("Test Capture"));
    EXPECT_TRUE(button->isEnabled());
    // Shown and laid out at a workspace width before the picture is taken.
    card->show();
    // Events are processed before sizeHint() is read, so that the new meters are part of the
    // height, and again after the resize, so that the picture shows the finished layout.
    QCoreApplication::processEvents();
    card->resize(640, card->sizeHint().height());
    QCoreApplication::processEvents();
    dantrel::test::saveScreenshot(*card, QStringLiteral("AudioSourcePresetCard-eight-meters"));

    card->setTestState(snapshotOf(2, AudioSourceHealth::silent()), false);
    EXPECT_EQ(status->symbol(), QStringLiteral("waveform.slash"));
    EXPECT_EQ(status->color(), VLColor::warning());

    // Without a snapshot the card returns to its first state, hint shown and result hidden, even
    // though results were on display before.
    card->setTestState(std::nullopt, false);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(result->isVisible());
}

} // namespace
} // namespace velmora
