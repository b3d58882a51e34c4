/*
 * Writes small us_lexicon_cache.json files into a temporary folder, loads them through one
 * LexiconAssetCache and compares the two resulting maps, the log and the errors. The fixture's
 * folder and cache live for a whole test, so each load meets whatever the earlier loads left
 * behind. The case-sensitive map decides whether the file is read again: once it holds an entry,
 * later calls keep the loaded data.
 */
#include "Kestrune/TTS/Shared/LexiconAssetCache.h"
#include "Kestrune/TTS/Shared/TTSError.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace kestrune {
namespace {

using Lexicon = LexiconAssetCache::Lexicon;
using testing::HasSubstr;

class LexiconAssetCacheTests : public testing::Test {
protected:
    LexiconAssetCacheTests() { std::filesystem::create_directories(folder_); }
    ~LexiconAssetCacheTests() override { std::filesystem::remove_all(folder_); }

    void write(const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the whole text is on disk
        // before the next load. A second call replaces the file.
        std::ofstream(folder_ / "us_lexicon_cache.json") << text;
    }
    // The message of the TTSError the load throws.
    std::string failure(const std::set<std::string>& allowed = {"a"}) {
        try {
            cache_.ensureLoaded(folder_, allowed);
        } catch (const TTSError& error) {
            EXPECT_EQ(error.errorCase(), TTSError::Case::processingFailed);
            return error.what();
        }
        ADD_FAILURE() << "the load succeeded";
        return {};
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("kokoro");
    LexiconAssetCache cache_;
};

TEST_F(LexiconAssetCacheTests, KeepsAllowedTokensInOrderAndEveryWord) {
    write(R"({"lower": {"hello": ["h", "ə", "x", "l", "oʊ", "l"], "zzz": ["x"]},
              "caseSensitive": {"US": ["j", "u", "ɛ", "s"]}, "version": 3})");
    const auto logs = test::RecordingLogSink::install();
    cache_.ensureLoaded(folder_, {"h", "ə", "l", "oʊ", "j", "u"});
    EXPECT_TRUE(cache_.isLoaded());
    const auto [lower, caseSensitive] = cache_.lexicons();
    // The x of hello is dropped while the repeated l stays, so filtering goes by membership, not
    // uniqueness. The word zzz loses its single token and still remains, with an empty list.
    EXPECT_EQ(lower, (Lexicon{{"hello", {"h", "ə", "l", "oʊ", "l"}}, {"zzz", {}}}));
    EXPECT_EQ(caseSensitive, (Lexicon{{"US", {"j", "u"}}}));
    // The 2 counts the words hello and zzz of the lower map; the entry US is not included.
    EXPECT_THAT(logs.sink().messages("LexiconAssetCache"),
                testing::ElementsAre("Loaded lexicon cache: 2 entries"));

    // Loaded with a case-sensitive entry, the file is not read again.
    std::filesystem::remove(folder_ / "us_lexicon_cache.json");
    // A new read would throw, as the file is gone, and the empty allowed set would strip the
    // tokens, so the five tokens must come from the first load.
    cache_.ensureLoaded(folder_, {});
    EXPECT_EQ(cache_.lexicons().first.at("hello").size(), 5U);
}

TEST_F(LexiconAssetCacheTests, AnEmptyCaseSensitiveMapIsReadAgainEachTime) {
    write(R"({"lower": {"a": ["a", "b"]}, "caseSensitive": {}})");
    cache_.ensureLoaded(folder_, {});
    EXPECT_EQ(cache_.lexicons().first, (Lexicon{{"a", {}}}));
    cache_.ensureLoaded(folder_, {"a", "b"});
    EXPECT_EQ(cache_.lexicons().first, (Lexicon{{"a", {"a", "b"}}}));
}

TEST_F(LexiconAssetCacheTests, FailuresLeaveOrEmptyTheCacheAsStated) {
    EXPECT_EQ(failure(),
              "Processing failed: Missing lexicon cache (expected us_lexicon_cache.json)");

    // A case-sensitive entry with an allowed token is not enough: an empty lower map raises this
    // error and nothing is kept.
    write(R"({"lower": {}, "caseSensitive": {"US": ["a"]}})");
    EXPECT_EQ(failure(), "Processing failed: us_lexicon_cache.json had no entries within the "
                         "allowed token set");
    EXPECT_FALSE(cache_.isLoaded());

    write(R"({"lower": {"a": ["a"]}, "caseSensitive": {}})");
    cache_.ensureLoaded(folder_, {"a"});
    // The case-sensitive map is empty, so the next call reads the file: an
    // empty "lower" leaves the loaded maps alone...
    write(R"({"lower": {}, "caseSensitive": {}})");
    failure();
    EXPECT_TRUE(cache_.isLoaded());
    EXPECT_EQ(cache_.lexicons().first.size(), 1U);
    // ...while a decoding failure empties them.
    for (const char* text :
         {R"({"lower": {"a": ["a"]}})", R"({"lower": {"a": "a"}, "caseSensitive": {}})",
          R"({"lower": {"a": [1]}, "caseSensitive": {}})", "[]", "{"}) {
        // The first text meets the loaded maps and empties them; the other four start from empty
        // maps. In turn the texts lack caseSensitive, give a string instead of a token list, use a
        // number as a token, have an array at the top, and break off early.
        write(text);
        EXPECT_THAT(failure(), HasSubstr("Processing failed: Failed to load lexicon cache: "))
            << text;
        EXPECT_FALSE(cache_.isLoaded());
        EXPECT_TRUE(cache_.lexicons().first.empty());
        EXPECT_TRUE(cache_.lexicons().second.empty());
    }
}

} // namespace
} // namespace kestrune
