#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The polyphonic Chinese characters and their possible readings that the
// g2pW polyphone model chooses among. The distinct readings, sorted by
// their Unicode scalars, are the model's output classes (label indices). An
// immutable value; characters and readings are kept in Normalization Form C,
// so canonically equivalent spellings meet.
//
// File format ("POLYPHONIC_CHARS.txt", UTF-8): lines end at LF or CR; blank
// lines and lines starting with "#" are skipped; every other line is one
// character, a tab or space, and one reading in bopomofo with its tone mark
// last (none for the first tone).
class MandarinPolyphoneCatalog {
public:
    class LoadError : public std::runtime_error {
    public:
        // "POLYPHONIC_CHARS.txt parse error: <message>"
        static LoadError malformed(const std::string& message);
        ~LoadError() override;

        const std::string& message() const { return message_; }

    private:
        explicit LoadError(std::string message);

        std::string message_;
    };

    // No characters and no labels.
    MandarinPolyphoneCatalog() = default;

    // Parses the file's text; throws malformed at the first bad line.
    explicit MandarinPolyphoneCatalog(std::string_view text);

    // Reads the file (std::filesystem::filesystem_error when it cannot be
    // read, PlatformError when it is not UTF-8) and parses it.
    static MandarinPolyphoneCatalog load(const std::filesystem::path& file);

    // Every character once, in order of first appearance.
    const std::vector<std::string>& chars() const { return chars_; }
    // Every distinct reading once, in ascending scalar order.
    const std::vector<std::string>& labels() const { return labels_; }
    // Each character's label indices, in the order its lines first name them.
    const std::map<std::string, std::vector<std::int64_t>, std::less<>>& candidatesByChar() const {
        return candidatesByChar_;
    }
    // Each character's position in chars().
    const std::map<std::string, std::int64_t, std::less<>>& charIndex() const { return charIndex_; }

    // The character's label indices; nothing when it is not polyphonic here.
    std::optional<std::vector<std::int64_t>> candidates(std::string_view character) const;
    // The reading of a label; nothing for an index out of range.
    std::optional<std::string> bopomofo(std::int64_t label) const;
    // The tone-digit form of a label's reading; nothing out of range.
    std::optional<std::string> bopomofoDigitForm(std::int64_t label) const;

    // The reading with its tone mark ˊ ˇ ˋ ˙ as its last character replaced
    // by 2, 3, 4 or 5, or with 1 appended when it ends in none of them;
    // the empty text stays empty.
    static std::string toneDigitForm(std::string_view reading);

    friend bool operator==(const MandarinPolyphoneCatalog&,
                           const MandarinPolyphoneCatalog&) = default;

private:
    std::vector<std::string> chars_;
    std::vector<std::string> labels_;
    std::map<std::string, std::vector<std::int64_t>, std::less<>> candidatesByChar_;
    std::map<std::string, std::int64_t, std::less<>> charIndex_;
};

} // namespace kestrune
