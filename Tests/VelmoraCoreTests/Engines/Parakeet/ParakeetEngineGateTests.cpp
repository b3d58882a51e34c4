/*
 * Checks the backend choice made from one flag: true gives Parakeet with no notice, while false
 * gives local Whisper plus the exact sentence, compared as UTF-8 because it holds an em dash.
 */
#include "VelmoraCore/Engines/Parakeet/ParakeetEngineGate.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ParakeetEngineGateTests, BuildWithoutParakeetFallsBackToWhisperWithANotice) {
    EXPECT_EQ(ParakeetEngineGate::resolve(true),
              (ParakeetEngineGate::Resolution{TranscriptionBackend::parakeet, std::nullopt}));
    const auto fallback = ParakeetEngineGate::resolve(false);
    EXPECT_EQ(fallback.backend, TranscriptionBackend::whisperLocal);
    EXPECT_EQ(fallback.fallbackNotice,
              QString::fromUtf8(
                  "Parakeet isn't available in this build \xe2\x80\x94 using Whisper for this "
                  "dictation."));
}

} // namespace
} // namespace velmora
