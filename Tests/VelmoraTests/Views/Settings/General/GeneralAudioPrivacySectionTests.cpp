/*
 * Checks that the output picker in the general settings changes the sound server's default sink
 * and reports the result, with pactl as the independent witness. The fixture loads two null sinks,
 * makes one the default and builds the section in a hidden window; showing that window is what
 * makes the section read the device list. The tests then pick entries or change settings and
 * compare the labels, the message and the recorded tab requests. The default sink is shared by the
 * whole server, so the fixture puts it back, while the wheel test runs against a server of its
 * own.
 */
#include "Services/PrivateDisplayRerun.h"
#include "Support/CommandRunner.h"
#include "Support/DefaultSinkTurn.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/PrivatePulseServer.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/WheelTurn.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Settings/General/GeneralAudioPrivacySection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

using dantrel::test::runCommand;
using Keys = AppPreferencesKeys;

// Expected after a refused switch, and still expected after the stale choices that follow it,
// because those leave the message alone.
const QString refused = QStringLiteral(
    "Dantrel couldn't switch the computer output device. Try again, or change it in your "
    "desktop's sound settings.");

// Two playback devices of the test's own on the running sound server (null
// sinks), the server's default put back afterwards; the section inside a
// window that records where it was sent.
class GeneralAudioPrivacySectionTest : public testing::Test {
protected:
    // The default sink belongs to the whole sound server.
    const dantrel::test::DefaultSinkTurn defaultSinkTurn;

    // The old default is read before any sink is loaded, so it can never be one of the test's own.
    // The section is built but not shown, which lets a test change the environment or the sinks
    // before the first reading of the list.
    GeneralAudioPrivacySectionTest() {
        previousDefault = pactl({QStringLiteral("get-default-sink")}).trimmed();
        // Eight hexadecimal digits of a random identifier keep the sink names apart from those of
        // another run on the same server.
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(8);
        speakers = loadSink(QStringLiteral("dantrel_speakers_") + suffix,
                            QStringLiteral("Desk_Speakers_") + suffix);
        headphones = loadSink(QStringLiteral("dantrel_headphones_") + suffix,
                              QStringLiteral("Headphones_") + suffix);
        // Gives the tests a known start: speakers is the default and headphones the alternative.
        pactl({QStringLiteral("set-default-sink"), speakers.name});
        window.resize(640, 900);
        auto* column = new QVBoxLayout(&window);
        section = new GeneralAudioPrivacySection(GeneralAudioPrivacySection::Environment{
            defaults, &clock, std::make_shared<const PulseDeviceServer>()});
        column->addWidget(section);
        column->addStretch(1);
        NavigationEnvironment::install(window,
                                       {[this](MainWindowTab tab) { tabs.push_back(tab); }, {}});
    }

    // The default is put back before the sinks are unloaded, so the server does not have to choose
    // a replacement when the current one disappears. An empty previousDefault means no default
    // could be read, and there is nothing to restore. defaultSinkTurn is the first member and so
    // is destroyed last, after this cleanup.
    ~GeneralAudioPrivacySectionTest() override {
        if (!previousDefault.isEmpty()) {
            pactl({QStringLiteral("set-default-sink"), previousDefault});
        }
        for (const Sink* sink : {&speakers, &headphones}) {
            // An empty module means that loading failed or that unload already removed the sink.
            if (!sink->module.isEmpty()) {
                pactl({QStringLiteral("unload-module"), sink->module});
            }
        }
    }

    // The name is what pactl commands take, the description is what the picker shows, and module
    // is the index needed for unloading.
    struct Sink {
        QString name;
        QString description;
        QString module;
    };

    // Only standard output comes back, with its trailing newline; callers that keep the text trim
    // it.
    static QString pactl(const QStringList& arguments) {
        return runCommand(QStringLiteral("pactl"), arguments).standardOutput;
    }

