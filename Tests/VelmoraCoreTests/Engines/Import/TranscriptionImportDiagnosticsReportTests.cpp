/*
 * Pins the exact text that renderJSON() produces and the round trip of the report through toJson()
 * and fromJson(). The tests share meetingReport(), a fully filled report, and change single fields
 * to reach the failing inputs. Rendering throws on numbers JSON cannot hold, while reading answers
 * bad input with an empty optional.
 */
#include "VelmoraCore/Engines/Import/TranscriptionImportDiagnosticsReport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace velmora {
namespace {

using Warning = TranscriptionImportAudioWarning;

// The numbers agree with each other: 42.5 s of speech in 340 s is a coverage of 0.125. Fractions
// such as 0.125 and 0.0625 are exact in binary and so print in full with few digits. The issue
// message holds quotes and a tab, and one note holds a slash, so that escaping is exercised as
// well.
TranscriptionImportDiagnosticsReport meetingReport() {
    return {
        .sourceFileName = "Q3 sync.m4a",
        .audio =
            {
                .durationSeconds = 340.0,
                .channelCount = 2,
                .sampleRate = 48'000.0,
                .warnings = {Warning::stereoSourceWillBeMixedToMono,
                             Warning::silentChannelDetected},
                .channelDiagnostics = {{.index = 1, .rms = 0.1F, .peak = 0.5F, .isActive = true},
                                       {.index = 2}},
                .silenceRatio = 0.0625,
                .clippingRatio = 0.0,
            },
        .speechRegionCount = 3,
        .speechDurationSeconds = 42.5,
        .speechCoverageRatio = 0.125,
        .qualityState = TranscriptQualityState::reviewRecommended,
        .qualityIssues = {{TranscriptionQualityIssueKind::repeatedLoop,
                           "Repeated \"thanks\"\tloop"}},
        .reprocessProfileIDs = {"left-channel-vad-no-context", "right-channel-vad-no-context"},
        .notes = {"Stereo or multichannel source detected; compare mono mix with "
                  "channel-specific reprocess.",
                  "Channel imbalance detected; inspect left/right channel output before trusting "
                  "the transcript."},
    };
}

TEST(TranscriptionImportDiagnosticsReportTests, RendersSortedPrettyPrintedJson) {
    // In a raw string the backslashes are part of the expected output: quotes, the tab and the
    // slash in "left\/right" must all come out escaped. Keys are sorted at every level, the indent
    // is two spaces, and a space stands on both sides of the colon. QJsonDocument's own indented
    // output looks different, so it cannot stand in for this format.
    const QString expected = QStringLiteral(R"({
  "audio" : {
    "channelCount" : 2,
    "channelDiagnostics" : [
      {
        "index" : 1,
        "isActive" : true,
        "isClipping" : false,
        "peak" : 0.5,
        "rms" : 0.1
      },
      {
        "index" : 2,
        "isActive" : false,
        "isClipping" : false,
        "peak" : 0,
        "rms" : 0
      }
    ],
    "clippingRatio" : 0,
    "durationSeconds" : 340,
    "sampleRate" : 48000,
    "silenceRatio" : 0.0625,
    "warnings" : [
      "stereoSourceWillBeMixedToMono",
      "silentChannelDetected"
    ]
  },
  "notes" : [
    "Stereo or multichannel source detected; compare mono mix with channel-specific reprocess.",
    "Channel imbalance detected; inspect left\/right channel output before trusting the transcript."
  ],
  "qualityIssues" : [
    {
      "kind" : "repeatedLoop",
      "message" : "Repeated \"thanks\"\tloop"
    }
  ],
  "qualityState" : "reviewRecommended",
  "reprocessProfileIDs" : [
    "left-channel-vad-no-context",
    "right-channel-vad-no-context"
  ],
  "sourceFileName" : "Q3 sync.m4a",
  "speechCoverageRatio" : 0.125,
  "speechDurationSeconds" : 42.5,
  "speechRegionCount" : 3
})");
    EXPECT_EQ(meetingReport().renderJSON(), expected);
}

TEST(TranscriptionImportDiagnosticsReportTests, EmptyListsAndOtherTextRenderPlainly) {
    TranscriptionImportDiagnosticsReport report;
    report.sourceFileName = QStringLiteral("Réunion\u0001.wav");
    const QString json = report.renderJSON();
    // An empty list stays on one line, with no break between its brackets.
    EXPECT_TRUE(json.contains(QStringLiteral(R"("notes" : [],)"))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral(R"("sourceFileName" : "Réunion\u0001.wav",)")))
        << json.toStdString();
}

TEST(TranscriptionImportDiagnosticsReportTests, NumbersThatAreNotFiniteCannotBeRendered) {
    // JSON has no notation for NaN or infinity, so rendering must throw rather than write a
    // substitute. One field of the report itself and one of the nested audio part are tried.
    for (const double value :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        TranscriptionImportDiagnosticsReport report = meetingReport();
        report.speechCoverageRatio = value;
        EXPECT_THROW(report.renderJSON(), std::invalid_argument);
        // The report is rebuilt so that the nested value is the only bad one; otherwise the
        // earlier field could cause the throw.
        report = meetingReport();
        report.audio.durationSeconds = value;
        EXPECT_THROW(report.renderJSON(), std::invalid_argument);
    }
}

TEST(TranscriptionImportDiagnosticsReportTests, JsonReadsBackAndRequiresEveryField) {
    const QJsonObject json = meetingReport().toJson();
    EXPECT_EQ(TranscriptionImportDiagnosticsReport::fromJson(json), meetingReport());
    // Each of the nine top-level keys is left out once, so none may fall back to a default.
    for (const QString& key : json.keys()) {
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_EQ(TranscriptionImportDiagnosticsReport::fromJson(missing), std::nullopt)
            << key.toStdString();
    }
    QJsonObject unknownState = json;
    unknownState["qualityState"] = "fine";
    EXPECT_EQ(TranscriptionImportDiagnosticsReport::fromJson(unknownState), std::nullopt);
    QJsonObject numericNote = json;
    // A number in a list of texts rejects the report; it is neither converted nor skipped.
    numericNote["notes"] = QJsonArray{1};
    EXPECT_EQ(TranscriptionImportDiagnosticsReport::fromJson(numericNote), std::nullopt);
}

} // namespace
} // namespace velmora
