#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Turns a chunk of text into the row of character ids and the mask the
// Supertonic-3 models read: the text is normalised to the repertoire the
// models know, wrapped in language tags ("<en>Hello.</en>"), and each
// Unicode scalar is looked up in the character table of
// "unicode_indexer.json", whose entry v is the id of the scalar of value v.
// An immutable value.
class Supertonic3UnicodeProcessor {
public:
    struct Encoded {
        // One row of textTFixed ids per text; 0 after the text.
        std::vector<std::vector<std::int64_t>> ids;
        // One 1 x textTFixed matrix per text: 1 where the row holds text.
        std::vector<std::vector<std::vector<float>>> mask;
    };

    explicit Supertonic3UnicodeProcessor(std::vector<std::int64_t> indexer)
        : indexer_(std::move(indexer)) {}

    // Reads the text of "unicode_indexer.json": a JSON array of whole numbers,
    // each within the signed 64-bit range. Throws std::runtime_error naming
    // the fault.
    static std::vector<std::int64_t> decodeIndexer(std::string_view json);

    // Text i in language i; the two lists are equally long. Throws
    // Supertonic3Error::unsupportedLanguage for a language not offered (exact
    // match, checked before its text is touched) and emptyText for a text that
    // normalises to nothing; nothing is returned for earlier texts then.
    // Texts longer than textTFixed scalars after tagging are cut there.
    Encoded encode(const std::vector<std::string>& texts,
                   const std::vector<std::string>& languages) const;

    // The normalised, tagged text. Throws Supertonic3Error::emptyText when
    // nothing is left to tag.
    static std::string preprocess(std::string_view text, std::string_view language);

    // Per length a 1 x maxLen matrix whose first min(length, maxLen) entries
    // are 1.
    static std::vector<std::vector<std::vector<float>>>
    mask(const std::vector<std::size_t>& lengths, std::size_t maxLen);

    const std::vector<std::int64_t>& indexer() const { return indexer_; }

private:
    std::vector<std::int64_t> indexer_;
};

} // namespace kestrune
