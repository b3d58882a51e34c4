/*
 * Checks the whole path from Mandarin text to phonemes. MandarinG2P normalizes the text, cuts it
 * into segments with the custom lexicon, the dictionary and optionally a Jieba segmenter, asks an
 * optional g2pW model about characters with several readings, and then applies tone sandhi and
 * writes bopomofo. The fixture builds a tiny dictionary, segmenter and model, so each expected
 * string can be worked out by hand. Tests combine these parts freely, and several compare results
 * with and without the model.
 */
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinG2P.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinJiebaHmmTables.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "MandarinG2pwTestModel.h"
#include "MandarinPinyinDictWriter.h"
#include "Support/RecordingLogSink.h"
#include "Support/ScriptedTorchModel.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace mandarinG2PTests {

using G2P = MandarinG2P;
using testing::ElementsAre;

// Log messages are filtered by this category, so messages from other components don't count.
constexpr std::string_view category = LoggerCategories::mandarinG2P;

// The dictionary, Jieba tables and g2pW files a test writes, in its own
// folder.
class MandarinG2PTests : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    MandarinPinyinDict dict() const {
        // Only 好, 为 and 行 have two readings, which makes them the characters a model may be asked
        // about. The first reading listed is the one used without a model, so 行 alone is xíng.
        test::PinyinDictBytes singles;
        const std::pair<std::uint32_t, test::PinyinReadings> singleReadings[] = {
            {0x4F60, {"n\u01d0"}},                // 你
            {0x597D, {"h\u01ceo", "h\u00e0o"}},   // 好
            {0x4E16, {"sh\u00ec"}},               // 世
            {0x754C, {"ji\u00e8"}},               // 界
            {0x6211, {"w\u01d2"}},                // 我
            {0x51B7, {"l\u011bng"}},              // 冷
            {0x5341, {"sh\u00ed"}},               // 十
            {0x4E8C, {"\u00e8r"}},                // 二
            {0x4E09, {"s\u0101n"}},               // 三
            {0x82B1, {"hu\u0101"}},               // 花
            {0x513F, {"\u00e9r"}},                // 儿
            {0x4E3A, {"w\u00e8i", "w\u00e9i"}},   // 为
            {0x94F6, {"y\u00edn"}},               // 银
            {0x884C, {"x\u00edng", "h\u00e1ng"}}, // 行
            {0x5BB6, {"ji\u0101"}},               // 家
            {0x5F88, {"h\u011bn"}},               // 很
            {0x55EF, {"xyz"}},                    // 嗯, which no symbol spells
            {0x80A1, {}},                         // 股, no reading
        };
        for (const auto& [scalar, readings] : singleReadings) {
            test::appendPinyinSingle(singles, scalar, readings);
        }
        // A phrase fixes the readings of its characters: 银行家 gives 行 as háng, where the single
        // entry starts with xíng. Characters inside a matched phrase are not passed to the model.
        test::PinyinDictBytes phrases;
        test::appendPinyinPhrase(phrases, "\u4f60\u597d", {"n\u01d0", "h\u01ceo"});
        test::appendPinyinPhrase(phrases, "\u4e16\u754c", {"sh\u00ec", "ji\u00e8"});
        test::appendPinyinPhrase(phrases, "\u94f6\u884c\u5bb6",
                                 {"y\u00edn", "h\u00e1ng", "ji\u0101"});
        test::appendPinyinPhrase(phrases, "\u5f88\u597d", {"h\u011bn", "h\u01ceo"});
        // Both tables go through real files, so the tests also depend on the writer and the loader
        // agreeing on the format.
        return MandarinPinyinDict::load(
            test::writeBinaryFile(folder_ / "pinyin_single.bin", singles),
            test::writeBinaryFile(folder_ / "pinyin_phrases.bin", phrases));
    }

    // Tables under which 为行 is one word and 好 one of its own; other
    // characters have no emission scores.
    MandarinJiebaHmm jieba() const {
        // Marks a transition that must not be chosen. It is finite, so adding several scores still
        // gives an ordinary number.
        constexpr double never = -1e30;
        // The order of the states is begin, middle, end, single. A word can start only with begin
        // or single, so the other two are ruled out.
        const MandarinJiebaHmmTables::Row start{-0.5, never, never, -1.0};
        // Rows are the state left, columns the state entered. For 为行好 the path begin, end, single
        // scores -0.5 - 0.1 - 0.5 - 0.1 - 0.8 - 0.1 = -2.1. A path that reads a character in
        // another state pays -9 for it, so 为行 stays together.
        const std::array<MandarinJiebaHmmTables::Row, 4> trans{{
            {never, -0.9, -0.5, never},
            {never, -1.2, -0.4, never},
            {-0.6, never, never, -0.8},
            {-0.7, never, never, -0.7},
        }};
        const MandarinJiebaHmmTables::Emissions emit{
            {"\u4e3a", {-0.1, -9, -9, -9}},
            {"\u884c", {-9, -9, -0.1, -9}},
            {"\u597d", {-9, -9, -9, -0.1}},
        };
        const MandarinJiebaHmmTables::Encoded encoded =
            MandarinJiebaHmmTables(start, trans, emit).encoded();
        // The loader finds the three tables by these names in the folder it is given, so all of
        // them must be written before load runs.
        test::writeBinaryFile(folder_ / MandarinJiebaHmmTables::startFileName, encoded.start);
        test::writeBinaryFile(folder_ / MandarinJiebaHmmTables::transFileName, encoded.trans);
        test::writeBinaryFile(folder_ / MandarinJiebaHmmTables::emitFileName, encoded.emit);
        return MandarinJiebaHmm(MandarinJiebaHmmTables::load(folder_));
    }

    // A TorchScript g2pW model; for 好 it favours ㄏㄠˇ (label 0), for 为
    // ㄨㄟˊ (4) and for 行 ㄏㄤˊ (2).
    std::shared_ptr<const MandarinG2pwModel> g2pw() const {
        return test::makeG2pwTestModel(folder_ / "g2pw.mlmodelc", {{6, 0}, {4, 4}, {5, 2}});
    }

    // A g2pW model computed in process that counts its runs and returns
    // `outputName` (ㄏㄠˋ for every character).
    std::shared_ptr<const MandarinG2pwModel>
    scriptedG2pw(std::shared_ptr<const test::ScriptedTorchModel> implementation,
                 const std::string& outputName = "logits") const {
        // outputName goes just into the description of the model. The implementation has to return
        // a buffer under the same name, so a test that changes one must change the other. The test
        // keeps its own pointer to the implementation and can read the call count afterwards.
        return std::make_shared<const MandarinG2pwModel>(
            test::scriptedModel(
                "g2pw.mlmodelc",
                test::g2pwScriptedDescription(
                    16, {test::feature(outputName, ml::MLMultiArrayDataType::float32,
                                       {1, test::g2pwLabelCount})}),
                std::move(implementation)),
            test::g2pwTestTokenizer(), test::g2pwTestCatalog(), 16);
    }

    // Ignores its input and returns the same six scores each time, with label 1 the highest. The
    // name is captured by value because the lambda runs long after this function has returned.
    static std::shared_ptr<test::ScriptedTorchModel> favouringHaoFalling(const std::string& name) {
        return std::make_shared<test::ScriptedTorchModel>([name](const ml::TensorViewMap&) {
            ml::TensorBufferMap outputs;
            outputs.emplace(name, test::buffer<float>({1, 6}, {0, 1, 0, 0, 0, 0}));
            return outputs;
        });
    }

    // When no error is thrown, the phonemes are put into the returned text, so a failed comparison
    // shows what came out instead.
    static std::string failure(const G2P& g2p, const std::string& text) {
        try {
            return "no error: " + g2p.phonemize(text);
        } catch (const KokoroAneError& error) {
            EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
            return error.what();
        }
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("mandarin");
};

