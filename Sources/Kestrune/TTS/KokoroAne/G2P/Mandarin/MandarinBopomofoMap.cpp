/*
 * Turns a pinyin syllable into vocabulary symbols by splitting it into an initial and a final and
 * looking each up in its own table. Before the look-up, encode rewrites the spelling step by step:
 * y- and w- syllables first, then the split, then the fixes that depend on the initial. The order
 * matters, because each step expects the spelling left by the one before. The tables are built on
 * first use and not changed afterwards.
 */
#include "MandarinBopomofoMap.h"

#include "Kestrune/Shared/Text/UnicodeText.h"

#include <array>
#include <vector>

namespace kestrune {
namespace {

using Table = std::map<std::string, std::string, std::less<>>;

// Tried in this order when splitting a syllable, two-letter initials first.
constexpr std::array<std::string_view, 21> initialOrder{"zh", "ch", "sh", "b", "p", "m", "f",
                                                        "d",  "t",  "n",  "l", "g", "k", "h",
                                                        "j",  "q",  "x",  "r", "z", "c", "s"};

// Whether the text's first characters are the letters of `prefix`, each a
// character of its own (so a letter carrying a combining mark is not it).
bool startsWithLetters(const std::vector<std::string>& characters, std::string_view prefix) {
    if (characters.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (characters[i] != std::string_view(&prefix[i], 1)) {
            return false;
        }
    }
    return true;
}

std::string joined(const std::vector<std::string>& characters, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < characters.size(); ++i) {
        text += characters[i];
    }
    return text;
}

// The final after j, q and x: a leading "u" is ü.
void frontRoundedU(std::string_view initial, std::string& final) {
    // The final tables spell ü as "v", so "ju" becomes j + "v" and "quan" becomes q + "van".
    if ((initial == "j" || initial == "q" || initial == "x") &&
        startsWithLetters(UnicodeText::graphemeClusters(final), "u")) {
        // Overwriting one byte is enough because the test above has shown that the first character
        // is a plain one-byte "u".
        final[0] = 'v';
    }
}

// The full final behind a contracted spelling after an initial.
void restoreContractedFinal(std::string& final) {
    // Pinyin shortens these finals after an initial: "dui" is d + "uei", "lun" is l + "uen" and
    // "jiu" is j + "iou". The final table has only the full forms.
    if (final == "ui") {
        final = "uei";
    } else if (final == "un") {
        final = "uen";
    } else if (final == "iu") {
        final = "iou";
    }
}

} // namespace

const Table& MandarinBopomofoMap::initialMap() {
    static const Table table{
        {"b", "ㄅ"}, {"p", "ㄆ"}, {"m", "ㄇ"},  {"f", "ㄈ"},  {"d", "ㄉ"},  {"t", "ㄊ"},
        {"n", "ㄋ"}, {"l", "ㄌ"}, {"g", "ㄍ"},  {"k", "ㄎ"},  {"h", "ㄏ"},  {"j", "ㄐ"},
        {"q", "ㄑ"}, {"x", "ㄒ"}, {"zh", "ㄓ"}, {"ch", "ㄔ"}, {"sh", "ㄕ"}, {"r", "ㄖ"},
        {"z", "ㄗ"}, {"c", "ㄘ"}, {"s", "ㄙ"},
    };
    return table;
}

// The keys are the finals as they stand after all rewriting in encode: ü is "v", and "ii" and
// "iii" are the forms made by sibilantIFix, not ordinary pinyin.
const Table& MandarinBopomofoMap::finalMap() {
    static const Table table{
        {"a", "ㄚ"},   {"o", "ㄛ"},    {"e", "ㄜ"},   {"ie", "ㄝ"},   {"ai", "ㄞ"},   {"ei", "ㄟ"},
        {"ao", "ㄠ"},  {"ou", "ㄡ"},   {"an", "ㄢ"},  {"en", "ㄣ"},   {"ang", "ㄤ"},  {"eng", "ㄥ"},
        {"er", "ㄦ"},  {"i", "ㄧ"},    {"u", "ㄨ"},   {"v", "ㄩ"},    {"ii", "ㄭ"},   {"iii", "十"},
        {"ve", "月"},  {"ia", "压"},   {"ian", "言"}, {"iang", "阳"}, {"iao", "要"},  {"in", "阴"},
        {"ing", "应"}, {"iong", "用"}, {"iou", "又"}, {"ong", "中"},  {"ua", "穵"},   {"uai", "外"},
        {"uan", "万"}, {"uang", "王"}, {"uei", "为"}, {"uen", "文"},  {"ueng", "瓮"}, {"uo", "我"},
        {"van", "元"}, {"vn", "云"},
    };
    return table;
}

