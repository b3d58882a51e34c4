/*
 * Checks the local clean-up of a dictated transcript, first alone and then as the middle of a
 * longer chain. In the chain, spoken commands are formatted, the text is processed with the
 * default settings, the local clean-up runs on that result, and the first letter is fitted to the
 * field last. The chained cases concentrate on points inside numbers and abbreviations, which each
 * stage has to leave alone.
 */
#include "VelmoraCore/Text/SmartCapitalization.h"
#include "VelmoraCore/Text/SmartTranscriptionSupport.h"
#include "VelmoraCore/Text/TextProcessor.h"
#include "VelmoraCore/Text/VoiceCommandFormatter.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(SmartTranscriptionSupportTests, FormatsCommandsThenCleansFullyWhateverTheSwitches) {
    // With every switch off, the fillers still go, the first letter is still raised and the spoken
    // mark still becomes "?". Only the replacements are taken from these options as given.
    const TextProcessingOptions allOff{.removeFillerWords = false,
                                       .autoCapitalize = false,
                                       .autoPunctuate = false,
                                       .customReplacements = {{"teh", "the"}}};

    // The "um" and "uh" are removed, "teh" is replaced, "question mark" turns into "?" and the
    // trailing "press enter" disappears. The word "comma" stays as spoken text.
    EXPECT_EQ(SmartTranscriptionSupport::applyLocalCleanup(
                  "um teh plan is fine comma uh right question mark press enter", allOff),
              "The plan is fine comma right?");
    // Blank input gives an empty string, with no lone full stop added.
    EXPECT_EQ(SmartTranscriptionSupport::applyLocalCleanup("  ", allOff), "");
}

// What a Smart-mode dictation without a language model types: the
// dictation's own clean-up with the default settings, the local Smart
// clean-up, then the first letter fitted to the text in the field.
QString smartRoad(const QString& transcript, const std::optional<QString>& fieldText) {
    const TextProcessingOptions defaults{.removeFillerWords = false,
                                         .autoCapitalize = true,
                                         .autoPunctuate = true,
                                         .customReplacements = {}};
    // The text is already capitalised and punctuated when the second clean-up gets it, so that
    // stage must not double a final mark or split a number again.
    const QString dictated =
        TextProcessor::process(VoiceCommandFormatter::format(transcript, true).text, defaults);
    // Fitting to the field has to come last, because the earlier stages raise the first letter.
    // For the field "we take", "The 7.15 from platform 4." becomes "the 7.15 from platform 4."
    // only at this point.
    return SmartCapitalization::apply(
        SmartTranscriptionSupport::applyLocalCleanup(dictated, defaults), fieldText);
}

TEST(SmartTranscriptionSupportTests, NumbersAndAbbreviationsEndNoSentenceOnTheWholeRoad) {
    // A point between digits, as in "7.15", ends nothing, but in "version 2.next step" a letter
    // follows, so the sentence ends there and a space is put in: "Version 2. Next step." A spoken
    // "period" is turned into a mark at the end of the text, yet stays a word in "the period is
    // 7.15 to 8.30".
    const struct {
        const char* name;
        QString transcript;
        std::optional<QString> fieldText;
        QString expected;
    } cases[] = {
        {"a time with a point", "7.15 from platform 4", std::nullopt, "7.15 from platform 4."},
        {"a decimal", "it is 3.5 metres long", std::nullopt, "It is 3.5 metres long."},
        {"a version", "install 1.2.3 then restart", std::nullopt, "Install 1.2.3 then restart."},
        {"a clock time", "meet at 10:30 in the hall", std::nullopt, "Meet at 10:30 in the hall."},
        {"a price", "it costs $4.99 each", std::nullopt, "It costs $4.99 each."},
        {"an address", "connect to 10.0.0.1 first", std::nullopt, "Connect to 10.0.0.1 first."},
        {"e.g. continues the sentence", "use tools e.g. hammers", std::nullopt,
         "Use tools e.g. hammers."},
        {"Dr. continues the sentence", "ask Dr. smith today", std::nullopt, "Ask Dr. smith today."},
        {"inside a sentence of the field", "7.15 from platform 4", "the train at",
         "7.15 from platform 4."},
        {"lower-cased to fit the field", "The 7.15 from platform 4", "we take",
         "the 7.15 from platform 4."},
        {"a spoken period after a number still ends the text", "it left at 7.15 period",
         std::nullopt, "It left at 7.15."},
        {"a spoken period in the middle stays a word", "the period is 7.15 to 8.30", std::nullopt,
         "The period is 7.15 to 8.30."},
        {"a full stop the decoder wrote ends one", "the train is late. it left at 7.15",
         std::nullopt, "The train is late. It left at 7.15."},
        {"a spoken question mark at the end", "is it 7.15 question mark", std::nullopt,
         "Is it 7.15?"},
        {"a number's last point before a word ends one", "version 2.next step", std::nullopt,
         "Version 2. Next step."},
        {"an ellipsis keeps its points", "wait... then go", std::nullopt, "Wait... Then go."},
        {"a field that ends a sentence keeps the capital", "7.15 from platform 4",
         "Platform changed.", "7.15 from platform 4."},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(smartRoad(testCase.transcript, testCase.fieldText), testCase.expected)
            << testCase.name;
    }
}

} // namespace
} // namespace velmora
