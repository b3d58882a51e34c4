#include "VelmoraCore/Audio/Files/AudioConversionError.h"

#include <QList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AudioConversionErrorTests, DescriptionsCarryTheirPayload) {
    const QList<std::pair<AudioConversionError, QString>> cases = {
        {AudioConversionError::fileTooLong(121),
         "Audio file is too long (121 min). Maximum is 120 minutes."},
        {AudioConversionError::conversionFailed("Asset reader did not complete"),
         "Audio conversion failed: Asset reader did not complete"},
        {AudioConversionError::noAudioTrack(), "No audio track found in the file"},
        {AudioConversionError::fileTooShort(), "Audio file is too short for transcription"},
    };
    for (const auto& [error, description] : cases) {
        EXPECT_EQ(error.message(), description);
        EXPECT_EQ(QString::fromUtf8(error.what()), description);
    }
    EXPECT_NE(AudioConversionError::fileTooLong(121), AudioConversionError::fileTooLong(120));
    EXPECT_NE(AudioConversionError::conversionFailed("a"),
              AudioConversionError::conversionFailed("b"));
}

} // namespace
} // namespace velmora
