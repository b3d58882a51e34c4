/*
 * Tests how a stored input choice is kept in step with the inputs present, and what is decided and
 * said when capture fails to start. The first group writes choices through a preferences object,
 * passes in a list of inputs and then reads the preferences back, since the result lies in the
 * stored state as much as in the returned flag. A choice with a source name is followed by that
 * name, while one with only a number is matched by the number. The second group needs no
 * preferences: it passes an error, the sound server engine and the device details to functions
 * that return a recovery action or a message. Both of those depend on whether the engine counts
 * the error code as a source that cannot be opened.
 */
#include "VelmoraCore/Audio/Sources/AudioInputHardwareChangeNotification.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Recording/AudioInputSelectionSupport.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {
namespace audioInputSelectionSupportTests {

namespace Selection = AudioInputSelectionSupport;
using Action = Selection::StartupRecoveryAction;
using Keys = AppPreferencesKeys;

// The server's answer when the chosen source cannot be opened.
const PlatformError cannotOpen(QStringLiteral("PulseAudio"), 5, QStringLiteral("No such entity"));
// Another failure of the sound server.
const PlatformError accessDenied(QStringLiteral("PulseAudio"), 1, QStringLiteral("Access denied"));

// A present input under its index and source name.
AudioInputSourceDevice input(quint32 index, const QString& sourceName) {
    // The source name serves as both uid and display name. The stored choices below use display
    // names such as "USB Mic" for "usb_mic", so a match can come only from the uid, not from the
    // display name.
    return AudioInputSourceDevice{
        .id = index,
        .uid = sourceName,
        .avCaptureUniqueID = std::nullopt,
        .name = sourceName,
        .inputChannelCount = 1,
        .isDefault = false,
        .isVirtual = false,
    };
}

// Everything but the number is fixed, so comparing two of these configurations shows whether a
// refresh changed the number and left the rest of the identity alone.
AudioSourceConfiguration dictationOn(quint32 device) {
    return AudioSourceConfiguration{
        .intent = AudioCaptureIntent::dictation,
        .source = AudioSourceIdentity{device, QStringLiteral("usb_mic"), std::nullopt,
                                      QStringLiteral("USB Mic")},
    };
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and an empty store, and no choice leaks from one test into the next.
class AudioInputSelectionSupportTest : public testing::Test {
protected:
    // Must stay above preferences_: members are initialised in declaration order, and the settings
    // path is taken from this folder. Destruction runs in reverse, so the preferences go before
    // the folder is removed.
    QTemporaryDir folder_;
    AppPreferences preferences_{
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("settings.json")))};
};

