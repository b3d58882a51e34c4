#include "VelmoraCore/Text/SmartTranscriptionSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(SmartTranscriptionSupportTests, FormatsCommandsThenCleansFullyWhateverTheSwitches) {
    const TextProcessingOptions allOff{.removeFillerWords = false,
                                       .autoCapitalize = false,
                                       .autoPunctuate = false,
                                       .customReplacements = {{"teh", "the"}}};

    EXPECT_EQ(SmartTranscriptionSupport::applyLocalCleanup(
                  "um teh plan is fine comma uh right question mark press enter", allOff),
              "The plan is fine comma right?");
    EXPECT_EQ(SmartTranscriptionSupport::applyLocalCleanup("  ", allOff), "");
}

} // namespace
} // namespace velmora
