/*
 * Checks that import diagnostics can gain warnings, turn into JSON and come back as an equal
 * value. Three of the tests start from stereoMeeting(), which builds a fresh value on each call,
 * so it serves both as input and as the untouched reference. Reading is strict: one missing,
 * mistyped or unknown entry makes fromJson() return no value at all instead of a partly filled
 * one.
 */
#include "VelmoraCore/Engines/Import/TranscriptionImportAudioDiagnostics.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Warning = TranscriptionImportAudioWarning;

// The second channel leaves its flags at their defaults, so the JSON test also shows that unset
// flags are written out as false.
TranscriptionImportAudioDiagnostics stereoMeeting() {
    return {
        .durationSeconds = 3'605.5,
        .channelCount = 2,
        .sampleRate = 48'000.0,
        .warnings = {Warning::stereoSourceWillBeMixedToMono, Warning::longSilenceDetected},
        .channelDiagnostics = {{.index = 1, .rms = 0.1F, .peak = 0.5F, .isActive = true},
                               {.index = 2, .rms = 0.0F, .peak = 0.0F}},
        .silenceRatio = 0.375,
        .clippingRatio = 0.0,
    };
}

TEST(TranscriptionImportAudioDiagnosticsTests, AddingWarningsAppendsOnlyNewOnesInTheGivenOrder) {
    const TranscriptionImportAudioDiagnostics original = stereoMeeting();
    // Of the four warnings passed in, longSilenceDetected is already present and
    // lowSpeechCoverageDetected comes twice, so just two are appended.
    const TranscriptionImportAudioDiagnostics added =
        original.addingWarnings({Warning::longSilenceDetected, Warning::lowSpeechCoverageDetected,
                                 Warning::lowSpeechCoverageDetected, Warning::clippingDetected});
    // Starting from a copy of the original makes the comparison cover the other fields too, which
    // have to stay as they were.
    TranscriptionImportAudioDiagnostics expected = original;
    expected.warnings = {Warning::stereoSourceWillBeMixedToMono, Warning::longSilenceDetected,
                         Warning::lowSpeechCoverageDetected, Warning::clippingDetected};
    EXPECT_EQ(added, expected);
    EXPECT_EQ(original, stereoMeeting());
}

TEST(TranscriptionImportAudioDiagnosticsTests, UnknownIsAllZeroAndEmpty) {
    const auto unknown = TranscriptionImportAudioDiagnostics::unknown();
    EXPECT_EQ(unknown.durationSeconds, 0.0);
    EXPECT_EQ(unknown.channelCount, 0);
    EXPECT_EQ(unknown.sampleRate, 0.0);
    EXPECT_TRUE(unknown.warnings.isEmpty());
    EXPECT_TRUE(unknown.channelDiagnostics.isEmpty());
    EXPECT_EQ(unknown.silenceRatio, 0.0);
    EXPECT_EQ(unknown.clippingRatio, 0.0);
}

TEST(TranscriptionImportAudioDiagnosticsTests, JsonUsesTheFieldNamesAndReadsBack) {
    const QJsonObject json = stereoMeeting().toJson();
    // The text is compared byte for byte. QJsonObject keeps its keys sorted, so the order does not
    // follow the struct. The float 0.1F has to appear as 0.1, not as the longer digits a plain
    // widening to double would give, and still read back as the same float.
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact),
              R"({"channelCount":2,"channelDiagnostics":[)"
              R"({"index":1,"isActive":true,"isClipping":false,"peak":0.5,"rms":0.1},)"
              R"({"index":2,"isActive":false,"isClipping":false,"peak":0,"rms":0}],)"
              R"("clippingRatio":0,"durationSeconds":3605.5,"sampleRate":48000,)"
              R"("silenceRatio":0.375,"warnings":["stereoSourceWillBeMixedToMono",)"
              R"("longSilenceDetected"]})");
    EXPECT_EQ(TranscriptionImportAudioDiagnostics::fromJson(json), stereoMeeting());
    EXPECT_EQ(TranscriptionImportAudioDiagnostics::fromJson(
                  TranscriptionImportAudioDiagnostics::unknown().toJson()),
              TranscriptionImportAudioDiagnostics::unknown());
}

TEST(TranscriptionImportAudioDiagnosticsTests, MalformedJsonReadsAsNothing) {
    const QJsonObject valid = stereoMeeting().toJson();
    QList<std::pair<const char*, QJsonObject>> cases;
    // Each of the seven keys is removed in turn from a fresh copy, so no field may be optional
    // when reading.
    for (const QString& key : valid.keys()) {
        QJsonObject missing = valid;
        missing.remove(key);
        cases.append({"a key is missing", missing});
    }
    QJsonObject unknownWarning = valid;
    // The first entry is valid; the second alone has to reject the whole object, not just be
    // dropped from the list.
    unknownWarning["warnings"] = QJsonArray{"stereoSourceWillBeMixedToMono", "tooLoud"};
    cases.append({"an unknown warning", unknownWarning});
    QJsonObject badChannel = valid;
    badChannel["channelDiagnostics"] = QJsonArray{QJsonObject{{"index", 1}}};
    cases.append({"a channel without its levels", badChannel});
    QJsonObject fractionalCount = valid;
    // A count of 1.5 must be refused, not cut down to 1.
    fractionalCount["channelCount"] = 1.5;
    cases.append({"a fractional channel count", fractionalCount});
    QJsonObject textualDuration = valid;
    textualDuration["durationSeconds"] = "12";
    cases.append({"a duration as text", textualDuration});
    for (const auto& [name, json] : cases) {
        EXPECT_EQ(TranscriptionImportAudioDiagnostics::fromJson(json), std::nullopt) << name;
    }
}

} // namespace
} // namespace velmora