TEST(AudioInputSelectionSupportParsingTest, StoredDeviceNumbersAreDecimal32BitValues) {
    // 4294967295 is the largest value 32 bits can hold. One more must give no number instead of
    // wrapping round to 0, because 0 is itself accepted as a device number and would look like a
    // real choice.
    const struct {
        std::optional<QString> stored;
        std::optional<quint32> expected;
    } cases[] = {
        {QStringLiteral("87"), 87U},
        {QStringLiteral("+87"), 87U},
        {QStringLiteral("0"), 0U},
        {QStringLiteral("4294967295"), 4294967295U},
        {QStringLiteral("4294967296"), std::nullopt},
        {QStringLiteral("-5"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("8 7"), std::nullopt},
        {QStringLiteral("+"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        // The placeholder label keeps the case with no stored value apart from the one with an
        // empty string in a failure report.
        SCOPED_TRACE(testCase.stored.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(Selection::preferredDeviceID(testCase.stored), testCase.expected);
    }
}

TEST_F(AudioInputSelectionSupportTest, AStoredDeviceThatIsGoneIsClearedAndAnnounced) {
    NotificationCenter center;
    std::vector<QVariantMap> posted;
    // Connected without a receiver object, the lambda runs directly when the signal is emitted, so
    // no event loop is needed before posted is inspected.
    QObject::connect(
        &center, &NotificationCenter::notificationPosted,
        [&](const QString& name, const QVariantMap& userInfo) {
            EXPECT_EQ(name, AudioInputHardwareChangeNotification::vlAudioInputDevicesChanged);
            posted.push_back(userInfo);
        });
    // A device number without a name is found by that number alone.
    preferences_.defaults().setString(Keys::selectedAudioDevice, QStringLiteral("87"));

    // Still present: nothing changes.
    EXPECT_FALSE(Selection::handleHardwareInventoryRefresh(preferences_, center,
                                                           {input(73, QStringLiteral("a")),
                                                            input(87, QStringLiteral("b")),
                                                            input(91, QStringLiteral("c"))})
                     .didClearStoredSelection);
    // Device 87 is in the middle of the list, so the search must go past the first entry to find
    // it.
    EXPECT_EQ(preferences_.defaults().string(Keys::selectedAudioDevice), QStringLiteral("87"));

    EXPECT_TRUE(
        Selection::handleHardwareInventoryRefresh(
            preferences_, center, {input(73, QStringLiteral("a")), input(91, QStringLiteral("c"))})
            .didClearStoredSelection);
    // The key itself is removed. A stored empty string would still read back as a valid variant.
    EXPECT_FALSE(preferences_.defaults().object(Keys::selectedAudioDevice).isValid());
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation),
              AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation));

    // Stops the test on a wrong count, since the lines below index both entries. Two are expected
    // because the refresh that changed nothing is announced as well; only the flag in the map
    // tells the two apart.
    ASSERT_EQ(posted.size(), 2U);
    EXPECT_FALSE(Selection::didClearStoredSelection(posted[0]));
    EXPECT_TRUE(Selection::didClearStoredSelection(posted[1]));
    EXPECT_EQ(posted[1], (QVariantMap{{QStringLiteral("didClearStoredSelection"), true}}));
}

// A source name outranks a stored number: 87 is still present, but it now belongs to "webcam", so
// the choice moves to 3, where "usb_mic" is.
TEST_F(AudioInputSelectionSupportTest, ANamedChoiceFollowsItsDeviceToANewIndexQuietly) {
    NotificationCenter center;
    std::vector<QVariantMap> posted;
    QObject::connect(
        &center, &NotificationCenter::notificationPosted,
        [&](const QString&, const QVariantMap& userInfo) { posted.push_back(userInfo); });
    preferences_.setAudioSourceConfiguration(dictationOn(87), AudioCaptureIntent::dictation);
    AudioSourceConfiguration meeting =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingMicrophone);
    // This identity also carries a capture ID, which has to survive the renumbering along with the
    // uid and the display name.
    meeting.source = AudioSourceIdentity{40, QStringLiteral("desk_mic"), QStringLiteral("desk_mic"),
                                         QStringLiteral("Desk Mic")};
    preferences_.setAudioSourceConfiguration(meeting, AudioCaptureIntent::meetingMicrophone);

    // After a restart the numbers are handed out anew: 87 is another input.
    EXPECT_FALSE(Selection::handleHardwareInventoryRefresh(preferences_, center,
                                                           {input(87, QStringLiteral("webcam")),
                                                            input(3, QStringLiteral("usb_mic")),
                                                            input(4, QStringLiteral("desk_mic"))})
                     .didClearStoredSelection);

    // Only the number differs from what was stored. The display name stays "USB Mic" although the
    // refreshed input is listed as "usb_mic".
    AudioSourceConfiguration expected = dictationOn(3);
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation), expected);
    // The separate device number entry has to move together with the configuration, or the two
    // would point at different inputs.
    EXPECT_EQ(preferences_.defaults().string(Keys::selectedAudioDevice), QStringLiteral("3"));
    meeting.source->coreAudioDeviceID = 4;
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::meetingMicrophone),
              meeting);
    // Two choices were renumbered, yet there is one announcement for the refresh, and its flag is
    // false because following a device does not count as clearing.
    EXPECT_EQ(posted,
              (std::vector<QVariantMap>{{{QStringLiteral("didClearStoredSelection"), false}}}));
}

