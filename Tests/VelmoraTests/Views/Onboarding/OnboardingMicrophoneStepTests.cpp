// The microphone step: the dictation input rules, the cards and picker over
// a scripted device list, the sound server's own inputs coming and going,
// and the sound settings it opens.

#include "OnboardingViewFixture.h"
#include "Support/EventLoopWait.h"
#include "Support/PulseTestDevices.h"
#include "Support/PulseTestSource.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Onboarding/Microphone/DictationInputPicker.h"
#include "Velmora/Views/Onboarding/Microphone/OnboardingInputSelection.h"
#include "Velmora/Views/Onboarding/Microphone/OnboardingStatusCard.h"
#include "Velmora/Views/Onboarding/OnboardingMicrophoneStep.h"
#include "Velmora/Views/Onboarding/OnboardingSymbolCircle.h"
#include "VelmoraCore/Contracts/Audio/PulseSource.h"
#include "VelmoraCore/Permissions/MicrophoneAuthorization.h"
#include "VelmoraCore/Platform/Pulse/PulseConnection.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;
namespace Selection = OnboardingInputSelection;

// Only this device is flagged as the computer default, so a label that names "Built-in" as the
// default has found the flag. The first value is the number that returns as text in the picker
// data and the stored preference, such as "73" for the USB microphone below.
const AudioInputDevice builtIn{3, QStringLiteral("Built-in"), true};
const AudioInputDevice usbMic{73, QStringLiteral("USB Mic"), false};

// Starts from the dictation defaults so that a case differs from them in its source alone. An
// empty source means that dictation follows the computer default.
AudioSourceConfiguration dictationWith(std::optional<AudioSourceIdentity> source) {
    AudioSourceConfiguration configuration =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    configuration.source = std::move(source);
    return configuration;
}

// Always fills the second field, which lets the test of applying() show that a value there is not
// carried over into a new choice.
AudioSourceIdentity storedSource(std::optional<quint32> id, const QString& name) {
    return AudioSourceIdentity{id, QStringLiteral("alsa_input.usb"), std::nullopt, name};
}

TEST(OnboardingInputSelectionTest, TheSummaryNamesTheInputDictationRecordsFrom) {
    struct Case {
        const char* name;
        std::optional<AudioSourceIdentity> source;
        QList<AudioInputDevice> devices;
        QString summary;
        QString selection;
    };
    // The cases follow the order of the decision. Without a source the flagged device is named, or
    // "System Default" if none is flagged. With a number that is listed, the name in the list wins
    // over the stored one, so 73 stored as "Old USB name" reads "USB Mic". With a number that is
    // not listed, or with none, the stored name is shown as unavailable. The selection is the
    // number as text, and empty when there is no number.
    const Case cases[] = {
        {"default, flagged", std::nullopt, {builtIn, usbMic}, "Built-in (computer default)", ""},
        {"default, none flagged", std::nullopt, {usbMic}, "System Default (computer default)", ""},
        {"default, no devices", std::nullopt, {}, "System Default (computer default)", ""},
        {"listed device, renamed since",
         storedSource(73, QStringLiteral("Old USB name")),
         {builtIn, usbMic},
         "USB Mic (Dantrel only)",
         "73"},
        {"unplugged device",
         storedSource(73, QStringLiteral("USB Mic")),
         {builtIn},
         "USB Mic (not currently available)",
         "73"},
        {"a name but no number",
         storedSource(std::nullopt, QStringLiteral("Headset")),
         {builtIn, usbMic},
         "Headset (not currently available)",
         ""},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        const AudioSourceConfiguration dictation = dictationWith(example.source);
        EXPECT_EQ(Selection::summary(dictation, example.devices), example.summary);
        EXPECT_EQ(Selection::selection(dictation), example.selection);
    }
    // The flagged device stands second here, so the label has to search for the flag instead of
    // taking the first entry. With no flagged device the brackets are dropped, whereas the summary
    // fills in "System Default".
    EXPECT_EQ(Selection::systemDefaultInputPickerLabel({usbMic, builtIn}),
              QStringLiteral("Computer Default (Built-in)"));
    EXPECT_EQ(Selection::systemDefaultInputPickerLabel({usbMic}),
              QStringLiteral("Computer Default"));
    EXPECT_EQ(Selection::defaultAudioDeviceName({}), QStringLiteral("System Default"));
}

