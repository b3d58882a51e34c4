/*
 * Checks the choice of how a transcription gets translated: not at all, by Whisper itself, or by
 * an AI provider with a normalised target code. One table pairs requests with the strategy plan()
 * must return, the other holds requests that no provider can serve, where plan() throws an error
 * naming the target language.
 */
#include "VelmoraCore/Enhancement/Translation/TranslationPlanner.h"
#include "VelmoraCore/Enhancement/Translation/TranslationPlannerError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum AIProvider;
using enum TranslationBackendKind;

// Builds a request with translation switched on. The preferred provider need not be in the
// available set; several rows rely on that.
TranslationRequest request(std::optional<QString> source, QString target,
                           TranslationBackendKind backend, bool localOnly,
                           std::optional<AIProvider> preferred, std::set<AIProvider> available) {
    return TranslationRequest{true,      std::move(source), std::move(target),   backend,
                              localOnly, preferred,         std::move(available)};
}

TEST(TranslationPlannerTests, PlansTheWayToTranslate) {
    struct Case {
        const char* name;
        TranslationRequest request;
        TranslationStrategy expected;
    };
    TranslationRequest disabled =
        request("de", "en", cloudTranscription, false, openAI, {openAI, ollama});
    // request() sets this to true. Apart from the switch this request could be planned: German
    // into English, with a preferred provider that is available.
    disabled.isEnabled = false;
    // Codes are trimmed and lower-cased first, so " EN\n" equals "en" and "FR" is planned as "fr".
    // An unknown source does not count as equal to the target: nullopt with an empty target, read
    // as "en", still gives a translation.
    const Case cases[] = {
        {"switched off", disabled, TranslationStrategy::none()},
        {"already in the target, codes compared after normalising",
         request("en", " EN\n", cloudTranscription, false, std::nullopt, {openAI}),
         TranslationStrategy::none()},
        {"auto target means English, Whisper translates itself",
         request(std::nullopt, "auto", localWhisper, false, std::nullopt, {openAI}),
         TranslationStrategy::whisperBuiltinToEnglish()},
        {"empty target means English, a cloud engine needs a model",
         request(std::nullopt, "", cloudTranscription, false, std::nullopt, {openAI}),
         TranslationStrategy::ai(openAI, "en")},
        {"Whisper into English even in local-only mode without providers",
         request("de", "en", localWhisper, true, std::nullopt, {}),
         TranslationStrategy::whisperBuiltinToEnglish()},
        {"Whisper cannot translate into other languages",
         request("en", "fr", localWhisper, false, std::nullopt, {ollama}),
         TranslationStrategy::ai(ollama, "fr")},
        {"local-only ignores the preferred provider",
         request("en", "fr", cloudTranscription, true, openAI, {openAI, ollama}),
         TranslationStrategy::ai(ollama, "fr")},
        {"the preferred provider when available",
         request("en", "FR", cloudTranscription, false, anthropic, {openAI, anthropic}),
         TranslationStrategy::ai(anthropic, "fr")},
        {"else the first available in declaration order",
         request("en", "fr", cloudTranscription, false, mistral, {ollama, anthropic, openAI}),
         TranslationStrategy::ai(openAI, "fr")},
        {"the local server is a valid last choice",
         request("en", "fr", cloudTranscription, false, mistral, {ollama}),
         TranslationStrategy::ai(ollama, "fr")},
        {"codes outside the catalogue are planned like any other",
         request(std::nullopt, "tlh", cloudTranscription, false, std::nullopt, {groq}),
         TranslationStrategy::ai(groq, "tlh")},
    };
    // The rows show the order of choice: local-only leaves just ollama, then comes the preferred
    // provider if it is in the set, then the set's first entry. A std::set is sorted, so {ollama,
    // anthropic, openAI} starts with openAI however the row is written.
    for (const Case& testCase : cases) {
        EXPECT_EQ(TranslationPlanner::plan(testCase.request), testCase.expected) << testCase.name;
    }
}

// Available does not mean usable: in the first row openAI is both preferred and available, but
// local-only rules it out. " DE" is normalised before the name is looked up, hence "German".
TEST(TranslationPlannerTests, NoUsableProviderNamesTheTargetLanguage) {
    struct Case {
        const char* name;
        TranslationRequest request;
        const char* message;
    };
    const Case cases[] = {
        {"local-only without the local server",
         request("en", "fr", cloudTranscription, true, openAI, {openAI}),
         "No translation provider is available for French. Configure your default AI provider "
         "or enable Ollama for local-only mode."},
        {"nothing available", request("en", " DE", cloudTranscription, false, std::nullopt, {}),
         "No translation provider is available for German. Configure your default AI provider "
         "or enable Ollama for local-only mode."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            TranslationPlanner::plan(testCase.request);
            ADD_FAILURE() << "expected an error";
        } catch (const TranslationPlannerError& error) {
            EXPECT_EQ(error.errorCase(), TranslationPlannerError::Case::providerUnavailable);
            EXPECT_EQ(error.message(), QLatin1String(testCase.message));
            // what() must agree with message(), so a handler that knows only std::exception still
            // gets the full text.
            EXPECT_STREQ(error.what(), testCase.message);
        }
    }
}

} // namespace
} // namespace velmora