TEST_F(AudioInputSelectionSupportTest, ANamedChoiceThatIsGoneWaitsForItsDevice) {
    preferences_.setAudioSourceConfiguration(dictationOn(87), AudioCaptureIntent::dictation);
    // What remains while the device is away: uid and display name are kept so it can be recognised
    // later, and the number is dropped because it may be given to another input.
    AudioSourceConfiguration waiting = dictationOn(87);
    waiting.source->coreAudioDeviceID.reset();

    // The stored number now belongs to another input, which is not taken.
    EXPECT_TRUE(Selection::clearStoredSelectionIfUnavailable(
        preferences_, {input(87, QStringLiteral("webcam"))}));
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation), waiting);
    EXPECT_FALSE(preferences_.defaults().object(Keys::selectedAudioDevice).isValid());

    // Told once, not at every later change.
    EXPECT_FALSE(Selection::clearStoredSelectionIfUnavailable(preferences_, {}));
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation), waiting);

    // Both candidates are offered: 87 matches the old number and 12 the name. The name wins, the
    // number is filled in again, and the result is false because nothing was lost.
    EXPECT_FALSE(Selection::clearStoredSelectionIfUnavailable(
        preferences_, {input(87, QStringLiteral("webcam")), input(12, QStringLiteral("usb_mic"))}));
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation),
              dictationOn(12));
    EXPECT_EQ(preferences_.defaults().string(Keys::selectedAudioDevice), QStringLiteral("12"));
}

// The returned flag speaks for dictation alone. Choices for other intents may still lose a stale
// number, but that is not reported.
TEST_F(AudioInputSelectionSupportTest, OnlyTheDictationChoiceIsForgottenOrReported) {
    // Starts from the default for the intent, so the source is the only thing that differs from an
    // untouched configuration.
    const auto configured = [](AudioCaptureIntent intent, AudioSourceIdentity source) {
        AudioSourceConfiguration configuration = AudioSourceConfiguration::defaultFor(intent);
        configuration.source = std::move(source);
        return configuration;
    };
    // A number without a name, and a name whose device is gone.
    const AudioSourceConfiguration numbered =
        configured(AudioCaptureIntent::meetingMicrophone,
                   AudioSourceIdentity{40, std::nullopt, std::nullopt, QStringLiteral("Desk Mic")});
    AudioSourceConfiguration named =
        configured(AudioCaptureIntent::advanced,
                   AudioSourceIdentity{41, QStringLiteral("interface"), std::nullopt,
                                       QStringLiteral("Interface")});
    preferences_.setAudioSourceConfiguration(numbered, AudioCaptureIntent::meetingMicrophone);
    preferences_.setAudioSourceConfiguration(named, AudioCaptureIntent::advanced);

    // With an empty list both devices are absent. The result is still false, as no dictation
    // choice was stored.
    EXPECT_FALSE(Selection::clearStoredSelectionIfUnavailable(preferences_, {}));

    // Kept whole, including number 40: with no name to recognise the device by, dropping the
    // number would lose the choice.
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::meetingMicrophone),
              numbered);
    // Here the name is enough to find the device again, so number 41 goes and the rest stays.
    named.source->coreAudioDeviceID.reset();
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::advanced), named);
}

TEST_F(AudioInputSelectionSupportTest, UnreadableStoredDevicesAreNeverCleared) {
    // None of these yields a 32-bit device number, so there is nothing to look up among the
    // inputs. The text is left as it was and not treated as a device that has gone.
    for (const QString& stored :
         {QStringLiteral("abc"), QString(), QStringLiteral("-5"), QStringLiteral("4294967296")}) {
        SCOPED_TRACE(stored.toStdString());
        preferences_.defaults().setString(Keys::selectedAudioDevice, stored);
        EXPECT_FALSE(Selection::clearStoredSelectionIfUnavailable(
            preferences_, {input(73, QStringLiteral("studio"))}));
        EXPECT_EQ(preferences_.defaults().string(Keys::selectedAudioDevice), stored);
    }
}

