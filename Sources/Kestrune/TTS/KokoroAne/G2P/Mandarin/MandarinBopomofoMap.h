#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kestrune {

// Encodes a pinyin syllable as the tokens of the Kokoro Mandarin voice: an
// initial symbol, a final symbol (bopomofo, or a hanzi token of the
// vocabulary for compound finals), "ㄦ" for erhua and a tone digit.
class MandarinBopomofoMap {
public:
    MandarinBopomofoMap() = delete;

    // Pinyin initial → bopomofo symbol (21 entries).
    static const std::map<std::string, std::string, std::less<>>& initialMap();
    // Normalised pinyin final → one vocabulary symbol (38 entries).
    static const std::map<std::string, std::string, std::less<>>& finalMap();
    // The 15 punctuation characters passed through to the model, each as
    // its UTF-8 text.
    static const std::set<std::string, std::less<>>& allowedPunctuation();

    // The tokens of one syllable; a tone outside 1 to 5 adds no digit.
    // Nothing for an empty syllable or one whose initial or final has no
    // symbol.
    static std::optional<std::string> encode(std::string_view syllable, int tone, bool erhua);

    // Rewrites the y- and w- spellings (yi, you, wu, yuan, ...) to their
    // finals; any other text is returned as it is.
    static std::string normalizePinyinForLookup(std::string_view syllable);

    // The final "i" becomes "ii" after z, c, s and "iii" after zh, ch, sh,
    // r; any other final or initial leaves it.
    static void sibilantIFix(std::string_view initial, std::string& final);
};

} // namespace kestrune
