/*
 * Checks how a prompt is put together from vocabulary and context, how it is cut to a budget, and
 * how vocabulary terms are read from the stored replacements. Vocabulary terms are joined by
 * commas, context pieces by full stops, and the vocabulary comes first, so it is the later context
 * that a cut removes. The last tests feed stored terms into the builder, which shows that repeats
 * are left in by the reader and dropped by the builder.
 */
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"
#include "VelmoraCore/Text/InitialPromptBuilder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using InitialPromptBuilder::build;
using InitialPromptBuilder::characterBudget;

TEST(InitialPromptBuilderTests, ComposesVocabularyThenContext) {
    const struct {
        const char* name;
        QStringList vocabulary;
        std::optional<QString> application, window, selected, nearby;
        // No value means there is no prompt at all, which is not the same as an empty string.
        std::optional<QString> expected;
    } cases[] = {
        {"nothing at all",
         {},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"only blank pieces", {" ", "\n"}, "", " \t", std::nullopt, "\n", std::nullopt},
        {"vocabulary only, without trailing punctuation",
         {"Kubernetes", "Zurich"},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "Kubernetes, Zurich"},
        {"context only", {}, "Mail", "Inbox", std::nullopt, "Dear Ann", "Mail. Inbox. Dear Ann"},
        {"both parts",
         {"Zurich"},
         "Mail",
         std::nullopt,
         "the report",
         std::nullopt,
         "Zurich. Mail. the report"},
        {"repeats ignoring case, first spelling kept",
         {"Zurich", " zurich ", "ZURICH", "Bern"},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "Zurich, Bern"},
        {"application equal to the window title but for case",
         {},
         "Notes",
         "NOTES",
         std::nullopt,
         std::nullopt,
         "Notes"},
        {"the two parts are de-duplicated apart",
         {"Notes"},
         "notes",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "Notes. notes"},
        {"line breaks and tabs become single spaces",
         {},
         std::nullopt,
         std::nullopt,
         "first\n\nsecond\tthird  fourth",
         std::nullopt,
         "first second third fourth"},
        {"repeats compared in full lower case",
         {"STRASSE", "strasse", "İstanbul", "i\u0307stanbul"},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "STRASSE, İstanbul"},
        {"other scripts pass through",
         {"東京", "Zürich"},
         "שלום",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "東京, Zürich. שלום"},
    };
    for (const auto& testCase : cases) {
        // For "both parts", the vocabulary gives "Zurich", the context gives "Mail" and "the
        // report", and a full stop joins them all: "Zurich. Mail. the report". Absent pieces leave
        // no separator behind.
        EXPECT_EQ(build(testCase.vocabulary, testCase.application, testCase.window,
                        testCase.selected, testCase.nearby),
                  testCase.expected)
            << testCase.name;
    }
}

TEST(InitialPromptBuilderTests, KeepsWithinTheCharacterBudget) {
    EXPECT_EQ(characterBudget, 896);

    // 2,000 characters of words: cut at the last space within the budget.
    QString longSelection;
    // Each round adds 11 characters, so the text ends at 2,002, well over the budget.
    while (longSelection.size() < 2000) {
        longSelection += QStringLiteral("word, and. ");
    }
    // The selection alone overruns the budget, so the nearby text after it must not appear.
    const std::optional<QString> cut =
        build({"Zurich"}, "Mail", std::nullopt, longSelection, "never reached");
    ASSERT_TRUE(cut);
    EXPECT_LE(UnicodeTextSupport::graphemeCount(*cut), characterBudget);
    // "Zurich. Mail. " takes 14 characters, which leaves 882: 80 rounds of 11 and then "wo". Going
    // back to the last space drops "wo", and the full stop at the end goes too, leaving 892
    // characters that end in "and". The lower bound of 884 catches a cut that throws away more
    // than a word or so.
    EXPECT_GT(cut->size(), characterBudget - 12);
    EXPECT_TRUE(cut->startsWith("Zurich. Mail. word, and. word"));
    EXPECT_TRUE(cut->endsWith("and")) << cut->right(20).toStdString();
    EXPECT_FALSE(cut->contains("never"));

    // Exactly the budget stays whole, full stop and all.
    const QString exact = QString(characterBudget - 1, u'a') + u'.';
    EXPECT_EQ(build({}, exact, std::nullopt, std::nullopt, std::nullopt), exact);

    // One word longer than the budget is cut hard.
    const QString oneWord(characterBudget + 100, u'b');
    EXPECT_EQ(build({}, std::nullopt, std::nullopt, oneWord, std::nullopt),
              QString(characterBudget, u'b'));

    // The budget counts user-perceived characters: an emoji flag is one
    // character of four code units, and is never split.
    QString flags;
    for (int index = 0; index < characterBudget + 10; ++index) {
        flags += QStringLiteral("🇨🇭");
    }
    const std::optional<QString> flagPrompt =
        build({}, std::nullopt, std::nullopt, flags, std::nullopt);
    ASSERT_TRUE(flagPrompt);
    // 896 flags of four code units are 3,584 units. A budget counted in code units would have kept
    // only 224 flags.
    EXPECT_EQ(flagPrompt->size(), characterBudget * 4);
    // Together with the size, this shows that the cut fell between two flags: half a flag would
    // break the match between units and characters.
    EXPECT_EQ(UnicodeTextSupport::graphemeCount(*flagPrompt), characterBudget);
}

class LearnedVocabularyTermsTest : public testing::Test {
protected:
    QTemporaryDir folder_;
    // Declared after the folder, because its path is taken from it.
    UserDefaultsStore store_{folder_.filePath(QStringLiteral("prefs.json"))};
};

TEST_F(LearnedVocabularyTermsTest, ReadsTheReplacementsInScalarOrder) {
    store_.setData(AppPreferencesKeys::customReplacements,
                   R"({"zurich":"zurich","zuerich":"Zurich","jon":"John","teh":"the",)"
                   R"("gross":"Größe","a":"Zurich"})");

    // Reads through a new store on the same file, so the terms come from what was saved.
    const QStringList terms =
        InitialPromptBuilder::learnedVocabularyTerms(UserDefaultsStore(store_.filePath()));

    // The terms are the replacement values, not the keys. Capitals sort before small letters, so
    // "Zurich" comes before "the" and "zurich" comes last. Both entries that give "Zurich" are
    // kept.
    EXPECT_EQ(terms, (QStringList{"Größe", "John", "Zurich", "Zurich", "the", "zurich"}));
    // The builder ignores case when it drops repeats and keeps the first spelling, so one "Zurich"
    // remains of the three.
    EXPECT_EQ(build(terms, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
              "Größe, John, Zurich, the");
}

TEST_F(LearnedVocabularyTermsTest, AbsentOrUnreadableDataGivesNoTerms) {
    // Nothing has been stored yet, so this is the case of an absent key.
    EXPECT_TRUE(InitialPromptBuilder::learnedVocabularyTerms(store_).isEmpty());
    // The first is not JSON. The other two are valid JSON of the wrong shape: a number where a
    // text is needed, and an array in place of an object.
    for (const QByteArray& data :
         {QByteArray("not json"), QByteArray(R"({"a":1})"), QByteArray(R"(["Zurich"])")}) {
        store_.setData(AppPreferencesKeys::customReplacements, data);
        EXPECT_TRUE(InitialPromptBuilder::learnedVocabularyTerms(store_).isEmpty())
            << data.toStdString();
    }
}

} // namespace
} // namespace velmora