    // pactl prints the index of the new module, which is kept for the unloading. The descriptions
    // use underscores because an unquoted property value ends at a space.
    static Sink loadSink(const QString& name, const QString& description) {
        const QString module =
            pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                   QStringLiteral("sink_name=") + name,
                   QStringLiteral("sink_properties=device.description=") + description})
                .trimmed();
        return {name, description, module};
    }

    void unload(Sink& sink) {
        pactl({QStringLiteral("unload-module"), sink.module});
        // Cleared so that the destructor does not unload the same module a second time.
        sink.module.clear();
    }

    QComboBox& picker() const {
        return *section->findChild<QComboBox*>(QStringLiteral("outputDevicePicker"));
    }

    QString label(const char* name) const {
        return section->findChild<VLLabel*>(QString::fromLatin1(name))->text();
    }

    // Returns the label and not its text, because the tests also check its colour and visibility.
    const VLLabel& message() const {
        return *section->findChild<VLLabel*>(QStringLiteral("audioRoutingMessage"));
    }

    // Gives the texts as displayed, so the entry of the current default carries its suffix.
    QStringList entries() const {
        QStringList texts;
        for (int index = 0; index < picker().count(); ++index) {
            texts.append(picker().itemText(index));
        }
        return texts;
    }

    // Picks the entry as the user does.
    void pick(const QString& text) {
        // The whole entry text has to match, including " (Current Default)" where it applies.
        const int index = picker().findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker().setCurrentIndex(index);
        // Setting the index from code does not emit activated, so the signal that marks a user's
        // choice is sent by hand.
        Q_EMIT picker().activated(index);
    }

    // The section's device name is the readable description, not the server's sink name, hence the
    // crossed comparison. A miss is recorded as a failure and gives 0.
    quint32 idOf(const Sink& sink) const {
        for (const AudioOutputDevice& device : section->outputDevices()) {
            if (device.name == sink.description) {
                return device.id;
            }
        }
        ADD_FAILURE() << "not listed: " << sink.description.toStdString();
        return 0;
    }

    // Asks the server on each call, so the answer does not depend on what the section believes.
    QString defaultSink() const { return pactl({QStringLiteral("get-default-sink")}).trimmed(); }

    const test::DesignSystemScope design;
    QTemporaryDir folder;
    // Declared after folder because its path is taken from it.
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    dantrel::test::ManualClock clock;
    QString previousDefault;
    Sink speakers;
    Sink headphones;
    // Owns the section through its layout. It is declared after the store and the clock, so it is
    // destroyed before them and the section never outlives what it was given.
    QWidget window;
    GeneralAudioPrivacySection* section = nullptr;
    std::vector<MainWindowTab> tabs;
};

TEST_F(GeneralAudioPrivacySectionTest, PickingAnOutputMakesItTheDefaultAndSaysSo) {
    EXPECT_TRUE(section->outputDevices().isEmpty()) << "read when first shown, not before";
    window.show();
    // The suffix belongs to the picker entry alone; the value label shows the bare description.
    const QString currentSpeakers = speakers.description + QStringLiteral(" (Current Default)");
    EXPECT_TRUE(entries().contains(currentSpeakers)) << entries().join(u'|').toStdString();
    EXPECT_TRUE(entries().contains(headphones.description));
    EXPECT_EQ(picker().currentText(), currentSpeakers);
    // The selection is the device's id written as text, not its name.
    EXPECT_EQ(section->selectedOutputDevice(), QString::number(idOf(speakers)));
    EXPECT_EQ(label("playbackOutputValue"), speakers.description);
    EXPECT_FALSE(message().isVisible());

    // One pick must move the server's default, the suffix, the value label and the message
    // together.
    pick(headphones.description);
    EXPECT_EQ(defaultSink(), headphones.name);
    EXPECT_EQ(picker().currentText(),
              headphones.description + QStringLiteral(" (Current Default)"));
    EXPECT_TRUE(entries().contains(speakers.description)) << "the suffix moved";
    EXPECT_EQ(label("playbackOutputValue"), headphones.description);
    const QString switched = QStringLiteral("Playback output switched to ") +
                             headphones.description +
                             QStringLiteral(". This also changes the computer's default output "
                                            "device.");
    EXPECT_EQ(message().text(), switched);
    EXPECT_EQ(message().color(), VLColor::success());
    EXPECT_TRUE(message().isVisible());
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(window, QStringLiteral("GeneralAudioPrivacySwitched")));

    section->findChild<QPushButton*>(QStringLiteral("refreshOutputsButton"))->click();
    EXPECT_EQ(message().text(), switched) << "a refresh keeps the message";
    EXPECT_TRUE(message().isVisible());
}

