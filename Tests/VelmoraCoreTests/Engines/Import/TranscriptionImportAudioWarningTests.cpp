/*
 * Pins the text form of each warning and the way back from text to warning. These strings appear
 * in the diagnostics JSON, so renaming one would make data written earlier unreadable.
 */
#include "VelmoraCore/Engines/Import/TranscriptionImportAudioWarning.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TranscriptionImportAudioWarningTests, RawValuesAreTheCaseNamesInDeclarationOrder) {
    const QStringList expected = {"stereoSourceWillBeMixedToMono",
                                  "silentChannelDetected",
                                  "channelImbalanceDetected",
                                  "longSilenceDetected",
                                  "lowSpeechCoverageDetected",
                                  "clippingDetected",
                                  "lowVolumeDetected"};
    // This has to be an ASSERT: the loop indexes the expected list by the other list's size. It
    // also fails when a warning is added without its name here.
    ASSERT_EQ(allTranscriptionImportAudioWarnings.size(), static_cast<size_t>(expected.size()));
    for (size_t index = 0; index < allTranscriptionImportAudioWarnings.size(); ++index) {
        const QString& rawValue = expected[qsizetype(index)];
        EXPECT_EQ(toRawValue(allTranscriptionImportAudioWarnings[index]), rawValue);
        EXPECT_EQ(transcriptionImportAudioWarningFromRawValue(rawValue),
                  allTranscriptionImportAudioWarnings[index]);
    }
    // The lookup is case-sensitive; a capital first letter is enough to find nothing.
    EXPECT_EQ(transcriptionImportAudioWarningFromRawValue("ClippingDetected"), std::nullopt);
    EXPECT_EQ(transcriptionImportAudioWarningFromRawValue(""), std::nullopt);
}

} // namespace
} // namespace velmora