TEST(OnboardingInputSelectionTest, AChoiceKeepsOnlyTheNumberAndNameOfAListedDevice) {
    // Source 9, a specific channel and the separate track all differ from the values expected of a
    // fresh choice, so the checks below can tell a kept field from a reset one.
    AudioSourceConfiguration before = dictationWith(storedSource(9, QStringLiteral("Old")));
    before.channelPolicy = AudioChannelPolicy::specificChannel(1);
    before.storesSeparateTrack = true;

    const AudioSourceConfiguration chosen =
        Selection::applying(QStringLiteral("73"), before, {builtIn, usbMic});
    // The two empty fields matter: the new identity is built from the listed device and takes
    // nothing from the old source, whose second field was set.
    EXPECT_EQ(chosen.source,
              (AudioSourceIdentity{73, std::nullopt, std::nullopt, QStringLiteral("USB Mic")}));
    EXPECT_FALSE(chosen.storesSeparateTrack);
    EXPECT_EQ(chosen.channelPolicy, before.channelPolicy);
    EXPECT_EQ(chosen.intent, AudioCaptureIntent::dictation);

    // Anything but a listed number falls back to the default input.
    for (const char* value : {"", "12", "seventy", "+73", " 73", "73 ", "-1", "4294967296"}) {
        // "12" is a proper number that no device has. "+73", " 73" and "73 " would pass a lenient
        // integer parse as 73, so they pin down that the text must match exactly. "4294967296" is
        // 2^32, one more than a quint32 can hold, and must not wrap round to a small number.
        SCOPED_TRACE(value);
        const AudioSourceConfiguration fallback =
            Selection::applying(QString::fromLatin1(value), before, {builtIn, usbMic});
        EXPECT_EQ(fallback.source, std::nullopt);
        // The fallback resets the same things as a real choice: the source and the track flag
        // change, and the channel policy stays.
        EXPECT_FALSE(fallback.storesSeparateTrack);
        EXPECT_EQ(fallback.channelPolicy, before.channelPolicy);
    }
}

class OnboardingMicrophoneStepTest : public test::OnboardingViewFixture {
protected:
    OnboardingStatusCard& card(const char* name) const { return *find<OnboardingStatusCard>(name); }
    // The window as shown, and the whole step, scrolled parts included.
    void screenshots(const QString& name) const {
        screenshot(name);
        EXPECT_TRUE(dantrel::test::saveScreenshot(*find("onboardingMicrophoneStep"),
                                                  name + QStringLiteral("-step")));
    }
    QComboBox& menu() const { return *find<QComboBox>("dictationInputMenu"); }
    QStringList entries() const {
        QStringList labels;
        for (int index = 0; index < menu().count(); ++index) {
            labels.append(menu().itemText(index));
        }
        return labels;
    }
    // Reads through reopenedSettings() instead of the live preferences object, so a value counts
    // only once it has been written through. A key that is absent gives an empty string, which
    // makes it look the same as a key stored empty.
    QString stored(QLatin1StringView key) const {
        return harness.reopenedSettings()->string(QString(key)).value_or(QString());
    }
    AudioSourceConfiguration storedDictation() const {
        return AppPreferences(harness.reopenedSettings())
            .audioSourceConfiguration(AudioCaptureIntent::dictation);
    }
    // A change to the scripted device list is checked only after this click, which makes the step
    // list the inputs again. settle() has to run before the cards and the menu are read.
    void clickRefresh() {
        find<QPushButton>("refreshInputsButton")->click();
        settle();
    }
};

