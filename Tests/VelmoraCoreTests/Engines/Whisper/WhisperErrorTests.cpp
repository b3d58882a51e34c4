/*
 * Checks that WhisperError keeps its case and payload and builds a single message from them, given
 * as a QString by message() and as bytes by what().
 */
#include "VelmoraCore/Engines/Whisper/WhisperError.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(WhisperErrorTest, DescribesEachCaseWithItsPayload) {
    using Case = WhisperError::Case;
    struct Row {
        Case errorCase;
        QString payload;
        std::string message;
    };
    // The first two cases append their payload to the text; the other three have a fixed sentence
    // and an empty payload.
    const Row rows[] = {
        {Case::modelLoadFailed, QStringLiteral("/models/ggml-modèle.bin"),
         "Failed to load whisper model at: /models/ggml-modèle.bin"},
        {Case::modelNotFound, QStringLiteral("ggml-large-v3"), "Model not found: ggml-large-v3"},
        {Case::contextReleased, {}, "Whisper context has been released"},
        {Case::transcriptionFailed, {}, "Whisper transcription failed"},
        {Case::aborted, {}, "Whisper transcription was aborted (timeout or cancellation)"},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const WhisperError error(row.errorCase, row.payload);
        EXPECT_EQ(error.errorCase(), row.errorCase);
        EXPECT_EQ(error.payload(), row.payload);
        EXPECT_EQ(error.message(), QString::fromStdString(row.message));
        // The è in the first row makes this more than an ASCII check: a conversion to another
        // encoding would give different bytes.
        EXPECT_EQ(std::string(error.what()), row.message); // UTF-8
    }

    // The named factories must set the same case and payload as the constructor used above.
    EXPECT_EQ(WhisperError::modelLoadFailed(QStringLiteral("/m.bin")).errorCase(),
              Case::modelLoadFailed);
    EXPECT_EQ(WhisperError::modelNotFound(QStringLiteral("tiny")).payload(),
              QStringLiteral("tiny"));
}

} // namespace
} // namespace velmora
