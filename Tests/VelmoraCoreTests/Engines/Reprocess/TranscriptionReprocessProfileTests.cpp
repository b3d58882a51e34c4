/*
 * Pins down the stored form of a reprocess profile: the enum strings, the JSON object and the
 * inputs the reader turns down. A shared template checks an enum's values against the expected
 * strings in both directions, and the later tests write a profile with toJson and read it back
 * with fromJson. Profiles already stored depend on these literals, so a renamed value would no
 * longer read back. The last test covers a preference derived from two of the policies.
 */
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"

#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace transcriptionReprocessProfileTests {

// Malformed text yields a null document and then an empty object, so a typo in a literal shows up
// as a failed comparison and not as a parse error.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Values are paired with strings by index, so a new enumerator needs its string at the same
// position in the expected list.
template <typename Enum, size_t Count>
void expectRawValues(const std::array<Enum, Count>& all, const QStringList& expected,
                     std::optional<Enum> (*fromRawValue)(const QString&)) {
    // Guards the loop, which indexes expected with positions taken from all. A failed ASSERT
    // returns from this helper alone, and the calling test goes on to its next enum.
    ASSERT_EQ(all.size(), static_cast<size_t>(expected.size()));
    for (size_t index = 0; index < all.size(); ++index) {
        const QString& rawValue = expected[qsizetype(index)];
        EXPECT_EQ(toRawValue(all[index]), rawValue);
        EXPECT_EQ(fromRawValue(rawValue), all[index]);
        // Matching is case-sensitive: "left" reads back, "LEFT" gives nullopt.
        EXPECT_EQ(fromRawValue(rawValue.toUpper()), std::nullopt) << rawValue.toStdString();
    }
    EXPECT_EQ(fromRawValue(""), std::nullopt);
}

TEST(TranscriptionReprocessProfileTests, PoliciesAreStoredByTheirCaseNames) {
    expectRawValues(allTranscriptionAudioChannelSelections,
                    {"standardMonoMix", "left", "right", "dominantActiveChannel"},
                    transcriptionAudioChannelSelectionFromRawValue);
    expectRawValues(allTranscriptionSegmentationPolicies, {"current", "speechAwareVAD"},
                    transcriptionSegmentationPolicyFromRawValue);
    expectRawValues(allTranscriptionDecoderContextPolicies,
                    {"backendDefault", "resetBetweenSpeechRegions"},
                    transcriptionDecoderContextPolicyFromRawValue);
    expectRawValues(allTranscriptionReprocessBackendPolicies, {"localOnly"},
                    transcriptionReprocessBackendPolicyFromRawValue);
}

TEST(TranscriptionReprocessProfileTests, RoundTripsThroughItsStoredJson) {
    const TranscriptionReprocessProfile withLanguage{
        "left-channel-de-vad-no-context",
        "Left channel, forced DE, VAD",
        "de",
        TranscriptionAudioChannelSelection::left,
        TranscriptionSegmentationPolicy::speechAwareVAD,
        TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions,
        TranscriptionReprocessBackendPolicy::localOnly};
    // QJsonObject equality ignores key order but not extra keys, so this fixes exactly which keys
    // are written.
    EXPECT_EQ(withLanguage.toJson(), parse(R"({"id":"left-channel-de-vad-no-context",
        "displayName":"Left channel, forced DE, VAD","languageOverride":"de",
        "audioChannelSelection":"left","segmentationPolicy":"speechAwareVAD",
        "decoderContextPolicy":"resetBetweenSpeechRegions","backendPolicy":"localOnly"})"));
    EXPECT_EQ(TranscriptionReprocessProfile::fromJson(withLanguage.toJson()), withLanguage);

    TranscriptionReprocessProfile withoutLanguage = withLanguage;
    withoutLanguage.languageOverride.reset();
    withoutLanguage.audioChannelSelection =
        TranscriptionAudioChannelSelection::dominantActiveChannel;
    // An unset language is left out of the object, not written as null, though the reader accepts
    // null as well.
    EXPECT_FALSE(withoutLanguage.toJson().contains("languageOverride"));
    EXPECT_EQ(TranscriptionReprocessProfile::fromJson(withoutLanguage.toJson()), withoutLanguage);
}

