/*
 * Pins down the JSON form of an audio source configuration and the kind of error each malformed
 * input gives. Most tests are tables run by one loop: json() parses the row's text, and
 * decodingError() turns a thrown error into a value, so rows that decode and rows that fail go
 * through the same checks. Changing a key, a raw value or an error kind in the decoded types shows
 * up here as a failing named row.
 */
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceDecodingError.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using ErrorKind = AudioSourceDecodingError::Kind;

// Parses a test literal. A syntax error is reported with the text itself, since the empty object
// returned in that case would otherwise look like input with missing keys.
QJsonObject json(const char* text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// The kind and description of the error a decode throws; none when it
// decodes.
template <typename Decode>
std::optional<AudioSourceDecodingError> decodingError(Decode decode) {
    // Only this error type is caught; any other exception leaves the helper and fails the test.
    // The error is copied into the result, so it can be examined after the handler has ended.
    try {
        decode();
    } catch (const AudioSourceDecodingError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(AudioCaptureIntentTest, RawValuesAreTheCaseNamesMatchedExactly) {
    const std::vector<QString> rawValues{"dictation", "meetingMicrophone", "meetingSystemAudio",
                                         "advanced"};
    // Fatal on a mismatch, because the loop uses one index for both lists. The order of the raw
    // values must also follow the order of the intents.
    ASSERT_EQ(allAudioCaptureIntents.size(), rawValues.size());
    for (std::size_t index = 0; index < rawValues.size(); ++index) {
        EXPECT_EQ(toRawValue(allAudioCaptureIntents[index]), rawValues[index]);
        EXPECT_EQ(audioCaptureIntentFromRawValue(rawValues[index]), allAudioCaptureIntents[index]);
    }
    // Wrong case, a trailing space, an empty text and a mere prefix of two real names: the lookup
    // must neither trim, fold case nor complete.
    for (const char* other : {"Dictation", "dictation ", "", "meeting"}) {
        EXPECT_FALSE(audioCaptureIntentFromRawValue(QString::fromUtf8(other))) << other;
    }
}

TEST(AudioSourceConfigurationTest, DefaultsKeepASeparateTrackOnlyForMeetings) {
    for (const AudioCaptureIntent intent : allAudioCaptureIntents) {
        const AudioSourceConfiguration configuration = AudioSourceConfiguration::defaultFor(intent);
        // True for the two meeting intents, so dictation and advanced must not keep a separate
        // track.
        const bool isMeeting = intent == AudioCaptureIntent::meetingMicrophone ||
                               intent == AudioCaptureIntent::meetingSystemAudio;
        EXPECT_EQ(configuration.intent, intent);
        EXPECT_FALSE(configuration.source);
        EXPECT_EQ(configuration.channelPolicy, AudioChannelPolicy::automaticActiveChannel());
        EXPECT_EQ(configuration.storesSeparateTrack, isMeeting) << toRawValue(intent).toStdString();
    }
}

TEST(AudioSourceConfigurationTest, EqualityComparesEveryField) {
    // The fields are, in order, the device number, the device UID, the capture ID and the display
    // name. The number and both IDs stay the same below.
    const AudioSourceIdentity microphone{7, QStringLiteral("alsa_input.usb"),
                                         QStringLiteral("alsa_input.usb"), QStringLiteral("USB")};
    AudioSourceIdentity renamed = microphone;
    renamed.displayName = QStringLiteral("USB Microphone");
    // The display name takes part in equality, so the same device under a new label is a different
    // identity.
    EXPECT_NE(microphone, renamed);

    const AudioSourceConfiguration first{AudioCaptureIntent::dictation, microphone,
                                         AudioChannelPolicy::specificChannel(1), false};
    AudioSourceConfiguration second = first;
    // Only the channel number inside the policy changes, from 1 to 2, and that alone must make the
    // configurations differ.
    second.channelPolicy = AudioChannelPolicy::specificChannel(2);
    EXPECT_NE(first, second);
    EXPECT_NE(AudioChannelPolicy::automaticActiveChannel(),
              AudioChannelPolicy::mixActiveChannels());
    EXPECT_EQ(AudioChannelPolicy::specificChannel(2), AudioChannelPolicy::specificChannel(2));
}

// One value and the JSON it must produce. The JSON is compared as a parsed object, so key order
// and line breaks in the literal do not matter.
struct EncodingCase {
    std::string name;
    AudioSourceConfiguration configuration;
    const char* expectedJson;
};

TEST(AudioSourceConfigurationTest, EncodesToTheStoredFormAndBack) {
    // Fields without a value are left out, not written as null. A policy is an object whose single
    // key is the case name, with an empty object as payload unless it carries a channel: channel 3
    // becomes {"specificChannel":{"_0":3}}. The device number 4294967295 is the largest that fits
    // in 32 unsigned bits and must come through exactly.
    const std::vector<EncodingCase> cases{
        {"no source is left out",
         {AudioCaptureIntent::dictation, std::nullopt, AudioChannelPolicy::automaticActiveChannel(),
          false},
         R"({"intent":"dictation","channelPolicy":{"automaticActiveChannel":{}},
             "storesSeparateTrack":false})"},
        {"an identity with only a name",
         {AudioCaptureIntent::meetingMicrophone,
          AudioSourceIdentity{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Mic")},
          AudioChannelPolicy::mixActiveChannels(), true},
         R"({"intent":"meetingMicrophone","source":{"displayName":"Mic"},
             "channelPolicy":{"mixActiveChannels":{}},"storesSeparateTrack":true})"},
        {"a full identity and a specific channel",
         {AudioCaptureIntent::advanced,
          AudioSourceIdentity{4294967295U, QStringLiteral("alsa_input.usb-2"),
                              QStringLiteral("alsa_input.usb-2"), QStringLiteral("Interface")},
          AudioChannelPolicy::specificChannel(3), false},
         R"({"intent":"advanced","source":{"coreAudioDeviceID":4294967295,
             "deviceUID":"alsa_input.usb-2","avCaptureUniqueID":"alsa_input.usb-2",
             "displayName":"Interface"},"channelPolicy":{"specificChannel":{"_0":3}},
             "storesSeparateTrack":false})"},
    };
    for (const EncodingCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QJsonObject encoded = testCase.configuration.toJson();
        EXPECT_EQ(encoded, json(testCase.expectedJson));
        // Decodes what was just encoded, so a field lost or altered in either direction breaks the
        // equality.
        EXPECT_EQ(AudioSourceConfiguration::fromJson(encoded), testCase.configuration);
    }
}