TEST_F(GeneralAudioPrivacySectionTest, ARefusedSwitchShowsTheErrorAndAStaleChoiceRevertsSilently) {
    window.show();
    // Gone after the list was read: the server refuses it.
    unload(headphones);
    // The picker still lists the removed sink because nothing has refreshed it, so the entry can
    // be found and chosen.
    pick(headphones.description);
    EXPECT_EQ(defaultSink(), speakers.name);
    EXPECT_EQ(message().text(), refused);
    EXPECT_EQ(message().color(), VLColor::error());
    EXPECT_FALSE(entries().contains(headphones.description)) << "the list was read again";
    EXPECT_EQ(picker().currentText(), speakers.description + QStringLiteral(" (Current Default)"));
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(window, QStringLiteral("GeneralAudioPrivacyRefused")));

    // A value that names no listed device: back to the default, nothing said.
    for (const QString& value : {QString::number(4'000'000'000U), QString(), QStringLiteral("x")}) {
        // The selection is cleared first, so the entry found afterwards must have been set by the
        // call below. The first value fits a 32-bit unsigned id, whose maximum is 4,294,967,295,
        // but belongs to no listed device; the other two are not numbers at all.
        picker().setCurrentIndex(-1);
        section->applyOutputSelection(value);
        EXPECT_EQ(section->selectedOutputDevice(), QString::number(idOf(speakers)))
            << value.toStdString();
        EXPECT_EQ(picker().currentText(),
                  speakers.description + QStringLiteral(" (Current Default)"));
        EXPECT_EQ(message().text(), refused) << "the message stays";
    }
    EXPECT_EQ(defaultSink(), speakers.name);
}

TEST_F(GeneralAudioPrivacySectionTest, WithoutASoundServerThereIsNothingToPick) {
    // Points the client at a socket that does not exist in the temporary folder. It must be set
    // before the window is shown, since that is when the list is read, and it goes out of scope
    // before the fixture's destructor talks to the real server.
    const dantrel::test::ScopedEnvironmentVariable server{
        "PULSE_SERVER", folder.filePath(QStringLiteral("no-server")).prepend("unix:").toUtf8()};
    window.show();
    // The placeholder is the only entry, and the picker is disabled so that it cannot be chosen as
    // if it were a device.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("No playback devices available")});
    EXPECT_FALSE(picker().isEnabled());
    EXPECT_EQ(label("playbackOutputValue"), QStringLiteral("System Default"));
    EXPECT_EQ(section->selectedOutputDevice(), QString());
}

TEST_F(GeneralAudioPrivacySectionTest, TheDictationInputIsShownAndEditedInAudioDevices) {
    window.show();
    EXPECT_EQ(label("dictationMicrophoneValue"), QStringLiteral("System Default"));
    const auto* note = section->findChild<VLLabel*>(QStringLiteral("dictationMicrophoneNote"));
    EXPECT_FALSE(note->isVisible()) << "the default's name shows once, not twice";
    EXPECT_EQ(label("channelPolicyValue"), QStringLiteral("Use active input"));

    AudioSourceConfiguration chosen =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    chosen.source = AudioSourceIdentity{7, QStringLiteral("usb-mic"), std::nullopt,
                                        QStringLiteral("USB Microphone")};
    // The channel given here is the number the label shows: 2 becomes "Input 2".
    chosen.channelPolicy = AudioChannelPolicy::specificChannel(2);
    // Written through a separate preferences object over the same store. The open section has to
    // pick the change up from the store, without being rebuilt.
    AppPreferences(defaults).setAudioSourceConfiguration(chosen, AudioCaptureIntent::dictation);
    EXPECT_EQ(label("dictationMicrophoneValue"), QStringLiteral("USB Microphone"));
    EXPECT_EQ(label("dictationMicrophoneNote"), QStringLiteral("Dantrel only"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(label("channelPolicyValue"), QStringLiteral("Input 2"));
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(window, QStringLiteral("GeneralAudioPrivacySection")));

    // The section only asks for the other page; the handler installed by the fixture records the
    // request in tabs.
    section->findChild<QPushButton*>(QStringLiteral("openAudioDevicesButton"))->click();
    EXPECT_EQ(tabs, std::vector<MainWindowTab>{MainWindowTab::audioSources});

    auto* localOnly = section->findChild<SToggle*>(QStringLiteral("localOnlyModeToggle"));
    EXPECT_FALSE(localOnly->isOn());
    localOnly->checkBox().click();
    EXPECT_EQ(defaults->object(QString(Keys::localOnlyMode)), QVariant(true));
    // Switching local-only mode must leave the stored microphone choice as it was.
    EXPECT_EQ(AppPreferences(defaults).audioSourceConfiguration(AudioCaptureIntent::dictation),
              chosen);
}

// The computer's output belongs to every app on it: the wheel over the
// picker never changes it, with or without the focus, also after its list
// was opened and closed with Escape, and scrolls the page instead; a key
// while the picker has the focus still chooses. On a sound server of the
// test's own, whose default sink the test reads back.
TEST(GeneralAudioPrivacySectionWheelTest, TheWheelNeverChangesTheComputersOutput) {
    // When this returns false, the body ends here with no checks of its own. The steps below need
    // a display where the test's window can take the focus and open a popup.
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const test::DesignSystemScope design;
    const dantrel::test::PrivatePulseServer server;
    ASSERT_TRUE(server.isRunning());
    // Set before the section is created, so its device server connects to the private server and
    // not to the user's.
    const dantrel::test::ScopedEnvironmentVariable pulse("PULSE_SERVER",
                                                         server.serverAddress().toUtf8());
    // Names the server explicitly, so the readings do not depend on the environment variable the
    // section uses.
    const auto pactl = [&](const QStringList& arguments) {
        return runCommand(QStringLiteral("pactl"),
                          QStringList{QStringLiteral("-s"), server.serverAddress()} + arguments)
            .standardOutput.trimmed();
    };
    // A second sink gives the wheel somewhere to go; with one entry the test could not fail.
    // Successful loading prints a module index, so empty output means failure.
    ASSERT_FALSE(pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                        QStringLiteral("sink_name=private_headphones"),
                        QStringLiteral("sink_properties=device.description=Private_Headphones")})
                     .isEmpty());
    const QString speaker = dantrel::test::PrivatePulseServer::speakerName();
    const auto defaultSink = [&] {
        return pactl({QStringLiteral("get-default-sink")});
    };
    // The new sink must not have become the default, because every later reading is compared with
    // speaker.
    ASSERT_EQ(defaultSink(), speaker);

    QTemporaryDir folder;
    dantrel::test::ManualClock clock;
    // A short page that scrolls, as Setup's does.
    QScrollArea page;
    page.setWidgetResizable(true);
    // Kept low so that the content is taller than the view and the page has something to scroll.
    page.resize(640, 360);
    // Ownership runs from page to content to section. page is declared after clock and is
    // therefore destroyed first.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* section = new GeneralAudioPrivacySection(GeneralAudioPrivacySection::Environment{
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json"))),
        &clock, std::make_shared<const PulseDeviceServer>()});
    column->addWidget(section);
    page.setWidget(content);
    page.show();
    auto& picker = *section->findChild<QComboBox*>(QStringLiteral("outputDevicePicker"));
    ASSERT_EQ(picker.count(), 2);
    page.ensureWidgetVisible(&picker);
    // Includes the current default's suffix, so a change of either the entry or its marking would
    // be noticed.
    const QString shown = picker.currentText();

    // Both directions are needed: in a list of two, one of them runs into the end and would change
    // nothing even in a picker that obeyed the wheel.
    const auto wheelLeavesTheOutput = [&](const char* situation) {
        SCOPED_TRACE(situation);
        for (const int notches : {-1, 1, -3, 3}) {
            dantrel::test::turnWheelOver(picker, notches);
            EXPECT_EQ(picker.currentText(), shown);
            EXPECT_EQ(defaultSink(), speaker);
        }
    };
    wheelLeavesTheOutput("without the focus");

    page.activateWindow();
    picker.setFocus(Qt::TabFocusReason);
    // The window system grants the focus later, so the test waits for it before turning the wheel.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return picker.hasFocus(); }));
    wheelLeavesTheOutput("with the focus");

    picker.showPopup();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return picker.view()->isVisible(); }));
    // Escape closes the list without choosing, so the selection from before must still stand.
    QTest::keyClick(picker.view(), Qt::Key_Escape);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return !picker.view()->isVisible(); }));
    wheelLeavesTheOutput("after the list was opened and closed");

    // The counter-check: a picker that ignored all input would pass everything above. With two
    // entries, Down from index 0 or Up from index 1 always lands on the other one.
    QTest::keyClick(&picker, picker.currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_NE(picker.currentText(), shown);
    // The server is polled while the event loop runs, since its default may change a little after
    // the picker's text.
    EXPECT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return defaultSink() == QStringLiteral("private_headphones"); }));
}

} // namespace
} // namespace velmora
