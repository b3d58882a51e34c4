/*
 * Checks that the TTSError factories put their argument into the fixed sentence of their case, and
 * that the case and the bare text can be read back, which is what description needs to build the
 * same message.
 */
#include "Kestrune/TTS/Shared/TTSError.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(TTSErrorTests, DescriptionsCarryTheirText) {
    EXPECT_STREQ(TTSError::downloadFailed("timed out").what(), "Download failed: timed out");
    EXPECT_STREQ(TTSError::corruptedModel("X").what(), "Model X is corrupted");
    EXPECT_STREQ(TTSError::modelNotFound("X").what(), "Model X not found");
    EXPECT_STREQ(TTSError::processingFailed("").what(), "Processing failed: ");

    const TTSError error = TTSError::modelNotFound("Mimi");
    EXPECT_EQ(error.errorCase(), TTSError::Case::modelNotFound);
    EXPECT_EQ(error.text(), "Mimi");
    EXPECT_EQ(TTSError::description(TTSError::Case::corruptedModel, "Mimi"),
              "Model Mimi is corrupted");
}

} // namespace
} // namespace kestrune