// A row either has an expected policy or must fail with errorKind. For rows that decode, errorKind
// keeps its default and is not looked at.
struct PolicyDecodingCase {
    std::string name;
    const char* json;
    std::optional<AudioChannelPolicy> expected;
    ErrorKind errorKind = ErrorKind::typeMismatch;
};

TEST(AudioChannelPolicyTest, DecodesExactlyOneCaseName) {
    // Exactly one known case name must be present, and unknown keys do not count: one known name
    // beside "extra" decodes, "automatic" alone does not. The payload must be an object, but its
    // content matters only for a specific channel. There, 2.0 is read as 2, 2.5 is corrupt data,
    // the text "3" has the wrong type, and no "_0" at all is a missing key.
    const std::vector<PolicyDecodingCase> cases{
        {"specific channel", R"({"specificChannel":{"_0":3}})",
         AudioChannelPolicy::specificChannel(3)},
        {"a whole number written with a fraction", R"({"specificChannel":{"_0":2.0}})",
         AudioChannelPolicy::specificChannel(2)},
        {"an unrelated key is not counted", R"({"automaticActiveChannel":{},"extra":1})",
         AudioChannelPolicy::automaticActiveChannel()},
        {"the payload of other cases is not read", R"({"mixActiveChannels":{"_0":"x"}})",
         AudioChannelPolicy::mixActiveChannels()},
        {"no case name", R"({})", std::nullopt, ErrorKind::typeMismatch},
        {"only unrelated keys", R"({"automatic":{}})", std::nullopt, ErrorKind::typeMismatch},
        {"two case names", R"({"automaticActiveChannel":{},"mixActiveChannels":{}})", std::nullopt,
         ErrorKind::typeMismatch},
        {"the payload is not an object", R"({"automaticActiveChannel":true})", std::nullopt,
         ErrorKind::typeMismatch},
        {"no channel number", R"({"specificChannel":{}})", std::nullopt, ErrorKind::keyNotFound},
        {"a channel number as text", R"({"specificChannel":{"_0":"3"}})", std::nullopt,
         ErrorKind::typeMismatch},
        {"a fractional channel number", R"({"specificChannel":{"_0":2.5}})", std::nullopt,
         ErrorKind::dataCorrupted},
    };
    for (const PolicyDecodingCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The comparison inside runs only if decoding returns. If it throws, the comparison is
        // skipped and the error comes out here.
        const auto error = decodingError([&] {
            EXPECT_EQ(AudioChannelPolicy::fromJson(json(testCase.json)), testCase.expected);
        });
        // Exactly one of the two must hold: the row has an expected value, or an error was thrown.
        ASSERT_EQ(error.has_value(), !testCase.expected.has_value());
        if (error) {
            EXPECT_EQ(error->kind(), testCase.errorKind);
        }
    }
    // The table compares kinds only; this repeats the row with two case names to check the
    // wording, both as description and as what().
    const auto twoNames = decodingError([] {
        AudioChannelPolicy::fromJson(
            json(R"({"automaticActiveChannel":{},"mixActiveChannels":{}})"));
    });
    ASSERT_TRUE(twoNames);
    EXPECT_EQ(twoNames->description(),
              QStringLiteral("Invalid number of keys found, expected one."));
    EXPECT_STREQ(twoNames->what(), "Invalid number of keys found, expected one.");
}

