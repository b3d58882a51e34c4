#include "ParakeetVocabularyReader.h"

#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/JsonText.h"
#include "Kestrune/Shared/Text/IntegerText.h"

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

namespace kestrune {
namespace {

constexpr const char* jsonErrorDomain = "NSCocoaErrorDomain";
constexpr int jsonReadCorrupt = 3840;

nlohmann::json parseDocument(std::string_view text) {
    nlohmann::json document;
    try {
        document = JsonText::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        throw PlatformError(jsonErrorDomain, jsonReadCorrupt,
                            std::string("The data is not valid JSON: ") + error.what());
    }
    if (!document.is_array() && !document.is_object()) {
        throw PlatformError(jsonErrorDomain, jsonReadCorrupt,
                            "The JSON text does not start with an array or an object.");
    }
    return document;
}

bool allStrings(const nlohmann::json& container) {
    for (const nlohmann::json& element : container) {
        if (!element.is_string()) {
            return false;
        }
    }
    return true;
}

ParakeetVocabulary tableVocabulary(const nlohmann::json& table) {
    ParakeetVocabulary vocabulary;
    for (const auto& [key, piece] : table.items()) {
        if (const std::optional<std::int64_t> id = IntegerText::signedDecimal(key)) {
            vocabulary.insert_or_assign(*id, piece.get<std::string>());
        }
    }
    return vocabulary;
}

} // namespace

std::string ParakeetVocabularyReader::readFile(const std::filesystem::path& file) {
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
    if (sizeError) {
        throw std::filesystem::filesystem_error("cannot read the vocabulary file", file, sizeError);
    }
    errno = 0;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::filesystem::filesystem_error(
            "cannot open the vocabulary file", file,
            std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    }
    std::string content(static_cast<std::size_t>(size), '\0');
    stream.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (stream.gcount() != static_cast<std::streamsize>(content.size())) {
        throw std::filesystem::filesystem_error("cannot read the vocabulary file", file,
                                                std::make_error_code(std::errc::io_error));
    }
    return content;
}

std::optional<ParakeetVocabulary> ParakeetVocabularyReader::parse(std::string_view text) {
    const nlohmann::json document = parseDocument(text);
    if (!allStrings(document)) {
        return std::nullopt;
    }
    ParakeetVocabulary vocabulary;
    if (document.is_array()) {
        std::int64_t id = 0;
        for (const nlohmann::json& piece : document) {
            vocabulary.insert_or_assign(id++, piece.get<std::string>());
        }
        return vocabulary;
    }
    return tableVocabulary(document);
}

std::optional<ParakeetVocabulary> ParakeetVocabularyReader::parseTable(std::string_view text) {
    const nlohmann::json document = parseDocument(text);
    if (!document.is_object() || !allStrings(document)) {
        return std::nullopt;
    }
    return tableVocabulary(document);
}

} // namespace kestrune
