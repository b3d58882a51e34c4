/*
 * Checks the user's engine choice, which is stored separately from the backend that finally runs.
 * The table ties each preference to its stored text, its shown name and the backend it forces, and
 * the loop follows that link both ways. A second test keeps the stored texts of preferences and
 * backends apart where the two differ.
 */
#include "VelmoraCore/Engines/Selection/TranscriptionEnginePreference.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TranscriptionEnginePreferenceTests, EachPreferenceHasItsStoredNameAndBackend) {
    using P = TranscriptionEnginePreference;
    using B = TranscriptionBackend;
    const struct {
        P preference;
        const char* raw;
        std::optional<B> backend;
    } cases[] = {
        {P::automatic, "Automatic", std::nullopt}, {P::whisper, "Whisper", B::whisperLocal},
        {P::parakeet, "Parakeet", B::parakeet},    {P::appleSpeech, "Apple Speech", B::appleSpeech},
        {P::openAI, "OpenAI", B::cloudOpenAI},     {P::deepgram, "Deepgram", B::cloudDeepgram},
        {P::groq, "Groq", B::cloudGroq},           {P::dantrel, "Dantrel Cloud", B::dantrelCloud},
    };
    // Rows are matched to the list by position, so order matters as well as length; the assertion
    // also keeps the index within the list.
    ASSERT_EQ(allTranscriptionEnginePreferences.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& testCase = cases[i];
        SCOPED_TRACE(testCase.raw);
        EXPECT_EQ(allTranscriptionEnginePreferences[i], testCase.preference);
        EXPECT_EQ(toRawValue(testCase.preference), testCase.raw);
        // The platform recognizer is shown as unavailable; the rest by their stored names.
        EXPECT_EQ(displayName(testCase.preference), testCase.preference == P::appleSpeech
                                                        ? platformRecognizerDisplayName
                                                        : QString::fromUtf8(testCase.raw));
        EXPECT_EQ(transcriptionEnginePreferenceFromRawValue(testCase.raw), testCase.preference);
        EXPECT_EQ(manualBackend(testCase.preference), testCase.backend);
        // Automatic forces no backend, so there is nothing to map back. For the other seven, going
        // from preference to backend and back must end at the same preference.
        if (testCase.backend) {
            EXPECT_EQ(preferenceForBackend(*testCase.backend), testCase.preference);
        }
    }
}

// Whisper and Parakeet are stored as "Whisper" and "Parakeet" here but under longer texts as
// backends, so one kind of stored value cannot be parsed as the other. The lower-case "whisper"
// shows that matching is case-sensitive too.
TEST(TranscriptionEnginePreferenceTests, BackendNamesOfWhisperAndParakeetAreNoPreferences) {
    EXPECT_EQ(transcriptionEnginePreferenceFromRawValue("Local (whisper.cpp)"), std::nullopt);
    EXPECT_EQ(transcriptionEnginePreferenceFromRawValue("Parakeet (Core ML)"), std::nullopt);
    EXPECT_EQ(transcriptionEnginePreferenceFromRawValue("whisper"), std::nullopt);
}

} // namespace
} // namespace velmora
