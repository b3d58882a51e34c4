/*
 * Builds a token table from a JSON vocabulary file and turns token ids back into text. The
 * constructor reads the whole file, checks the JSON and fills vocab_ first, then derives
 * idToToken_ from it, so the second loop has to follow the first. Both lookups read only
 * idToToken_, and an unknown id is a normal case there, not an error.
 */
#include "Tokenizer.h"

#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/JsonText.h"
#include "Kestrune/Shared/Text/IntegerText.h"
#include "Kestrune/Shared/Text/SentencePieceText.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace kestrune {
namespace {

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        // A failed open may leave errno at zero, and an error code of zero would mean success, so
        // EIO takes its place.
        const int code = errno != 0 ? errno : EIO;
        throw std::filesystem::filesystem_error("Cannot read the vocabulary file", path,
                                                std::error_code(code, std::generic_category()));
    }
    std::ostringstream text;
    text << stream.rdbuf();
    // An empty file does not set the bad bit, so it goes on to the parser as empty text.
    if (stream.bad()) {
        throw std::filesystem::filesystem_error("Cannot read the vocabulary file", path,
                                                std::make_error_code(std::errc::io_error));
    }
    return std::move(text).str();
}

} // namespace

Tokenizer::Tokenizer(const std::filesystem::path& vocabPath) {
    const nlohmann::json document = JsonText::parse(readWholeFile(vocabPath));
    if (!document.is_object()) {
        throw ASRError::processingFailed("Vocabulary file is not a JSON object: " +
                                         vocabPath.filename().string());
    }
    for (const auto& [name, value] : document.items()) {
        if (!value.is_string()) {
            throw ASRError::processingFailed("Vocabulary entry \"" + name + "\" is not a text in " +
                                             vocabPath.filename().string());
        }
        vocab_.emplace(name, value.get<std::string>());
    }
    for (const auto& [name, piece] : vocab_) {
        // Should two names read as the same id, the one later in vocab_'s text order wins.
        if (const std::optional<std::int64_t> id = IntegerText::signedDecimal(name)) {
            idToToken_.insert_or_assign(*id, piece);
        }
    }
}

std::string Tokenizer::decode(std::span<const std::int64_t> ids) const {
    std::string joined;
    for (const std::int64_t id : ids) {
        if (const auto entry = idToToken_.find(id); entry != idToToken_.end()) {
            joined += entry->second;
        }
    }
    // Trimming comes after joining, so only the outer blanks go: "▁he", "llo", "▁you" becomes "
    // hello you", then "hello you".
    return UnicodeText::trimmed(SentencePieceText::withWordBoundariesAsSpaces(joined),
                                UnicodeText::isBlank);
}

std::optional<std::string> Tokenizer::piece(std::int64_t id) const {
    if (const auto entry = idToToken_.find(id); entry != idToToken_.end()) {
        return entry->second;
    }
    return std::nullopt;
}

} // namespace kestrune
