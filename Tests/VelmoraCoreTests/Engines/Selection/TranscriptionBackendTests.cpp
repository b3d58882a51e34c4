/*
 * Pins the fixed facts about each transcription backend: the text it is stored as, the names shown
 * for it, and the yes/no traits other code branches on. One table drives the first test, and its
 * rows are checked against the backend list as well as against the free functions, in both
 * directions between value and text. The other two tests cover input outside that table: text that
 * must not parse, and stored text that is reworded for display.
 */
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TranscriptionBackendTests, EachBackendHasItsStoredNameDisplayNameAndTraits) {
    using B = TranscriptionBackend;
    const struct {
        B backend;
        const char* raw;
        const char* display;
        bool cloud;
        bool onDevice;
        bool needsModel;
        std::optional<CloudProvider> provider;
    } cases[] = {
        {B::whisperLocal, "Local (whisper.cpp)", "Whisper", false, true, true, std::nullopt},
        {B::parakeet, "Parakeet (Core ML)", "Parakeet", false, true, true, std::nullopt},
        {B::appleSpeech, "Apple Speech", "Platform Recognizer (unavailable)", false, true, false,
         std::nullopt},
        {B::cloudOpenAI, "OpenAI", "OpenAI", true, false, false, CloudProvider::openAI},
        {B::cloudDeepgram, "Deepgram", "Deepgram", true, false, false, CloudProvider::deepgram},
        {B::cloudGroq, "Groq", "Groq", true, false, false, CloudProvider::groq},
        {B::dantrelCloud, "Dantrel Cloud", "Dantrel Cloud", true, false, false, std::nullopt},
    };
    // Stops the test on a length mismatch, because the loop uses one index for both the table and
    // the backend list. A new backend needs a row here, at the same position as in the list.
    ASSERT_EQ(allTranscriptionBackends.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& testCase = cases[i];
        SCOPED_TRACE(testCase.raw);
        EXPECT_EQ(allTranscriptionBackends[i], testCase.backend);
        EXPECT_EQ(toRawValue(testCase.backend), testCase.raw);
        EXPECT_EQ(transcriptionBackendFromRawValue(testCase.raw), testCase.backend);
        EXPECT_EQ(displayName(testCase.backend), testCase.display);
        EXPECT_EQ(selectionLabel(testCase.backend), testCase.display);
        EXPECT_EQ(isCloud(testCase.backend), testCase.cloud);
        EXPECT_EQ(isOnDevice(testCase.backend), testCase.onDevice);
        EXPECT_EQ(requiresLocalModel(testCase.backend), testCase.needsModel);
        EXPECT_EQ(isHostedCloud(testCase.backend), testCase.backend == B::dantrelCloud);
        EXPECT_EQ(cloudProvider(testCase.backend), testCase.provider);
    }
}

TEST(TranscriptionBackendTests, ParsingIsExactAndCaseSensitive) {
    // The first two are display names rather than stored ones, the next two differ from a stored
    // name only in case, and " Groq" has a leading space. Parsing therefore neither trims nor
    // folds case, and empty text gives no backend.
    for (const char* text : {"Whisper", "Parakeet", "openai", "local (whisper.cpp)", " Groq", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(transcriptionBackendFromRawValue(text), std::nullopt);
    }
}

TEST(TranscriptionBackendTests, StoredBackendTextsReadAsLinuxOnScreen) {
    // Unlike parsing, this lookup has no failure result: text it does not recognise, including the
    // empty string, comes back as it was.
    const std::pair<const char*, const char*> cases[] = {
        {"Parakeet (Core ML)", "Parakeet (TorchScript)"},
        {"Apple Speech", "Platform Recognizer (unavailable)"},
        {"Local (whisper.cpp)", "Local (whisper.cpp)"},
        {"Groq", "Groq"},
        // Only the exact raw value names the platform recognizer.
        {"apple speech", "apple speech"},
        {"", ""},
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(displayedStoredBackend(QString::fromUtf8(stored)), QString::fromUtf8(shown))
            << stored;
    }
}

} // namespace
} // namespace velmora