// Takes a single view through the life of a choice: default, chosen, unplugged, back under a new
// name, default again, and finally changed from outside. Each stage starts from the state the one
// before it left, so the order of the blocks matters.
TEST_F(OnboardingMicrophoneStepTest, TheCardsAndPickerFollowTheChoiceAndWriteItThrough) {
    devices = {builtIn, usbMic};
    open();
    goTo(2);
    ASSERT_EQ(view->currentStepKind(), Step::microphone);
    EXPECT_EQ(text("onboardingStepTitle"), QStringLiteral("Check your microphone path"));
    EXPECT_EQ(card("microphonePermissionCard").value().text(), QStringLiteral("Allowed"));
    EXPECT_EQ(card("microphonePermissionCard").symbol().tint(), VLColor::success());
    EXPECT_EQ(card("currentInputCard").value().text(),
              QStringLiteral("Built-in (computer default)"));
    // The computer default always takes the first entry, so a device sits one place later in the
    // menu than in the list. "USB Mic" is second in the list and has index 2, which is the index
    // chosen below.
    EXPECT_EQ(entries(), (QStringList{"Computer Default (Built-in)", "Built-in", "USB Mic"}));
    EXPECT_EQ(menu().currentIndex(), 0);
    EXPECT_FALSE(shown("noInputDevicesWarning"));
    EXPECT_EQ(menu().toolTip(), QStringLiteral("Choose the microphone Dantrel uses for dictation"));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Continue"));
    screenshots(QStringLiteral("onboarding-microphone-default"));

    menu().setCurrentIndex(2);
    settle();
    EXPECT_EQ(card("currentInputCard").value().text(), QStringLiteral("USB Mic (Dantrel only)"));
    // The choice is kept in two forms, the number as text under its own key and the full source in
    // the dictation configuration. Both are checked because they have to change together.
    EXPECT_EQ(stored(AppPreferencesKeys::selectedAudioDevice), QStringLiteral("73"));
    EXPECT_EQ(storedDictation().source,
              (AudioSourceIdentity{73, std::nullopt, std::nullopt, QStringLiteral("USB Mic")}));
    EXPECT_FALSE(storedDictation().storesSeparateTrack);
    screenshots(QStringLiteral("onboarding-microphone-chosen"));

    // Unplugged: the stored name stays, no entry matches; back on a rescan.
    devices = {builtIn};
    clickRefresh();
    EXPECT_EQ(card("currentInputCard").value().text(),
              QStringLiteral("USB Mic (not currently available)"));
    // -1 is how QComboBox says that nothing is selected. The stored 73 has no entry now, and
    // falling back to index 0 would show the computer default although the preference still names
    // the USB microphone.
    EXPECT_EQ(menu().currentIndex(), -1);
    EXPECT_EQ(stored(AppPreferencesKeys::selectedAudioDevice), QStringLiteral("73"));
    screenshots(QStringLiteral("onboarding-microphone-unplugged"));
    devices = {builtIn, AudioInputDevice{73, QStringLiteral("USB Mic (renamed)"), false}};
    clickRefresh();
    // The device is found again by its number 73, since its name no longer matches the stored one.
    // Both the menu and the card take the new name from the list.
    EXPECT_EQ(menu().currentText(), QStringLiteral("USB Mic (renamed)"));
    EXPECT_EQ(card("currentInputCard").value().text(),
              QStringLiteral("USB Mic (renamed) (Dantrel only)"));

    menu().setCurrentIndex(0);
    settle();
    // Choosing the first entry clears both stored forms, leaving an empty text and no source, so
    // dictation follows the computer default again.
    EXPECT_EQ(stored(AppPreferencesKeys::selectedAudioDevice), QString());
    EXPECT_EQ(storedDictation().source, std::nullopt);
    EXPECT_EQ(card("currentInputCard").value().text(),
              QStringLiteral("Built-in (computer default)"));

    // A change made elsewhere shows at once.
    harness.preferences.setAudioSourceConfiguration(
        dictationWith(storedSource(std::nullopt, QStringLiteral("Headset"))),
        AudioCaptureIntent::dictation);
    // There is no settle() before this check, so the card has to be up to date by the time the
    // setter returns.
    EXPECT_EQ(card("currentInputCard").value().text(),
              QStringLiteral("Headset (not currently available)"));
    // This source has a name but no number, so its selection is empty and matches the first entry.
    // The unplugged device above kept its number and therefore gave -1. The card still says that
    // the named input is unavailable.
    EXPECT_EQ(menu().currentIndex(), 0);

    // An input that is not available does not hold the user on this step.
    pressPrimary();
    EXPECT_EQ(view->currentStepKind(), Step::engine);
}

