/*
 * Checks how the first letter of a transcript is fitted to the text already in the field. One
 * table drives a single call per row, with the transcript and the field text as input. Rows either
 * vary the field, to show what counts as a sentence start, or keep a mid-sentence field and vary
 * the first word, to show which capitals survive.
 */
#include "VelmoraCore/Text/SmartCapitalization.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct CapitalizationCase {
    const char* name;
    // Absent means that no field text is known; the table expects the same result for that as for
    // an empty field, namely an unchanged transcript.
    std::optional<QString> fieldText;
    QString transcript;
    QString expected;
};

TEST(SmartCapitalizationTests, FitsTheFirstLetterToTheTextInTheField) {
    // With "said \t " the trailing blanks are skipped, the last character is "d", and "We" becomes
    // "we". A line break is not skipped that way: after "Dear Ann,\n" the capital stays although a
    // comma comes before it. Words such as "NASA", "OK", "I" and "A" keep their capital even in
    // mid-sentence.
    const CapitalizationCase cases[] = {
        {"mid-sentence field lower-cases", "I think that", "We should go.", "we should go."},
        {"a field ending a sentence with a full stop", "today.", "We should go.", "We should go."},
        {"a colon", "Note:", "We should go.", "We should go."},
        {"a question mark", "Why?", "We should go.", "We should go."},
        {"a line break", "Dear Ann,\n", "We should go.", "We should go."},
        {"a CR LF line break", "Dear Ann,\r\n", "We should go.", "We should go."},
        {"trailing spaces and tabs are ignored", "said \t ", "We should go.", "we should go."},
        {"a field of only spaces", "   ", "We should go.", "We should go."},
        {"an absent field", std::nullopt, "We should go.", "We should go."},
        {"an empty field", "", "We should go.", "We should go."},
        {"an acronym", "with", "NASA launched it", "NASA launched it"},
        {"the pronoun I", "with", "I agree", "I agree"},
        {"OK", "with", "OK then", "OK then"},
        {"a capital A", "with", "A cat", "A cat"},
        {"a leading digit", "with", "3D printing", "3D printing"},
        {"an accented capital", "with", "Élan vital", "élan vital"},
        {"a capital with a combining accent", "with", "E\u0301lan vital", "e\u0301lan vital"},
        {"a leading space", "with", " We go", " We go"},
        {"dotted capital I lower-cases to i with a combining dot", "in", "İzmir is warm",
         "i\u0307zmir is warm"},
        {"Greek", "και", "Αύριο θα πάμε", "αύριο θα πάμε"},
        {"a capitalised word with ß", "in", "Straße ist", "straße ist"},
        {"a cut field value ends in ...", QString(500, u'x') + "...", "We go", "We go"},
        {"an ideographic full stop ends no sentence", "你好。", "We go", "we go"},
        {"a field ending in an emoji flag", "Paris 🇫🇷", "We go", "we go"},
        {"a right-to-left field", "שלום", "We go", "we go"},
        {"an empty transcript", "with", "", ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(SmartCapitalization::apply(testCase.transcript, testCase.fieldText),
                  testCase.expected)
            << testCase.name;
    }
}

} // namespace
} // namespace velmora