const std::set<std::string, std::less<>>& MandarinBopomofoMap::allowedPunctuation() {
    static const std::set<std::string, std::less<>> characters{
        ";",      ":",  ",", ".", "!",      "?",      "/", "\u2014",
        "\u2026", "\"", "(", ")", "\u201c", "\u201d", " ",
    };
    return characters;
}

std::string MandarinBopomofoMap::normalizePinyinForLookup(std::string_view syllable) {
    // The letters y and w are not in initialOrder, so a syllable such as "yan" would otherwise be
    // looked up whole as a final and not found. Matching is on the entire syllable and is
    // case-sensitive.
    static const Table spellings{
        {"yi", "i"},    {"ya", "ia"},    {"ye", "ie"},     {"yao", "iao"},   {"you", "iou"},
        {"yan", "ian"}, {"yin", "in"},   {"yang", "iang"}, {"ying", "ing"},  {"yong", "iong"},
        {"wu", "u"},    {"wa", "ua"},    {"wo", "uo"},     {"wai", "uai"},   {"wei", "uei"},
        {"wan", "uan"}, {"wen", "uen"},  {"wang", "uang"}, {"weng", "ueng"}, {"yu", "v"},
        {"yue", "ve"},  {"yuan", "van"}, {"yun", "vn"},
    };
    // The tables use std::less<>, which lets find take a string_view without building a
    // std::string.
    const auto found = spellings.find(syllable);
    return found == spellings.end() ? std::string(syllable) : found->second;
}

void MandarinBopomofoMap::sibilantIFix(std::string_view initial, std::string& final) {
    // Only a bare "i" is affected: "shi" becomes sh + "iii" and "si" becomes s + "ii", while
    // "shan" and "xi" keep their finals.
    if (final != "i") {
        return;
    }
    if (initial == "z" || initial == "c" || initial == "s") {
        final = "ii";
    } else if (initial == "zh" || initial == "ch" || initial == "sh" || initial == "r") {
        final = "iii";
    }
}

// As an example, "zhong" with tone 1 splits into zh + "ong" and gives "ㄓ中1"; "hua" with tone 1 and
// erhua gives "ㄏ穵ㄦ1".
std::optional<std::string> MandarinBopomofoMap::encode(std::string_view syllable, int tone,
                                                       bool erhua) {
    if (syllable.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string> characters =
        UnicodeText::graphemeClusters(normalizePinyinForLookup(syllable));
    std::string initial;
    // The whole syllable is the final until an initial matches, which covers syllables without
    // one, such as "an" or the rewritten "iou".
    std::string final = joined(characters, 0);
    // The first match ends the search, so "shi" is split as sh + "i"; trying "s" first would leave
    // "hi", which is no final.
    for (const std::string_view candidate : initialOrder) {
        if (startsWithLetters(characters, candidate)) {
            initial = candidate;
            final = joined(characters, candidate.size());
            break;
        }
    }
    sibilantIFix(initial, final);
    // This must run before restoreContractedFinal: "jun" has to become j + "vn", but restoring
    // first would turn its "un" into "uen", and the later change to "ven" has no symbol.
    frontRoundedU(initial, final);
    std::string tokens;
    if (!initial.empty()) {
        // Full forms are restored only after an initial, since syllables without one already got
        // theirs from normalizePinyinForLookup ("wei" to "uei").
        restoreContractedFinal(final);
        const auto symbol = initialMap().find(initial);
        // Each initial in initialOrder has an entry in initialMap, so this is reached only if the
        // two tables stop matching.
        if (symbol == initialMap().end()) {
            return std::nullopt;
        }
        tokens += symbol->second;
    }
    // An empty final is allowed, so a lone "n" gives just its initial symbol. A final without an
    // entry rejects the syllable: "ng" splits into n + "g" and gives nothing.
    if (!final.empty()) {
        const auto symbol = finalMap().find(final);
        if (symbol == finalMap().end()) {
            return std::nullopt;
        }
        tokens += symbol->second;
    }
    if (erhua) {
        tokens += finalMap().at("er");
    }
    // The range check also keeps the tone to a single digit, which the character arithmetic needs.
    // The digit comes last, after any erhua symbol.
    if (tone >= 1 && tone <= 5) {
        tokens += static_cast<char>('0' + tone);
    }
    if (tokens.empty()) {
        return std::nullopt;
    }
    return tokens;
}

} // namespace kestrune