TEST_F(OnboardingMicrophoneStepTest, EveryStatusButGrantedNeedsAttentionAndNoDevicesWarn) {
    open();
    goTo(2);
    // This test scripts no devices before opening, so the default entry stands alone and has no
    // device name in brackets.
    EXPECT_EQ(entries(), QStringList{"Computer Default"});
    EXPECT_TRUE(shown("noInputDevicesWarning"));
    EXPECT_EQ(text("noInputDevicesWarning"),
              QStringLiteral("No input devices are visible to Linux right now."));
    EXPECT_EQ(card("currentInputCard").value().text(),
              QStringLiteral("System Default (computer default)"));

    const QString needsAttention = QStringLiteral("Needs attention");
    // "restricted" comes a second time, after the missing sound server, to show that the special
    // message gives way to the general one again and does not stick.
    const struct {
        MicrophoneAuthorization authorization;
        const char* name;
        QString shown;
    } statuses[] = {
        {MicrophoneAuthorization::denied, "denied", needsAttention},
        {MicrophoneAuthorization::notDetermined, "not determined", needsAttention},
        {MicrophoneAuthorization::restricted, "restricted", needsAttention},
        // No permission is missing: the sound server is named.
        {MicrophoneAuthorization::noSoundServer, "no sound server", soundServerNotRunningMessage},
        {MicrophoneAuthorization::restricted, "restricted again", needsAttention},
    };
    for (const auto& [authorization, name, shown] : statuses) {
        SCOPED_TRACE(name);
        // The order is needed: the scripted status changes first, syncAll() makes the permissions
        // read it, and settle() lets the view catch up before the card is read.
        system->microphone = authorization;
        permissions->syncAll();
        settle();
        EXPECT_EQ(card("microphonePermissionCard").value().text(), shown);
        if (authorization == MicrophoneAuthorization::noSoundServer) {
            screenshots(QStringLiteral("onboarding-microphone-no-sound-server"));
        }
        EXPECT_EQ(card("microphonePermissionCard").symbol().tint(), VLColor::warning());
        EXPECT_EQ(primaryLabel(), QStringLiteral("Continue"));
        // No status disables the button or changes its label, so the step warns but can be passed.
        EXPECT_TRUE(primary().isEnabled());
    }
    screenshots(QStringLiteral("onboarding-microphone-no-devices-denied"));

    // The USB microphone is not flagged as default, so the warning goes away while the first entry
    // still reads plain "Computer Default".
    devices = {usbMic};
    clickRefresh();
    EXPECT_EQ(entries(), (QStringList{"Computer Default", "USB Mic"}));
    EXPECT_FALSE(shown("noInputDevicesWarning"));
}

// The sound server's own inputs: a test microphone appears on a rescan, is
// chosen, and is reported missing once it is unplugged.
TEST_F(OnboardingMicrophoneStepTest, ATestMicrophoneIsListedChosenAndMissedWhenUnplugged) {
    // The test microphone has to exist, and the switch to real inputs has to be set, before
    // open(), because the step is expected to list it without a rescan.
    dantrel::test::PulseTestDevices microphone;
    realInputDevices = true;
    std::optional<quint32> index;
    // The sound server hands out the index, so the test cannot fix it in advance and looks the
    // source up by its name.
    for (const PulseSource& source : PulseConnection().listSources()) {
        if (source.name == microphone.microphoneName()) {
            index = source.index;
        }
    }
    ASSERT_TRUE(index.has_value());
    open();
    goTo(2);
    const int entry = menu().findData(QString::number(*index));
    // findData() gives -1 for a missing entry, and 0 is the computer default, so only a result
    // above 0 is a real device.
    ASSERT_GT(entry, 0) << "the test microphone is listed";
    EXPECT_EQ(menu().itemText(entry), QStringLiteral("Dantrel_Test_Microphone"));

    menu().setCurrentIndex(entry);
    settle();
    EXPECT_EQ(stored(AppPreferencesKeys::selectedAudioDevice), QString::number(*index));
    EXPECT_EQ(card("currentInputCard").value().text(),
              QStringLiteral("Dantrel_Test_Microphone (Dantrel only)"));

    microphone.unplug();
    clickRefresh();
    EXPECT_EQ(menu().findData(QString::number(*index)), -1);
    EXPECT_EQ(menu().currentIndex(), -1);
    EXPECT_EQ(card("currentInputCard").value().text(),
              QStringLiteral("Dantrel_Test_Microphone (not currently available)"));

    microphone.plugIn();
    clickRefresh();
    std::optional<quint32> replugged;
    // The index is looked up again because the sound server may give the returning microphone a
    // different one. The new index is then chosen afresh, and the stored number has to follow it.
    for (const PulseSource& source : PulseConnection().listSources()) {
        if (source.name == microphone.microphoneName()) {
            replugged = source.index;
        }
    }
    ASSERT_TRUE(replugged.has_value());
    menu().setCurrentIndex(menu().findData(QString::number(*replugged)));
    settle();
    EXPECT_EQ(stored(AppPreferencesKeys::selectedAudioDevice), QString::number(*replugged));
    EXPECT_EQ(card("currentInputCard").value().text(),
              QStringLiteral("Dantrel_Test_Microphone (Dantrel only)"));
}

