/*
 * Checks the steps that turn a raw transcript into finished text: filler removal, custom
 * replacements, collapsing of repeated sentences, capitalisation, white space and final
 * punctuation. Most tests run with every step on, so an expected value also shows the first
 * capital and the full stop added by steps other than the one under test. The order of the steps
 * is visible in several results. The last test covers a separate call that lays finished text out
 * as bullets.
 */
#include "VelmoraCore/Text/TextProcessor.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct ProcessCase {
    const char* name;
    QString input;
    QString expected;
};

// Every switch is on, so a test that needs one off copies the result and changes that field.
TextProcessingOptions allSteps(QMap<QString, QString> replacements = {}) {
    return {.removeFillerWords = true,
            .autoCapitalize = true,
            .autoPunctuate = true,
            .customReplacements = std::move(replacements)};
}

// Each row is a non-fatal check, so one failure doesn't hide the rows after it.
void expectProcesses(const std::initializer_list<ProcessCase>& cases,
                     const TextProcessingOptions& options) {
    for (const ProcessCase& testCase : cases) {
        const QString result = TextProcessor::process(testCase.input, options);
        EXPECT_EQ(result, testCase.expected)
            << testCase.name << "\n  got:      \"" << result.toStdString() << "\"\n  expected: \""
            << testCase.expected.toStdString() << "\"";
    }
}

// Joins the copies with single spaces; a count of zero gives an empty string.
QString repeated(const QString& sentence, int times) {
    QStringList copies;
    for (int copy = 0; copy < times; ++copy) {
        copies.append(sentence);
    }
    return copies.join(u' ');
}

TEST(TextProcessorTests, RemovesFillerWordsAndTheCommasAroundThem) {
    expectProcesses(
        {
            {"empty text stays empty", "", ""},
            {"fillers in the middle", "So um I think we should uh go", "So I think we should go."},
            {"the comma left in front by a removed filler stays", "Um, I think, uh, we should go",
             ", I think, we should go."},
            {"phrases, in any letter case", "It was KIND OF you know nice", "It was nice."},
            {"I mean", "Hmm I mean it", "It."},
            {"doubled commas join in one pass", "a, , , b", "A, , b."},
            {"a line break after the joined comma", "well, um,\n right", "Well, Right."},
            {"fillers only as whole words", "summer umbrella hmmm", "Summer umbrella hmmm."},
            {"a combining mark continues the word, so no filler ends there", "um\u0301 yes",
             "Um\u0301 yes."},
        },
        allSteps());

    // Only this one switch changes, which ties the kept filler to it and not to another step.
    TextProcessingOptions keepFillers = allSteps();
    keepFillers.removeFillerWords = false;
    expectProcesses(
        {{"switched off: fillers and commas stay", "well, um, right", "Well, um, right."}},
        keepFillers);
}

// Keys match whatever their letter case, and the value goes in as written, so "CAT." becomes
// "dog." and not "DOG.". Capitalisation runs afterwards, which is why "cat-like" at the start
// comes out as "Dog-like".
TEST(TextProcessorTests, AppliesCustomReplacementsAsWholeWordsLongestKeyFirst) {
    // Each key works on the output of the keys before it. "node js and js" first becomes "Node.js
    // and js"; then the shorter "js" matches twice and gives "Node.JavaScript and JavaScript". For
    // "ab AB" the key "AB" goes first and matches both words, so nothing is left for "ab" to
    // replace.
    const struct {
        const char* name;
        QMap<QString, QString> replacements;
        QString input;
        QString expected;
    } cases[] = {
        {"simple correction", {{"teh", "the"}}, "teh cat sat", "The cat sat."},
        {"hyphen and full stop do not stop a match; letters, digits and underscore do",
         {{"cat", "dog"}},
         "cat-like catalog cat_1 cat2 CAT.",
         "Dog-like catalog cat_1 cat2 dog."},
        {"a shorter key matches inside a longer key's result",
         {{"node js", "Node.js"}, {"js", "JavaScript"}},
         "node js and js",
         "Node.JavaScript and JavaScript."},
        {"keys of one length: upper case first, then the result is matched no more",
         {{"ab", "x"}, {"AB", "y"}},
         "ab AB",
         "Y y."},
        {"the key is trimmed, a blank key skipped",
         {{" teh ", "the"}, {"  ", "oops"}},
         "teh end",
         "The end."},
        {"pattern characters in a key match literally",
         {{"c++ (v2)?", "C++ 2"}},
         "i use c++ (v2)?",
         "I use C++ 2."},
        {"the value is inserted exactly, template characters included",
         {{"price", "$1 \\n $0"}},
         "the price now",
         "The $1 \\n $0 now."},
        {"full case folding: ß matches SS",
         {{"straße", "road"}},
         "the STRASSE is wide",
         "The road is wide."},
        {"dotted and dotless i are other letters than i",
         {{"istanbul", "Constantinople"}},
         "İSTANBUL ıstanbul Istanbul",
         "İSTANBUL ıstanbul Constantinople."},
        {"a key never matches before a combining mark of the next letter",
         {{"cafe", "coffee"}},
         "cafe\u0301 or cafe",
         "Cafe\u0301 or coffee."},
        {"an emoji flag key", {{"🇫🇷", "France"}}, "I love 🇫🇷 food", "I love France food."},
        {"right-to-left text", {{"שלום", "hello"}}, "אמרתי שלום לכולם", "אמרתי hello לכולם."},
    };
    // The options are built anew for each row, so no replacement carries over to the next.
    for (const auto& testCase : cases) {
        const QString result =
            TextProcessor::process(testCase.input, allSteps(testCase.replacements));
        EXPECT_EQ(result, testCase.expected)
            << testCase.name << "\n  got: \"" << result.toStdString() << "\"";
    }
}