TEST(TranscriptionReprocessProfileTests, ReadsAMissingOrNullLanguageAsNone) {
    for (const char* language : {"", R"("languageOverride":null,)"}) {
        // The null fragment brings its own trailing comma, so it can be spliced in before
        // displayName and the text stays valid JSON.
        const QByteArray json = QByteArray(R"({"id":"forced-vad-no-context",)") + language +
                                R"("displayName":"Speech-aware, reset context",
            "audioChannelSelection":"standardMonoMix","segmentationPolicy":"speechAwareVAD",
            "decoderContextPolicy":"resetBetweenSpeechRegions","backendPolicy":"localOnly"})";
        const auto profile =
            TranscriptionReprocessProfile::fromJson(QJsonDocument::fromJson(json).object());
        ASSERT_TRUE(profile.has_value()) << json.constData();
        EXPECT_EQ(profile->languageOverride, std::nullopt);
    }
}

TEST(TranscriptionReprocessProfileTests, RejectsMissingKeysUnknownValuesAndWrongTypes) {
    const QJsonObject valid = parse(R"({"id":"forced-vad-no-context",
        "displayName":"Speech-aware, reset context","languageOverride":"en",
        "audioChannelSelection":"standardMonoMix","segmentationPolicy":"speechAwareVAD",
        "decoderContextPolicy":"resetBetweenSpeechRegions","backendPolicy":"localOnly"})");
    // Proves that the baseline reads, so a rejection below comes from the one change made to it.
    ASSERT_TRUE(TranscriptionReprocessProfile::fromJson(valid).has_value());

    // languageOverride is not in this list because a profile without it is still valid.
    for (const QString key : {"id", "displayName", "audioChannelSelection", "segmentationPolicy",
                              "decoderContextPolicy", "backendPolicy"}) {
        QJsonObject missing = valid;
        missing.remove(key);
        EXPECT_EQ(TranscriptionReprocessProfile::fromJson(missing), std::nullopt)
            << "without " << key.toStdString();
    }
    // One bad value rejects the whole profile instead of falling back to a default.
    // "SpeechAwareVAD" differs from the stored string only in the case of its first letter, and 42
    // shows that the optional language must still have the right type when present.
    const std::pair<QString, QJsonValue> corrupted[] = {
        {"audioChannelSelection", "mono"}, {"segmentationPolicy", "SpeechAwareVAD"},
        {"decoderContextPolicy", "reset"}, {"backendPolicy", "cloud"},
        {"languageOverride", 42},          {"id", QJsonValue::Null},
    };
    for (const auto& [key, value] : corrupted) {
        QJsonObject broken = valid;
        broken.insert(key, value);
        EXPECT_EQ(TranscriptionReprocessProfile::fromJson(broken), std::nullopt)
            << key.toStdString();
    }
}

TEST(TranscriptionReprocessProfileTests, SpeechAwareOrContextResetPrefersHighThroughput) {
    TranscriptionReprocessProfile profile;
    EXPECT_FALSE(profile.prefersSpeechAwareHighThroughput());
    profile.segmentationPolicy = TranscriptionSegmentationPolicy::speechAwareVAD;
    EXPECT_TRUE(profile.prefersSpeechAwareHighThroughput());
    // Segmentation goes back to current first, so the true result below can come from the decoder
    // policy alone. Either policy is enough by itself.
    profile.segmentationPolicy = TranscriptionSegmentationPolicy::current;
    profile.decoderContextPolicy = TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions;
    EXPECT_TRUE(profile.prefersSpeechAwareHighThroughput());
}

} // namespace transcriptionReprocessProfileTests
} // namespace
} // namespace velmora
