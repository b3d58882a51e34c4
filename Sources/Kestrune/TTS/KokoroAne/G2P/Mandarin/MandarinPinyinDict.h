#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {

// The phrase and single-character pronunciation dictionaries of the
// Mandarin front end, read from "pinyin_phrases.bin" and
// "pinyin_single.bin": back-to-back little-endian records of a key (a
// 16-bit-length UTF-8 phrase, or a 32-bit Unicode scalar) and a count byte
// followed by that many byte-length-prefixed UTF-8 readings. A later record
// for a key replaces an earlier one.
class MandarinPinyinDict {
public:
    using Phrases = std::map<std::string, std::vector<std::string>, std::less<>>;
    using Singles = std::map<std::uint32_t, std::vector<std::string>>;

    // A damaged or cut-off file; `name` says where parsing stopped.
    class LoadError : public std::runtime_error {
    public:
        // "Mandarin G2P dict <name> is truncated"
        static LoadError truncated(const std::string& name);
        ~LoadError() override;

        const std::string& name() const { return name_; }

    private:
        explicit LoadError(std::string name);

        std::string name_;
    };

    MandarinPinyinDict(Phrases phrases, Singles singles);

    // Reads and parses the single-character file, then the phrase file.
    // Throws std::filesystem::filesystem_error when a file cannot be read and
    // LoadError when one is damaged.
    static MandarinPinyinDict load(const std::filesystem::path& singlesFile,
                                   const std::filesystem::path& phrasesFile);

    static Singles parseSingles(std::span<const std::uint8_t> data);
    static Phrases parsePhrases(std::span<const std::uint8_t> data);

    const Phrases& phrases() const { return phrases_; }
    const Singles& singles() const { return singles_; }
    // The most characters (grapheme clusters) of any phrase, at least 1.
    std::int64_t maxPhraseCharCount() const { return maxPhraseCharCount_; }

private:
    Phrases phrases_;
    Singles singles_;
    std::int64_t maxPhraseCharCount_ = 1;
};

} // namespace kestrune
