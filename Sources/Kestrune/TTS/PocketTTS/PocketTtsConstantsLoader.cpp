/*
 * Loads a language pack's constants and shipped voices into memory. The file helpers check that a
 * file exists, map it, validate it and copy its contents out, so results do not depend on the
 * mapping. The bundle is assembled only after every part has loaded. A voice request is first
 * reduced to a plain file name, and the parsing of that file is left to loadVoiceSnapshot.
 */
#include "PocketTtsConstantsLoader.h"

#include "Kestrune/Shared/Audio/MappedFile.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "LittleEndianBytes.h"
#include "PocketTtsConstants.h"

#include <system_error>
#include <utility>

namespace kestrune {

namespace {

constexpr const char* constantsFolderName = "constants_bin";

AppLogger logger() {
    return AppLogger(std::string(LoggerCategories::pocketTtsConstantsLoader));
}

// The error_code overload returns false instead of throwing, so a path whose status cannot be
// determined counts as missing.
bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// Counts whole floats only, rounding down: 130 bytes give 32, so two trailing bytes do not change
// the outcome of a size check.
std::int64_t valueCount(std::span<const std::uint8_t> bytes) {
    return static_cast<std::int64_t>(bytes.size() / sizeof(float));
}

// A raw float file that must hold exactly `expected` values; `name` is the
// file name without ".bin".
std::vector<float> loadFixedSizeFloats(const std::filesystem::path& file, const std::string& name,
                                       std::int64_t expected) {
    if (!fileExists(file)) {
        throw PocketTtsConstantsLoader::LoadError::fileNotFound(name);
    }
    // The span below points into this mapping, so `mapped` has to live until floats() has copied
    // the values.
    const MappedFile mapped(file);
    const std::span<const std::uint8_t> bytes = LittleEndianBytes::unsignedBytes(mapped.bytes());
    if (valueCount(bytes) != expected) {
        throw PocketTtsConstantsLoader::LoadError::invalidSize(name, expected, valueCount(bytes));
    }
    return LittleEndianBytes::floats(bytes);
}

std::vector<float> loadTextEmbedTable(const std::filesystem::path& file) {
    const std::string name = "text_embed_table";
    if (!fileExists(file)) {
        throw PocketTtsConstantsLoader::LoadError::fileNotFound(name);
    }
    const MappedFile mapped(file);
    const std::span<const std::uint8_t> bytes = LittleEndianBytes::unsignedBytes(mapped.bytes());
    // The number of rows is left open, but rows must be whole: 4,001 rows are 4,097,024 values,
    // which divide evenly by 1,024. Zero values would also leave no remainder, so the first
    // condition is what rejects an empty file. The error's expected number is the width of one
    // row, not a total.
    if (bytes.size() < sizeof(float) || valueCount(bytes) % PocketTtsConstants::embeddingDim != 0) {
        throw PocketTtsConstantsLoader::LoadError::invalidSize(
            name, PocketTtsConstants::embeddingDim, valueCount(bytes));
    }
    return LittleEndianBytes::floats(bytes);
}

SentencePieceTokenizer loadTokenizer(const std::filesystem::path& file) {
    if (!fileExists(file)) {
        throw PocketTtsConstantsLoader::LoadError::fileNotFound("tokenizer.model");
    }
    const MappedFile mapped(file);
    // Only a parse error becomes a LoadError here. The mapping is made outside the try block, so
    // its errors reach the caller unchanged.
    try {
        return SentencePieceTokenizer(LittleEndianBytes::unsignedBytes(mapped.bytes()));
    } catch (const SentencePieceProto::ParseError& error) {
        throw PocketTtsConstantsLoader::LoadError::tokenizerLoadFailed(error.what());
    }
}

// The folder's own name, also when the path ends in a separator.
std::string lastPathComponent(const std::filesystem::path& folder) {
    // For "packs/en/" filename() is empty, and the parent path "packs/en" then gives "en".
    const std::filesystem::path name = folder.filename();
    return name.empty() ? folder.parent_path().filename().string() : name.string();
}

// Judges a whole grapheme cluster by its first scalar, so a letter followed by a combining accent
// is kept together with its accent. The underscore is neither a letter nor a number and needs its
// own test.
bool keepsInVoiceName(const std::string& character) {
    if (character == "_") {
        return true;
    }
    const std::u32string scalars = UnicodeText::scalars(character);
    return !scalars.empty() && (UnicodeText::isAlphabetic(scalars.front()) ||
                                UnicodeText::numericType(scalars.front()).has_value());
}

// The number is the enumerator's position, so invalidSize reads "error 1". Reordering the cases
// would change the texts.
std::string undescribedErrorText(PocketTtsConstantsLoader::LoadError::Case errorCase) {
    return "The operation couldn’t be completed. (Kestrune.PocketTtsConstantsLoader.LoadError "
           "error " +
           std::to_string(static_cast<int>(errorCase)) + ".)";
}

} // namespace

PocketTtsConstantsLoader::LoadError::LoadError(Case errorCase, std::string text,
                                               std::int64_t expected, std::int64_t actual)
    : std::runtime_error(undescribedErrorText(errorCase))
    , case_(errorCase)
    , text_(std::move(text))
    , expected_(expected)
    , actual_(actual) {}

PocketTtsConstantsLoader::LoadError
PocketTtsConstantsLoader::LoadError::fileNotFound(std::string name) {
    return {Case::fileNotFound, std::move(name), 0, 0};
}

PocketTtsConstantsLoader::LoadError
PocketTtsConstantsLoader::LoadError::invalidSize(std::string message, std::int64_t expected,
                                                 std::int64_t actual) {
    return {Case::invalidSize, std::move(message), expected, actual};
}

PocketTtsConstantsLoader::LoadError
PocketTtsConstantsLoader::LoadError::malformed(std::string message) {
    return {Case::malformed, std::move(message), 0, 0};
}

PocketTtsConstantsLoader::LoadError
PocketTtsConstantsLoader::LoadError::tokenizerLoadFailed(std::string description) {
    return {Case::tokenizerLoadFailed, std::move(description), 0, 0};
}

PocketTtsConstantsBundle PocketTtsConstantsLoader::load(const std::filesystem::path& languagePack) {
    const std::filesystem::path constants = languagePack / constantsFolderName;
    std::vector<float> bosEmbedding =
        loadFixedSizeFloats(constants / "bos_emb.bin", "bos_emb", PocketTtsConstants::latentDim);
    std::vector<float> textEmbedTable = loadTextEmbedTable(constants / "text_embed_table.bin");
    SentencePieceTokenizer tokenizer = loadTokenizer(constants / "tokenizer.model");
    std::optional<std::vector<float>> bosBeforeVoice = loadBosBeforeVoiceIfPresent(constants);
    logger().info("Loaded PocketTTS constants from " + lastPathComponent(languagePack));
    return {std::move(bosEmbedding), std::move(textEmbedTable), std::move(tokenizer),
            std::move(bosBeforeVoice)};
}

std::optional<std::vector<float>> PocketTtsConstantsLoader::loadBosBeforeVoiceIfPresent(
    const std::filesystem::path& constantsFolder) {
    const std::filesystem::path file = constantsFolder / "bos_before_voice.bin";
    // Testing for the file first makes its absence an empty result rather than a fileNotFound
    // error. A file that is present with the wrong size still throws.
    if (!fileExists(file)) {
        logger().debug("PocketTTS constants_bin/bos_before_voice.bin not present; cloned-voice v1 "
                       "prefill will fail until the language pack is updated");
        return std::nullopt;
    }
    return loadFixedSizeFloats(file, "bos_before_voice", PocketTtsConstants::embeddingDim);
}

// Works cluster by cluster and drops what does not qualify, including dots and path separators:
// "../alba" becomes "alba". The result can be empty, which callers have to handle.
std::string PocketTtsConstantsLoader::sanitizedVoiceName(const std::string& name) {
    std::string sanitized;
    for (const std::string& character : UnicodeText::graphemeClusters(name)) {
        if (keepsInVoiceName(character)) {
            sanitized += character;
        }
    }
    return sanitized;
}

PocketTtsVoiceData PocketTtsConstantsLoader::loadVoice(const std::string& name,
                                                       const std::filesystem::path& languagePack) {
    const std::string sanitized = sanitizedVoiceName(name);
    // A name such as "!!" keeps nothing, and without this check the lookup would go to a file
    // called just ".safetensors". The error carries the name as it was requested.
    if (sanitized.empty()) {
        throw LoadError::fileNotFound("invalid voice name: " + name);
    }
    const std::string fileName = sanitized + ".safetensors";
    const std::filesystem::path file = languagePack / constantsFolderName / fileName;
    if (!fileExists(file)) {
        throw LoadError::fileNotFound(fileName);
    }
    PocketTtsVoiceCacheSnapshot snapshot = loadVoiceSnapshot(file, sanitized);
    logger().info("Loaded PocketTTS voice '" + sanitized + "' from safetensors (" +
                  std::to_string(snapshot.layers.size()) +
                  " layers, seq=" + std::to_string(snapshot.cacheSeqLen) + ")");
    // Only the snapshot is filled in, because a shipped voice consists of ready key-value caches.
    return {{}, 0, std::move(snapshot)};
}

} // namespace kestrune