// Three things must hold before copies are dropped: at least three in a row, more than three words
// each, and equality once case and punctuation are ignored. The four words of "HELLO there my
// friend" are enough, and the first copy survives in its own spelling. Real speech repeats short
// phrases, and two copies may be intended, so both are kept.
TEST(TextProcessorTests, CollapsesASentenceRepeatedThreeTimesOrMore) {
    expectProcesses(
        {
            {"a run of three keeps the first",
             "I want to go home. I want to go home. I want to go home. Okay.",
             "I want to go home. Okay."},
            {"a run of two may be meant", "We are going now. We are going now.",
             "We are going now. We are going now."},
            {"three words are too short to compare", "Yes it is. Yes it is. Yes it is.",
             "Yes it is. Yes it is. Yes it is."},
            {"copies differing in case and punctuation are one loop",
             "HELLO there my friend. hello there my friend! Hello there, my friend?",
             "HELLO there my friend."},
            {"a loop in Cyrillic", repeated("Привет как твои дела сегодня?", 4) + " Пока.",
             "Привет как твои дела сегодня? Пока."},
            {"marks before the first sentence are dropped once there are two sentences",
             "...hi there you all. ok", "Hi there you all. Ok."},
        },
        allSteps());
}

// A full stop ends a sentence unless it belongs to a number, an initial or a known abbreviation.
// Abbreviations are compared with case, so "Dr. smith" is left alone while "dr. smith" becomes
// "dr. Smith". In "j. r. r. tolkien" only the opening letter is raised, because each initial
// continues the sentence.
TEST(TextProcessorTests, CapitalisesSentences) {
    // Line breaks have to be seen before white space is collapsed: "hello\nworld" becomes
    // "Hello\nWorld" and then "Hello World.". Raising a letter can lengthen the text, as "ß"
    // becomes "SS", so positions found before the change may not fit afterwards. A letter and its
    // combining mark count as one character, which lets an accented initial be recognised.
    expectProcesses(
        {
            {"abbreviations continue the sentence, compared with case", "see Dr. smith. then go",
             "See Dr. smith. Then go."},
            {"lower-case dr. ends it", "see dr. smith", "See dr. Smith."},
            {"a decimal point ends nothing", "it costs 3.50 dollars", "It costs 3.50 dollars."},
            {"initials continue the sentence", "j. r. r. tolkien wrote it",
             "J. r. r. tolkien wrote it."},
            {"a dotted acronym's last stop ends it", "U.S. army units", "U.S. Army units."},
            {"a number with a full stop ends it", "version 2. next step", "Version 2. Next step."},
            {"a sentence that begins with a number", "3 apples please. 7.15 from here",
             "3 apples please. 7.15 from here."},
            {"quotes and brackets before the first letter", "\"(yes) ok", "\"(Yes) ok."},
            {"a line break capitalises before the white space step", "hello\nworld",
             "Hello\nWorld."},
            {"runs of white space become one space", "a  b\n\nc", "A b C."},
            {"question and exclamation marks", "really? yes! fine", "Really? Yes! Fine."},
            {"full upper-case mapping", "ßo it goes. ǆungla", "SSo it goes. Ǆungla."},
            {"dotless i upper-cases to I, dotted İ stays", "ırmak. istanbul", "Irmak. Istanbul."},
            {"a letter with a combining mark is one character", "e\u0301cole. e\u0301. r. tolkien",
             "E\u0301cole. E\u0301. r. tolkien."},
            {"an emoji flag is no letter", "🇫🇷 paris", "🇫🇷 Paris."},
            {"a sentence may begin with digits of another script", "ok. ٣.٥ kg", "Ok. ٣.٥ kg."},
            {"the ideographic full stop ends no sentence", "hello。world", "Hello。world."},
            {"Greek", "γεια σου. τι κανεις", "Γεια σου. Τι κανεις."},
        },
        allSteps());
}