// A row holds no expected configuration. For rows that decode, the loop checks just the intent, so
// such a row must use dictation.
struct ConfigurationDecodingCase {
    std::string name;
    const char* json;
    std::optional<ErrorKind> errorKind; // none: decodes
};

TEST(AudioSourceConfigurationTest, AnyBadFieldFailsTheWholeValue) {
    // The kind tells what went wrong. A required key that is absent is keyNotFound, and a required
    // flag that is null is valueNotFound. A value of the wrong JSON type is typeMismatch, and one
    // of the right type that cannot be used is dataCorrupted: "Dictation" is no raw value, while
    // -1 and 4294967296 lie just outside 0 to 4294967295. For optional fields, null means the same
    // as absent.
    const std::vector<ConfigurationDecodingCase> cases{
        {"a null source is no source",
         R"({"intent":"dictation","source":null,"channelPolicy":{"automaticActiveChannel":{}},
             "storesSeparateTrack":false})",
         std::nullopt},
        {"null identity fields are absent",
         R"({"intent":"dictation","source":{"coreAudioDeviceID":null,"deviceUID":null,
             "displayName":"Mic"},"channelPolicy":{"automaticActiveChannel":{}},
             "storesSeparateTrack":false})",
         std::nullopt},
        {"no separate-track flag",
         R"({"intent":"dictation","channelPolicy":{"automaticActiveChannel":{}}})",
         ErrorKind::keyNotFound},
        {"no channel policy", R"({"intent":"dictation","storesSeparateTrack":false})",
         ErrorKind::keyNotFound},
        {"no intent",
         R"({"channelPolicy":{"automaticActiveChannel":{}},"storesSeparateTrack":false})",
         ErrorKind::keyNotFound},
        {"an intent in another case",
         R"({"intent":"Dictation","channelPolicy":{"automaticActiveChannel":{}},
             "storesSeparateTrack":false})",
         ErrorKind::dataCorrupted},
        {"a flag written as text",
         R"({"intent":"dictation","channelPolicy":{"automaticActiveChannel":{}},
             "storesSeparateTrack":"true"})",
         ErrorKind::typeMismatch},
        {"a null flag",
         R"({"intent":"dictation","channelPolicy":{"automaticActiveChannel":{}},
             "storesSeparateTrack":null})",
         ErrorKind::valueNotFound},
        {"an identity without a name",
         R"({"intent":"dictation","source":{"coreAudioDeviceID":3},
             "channelPolicy":{"automaticActiveChannel":{}},"storesSeparateTrack":false})",
         ErrorKind::keyNotFound},
        {"a negative device number",
         R"({"intent":"dictation","source":{"coreAudioDeviceID":-1,"displayName":"Mic"},
             "channelPolicy":{"automaticActiveChannel":{}},"storesSeparateTrack":false})",
         ErrorKind::dataCorrupted},
        {"a device number beyond 32 bits",
         R"({"intent":"dictation","source":{"coreAudioDeviceID":4294967296,"displayName":"Mic"},
             "channelPolicy":{"automaticActiveChannel":{}},"storesSeparateTrack":false})",
         ErrorKind::dataCorrupted},
        {"a source that is not an object",
         R"({"intent":"dictation","source":"Mic","channelPolicy":{"automaticActiveChannel":{}},
             "storesSeparateTrack":false})",
         ErrorKind::typeMismatch},
    };
    for (const ConfigurationDecodingCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Stays empty when decoding throws, because the assignment is then never reached.
        std::optional<AudioSourceConfiguration> decoded;
        const auto error = decodingError(
            [&] { decoded = AudioSourceConfiguration::fromJson(json(testCase.json)); });
        EXPECT_EQ(error.has_value(), testCase.errorKind.has_value());
        // The check above does not end the test, so both sides are tested again before they are
        // dereferenced.
        if (error && testCase.errorKind) {
            EXPECT_EQ(error->kind(), *testCase.errorKind) << error->what();
        }
        if (decoded) {
            EXPECT_EQ(decoded->intent, AudioCaptureIntent::dictation);
        }
    }
    // The table shows only that this input decodes; here the result is examined. Two identity
    // fields are null and the capture ID is left out, and all three must come back without a
    // value.
    const AudioSourceConfiguration nullFields = AudioSourceConfiguration::fromJson(json(
        R"({"intent":"dictation","source":{"coreAudioDeviceID":null,"deviceUID":null,
            "displayName":"Mic"},"channelPolicy":{"automaticActiveChannel":{}},
            "storesSeparateTrack":false})"));
    // Fatal when empty, since the next check dereferences the source.
    ASSERT_TRUE(nullFields.source);
    EXPECT_EQ(*nullFields.source, (AudioSourceIdentity{std::nullopt, std::nullopt, std::nullopt,
                                                       QStringLiteral("Mic")}));
}

} // namespace
} // namespace velmora
