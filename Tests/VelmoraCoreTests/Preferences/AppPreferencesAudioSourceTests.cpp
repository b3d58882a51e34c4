/*
 * Stores, reads and clears an audio source choice per capture purpose, over a JSON file in a
 * temporary folder. The choices share one JSON object under a single preference key, with the
 * purpose as the member name; dictation also has an older key that holds just a device number. The
 * tests write through the preferences and inspect the store beneath them, or plant values in the
 * store and read them through the preferences, since both fixture members work on the same store
 * object.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using PreferenceKeys = AppPreferences::Keys;

class AppPreferencesAudioSourceTest : public testing::Test {
protected:
    // Parses the stored bytes directly, past the decoding in the preferences. When nothing is
    // stored the expectation fails, but the test goes on with an empty object.
    QJsonObject storedMap() const {
        const std::optional<QByteArray> data =
            store_->data(PreferenceKeys::audioSourceConfigurations);
        EXPECT_TRUE(data);
        return QJsonDocument::fromJson(data.value_or(QByteArray())).object();
    }

    // The order of these members matters: the store takes its path from the folder and the
    // preferences take the store. Destruction runs the other way round, so the folder goes last.
    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> store_ =
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("prefs.json")));
    AppPreferences preferences_{store_};
    // The device number 91 is what the tests look for, as text, under the older dictation key.
    const AudioSourceIdentity interface_{91, QStringLiteral("alsa_input.usb-interface"),
                                         QStringLiteral("alsa_input.usb-interface"),
                                         QStringLiteral("USB Interface")};
};

TEST_F(AppPreferencesAudioSourceTest, AFreshStoreGivesEveryPurposeItsDefault) {
    for (const AudioCaptureIntent intent : allAudioCaptureIntents) {
        EXPECT_EQ(preferences_.audioSourceConfiguration(intent),
                  AudioSourceConfiguration::defaultFor(intent));
    }
    // Reading a default must not write it back to the store.
    EXPECT_FALSE(store_->object(PreferenceKeys::audioSourceConfigurations).isValid());
}

struct LegacyCase {
    std::string name;
    QVariant stored;
    // None means the stored value is rejected and the plain dictation default is expected.
    std::optional<quint32> device;
};

TEST_F(AppPreferencesAudioSourceTest, DictationFallsBackToTheLegacyDeviceNumber) {
    // The value must be a whole decimal number that fits 32 unsigned bits: 4294967295 is taken,
    // 4294967296 is not. A leading plus passes, a leading blank does not.
    const std::vector<LegacyCase> cases{
        {"a decimal number", QStringLiteral("73"), 73},
        {"a leading plus", QStringLiteral("+73"), 73},
        {"a number stored as a number", QVariant(qint64(12)), 12},
        {"the largest 32-bit number", QStringLiteral("4294967295"), 4294967295U},
        {"beyond 32 bits", QStringLiteral("4294967296"), std::nullopt},
        {"negative", QStringLiteral("-1"), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"with blanks", QStringLiteral(" 73"), std::nullopt},
        {"not a number", QStringLiteral("BuiltInMicrophoneDevice"), std::nullopt},
    };
    for (const LegacyCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The cases share one store, so this replaces the value of the case before. No
        // configuration map exists yet, which is why the older key is consulted at all.
        store_->setObject(PreferenceKeys::selectedAudioDevice, testCase.stored);
        AudioSourceConfiguration expected =
            AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
        if (testCase.device) {
            // The name is built from the parsed number, not from the stored text, so "+73" also
            // gives "Audio Device 73". The other parts of the default configuration stay as they
            // are.
            expected.source = AudioSourceIdentity{testCase.device, std::nullopt, std::nullopt,
                                                  QStringLiteral("Audio Device ") +
                                                      QString::number(*testCase.device)};
        }
        EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation), expected);
        // Only dictation has a legacy key.
        EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::advanced),
                  AudioSourceConfiguration::defaultFor(AudioCaptureIntent::advanced));
    }

    store_->setString(PreferenceKeys::selectedAudioDevice, QStringLiteral("73"));
    const AudioSourceConfiguration stored{AudioCaptureIntent::dictation, interface_,
                                          AudioChannelPolicy::specificChannel(2), false};
    preferences_.setAudioSourceConfiguration(stored, AudioCaptureIntent::dictation);
    // Storing the configuration has itself rewritten the older key from its source, so 73 is
    // planted again. The two now disagree, 91 against 73, and the stored configuration has to win.
    store_->setString(PreferenceKeys::selectedAudioDevice, QStringLiteral("73"));
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation), stored);
}

TEST_F(AppPreferencesAudioSourceTest, StoringDictationMirrorsTheLegacyKeyAndMeetingsNever) {
    const AudioSourceConfiguration dictation{AudioCaptureIntent::dictation, interface_,
                                             AudioChannelPolicy::mixActiveChannels(), false};
    preferences_.setAudioSourceConfiguration(dictation, AudioCaptureIntent::dictation);
    EXPECT_EQ(store_->string(PreferenceKeys::selectedAudioDevice), QStringLiteral("91"));

    const AudioSourceConfiguration meeting{
        AudioCaptureIntent::meetingMicrophone,
        AudioSourceIdentity{5, std::nullopt, std::nullopt, QStringLiteral("Headset")},
        AudioChannelPolicy::automaticActiveChannel(), true};
    preferences_.setAudioSourceConfiguration(meeting, AudioCaptureIntent::meetingMicrophone);
    // The headset's number 5 must not reach the older key, which belongs to dictation alone.
    EXPECT_EQ(store_->string(PreferenceKeys::selectedAudioDevice), QStringLiteral("91"));

    AudioSourceConfiguration nameOnly = dictation;
    // This source has no device number. Leaving 91 under the older key would make it name a device
    // that is no longer chosen, so the key has to go.
    nameOnly.source = AudioSourceIdentity{std::nullopt, QStringLiteral("x"), std::nullopt,
                                          QStringLiteral("Named")};
    preferences_.setAudioSourceConfiguration(nameOnly, AudioCaptureIntent::dictation);
    EXPECT_FALSE(store_->object(PreferenceKeys::selectedAudioDevice).isValid());

    // Puts 91 back first; without this the key would already be missing and the check below would
    // prove nothing about storing the default.
    preferences_.setAudioSourceConfiguration(dictation, AudioCaptureIntent::dictation);
    preferences_.setAudioSourceConfiguration(
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation),
        AudioCaptureIntent::dictation);
    // Storing the default drops the older key but still keeps a dictation entry in the map, as the
    // next check shows.
    EXPECT_FALSE(store_->object(PreferenceKeys::selectedAudioDevice).isValid());

    // The whole map, in the stored JSON form, survives a restart.
    EXPECT_EQ(
        storedMap(),
        (QJsonObject{{"dictation",
                      AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation).toJson()},
                     {"meetingMicrophone", meeting.toJson()}}));
    // A second store object reads the same file while the first is still open, with no explicit
    // flush in between.
    const AppPreferences reopened(
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("prefs.json"))));
    EXPECT_EQ(reopened.audioSourceConfiguration(AudioCaptureIntent::meetingMicrophone), meeting);
}

TEST_F(AppPreferencesAudioSourceTest, AnEntryIsKeptUnderThePurposeItWasStoredFor) {
    const AudioSourceConfiguration advanced{AudioCaptureIntent::advanced, interface_,
                                            AudioChannelPolicy::specificChannel(4), false};
    // The configuration names the advanced purpose but is stored for meeting system audio. The
    // argument decides the entry, and the intent inside comes back unchanged.
    preferences_.setAudioSourceConfiguration(advanced, AudioCaptureIntent::meetingSystemAudio);
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::meetingSystemAudio),
              advanced);
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::advanced),
              AudioSourceConfiguration::defaultFor(AudioCaptureIntent::advanced));
}

TEST_F(AppPreferencesAudioSourceTest, ClearingRemovesTheEntryAndForDictationTheLegacyKey) {
    const AudioSourceConfiguration dictation{AudioCaptureIntent::dictation, interface_,
                                             AudioChannelPolicy::automaticActiveChannel(), false};
    preferences_.setAudioSourceConfiguration(dictation, AudioCaptureIntent::dictation);
    // Both purposes now hold the same device, so clearing one shows whether it wrongly touches the
    // older key as well.
    preferences_.setAudioSourceConfiguration(dictation, AudioCaptureIntent::advanced);

    preferences_.clearAudioSourceConfiguration(AudioCaptureIntent::advanced);
    EXPECT_EQ(store_->string(PreferenceKeys::selectedAudioDevice), QStringLiteral("91"));
    EXPECT_EQ(storedMap().keys(), QStringList{"dictation"});

    preferences_.clearAudioSourceConfiguration(AudioCaptureIntent::dictation);
    EXPECT_FALSE(store_->object(PreferenceKeys::selectedAudioDevice).isValid());
    // Clearing the last entry leaves an empty JSON object in the store, not a missing key.
    EXPECT_EQ(store_->data(PreferenceKeys::audioSourceConfigurations), QByteArray("{}"));
    EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation),
              AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation));
}

struct UndecodableCase {
    std::string name;
    QByteArray data;
    // The text the logged message has to end with.
    QString error;
};

TEST_F(AppPreferencesAudioSourceTest, AMapThatCannotBeReadCountsAsEmptyAndIsLogged) {
    // This entry is valid by itself, so in the last case it is the neighbour with an empty
    // channelPolicy that makes the whole map unreadable.
    const QByteArray goodEntry =
        R"("advanced":{"intent":"advanced","channelPolicy":{"mixActiveChannels":{}},
           "storesSeparateTrack":false})";
    const std::vector<UndecodableCase> cases{
        {"not JSON", "{nope", ""},
        {"not an object", "[1]", "the data is not a JSON object"},
        {"one bad entry spoils the map",
         "{" + goodEntry +
             R"(,"dictation":{"intent":"dictation","channelPolicy":{}, "storesSeparateTrack":false}})",
         "Invalid number of keys found, expected one."},
    };
    for (const UndecodableCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        store_->setData(PreferenceKeys::audioSourceConfigurations, testCase.data);
        // With the map counted as empty, dictation falls back to this number, while the advanced
        // purpose has no older key and gets its default.
        store_->setString(PreferenceKeys::selectedAudioDevice, QStringLiteral("7"));
        // Capturing starts after the store is prepared, so it sees just the messages of the two
        // reads below.
        const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AppPreferences"));

        EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::advanced),
                  AudioSourceConfiguration::defaultFor(AudioCaptureIntent::advanced));
        EXPECT_EQ(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation)
                      .source->coreAudioDeviceID,
                  7U);

        // One message per read. The assertion stops the test here, because the lines below index
        // into the list.
        ASSERT_EQ(log.messages().size(), 2);
        EXPECT_EQ(log.messages()[0].first, QtCriticalMsg);
        EXPECT_TRUE(log.messages()[0].second.startsWith(
            QStringLiteral("Failed to decode audio source configurations: ")));
        EXPECT_TRUE(log.messages()[0].second.endsWith(testCase.error));
    }
    // Storing replaces the unreadable map with a readable one.
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AppPreferences"));
    const AudioSourceConfiguration meeting =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingSystemAudio);
    // The store still holds the last undecodable map. Storing has to read it first, which logs
    // once, and then starts from an empty map, so the good advanced entry inside it is lost too.
    preferences_.setAudioSourceConfiguration(meeting, AudioCaptureIntent::meetingSystemAudio);
    EXPECT_EQ(log.messages().size(), 1);
    EXPECT_EQ(storedMap().keys(), QStringList{"meetingSystemAudio"});
}

} // namespace
} // namespace velmora
