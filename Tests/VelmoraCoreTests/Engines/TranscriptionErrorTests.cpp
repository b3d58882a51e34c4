/*
 * Pins down the user-visible text of each error listed here and the rules for comparing two
 * errors. A table pairs errors built by the factory functions with their exact wording, and one
 * loop checks that wording through both message() and what(). Separate tests cover payloads that
 * look like format markers, and equality.
 */
#include "VelmoraCore/Engines/TranscriptionError.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

struct DescriptionCase {
    // Shown by SCOPED_TRACE when a row fails, since the loop's own line number is the same for all
    // rows.
    const char* name;
    TranscriptionError error;
    QString description;
};

TEST(TranscriptionErrorTests, EveryCaseDescribesItselfForTheUser) {
    const DescriptionCase cases[] = {
        {"api error carries status and message", TranscriptionError::apiError(401, "Unauthorized"),
         "API error (401): Unauthorized"},
        {"failure carries its message", TranscriptionError::transcriptionFailed("disk full"),
         "Transcription failed: disk full"},
        {"size follows the number with no space, limit fixed at 25MB",
         TranscriptionError::audioFileTooLarge(30),
         "Audio file too large (30MB). Maximum is 25MB."},
        {"rate limit message is shown unchanged",
         TranscriptionError::rateLimited("Slow down, try again in 20 s."),
         "Slow down, try again in 20 s."},
        {"missing key", TranscriptionError::missingAPIKey(), "API key not configured"},
        {"invalid response", TranscriptionError::invalidResponse(), "Invalid response from server"},
        {"missing whisper model", TranscriptionError::modelNotFound(), "Whisper model not found"},
        {"parakeet text has no closing full stop", TranscriptionError::parakeetModelNotDownloaded(),
         "The Parakeet TorchScript model hasn't been downloaded yet"},
        {"hosted service needs an account", TranscriptionError::notSignedIn(),
         "Sign in to use Dantrel Cloud."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.error.message(), testCase.description);
        // what() yields a C string, so it is wrapped in std::string to compare characters and not
        // pointers. It must hold the UTF-8 form of the same text.
        EXPECT_EQ(std::string(testCase.error.what()), testCase.description.toStdString());
    }
}

// QString::arg treats %1 and %2 as places to fill. A server message containing them has to come
// through literally, even though the status code 500 is inserted into the same text.
TEST(TranscriptionErrorTests, MessageWithPlaceholdersIsNotReformatted) {
    EXPECT_EQ(TranscriptionError::apiError(500, "%1 and %2").message(),
              "API error (500): %1 and %2");
}

TEST(TranscriptionErrorTests, EqualityComparesCaseAndPayload) {
    EXPECT_EQ(TranscriptionError::apiError(401, "x"), TranscriptionError::apiError(401, "x"));
    EXPECT_NE(TranscriptionError::apiError(401, "x"), TranscriptionError::apiError(403, "x"));
    EXPECT_NE(TranscriptionError::apiError(401, "x"), TranscriptionError::apiError(401, "y"));
    // Both carry the payload "x", so only the kind of error can tell them apart; comparing
    // messages or payloads alone would not be enough.
    EXPECT_NE(TranscriptionError::transcriptionFailed("x"), TranscriptionError::rateLimited("x"));
    EXPECT_EQ(TranscriptionError::missingAPIKey(), TranscriptionError::missingAPIKey());
    EXPECT_NE(TranscriptionError::missingAPIKey(), TranscriptionError::notSignedIn());
}

} // namespace
} // namespace velmora
