/*
 * Pins the order in which resolve weighs its two flags: a key picks the cloud even when a local
 * model is available, a local model is used when there is no key, and with neither the result asks
 * for the key.
 */
#include "VelmoraCore/Engines/Cloud/CloudTranscriptionSelection.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(CloudTranscriptionSelectionTests, AKeyWinsThenALocalModelThenTheKeyIsRequired) {
    using Selection = CloudTranscriptionSelection;
    struct Case {
        bool hasAPIKey;
        bool localModelAvailable;
        Selection expected;
    };
    const Case cases[] = {
        {true, true, Selection::useCloud(CloudProvider::deepgram)},
        {true, false, Selection::useCloud(CloudProvider::deepgram)},
        {false, true, Selection::fallbackToLocal(CloudProvider::deepgram)},
        {false, false, Selection::requiresAPIKey(CloudProvider::deepgram)},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(Selection::resolve(CloudProvider::deepgram, testCase.hasAPIKey,
                                     testCase.localModelAvailable),
                  testCase.expected)
            << testCase.hasAPIKey << testCase.localModelAvailable;
    }
    // Equality covers the provider as well as the kind of selection.
    EXPECT_NE(Selection::useCloud(CloudProvider::groq), Selection::useCloud(CloudProvider::openAI));
}

} // namespace
} // namespace velmora
