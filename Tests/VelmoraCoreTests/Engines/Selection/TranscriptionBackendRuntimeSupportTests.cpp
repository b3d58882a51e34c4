/*
 * Tests the rules that turn an engine preference into the backend that runs. The automatic choice
 * looks at the session and at what is available, an explicit preference goes to its own backend
 * unless that is ruled out, and a ruled-out cloud choice falls back to the automatic one. Further
 * tests cover restoring preferences from stored strings and whether a backend may be selected. The
 * rules are tested as functions of their arguments, so nothing needs to be installed or set up
 * first.
 */
#include "VelmoraCore/Engines/Selection/TranscriptionBackendRuntimeSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace TranscriptionBackendRuntimeSupport;
using B = TranscriptionBackend;
using P = TranscriptionEnginePreference;

TEST(TranscriptionBackendRuntimeSupportTests, AutomaticPicksTheLocalBackendInRuleOrder) {
    // In the first row Whisper's 0.98 would be good enough, yet Parakeet wins, so the English rule
    // comes first. With a recognizer present, 0.55 loses to it and 0.60 beats it, so the limit
    // itself counts as passing. Without a recognizer the answer is whisperLocal even when no model
    // is downloaded.
    const struct {
        const char* name;
        TranscriptionBackendResolutionInputs inputs;
        B expected;
    } cases[] = {
        {"parakeet for an English session",
         {.appleSpeechAvailable = true,
          .bestDownloadedWhisperAccuracy = 0.98,
          .parakeetAvailable = true,
          .sessionLanguageIsEnglish = true},
         B::parakeet},
        {"parakeet not for automatic language",
         {.appleSpeechAvailable = true,
          .bestDownloadedWhisperAccuracy = 0.82,
          .parakeetAvailable = true,
          .sessionLanguageIsEnglish = false},
         B::whisperLocal},
        {"tiny multilingual is below the bar",
         {.appleSpeechAvailable = true, .bestDownloadedWhisperAccuracy = 0.55},
         B::appleSpeech},
        {"tiny English reaches the bar exactly",
         {.appleSpeechAvailable = true, .bestDownloadedWhisperAccuracy = 0.60},
         B::whisperLocal},
        {"no model with recognizer", {.appleSpeechAvailable = true}, B::appleSpeech},
        {"no model without recognizer", {.appleSpeechAvailable = false}, B::whisperLocal},
        {"weak model without recognizer",
         {.appleSpeechAvailable = false, .bestDownloadedWhisperAccuracy = 0.55},
         B::whisperLocal},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(preferredAutomaticLocalBackend(testCase.inputs), testCase.expected);
        // Asking through the automatic preference must give the same answer as calling the rule
        // directly.
        EXPECT_EQ(resolvedBackend(P::automatic, testCase.inputs), testCase.expected);
    }
}

TEST(TranscriptionBackendRuntimeSupportTests, PreferenceResolvesToItsBackendOrTheAutomaticChoice) {
    // The automatic choice for these inputs is the platform recognizer, so a
    // fall-back is told apart from a manual Whisper choice.
    const TranscriptionBackendResolutionInputs recognizer{.appleSpeechAvailable = true};
    const TranscriptionBackendResolutionInputs noRecognizer{.appleSpeechAvailable = false};
    // The hosted service is marked available here so that its rejection can only come from
    // local-only mode.
    const TranscriptionBackendResolutionInputs localOnly{
        .appleSpeechAvailable = true, .localOnlyMode = true, .hostedCloudAvailable = true};
    const TranscriptionBackendResolutionInputs hosted{.appleSpeechAvailable = true,
                                                      .hostedCloudAvailable = true};
    // Whisper, Parakeet and OpenAI resolve to their own backends without a check for a model or
    // key, so a missing one has to be handled elsewhere. Local-only mode sends the cloud choices
    // to the automatic result, which is the recognizer for these inputs. A missing recognizer
    // leads to whisperLocal.
    const struct {
        const char* name;
        P preference;
        TranscriptionBackendResolutionInputs inputs;
        B expected;
    } cases[] = {
        {"whisper without any model", P::whisper, recognizer, B::whisperLocal},
        {"parakeet without model or support", P::parakeet, recognizer, B::parakeet},
        {"platform recognizer available", P::appleSpeech, recognizer, B::appleSpeech},
        {"platform recognizer missing", P::appleSpeech, noRecognizer, B::whisperLocal},
        {"openai even without a key", P::openAI, recognizer, B::cloudOpenAI},
        {"deepgram", P::deepgram, recognizer, B::cloudDeepgram},
        {"groq", P::groq, recognizer, B::cloudGroq},
        {"openai in local-only mode", P::openAI, localOnly, B::appleSpeech},
        {"groq in local-only mode", P::groq, localOnly, B::appleSpeech},
        {"hosted service available", P::dantrel, hosted, B::dantrelCloud},
        {"hosted service not offered", P::dantrel, recognizer, B::appleSpeech},
        {"hosted service in local-only mode", P::dantrel, localOnly, B::appleSpeech},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(resolvedBackend(testCase.preference, testCase.inputs), testCase.expected);
    }
}