// Closing quotation marks, brackets and the per cent sign count as punctuation here, so nothing is
// added after them. Currency signs and emoji do not count: "costs 5 $" gains a full stop after the
// sign.
TEST(TextProcessorTests, EndsWithPunctuationUnlessAlreadyPunctuated) {
    expectProcesses(
        {
            {"a closing quotation mark", "he said \"go\"", "He said \"go\""},
            {"a closing bracket", "see (below)", "See (below)"},
            {"a per cent sign", "up 5%", "Up 5%"},
            {"the ideographic full stop", "你好。", "你好。"},
            {"CJK text without a mark", "你好", "你好."},
            {"an Arabic question mark", "كيف حالك؟", "كيف حالك؟"},
            {"Hebrew without a mark", "שלום עולם", "שלום עולם."},
            {"an emoji is no punctuation", "great 👍", "Great 👍."},
            {"a currency sign is no punctuation", "costs 5 $", "Costs 5 $."},
        },
        allSteps());
}

TEST(TextProcessorTests, SwitchedOffStepsLeaveTheTextAlone) {
    // White space tidying and loop collapsing have no switch of their own, so they still run with
    // these options.
    const TextProcessingOptions none{.removeFillerWords = false,
                                     .autoCapitalize = false,
                                     .autoPunctuate = false,
                                     .customReplacements = {}};
    // The results start in lower case and have no final full stop, which shows that the
    // switched-off steps really stayed out.
    expectProcesses(
        {
            {"only white space is tidied", "  um so  it goes\n\nok  ", "um so it goes ok"},
            {"loops still collapse", "la la la la. la la la la. la la la la. done",
             "la la la la. done"},
        },
        none);
}

// Bullets use the same idea of a sentence end as capitalisation, so "3.50", "Dr." and "J." split
// nothing, while the stop in "Version 2. Next" does.
TEST(TextProcessorTests, BulletsFormatSplitsSentences) {
    // Each piece loses its own end mark and gets a full stop, so "Third?" becomes "- Third.". Runs
    // of marks, as in "One... Two!!", leave empty pieces that must be dropped or they would become
    // bare bullets. With a single sentence the text comes back without a dash, and a format that
    // isn't recognised leaves it as it was.
    const struct {
        const char* name;
        QString input;
        QString format;
        QString expected;
    } cases[] = {
        {"three sentences", "First point. Second point! Third?", "bullets",
         "- First point.\n- Second point.\n- Third."},
        {"one sentence stays", "Only one sentence.", "bullets", "Only one sentence."},
        {"numbers, abbreviations and initials split nothing",
         "Pay 3.50 at 10.30 now. Ask Dr. Smith, e.g. by mail. Quote J. Doe!", "bullets",
         "- Pay 3.50 at 10.30 now.\n- Ask Dr. Smith, e.g. by mail.\n- Quote J. Doe."},
        {"a number's own full stop splits", "Version 2. Next step.", "bullets",
         "- Version 2.\n- Next step."},
        {"empty pieces are dropped", "One... Two!!", "bullets", "- One.\n- Two."},
        {"markdown is unchanged", "First. Second.", "markdown", "First. Second."},
        {"plain is unchanged", "First. Second.", "plain", "First. Second."},
        {"an unknown format is unchanged", "First. Second.", "fancy", "First. Second."},
    };
    // The format is passed as text, which is what makes the unknown "fancy" row possible.
    for (const auto& testCase : cases) {
        EXPECT_EQ(TextProcessor::applyOutputFormat(testCase.input, testCase.format),
                  testCase.expected)
            << testCase.name;
    }
}

} // namespace
} // namespace velmora
