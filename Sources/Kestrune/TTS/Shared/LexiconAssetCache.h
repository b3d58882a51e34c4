#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// The English pronunciation lexicon "us_lexicon_cache.json" of the Kokoro
// assets, each pronunciation kept to the phoneme tokens the caller's model
// knows. Each engine owns its own instance; operations run one at a time.
class LexiconAssetCache {
public:
    using Lexicon = std::map<std::string, std::vector<std::string>>;

    static constexpr const char* fileName = "us_lexicon_cache.json";

    // Loads <kokoroDirectory>/us_lexicon_cache.json unless loaded already
    // with a non-empty case-sensitive map. Every token list keeps only the
    // members of `allowedTokens`, in order; no word is dropped. Throws
    // TTSError::processingFailed: "Missing lexicon cache (expected
    // us_lexicon_cache.json)" and "us_lexicon_cache.json had no entries
    // within the allowed token set" leave the cache as it was; a read or
    // decoding failure empties it and reads "Failed to load lexicon cache: "
    // + the failure's description.
    void ensureLoaded(const std::filesystem::path& kokoroDirectory,
                      const std::set<std::string>& allowedTokens);

    // The lower-case map (word) and the case-sensitive map; both empty
    // before a load.
    std::pair<Lexicon, Lexicon> lexicons() const;

    bool isLoaded() const;

private:
    mutable std::mutex mutex_;
    Lexicon wordToPhonemes_;
    Lexicon caseSensitiveWordToPhonemes_;
    bool isLoaded_ = false;
};

} // namespace kestrune