TEST_F(MandarinG2PTests, ReadsPhrasesWithSandhiAndPunctuationInEveryMode) {
    // These are the four combinations of segmenter and model. Neither may change the results
    // below.
    const G2P plain(dict(), std::nullopt, nullptr);
    const G2P withJieba(dict(), jieba(), nullptr);
    const G2P withModel(dict(), std::nullopt, g2pw());
    const G2P full(dict(), jieba(), g2pw());
    // Two third tones in a row turn the first into a second tone: 你好 becomes ㄋㄧ2ㄏㄠ3. Punctuation,
    // a space or an emoji between them ends the run, and then both keep tone 3.
    const std::pair<std::string, std::string> cases[] = {
        {"\u4f60\u597d\uff0c\u4e16\u754c", "\u310b\u31272\u310f\u31203,\u3115\u53414\u3110\u311d4"},
        // Space between words is passed through and ends the sandhi run.
        {" \u4f60 \t \u597d\n", "\u310b\u31273 \u310f\u31203"},
        {"Hello, world!", "Hello, world!"},
        // The r-suffix joins within a run only.
        {"\u82b1\u513f", "\u310f\u7a75\u31261"},
        {"\u82b1\uff0c\u513f", "\u310f\u7a751,\u31262"},
        // The digit runs are read as integers around the colon, not as a
        // clock time; 十二 takes the r-suffix as any syllable before er does.
        {"12\uff1a30", "\u3115\u5341\u31262:\u3119\u31221\u3115\u53412"},
        // Emoji and other scripts pass through as they are.
        {"\u4f60\U0001F600\u597d", "\u310b\u31273\U0001F600\u310f\u31203"},
        {"\u041f\u0440\u0438 \u4f60\U0001F468\u200D\U0001F469\u200D\U0001F467",
         "\u041f\u0440\u0438 \u310b\u31273\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"A\u80a1", "A\u80a1"},
    };
    // The model can agree in all cases because g2pw() favours ㄏㄠˇ for 好, which is also the
    // dictionary's first reading. Where 好 stands alone, both sources give ㄏㄠ3.
    for (const auto& [text, phonemes] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(plain.phonemize(text), phonemes);
        EXPECT_EQ(withJieba.phonemize(text), phonemes);
        EXPECT_EQ(withModel.phonemize(text), phonemes);
        EXPECT_EQ(full.phonemize(text), phonemes);
    }
}

TEST_F(MandarinG2PTests, EmptyAndUnspeakableInput) {
    // The sink has to be in place before the first phonemize call, since the messages of all calls
    // are compared together at the end.
    const auto logs = test::RecordingLogSink::install();
    const G2P g2p(dict(), jieba(), nullptr);
    const std::string empty = "KokoroAne input processing failed: (empty input)";
    EXPECT_EQ(failure(g2p, ""), empty);
    // The ideographic space counts as white space too, so this text is as empty as "".
    EXPECT_EQ(failure(g2p, " \t\u3000\r\n "), empty);
    // The only syllable has no symbols, so nothing is left to speak. The message quotes the input
    // as it was given, with its outer spaces.
    EXPECT_EQ(failure(g2p, " \u55ef "), "KokoroAne input processing failed: Mandarin G2P "
                                        "produced no phonemes for input ' \u55ef '");
    // One usable syllable is enough: 嗯 is dropped and logged, and no error is raised.
    EXPECT_EQ(g2p.phonemize("\u4f60\u55ef"), "\u310b\u31273");
    // One message comes from the call that failed and one from the call that succeeded. "xyz"
    // carries no tone mark and is therefore logged with tone 5.
    EXPECT_THAT(logs.sink().messages(category),
                ElementsAre("Mandarin G2P dropped untranslatable syllable 'xyz5'",
                            "Mandarin G2P dropped untranslatable syllable 'xyz5'"));
    EXPECT_EQ(g2p.phonemize("12"), "\u3115\u5341\u31262");
}

TEST_F(MandarinG2PTests, NormalizesPunctuationAndWhiteSpace) {
    // The enumeration comma and the full-width comma both become ",", so ten marks in give ten
    // out.
    EXPECT_EQ(G2P::normalizeText("\uff0c\u3001\u3002\uff01\uff1f\uff1b\uff1a\uff08\uff09\uff0f"),
              ",,.!?;:()/");
    EXPECT_EQ(G2P::normalizeText("\u300c\u4f60\u300d\u300e\u597d\u300f"),
              "\u201c\u4f60\u201d\u201c\u597d\u201d");
    // A run of mixed white space shrinks to one space, and the ends are trimmed. A text of nothing
    // else becomes empty, which phonemize then reports as empty input.
    EXPECT_EQ(G2P::normalizeText(" \t\n\u4f60 \u3000\t\u597d\r\n a  b \n"), "\u4f60 \u597d a b");
    EXPECT_EQ(G2P::normalizeText("\u3000\u3000"), "");
    // Digits, ASCII punctuation and marks without a mapping, such as the full-width tilde, are
    // left as they are.
    EXPECT_EQ(G2P::normalizeText("12:30\uff5e"), "12:30\uff5e");
}

TEST_F(MandarinG2PTests, CustomLexiconComesFirst) {
    // The lexicon deliberately reads 银行 as yin2 xing2 while the dictionary's phrase has háng, so
    // the output shows which source was used.
    G2P g2p(dict(), MandarinCustomLexicon::parse("\u94f6\u884c yin2 xing2\n"
                                                 "\u94f6 @\u3127\u3123\n"
                                                 "\u4e16\u754c shi4 @\u3110\u311d4 @, jie4\n"
                                                 "A\u80a1 a1 gu3\n"));
    // The lexicon's 银行 beats the longer phrase 银行家; the longest lexicon
    // key wins over 银; a word starting with ASCII is never looked up.
    EXPECT_EQ(g2p.phonemize("\u94f6\u884c\u5bb6"), "\u96342\u3112\u5e942\u3110\u538b1");
    EXPECT_EQ(g2p.phonemize("A\u80a1"), "A\u80a1");

    // Characters waiting in a run come out before the lexicon word, and
    // lexicon syllables take part in sandhi with them.
    const G2P::SegmentResult segments = g2p.segment({"\u5f88", "\u51b7", "\u94f6", "\u884c"});
    EXPECT_THAT(segments.segments,
                ElementsAre(G2P::Segment(G2P::Pinyin{{"h\u011bn"}, 1}),
                            G2P::Segment(G2P::Pinyin{{"l\u011bng"}, 1}),
                            G2P::Segment(G2P::Syllables{{{"yin", 2, false}, {"xing", 2, false}}})));
    // Both 很 and 冷 have tone 3, so 很 becomes ㄏㄣ2. 冷 keeps its tone because the lexicon's yin2
    // follows.
    EXPECT_EQ(g2p.phonemize("\u5f88\u51b7\u94f6\u884c"),
              "\u310f\u31232\u310c\u31253\u96342\u3112\u5e942");

    // Syllables are grouped, bopomofo tokens joined into one literal.
    EXPECT_THAT(g2p.segment({"\u4e16", "\u754c"}).segments,
                ElementsAre(G2P::Segment(G2P::Syllables{{{"shi", 4, false}}}),
                            G2P::Segment(G2P::Literal{"\u3110\u311d4,"}),
                            G2P::Segment(G2P::Syllables{{{"jie", 4, false}}})));

    // The new lexicon applies from the next call on the same object. With no entries left, the
    // phrase 银行家 matches again and 行 turns from xing2 into hang2.
    g2p.setCustomLexicon(MandarinCustomLexicon::empty());
    EXPECT_EQ(g2p.phonemize("\u94f6\u884c\u5bb6"), "\u96342\u310f\u31242\u3110\u538b1");
}

TEST_F(MandarinG2PTests, FindsPolyphonesInRunsAndWords) {
    const G2P plain(dict(), std::nullopt, nullptr);
    // The list has one entry per character. "a" becomes a literal and still takes a position, so 为
    // is at 2, 行 at 3 and 好 at 4.
    const G2P::SegmentResult result = plain.segment({"\u4f60", "a", "\u4e3a", "\u884c", "\u597d"});
    EXPECT_THAT(result.segments, ElementsAre(G2P::Segment(G2P::Pinyin{{"n\u01d0"}, 1}),
                                             G2P::Segment(G2P::Literal{"a"}),
                                             G2P::Segment(G2P::Pinyin{{"w\u00e8i"}, 1}),
                                             G2P::Segment(G2P::Pinyin{{"x\u00edng"}, 1}),
                                             G2P::Segment(G2P::Pinyin{{"h\u01ceo"}, 1})));
    // 你 has a single reading and is no target. Each character became one segment here, so both
    // numbers in a target are the same.
    EXPECT_THAT(result.targets, ElementsAre(G2P::PolyphoneTarget{2, 2}, G2P::PolyphoneTarget{3, 3},
                                            G2P::PolyphoneTarget{4, 4}));
    // The segmenter's words keep the text positions.
    EXPECT_THAT(jieba().segment("\u4e3a\u884c\u597d"), ElementsAre("\u4e3a\u884c", "\u597d"));
    const G2P withJieba(dict(), jieba(), nullptr);
    // Jieba joins 为行 into one word, but the dictionary has no such phrase. The word is then read
    // character by character, and the targets must still point at 2 and 3 in the text, not at a
    // place within the word.
    EXPECT_EQ(withJieba.segment({"\u4f60", "a", "\u4e3a", "\u884c", "\u597d"}), result);
    // Without a model the first reading is used.
    EXPECT_EQ(plain.phonemize("\u4e3a\u884c"), "\u4e3a4\u3112\u5e942");
}

TEST_F(MandarinG2PTests, PolyphoneModelOverridesAndSplitsSandhi) {
    const G2P plain(dict(), std::nullopt, nullptr);
    const G2P full(dict(), jieba(), g2pw());
    // 我好冷: the dictionary's hǎo joins the sandhi run; the model's ㄏㄠˇ
    // is written as it is and the syllables around it stand alone.
    EXPECT_EQ(plain.phonemize("\u6211\u597d\u51b7"), "\u62112\u310f\u31202\u310c\u31253");
    EXPECT_EQ(full.phonemize("\u6211\u597d\u51b7"), "\u62113\u310f\u31203\u310c\u31253");
    // The model's reading is written symbol by symbol as ㄨㄟ2, whereas the dictionary's wèi would
    // come out as 为4. The two spellings tell which source was used.
    EXPECT_EQ(full.phonemize("\u4e3a\u884c"), "\u3128\u311f2\u310f\u31242");
    // 你好 is a dictionary phrase, so the model is not asked and sandhi still applies. A model
    // reading for 好 would have left 你 at tone 3.
    EXPECT_EQ(full.phonemize("\u4f60\u597d"), "\u310b\u31272\u310f\u31203");
}

TEST_F(MandarinG2PTests, AsksTheModelOnlyAboutPolyphones) {
    const auto implementation = favouringHaoFalling("logits");
    const G2P g2p(dict(), std::nullopt, scriptedG2pw(implementation));
    // 你好 and 世界 are phrases, and 很 and 冷 have one reading each, so nothing is in doubt and the
    // model never runs.
    EXPECT_EQ(g2p.phonemize("\u4f60\u597d\u4e16\u754c\u5f88\u51b7"),
              "\u310b\u31272\u310f\u31203\u3115\u53414\u3110\u311d4\u310f\u31232\u310c\u31253");
    EXPECT_EQ(implementation->calls(), 0);
    // Label 1 has the highest score for 为 as well, yet the result is ㄨㄟ4 and not ㄏㄠ4. The choice
    // is made only among the readings of the character in question.
    EXPECT_EQ(g2p.phonemize("\u5f88\u4e3a\u597d"), "\u310f\u31233\u3128\u311f4\u310f\u31204");
    // The model runs once for each polyphone, here 为 and 好.
    EXPECT_EQ(implementation->calls(), 2);
}

TEST_F(MandarinG2PTests, AFailingModelFallsBackToTheDictionary) {
    const auto logs = test::RecordingLogSink::install();
    // The model runs and returns "scores", but the output it is expected to have is called
    // "logits". The name is given twice so that the description and the buffer match.
    const G2P withoutLogits(dict(), std::nullopt,
                            scriptedG2pw(favouringHaoFalling("scores"), "scores"));
    // After the failure 好 is an ordinary dictionary syllable again and joins the sandhi run,
    // giving the same 2, 2, 3 as without a model.
    EXPECT_EQ(withoutLogits.phonemize("\u6211\u597d\u51b7"), "\u62112\u310f\u31202\u310c\u31253");
    EXPECT_THAT(logs.sink().messages(category),
                ElementsAre("g2pW disambiguation failed (g2pW model output 'logits' is missing) "
                            "\u2014 falling back to dict pick"));

    const auto failing = std::make_shared<test::ScriptedTorchModel>(
        [](const ml::TensorViewMap&) -> ml::TensorBufferMap {
            // This time the run itself fails, with an exception type that is not one of the
            // project's own. It must not escape from phonemize either.
            throw std::runtime_error("model fell over");
        });
    const G2P g2p(dict(), std::nullopt, scriptedG2pw(failing));
    EXPECT_EQ(g2p.phonemize("\u4e3a\u884c"), "\u4e3a4\u3112\u5e942");
    // The sink still holds the message from the first half of the test, so the new one is the
    // second. The assertion stops the test before an index that might not exist is used.
    ASSERT_EQ(logs.sink().messages(category).size(), 2u);
    // Only the start, the cause and the end are compared, which leaves room for text placed around
    // the cause on its way up.
    EXPECT_THAT(logs.sink().messages(category)[1],
                testing::AllOf(testing::StartsWith("g2pW disambiguation failed ("),
                               testing::HasSubstr("model fell over"),
                               testing::EndsWith(") \u2014 falling back to dict pick")));
    // 为行 has two polyphones but the model ran once: after the first failure the rest of the text
    // uses the dictionary, with a single message.
    EXPECT_EQ(failing->calls(), 1);
}

TEST_F(MandarinG2PTests, LooksLikeHanzi) {
    // One Chinese character anywhere in the text is enough. U+3134F is the last scalar accepted
    // and U+31350 the first refused. The ideographic zero 〇 counts, while bopomofo letters and the
    // enumeration comma do not.
    const std::pair<std::string, bool> cases[] = {
        {"abc", false},        {"ab\u4e2d", true},      {"\u3007", true},  {"", false},
        {"\U00020000", true},  {"\u3400", true},        {"\uf900", true},  {"\U0003134F", true},
        {"\U00031350", false}, {"\u3105\u3106", false}, {"\u3001", false},
    };
    for (const auto& [text, hanzi] : cases) {
        EXPECT_EQ(G2P::looksLikeHanzi(text), hanzi) << text;
    }
}

} // namespace mandarinG2PTests
} // namespace
} // namespace kestrune