TEST_F(AudioInputSelectionSupportTest, ClearingReportsWhetherThereWasAChoice) {
    EXPECT_FALSE(Selection::clearStoredSelection(preferences_, AudioCaptureIntent::dictation));
    preferences_.setAudioSourceConfiguration(dictationOn(91), AudioCaptureIntent::dictation);
    EXPECT_TRUE(Selection::clearStoredSelection(preferences_, AudioCaptureIntent::dictation));
    // An explicit clear goes further than a refresh: this choice has the name "usb_mic", which a
    // refresh would keep waiting, but here the whole source is dropped.
    EXPECT_FALSE(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation).source);
}

// The value's type has to be checked before it is read. QVariant would convert both the text
// "true" and the number 1 to true, so a plain toBool() would accept them.
TEST(AudioInputSelectionSupportNotificationTest, OnlyABooleanCountsAsCleared) {
    const QString key = QStringLiteral("didClearStoredSelection");
    EXPECT_FALSE(Selection::didClearStoredSelection({}));
    EXPECT_FALSE(Selection::didClearStoredSelection({{key, QStringLiteral("true")}}));
    EXPECT_FALSE(Selection::didClearStoredSelection({{key, 1}}));
    EXPECT_FALSE(Selection::didClearStoredSelection({{key, false}}));
    EXPECT_TRUE(Selection::didClearStoredSelection({{key, true}}));
}

