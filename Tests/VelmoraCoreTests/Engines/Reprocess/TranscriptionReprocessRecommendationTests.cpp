/*
 * Checks that a recommendation survives a trip through JSON with its profile nested inside, and
 * that an incomplete one is refused. Both tests start from one constant recommendation and change
 * copies of its JSON, so neither affects the other.
 */
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessRecommendation.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace transcriptionReprocessRecommendationTests {

QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// The nested braces fill the profile by position, so reordering its fields would break or silently
// change this value.
const TranscriptionReprocessRecommendation recommendation{
    "Try local reprocess",
    "Reprocess locally using EN, speech-aware segmentation, reset decoder context, and the "
    "current mix. Current transcript and summary stay visible until the replacement succeeds.",
    {"forced-en-vad-no-context", "Forced EN, VAD, no prior context", "en",
     TranscriptionAudioChannelSelection::standardMonoMix,
     TranscriptionSegmentationPolicy::speechAwareVAD,
     TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions,
     TranscriptionReprocessBackendPolicy::localOnly}};

TEST(TranscriptionReprocessRecommendationTests, RoundTripsWithTheProfileNested) {
    const QJsonObject json = recommendation.toJson();
    EXPECT_EQ(json.value("title").toString(), "Try local reprocess");
    // The profile is stored in full as its own object, in the same form it has when stored alone.
    EXPECT_EQ(json.value("profile").toObject(), recommendation.profile.toJson());
    EXPECT_EQ(TranscriptionReprocessRecommendation::fromJson(json), recommendation);
    // The recommendation has no identifier of its own in the initializer above; id() gives the
    // profile's.
    EXPECT_EQ(recommendation.id(), "forced-en-vad-no-context");
}

TEST(TranscriptionReprocessRecommendationTests, EveryKeyAndAReadableProfileAreRequired) {
    const QJsonObject valid = recommendation.toJson();
    for (const QString key : {"title", "detail", "profile"}) {
        QJsonObject missing = valid;
        missing.remove(key);
        EXPECT_EQ(TranscriptionReprocessRecommendation::fromJson(missing), std::nullopt)
            << key.toStdString();
    }
    QJsonObject badProfile = valid;
    QJsonObject profile = valid.value("profile").toObject();
    profile.remove("backendPolicy");
    // toObject() returned a copy, so the shortened profile has to be put back before it counts.
    badProfile.insert("profile", profile);
    EXPECT_EQ(TranscriptionReprocessRecommendation::fromJson(badProfile), std::nullopt);
    // All three keys are present here, but a profile given as a bare identifier string is not
    // accepted in place of an object.
    EXPECT_EQ(TranscriptionReprocessRecommendation::fromJson(
                  parse(R"({"title":"a","detail":"b","profile":"forced-vad-no-context"})")),
              std::nullopt);
}

} // namespace transcriptionReprocessRecommendationTests
} // namespace
} // namespace velmora