TEST(TranscriptionBackendRuntimeSupportTests, RestoredPreferenceFallsBackAsStored) {
    const std::optional<QString> none;
    // The saved string is tried first, and the legacy one counts when the saved one is absent or
    // unknown: "whisper" fails on its case, so "Parakeet (Core ML)" decides. The two use different
    // vocabularies, as the legacy value is a backend name, and plain "Parakeet" is therefore not
    // recognized there. Without a recognizer, "Apple Speech" becomes automatic when it was saved
    // but whisper when it is legacy.
    const struct {
        const char* name;
        std::optional<QString> saved;
        std::optional<QString> legacy;
        bool recognizer;
        P expected;
    } cases[] = {
        {"saved platform recognizer, none present", "Apple Speech", none, false, P::automatic},
        {"saved platform recognizer, present", "Apple Speech", none, true, P::appleSpeech},
        {"legacy platform recognizer, none present", none, "Apple Speech", false, P::whisper},
        {"legacy platform recognizer, present", none, "Apple Speech", true, P::appleSpeech},
        {"saved groq", "Groq", "Local (whisper.cpp)", false, P::groq},
        {"saved wrong case, no legacy", "whisper", none, false, P::automatic},
        {"saved unknown, legacy parakeet", "whisper", "Parakeet (Core ML)", false, P::parakeet},
        {"legacy whisper backend", none, "Local (whisper.cpp)", false, P::whisper},
        {"legacy preference string is no backend", none, "Parakeet", false, P::automatic},
        {"nothing stored", none, none, true, P::automatic},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(restoredEnginePreference(testCase.saved, testCase.legacy, testCase.recognizer),
                  testCase.expected);
    }
}

TEST(TranscriptionBackendRuntimeSupportTests, SavedBackendAndSelectabilityHonourTheRecognizer) {
    // nullopt means that nothing usable was stored. That differs from a known backend that cannot
    // run, which is replaced below.
    EXPECT_EQ(resolvedSavedBackend(std::nullopt, true), std::nullopt);
    EXPECT_EQ(resolvedSavedBackend("Parakeet", true), std::nullopt);
    EXPECT_EQ(resolvedSavedBackend("Parakeet (Core ML)", false), B::parakeet);
    EXPECT_EQ(resolvedSavedBackend("Apple Speech", true), B::appleSpeech);
    // The name is recognized but the recognizer is missing, so the result is the local Whisper
    // backend and not nullopt.
    EXPECT_EQ(resolvedSavedBackend("Apple Speech", false), B::whisperLocal);

    EXPECT_EQ(preferredLocalBackend(true), B::appleSpeech);
    EXPECT_EQ(preferredLocalBackend(false), B::whisperLocal);

    // Runs over the full list, so a new backend is covered as soon as it is added there. Without a
    // recognizer, appleSpeech is the one that must be refused.
    for (const auto backend : allTranscriptionBackends) {
        SCOPED_TRACE(toRawValue(backend).toStdString());
        EXPECT_TRUE(canSelect(backend, true));
        EXPECT_EQ(canSelect(backend, false), backend != B::appleSpeech);
    }
}

TEST(TranscriptionBackendRuntimeSupportTests, LinuxHasNoPlatformRecognizer) {
    // On this platform the answer is fixed at false. The tests above pass availability as an
    // argument, which lets them cover the recognizer rules here as well.
    EXPECT_FALSE(platformSpeechRecognizerAvailable());
}

} // namespace
} // namespace velmora
