/*
 * Turns a model folder's metadata.json into the recognizer's geometry and language prompts, and
 * maps language codes to prompt ids. Reading is lenient about single keys, which fall back to
 * defaults or to values derived from other keys, but strict about results that could not be used:
 * overflowing fallbacks and ids wider than 32 bits throw. The order of reading matters, as the
 * derived values need chunkMelFrames to be set first, and the id check runs once everything is
 * filled in. Afterwards promptId only reads the dictionary and the default prompt, so it needs no
 * further validation.
 */
#include "NemotronMultilingualStreamingConfig.h"

#include "Kestrune/ASR/Parakeet/Streaming/NemotronMetadataJson.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kestrune {
namespace {

using NemotronMetadataJson::exactInteger;
using NemotronMetadataJson::integerOr;
using NemotronMetadataJson::shapeOr;

// At 16 kHz, 160 samples last 10 ms, so this constant and the next describe the same frame step.
constexpr std::int64_t samplesPerMelFrame = 160;
constexpr std::int64_t millisecondsPerMelFrame = 10;
// The fallback window always adds the stock pre-encode cache, whatever the
// file says about its own.
constexpr std::int64_t stockPreEncodeCache = 9;

ASRError unusableMetadata(const std::string& what) {
    return ASRError::processingFailed("Unusable multilingual metadata.json: " + what);
}

// Gives 1120 ms for 112 frames. The checked multiplication is needed because the count comes from
// the file and signed overflow is undefined behaviour.
std::int64_t chunkMsFallback(std::int64_t chunkMelFrames) {
    std::int64_t milliseconds = 0;
    if (__builtin_mul_overflow(chunkMelFrames, millisecondsPerMelFrame, &milliseconds)) {
        throw unusableMetadata("chunk_mel_frames is too large");
    }
    return milliseconds;
}

// Gives 121 for 112 frames, and still 121 when the file sets pre_encode_cache to another value.
std::int64_t totalMelFramesFallback(std::int64_t chunkMelFrames) {
    std::int64_t frames = 0;
    if (__builtin_add_overflow(chunkMelFrames, stockPreEncodeCache, &frames)) {
        throw unusableMetadata("chunk_mel_frames is too large");
    }
    return frames;
}

// One value that is not an exact integer discards the whole dictionary in favour of the fallback,
// so a partly read one is never returned. An empty object is valid, though, and yields an empty
// dictionary, without even the "auto" entry.
std::map<std::string, std::int64_t, std::less<>>
promptDictionaryOr(const nlohmann::json& object,
                   std::map<std::string, std::int64_t, std::less<>> fallback) {
    const auto entry = object.find("prompt_dictionary");
    if (entry == object.end() || !entry->is_object()) {
        return fallback;
    }
    std::map<std::string, std::int64_t, std::less<>> dictionary;
    for (const auto& [code, value] : entry->items()) {
        const std::optional<std::int64_t> id = exactInteger(value);
        if (!id) {
            return fallback;
        }
        dictionary.emplace(code, *id);
    }
    return dictionary;
}

// As with the dictionary, a single bad element drops the whole list; duplicates collapse in the
// set.
std::set<std::int64_t> tagIdsOrEmpty(const nlohmann::json& object) {
    const auto entry = object.find("lang_tag_token_ids");
    if (entry == object.end() || !entry->is_array()) {
        return {};
    }
    std::set<std::int64_t> ids;
    for (const nlohmann::json& element : *entry) {
        const std::optional<std::int64_t> id = exactInteger(element);
        if (!id) {
            return {};
        }
        ids.insert(*id);
    }
    return ids;
}

bool fitsThirtyTwoBits(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// The pieces of a code split once at its first "-", empty pieces dropped.
std::vector<std::string> splitOnce(const std::string& code) {
    // Only the first dash splits: "zh-Hans-CN" gives "zh" and "Hans-CN". "en-" and "-en" both give
    // just "en", and "-" gives nothing, so callers must check the count before indexing.
    std::vector<std::string> pieces;
    const std::size_t dash = code.find('-');
    const std::string first = code.substr(0, dash);
    const std::string rest = dash == std::string::npos ? std::string() : code.substr(dash + 1);
    for (const std::string& piece : {first, rest}) {
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
    }
    return pieces;
}

} // namespace

NemotronMultilingualStreamingConfig
NemotronMultilingualStreamingConfig::fromFile(const std::filesystem::path& url) {
    const nlohmann::json document =
        NemotronMetadataJson::readObject(url, "Invalid multilingual metadata.json format");
    // An untouched default object supplies the fallbacks, so the default values are stated only
    // once, in the struct.
    const NemotronMultilingualStreamingConfig defaults;
    NemotronMultilingualStreamingConfig config;
    config.chunkMelFrames = integerOr(document, "chunk_mel_frames", defaults.chunkMelFrames);
    config.sampleRate = integerOr(document, "sample_rate", defaults.sampleRate);
    config.melFeatures = integerOr(document, "mel_features", defaults.melFeatures);
    // Read as an optional, not with integerOr, so that the fallback is computed, and can throw,
    // only when the key gives no integer.
    const std::optional<std::int64_t> chunkMs = NemotronMetadataJson::integer(document, "chunk_ms");
    config.chunkMs = chunkMs ? *chunkMs : chunkMsFallback(config.chunkMelFrames);
    config.preEncodeCache = integerOr(document, "pre_encode_cache", defaults.preEncodeCache);
    const std::optional<std::int64_t> totalMelFrames =
        NemotronMetadataJson::integer(document, "total_mel_frames");
    config.totalMelFrames =
        totalMelFrames ? *totalMelFrames : totalMelFramesFallback(config.chunkMelFrames);
    config.vocabSize = integerOr(document, "vocab_size", defaults.vocabSize);
    // The blank id falls back in two steps: to the file's vocab_size, then to the built-in blank.
    // A file with vocab_size 5000 and no blank_idx gets blank 5000, the id just past a vocabulary
    // numbered from 0.
    config.blankIdx =
        integerOr(document, "blank_idx", integerOr(document, "vocab_size", defaults.blankIdx));
    config.encoderDim = integerOr(document, "encoder_dim", defaults.encoderDim);
    config.decoderHidden = integerOr(document, "decoder_hidden", defaults.decoderHidden);
    config.decoderLayers = integerOr(document, "decoder_layers", defaults.decoderLayers);
    config.cacheChannelShape = shapeOr(document, "cache_channel_shape", defaults.cacheChannelShape);
    config.cacheTimeShape = shapeOr(document, "cache_time_shape", defaults.cacheTimeShape);
    config.numPrompts = integerOr(document, "num_prompts", defaults.numPrompts);
    config.defaultPromptId = integerOr(document, "default_prompt_id", defaults.defaultPromptId);
    config.promptDictionary = promptDictionaryOr(document, defaults.promptDictionary);
    config.langTagTokenIds = tagIdsOrEmpty(document);
    // Runs last because it looks at the final values, including a blank id taken over from
    // vocab_size.
    config.requireThirtyTwoBitIds();
    return config;
}

// Stops at the first id that does not fit and names it in the error. The ids are held in 64 bits
// here, so without this check a later narrowing to 32 bits could silently change them.
void NemotronMultilingualStreamingConfig::requireThirtyTwoBitIds() const {
    if (!fitsThirtyTwoBits(blankIdx)) {
        throw unusableMetadata("blank_idx " + std::to_string(blankIdx) +
                               " does not fit a 32-bit token");
    }
    if (!fitsThirtyTwoBits(defaultPromptId)) {
        throw unusableMetadata("default_prompt_id " + std::to_string(defaultPromptId) +
                               " does not fit a 32-bit prompt");
    }
    for (const auto& [code, id] : promptDictionary) {
        if (!fitsThirtyTwoBits(id)) {
            throw unusableMetadata("the prompt id of \"" + code +
                                   "\" does not fit a 32-bit prompt");
        }
    }
}

// For 112 frames this is 17920 samples. The sampleRate field plays no part, since the frame step
// is fixed at 160 samples.
std::int64_t NemotronMultilingualStreamingConfig::chunkSamples() const {
    std::int64_t samples = 0;
    if (__builtin_mul_overflow(chunkMelFrames, samplesPerMelFrame, &samples)) {
        throw std::overflow_error("Chunk length in samples does not fit 64 bits");
    }
    return samples;
}

std::int64_t
NemotronMultilingualStreamingConfig::promptId(std::optional<std::string_view> language) const {
    if (!language || language->empty()) {
        return defaultPromptId;
    }
    // The map's transparent comparator lets find take a string_view directly, without building a
    // string for each attempt.
    const auto lookup = [this](std::string_view code) -> std::optional<std::int64_t> {
        if (const auto entry = promptDictionary.find(code); entry != promptDictionary.end()) {
            return entry->second;
        }
        return std::nullopt;
    };
    if (const std::optional<std::int64_t> id = lookup(*language)) {
        return *id;
    }
    // Only the requested code is normalized, never the dictionary's keys, so a key written with
    // "_" is found by the exact lookup above or not at all.
    std::string normalized(*language);
    for (char& character : normalized) {
        if (character == '_') {
            character = '-';
        }
    }
    if (const std::optional<std::int64_t> id = lookup(normalized)) {
        return *id;
    }
    const std::vector<std::string> pieces = splitOnce(normalized);
    if (pieces.size() == 2) {
        // "EN_us" has become "EN-us" by now and is tried as "en-US". Everything after the first
        // dash is upper-cased, so "zh-hans-cn" is tried as "zh-HANS-CN".
        const std::string regional =
            UnicodeText::lowercased(pieces[0]) + "-" + UnicodeText::uppercased(pieces[1]);
        if (const std::optional<std::int64_t> id = lookup(regional)) {
            return *id;
        }
    }
    // A code such as "_" or "-" leaves no piece, and pieces[0] below would then read outside the
    // vector.
    if (pieces.empty()) {
        return defaultPromptId;
    }
    // The last attempt drops the region: "en-GB" finds "en" when only that is listed. A lone piece
    // in upper case, such as "DE", also gets its lower-case lookup here.
    return lookup(UnicodeText::lowercased(pieces[0])).value_or(defaultPromptId);
}

} // namespace kestrune
