/*
 * Checks that the Apple Speech backend reports itself unavailable, that the local Whisper backend
 * is preferred, and that a transcription attempt fails with the required system version in its
 * message.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Transcription/AppleSpeech/AppleSpeechEngine.h"
#include "VelmoraCore/Transcription/AppleSpeech/AppleSpeechSupport.h"
#include "VelmoraCore/Transcription/TranscriptionError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AppleSpeechSupportTests, ThePlatformRecognizerIsNeverOfferedHere) {
    EXPECT_FALSE(AppleSpeechSupport::isAvailableOnCurrentSystem());
    EXPECT_STREQ(AppleSpeechSupport::minimumSupportedVersion, "macOS 26.0");
    EXPECT_EQ(AppleSpeechSupport::preferredLocalBackend(), TranscriptionBackend::whisperLocal);
}

TEST(AppleSpeechEngineTests, EveryTranscriptionFailsWithTheVersionItNeeds) {
    AppleSpeechEngine engine;
    try {
        // The path does not exist, yet the expected failure names the system version and not the
        // file.
        dantrel::test::runTask(
            engine.transcribe("/nonexistent/recording.wav", QStringLiteral("de"), {}));
        // Without this line the test would pass when nothing is thrown, because the expectations
        // sit in the catch block.
        ADD_FAILURE() << "the transcription succeeded";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error, TranscriptionError::transcriptionFailed(
                             "Apple Speech requires macOS 26.0 or later."));
        EXPECT_EQ(error.message(),
                  "Transcription failed: Apple Speech requires macOS 26.0 or later.");
    }
}

} // namespace
} // namespace velmora