// While the step is shown it listens to the chosen input: the mark rises
// with a tone on it and falls back when the input chosen next is silent.
TEST_F(OnboardingMicrophoneStepTest, TheMarkFollowsTheLevelOfTheChosenInput) {
    // Both sources are created before open() so that the step lists them together and the test can
    // switch from one to the other without a rescan.
    const auto tone = dantrel::test::PulseTestSource::sine();
    const auto silence = dantrel::test::PulseTestSource::silent();
    realInputDevices = true;
    open();
    goTo(2);
    const auto& step = *find<OnboardingMicrophoneStep>("onboardingMicrophoneStep");
    const auto choose = [&](const dantrel::test::PulseTestSource& source) {
        const int entry = menu().findData(QString::number(source.index()));
        // An ASSERT that fails in here returns from the lambda only, and the test body carries on
        // with its next check.
        ASSERT_GT(entry, 0) << source.name().toStdString() << " is listed";
        menu().setCurrentIndex(entry);
        settle();
    };

    choose(*tone);
    EXPECT_TRUE(step.isListening());
    // Sound arrives while the event loop runs, so the level is polled until it passes 0.2 and is
    // not read just once. Reaching that height first is also what gives the later drop below 0.01
    // its meaning, since a mark that never moved would pass that check as well.
    ASSERT_TRUE(runEventLoopUntil([&] { return step.markLevel() > 0.2; }))
        << "the tone lifts the mark; level " << step.markLevel();
    screenshots(QStringLiteral("onboarding-microphone-listening-tone"));

    choose(*silence);
    EXPECT_TRUE(step.isListening());
    ASSERT_TRUE(runEventLoopUntil([&] { return step.markLevel() < 0.01; }))
        << "silence lets it fall; level " << step.markLevel();
    EXPECT_EQ(view->currentStepKind(), Step::microphone) << "listening blocks nothing";
}

TEST_F(OnboardingMicrophoneStepTest, SoundSettingsOpensTheInputPageOfTheInstalledProgram) {
    QTemporaryDir programs;
    const QString record = programs.filePath(QStringLiteral("arguments"));
    // A small shell script takes the name of the sound settings program and writes its arguments
    // to the record file, so the test can see how it was called without opening a window.
    QFile script(programs.filePath(QStringLiteral("pavucontrol")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(record).toUtf8());
    // Closing flushes the text to disk, and Linux can refuse to run a file that is still open for
    // writing. The execute permission set next is what lets the script be started.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The temporary directory goes in front, so the script is found before a program of the same
    // name that may be installed.
    qputenv("PATH", programs.path().toUtf8() + ':' + path);
    open();
    goTo(2);
    QPushButton& soundSettings = *find<QPushButton>("soundSettingsButton");
    EXPECT_EQ(soundSettings.toolTip(),
              QStringLiteral("Open the sound settings if the device is missing"));
    soundSettings.click();
    // PATH is restored straight after the click, before any waiting, so the program has to be
    // looked up during the click itself.
    qputenv("PATH", path);
    ASSERT_TRUE(runEventLoopUntil([&] { return QFile::exists(record); }));
    // The shell creates the record file before echo writes to it, so its existence alone is not
    // enough. This second wait rules out reading it while it is still empty.
    ASSERT_TRUE(runEventLoopUntil([&] {
        QFile written(record);
        return written.open(QIODevice::ReadOnly) && !written.readAll().isEmpty();
    }));
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().trimmed(), QByteArray("--tab=4"));
    EXPECT_EQ(view->currentStepKind(), Step::microphone);
}

} // namespace
} // namespace velmora
