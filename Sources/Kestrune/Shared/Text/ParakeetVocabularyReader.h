#pragma once

#include "Kestrune/Shared/Text/ParakeetVocabulary.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Reads the JSON vocabularies of the Parakeet model sets, in either of their
// two shapes: a list of strings (token id = index) or a table of strings
// keyed by decimal token ids.
class ParakeetVocabularyReader {
public:
    ParakeetVocabularyReader() = delete;

    // The file's bytes. Throws std::filesystem::filesystem_error when it
    // cannot be opened or read.
    static std::string readFile(const std::filesystem::path& file);

    // The vocabulary of a JSON text. A list whose elements are all strings
    // maps every index to its element (empty strings included); a table whose
    // values are all strings keeps the entries whose key is a decimal integer
    // within 64 bits, with an optional sign ("+7" reads, " 7" and "07x" do
    // not). Any other document gives nothing. Throws PlatformError
    // (NSCocoaErrorDomain 3840) when the text is not JSON or its top level is
    // a bare scalar.
    static std::optional<ParakeetVocabulary> parse(std::string_view text);

    // Like parse(), but only the table shape is a vocabulary: a list gives
    // nothing too.
    static std::optional<ParakeetVocabulary> parseTable(std::string_view text);
};

} // namespace kestrune
