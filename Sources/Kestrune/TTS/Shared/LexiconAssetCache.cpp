/*
 * Loads the pronunciation lexicon from a JSON file, filters it to the allowed phoneme tokens and
 * hands out copies. ensureLoaded decodes and filters into local values and moves them into the
 * members only once they pass the checks. Each public operation takes the same mutex, so readers
 * never see one map replaced without the other.
 */
#include "LexiconAssetCache.h"

#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"
#include "TTSError.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrune {

namespace {

const AppLogger& logger() {
    static const AppLogger instance("LexiconAssetCache");
    return instance;
}

struct CachePayload {
    LexiconAssetCache::Lexicon lower;
    LexiconAssetCache::Lexicon caseSensitive;

    // Both keys are required, each an object of arrays of strings; other
    // keys are ignored. Throws nlohmann::json::exception otherwise.
    static CachePayload decode(const std::string& text) {
        const nlohmann::json document = nlohmann::json::parse(text);
        return {document.at("lower").get<LexiconAssetCache::Lexicon>(),
                document.at("caseSensitive").get<LexiconAssetCache::Lexicon>()};
    }
};

LexiconAssetCache::Lexicon filtered(LexiconAssetCache::Lexicon lexicon,
                                    const std::set<std::string>& allowedTokens) {
    // The binding is by reference so that the token lists are edited in place. A word stays in the
    // map even if its list ends up empty, so users of the lexicon must cope with empty lists.
    for (auto& [word, tokens] : lexicon) {
        std::erase_if(tokens,
                      [&](const std::string& token) { return !allowedTokens.contains(token); });
    }
    return lexicon;
}

} // namespace

void LexiconAssetCache::ensureLoaded(const std::filesystem::path& kokoroDirectory,
                                     const std::set<std::string>& allowedTokens) {
    // The lock is held through reading and decoding, so a second caller waits and then finds the
    // result instead of loading the file again.
    const std::lock_guard lock(mutex_);
    // Once this holds, the arguments are not looked at, so another directory or token set has no
    // effect on a loaded instance. An empty case-sensitive map makes the next call load again.
    if (isLoaded_ && !caseSensitiveWordToPhonemes_.empty()) {
        return;
    }
    const std::filesystem::path file = kokoroDirectory / fileName;
    if (!std::filesystem::exists(file)) {
        throw TTSError::processingFailed("Missing lexicon cache (expected us_lexicon_cache.json)");
    }
    // Declared outside the try block so that the decoded maps remain usable after it.
    std::optional<CachePayload> payload;
    try {
        payload = CachePayload::decode(ParakeetVocabularyReader::readFile(file));
    } catch (const std::exception& error) {
        wordToPhonemes_.clear();
        caseSensitiveWordToPhonemes_.clear();
        isLoaded_ = false;
        throw TTSError::processingFailed(std::string("Failed to load lexicon cache: ") +
                                         error.what());
    }
    Lexicon lower = filtered(std::move(payload->lower), allowedTokens);
    // Tested on the local map, before any member changes, so throwing here leaves an earlier load
    // in place.
    if (lower.empty()) {
        throw TTSError::processingFailed(
            "us_lexicon_cache.json had no entries within the allowed token set");
    }
    wordToPhonemes_ = std::move(lower);
    caseSensitiveWordToPhonemes_ = filtered(std::move(payload->caseSensitive), allowedTokens);
    isLoaded_ = true;
    logger().info("Loaded lexicon cache: " + std::to_string(wordToPhonemes_.size()) + " entries");
}

std::pair<LexiconAssetCache::Lexicon, LexiconAssetCache::Lexicon>
LexiconAssetCache::lexicons() const {
    const std::lock_guard lock(mutex_);
    // Returns copies made while the lock is held, so the caller can use them freely during a later
    // load. Each call copies both maps in full.
    return {wordToPhonemes_, caseSensitiveWordToPhonemes_};
}

bool LexiconAssetCache::isLoaded() const {
    const std::lock_guard lock(mutex_);
    return isLoaded_;
}

} // namespace kestrune
