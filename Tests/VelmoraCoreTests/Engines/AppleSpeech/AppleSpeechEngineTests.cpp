/*
 * Checks that the platform speech recognizer is reported as unavailable, that whisperLocal is the
 * preferred local backend, and that a transcription attempt fails with a fixed message.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/AppleSpeech/AppleSpeechEngine.h"
#include "VelmoraCore/Engines/AppleSpeech/AppleSpeechSupport.h"
#include "VelmoraCore/Engines/TranscriptionError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AppleSpeechSupportTests, ThePlatformRecognizerIsNeverOfferedHere) {
    EXPECT_FALSE(AppleSpeechSupport::isAvailableOnCurrentSystem());
    EXPECT_EQ(AppleSpeechSupport::preferredLocalBackend(), TranscriptionBackend::whisperLocal);
}

TEST(AppleSpeechEngineTests, EveryTranscriptionFailsSayingLinuxHasNoRecognizer) {
    AppleSpeechEngine engine;
    try {
        // The recording does not exist either, yet the expected error speaks only of the
        // recognizer.
        dantrel::test::runTask(
            engine.transcribe("/nonexistent/recording.wav", QStringLiteral("de"), {}));
        // Without this line a transcription that returned normally would let the test pass
        // unnoticed.
        ADD_FAILURE() << "the transcription succeeded";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error, TranscriptionError::transcriptionFailed(
                             "The platform speech recognizer is not available on Linux."));
        EXPECT_EQ(
            error.message(),
            "Transcription failed: The platform speech recognizer is not available on Linux.");
    }
}

} // namespace
} // namespace velmora