// The recovery action and the failure message both take this engine and depend on its verdict, so
// a code that changes sides here changes both of them.
TEST(AudioInputSelectionSupportRecoveryTest, TheSoundServerEngineTellsWhichCodesMeanUnopenable) {
    const PulseInputEngine soundServer;
    const struct {
        const char* name;
        int code;
        bool unopenable;
    } cases[] = {
        {"no such entity", 5, true}, {"bad state", 15, true},
        {"not supported", 19, true}, {"input/output error", 25, true},
        {"busy", 26, true},          {"access denied", 1, false},
        {"timeout", 8, false},       {"no error", 0, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(soundServer.isUnopenableSourceError(testCase.code), testCase.unopenable);
    }
}

// An unopenable source is always retried on the default, and the flag is true when a device was
// chosen that is not known to be the default: 91 against 73 gives true, 73 against 73 gives false.
// Any other server failure is retried only in that true case, since otherwise the retry would open
// the same device again.
TEST(AudioInputSelectionSupportRecoveryTest, RetriesOnTheDefaultAsTheFailureAndDeviceCall) {
    const PulseInputEngine soundServer; // tells which of the server's codes are which
    // Shares code 5 with cannotOpen, so only the domain separates them. Codes mean something only
    // within their own domain, and this error leads to no retry even though 91 differs from 73.
    const PlatformError otherDomain(QStringLiteral("libsndfile"), 5, QStringLiteral("Bad file"));
    const struct {
        const char* name;
        // A reference, so the errors used in the table are named objects that outlive it.
        const PlatformError& error;
        std::optional<quint32> selected;
        std::optional<quint32> defaultDevice;
        Action expected;
    } cases[] = {
        {"unopenable chosen device", cannotOpen, 91U, 73U, Action::retryWithSystemDefault(true)},
        {"unopenable default device", cannotOpen, 73U, 73U, Action::retryWithSystemDefault(false)},
        {"unopenable, nothing chosen", cannotOpen, std::nullopt, 73U,
         Action::retryWithSystemDefault(false)},
        {"unopenable, default unknown", cannotOpen, 0U, std::nullopt,
         Action::retryWithSystemDefault(true)},
        {"other failure on a chosen device", accessDenied, 91U, 73U,
         Action::retryWithSystemDefault(true)},
        {"other failure on the default", accessDenied, 73U, 73U, Action::none()},
        {"other failure, nothing chosen", accessDenied, std::nullopt, 73U, Action::none()},
        {"another domain", otherDomain, 91U, 73U, Action::none()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Selection::startupRecoveryAction(testCase.error, soundServer, testCase.selected,
                                                   testCase.defaultDevice),
                  testCase.expected);
    }
}

// Names are trimmed, and blank entries and the current device are left out. From " USB Mic\n" and
// four listed names, "Built-in" and "Headset" remain as suggestions, in list order, and "Webcam"
// is cut by the limit of two.
TEST(AudioInputSelectionSupportMessageTest, NamesTheDeviceAndUpToTwoAlternatives) {
    const PulseInputEngine soundServer; // tells which of the server's codes are which
    const QString head = QStringLiteral(
        "Dantrel already has microphone access, but Linux couldn't open the current input device");
    // Used when the retried flag is set; the advice that follows is the same either way.
    const QString retriedHead =
        QStringLiteral("Dantrel already has microphone access and refreshed the audio engine, but "
                       "Linux still couldn't open the current input device");
    const QString choose =
        QStringLiteral("Choose another input in Audio Devices or your desktop's sound settings");
    // In the last case the current name is blank after trimming. The brackets disappear, and
    // "Headset" is not suggested either, because without a current name it cannot be told whether
    // that is the device that just failed.
    const struct {
        const char* name;
        std::optional<QString> current;
        QStringList listed;
        bool retried;
        QString expected;
    } cases[] = {
        {"two of three alternatives",
         QStringLiteral(" USB Mic\n"),
         {QStringLiteral("USB Mic"), QStringLiteral(" Built-in "), QStringLiteral("Headset"),
          QStringLiteral("Webcam")},
         false,
         head + QStringLiteral(" (USB Mic). ") + choose +
             QStringLiteral(", such as Built-in or Headset, then try again.")},
        {"hidden aggregates only when nothing else is listed",
         QStringLiteral("USB Mic"),
         {QStringLiteral("CADefaultDeviceAggregate-1"), QStringLiteral("USB Mic"),
          QStringLiteral("Headset")},
         true,
         retriedHead + QStringLiteral(" (USB Mic). ") + choose +
             QStringLiteral(", such as Headset, then try again.")},
        {"a hidden aggregate as the last resort",
         QStringLiteral("USB Mic"),
         {QStringLiteral("cadefaultdeviceaggregate-2"), QStringLiteral("USB Mic")},
         false,
         head + QStringLiteral(" (USB Mic). ") + choose +
             QStringLiteral(", such as cadefaultdeviceaggregate-2, then try again.")},
        {"no alternative",
         QStringLiteral("USB Mic"),
         {QStringLiteral("USB Mic"), QStringLiteral("  ")},
         false,
         head + QStringLiteral(" (USB Mic). ") + choose + QStringLiteral(", then try again.")},
        {"no name",
         QStringLiteral(" \n"),
         {QStringLiteral("Headset")},
         true,
         retriedHead + QStringLiteral(". ") + choose + QStringLiteral(", then try again.")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Selection::startupFailureMessage(cannotOpen, soundServer, testCase.current,
                                                   testCase.listed, testCase.retried),
                  testCase.expected);
    }
}

TEST(AudioInputSelectionSupportMessageTest, OtherFailuresQuoteTheServer) {
    const PulseInputEngine soundServer; // tells which of the server's codes are which
    // The device name and the retried flag are both given but leave no trace in the text: for this
    // kind of failure only the server's own words are used.
    EXPECT_EQ(Selection::startupFailureMessage(accessDenied, soundServer, QStringLiteral("USB Mic"),
                                               {}, true),
              QStringLiteral("Dantrel couldn't start the microphone: Access denied"));
    // The server's text is blank once trimmed, so the sentence ends without a colon and general
    // advice takes the place of the quotation.
    EXPECT_EQ(Selection::startupFailureMessage(
                  PlatformError(QStringLiteral("PulseAudio"), 1, QStringLiteral(" \n")),
                  soundServer, std::nullopt, {}, false),
              QStringLiteral("Dantrel couldn't start the microphone. Try again."));
}

} // namespace audioInputSelectionSupportTests
} // namespace
} // namespace velmora
