/*
 * Serves a fixed table of languages in two forms: an ordered list for display and a hash from code
 * to flag emoji. Both are built from the same entries on first use and kept for the life of the
 * program, so a language added to the table appears in both.
 */
#include "WhisperLanguageCatalog.h"

#include <QHash>

namespace velmora::WhisperLanguageCatalog {

namespace {

struct Entry {
    const char* code;
    const char* name;
    // Two ISO 3166 letters of the flag, or nothing for the globe.
    const char* region;
};

// The order here is the order languages() returns. Codes must be lower case, because flag() lowers
// its argument before the lookup.
constexpr Entry entries[] = {
    {"auto", "Auto-detect", ""}, {"en", "English", "GB"}, {"es", "Spanish", "ES"},
    {"fr", "French", "FR"},      {"de", "German", "DE"},  {"it", "Italian", "IT"},
    {"pt", "Portuguese", "BR"},  {"nl", "Dutch", "NL"},   {"ja", "Japanese", "JP"},
    {"ko", "Korean", "KR"},      {"zh", "Chinese", "CN"}, {"ar", "Arabic", "SA"},
    {"ru", "Russian", "RU"},     {"tr", "Turkish", "TR"}, {"pl", "Polish", "PL"},
    {"sv", "Swedish", "SE"},     {"da", "Danish", "DK"},  {"no", "Norwegian", "NO"},
    {"fi", "Finnish", "FI"},     {"hi", "Hindi", "IN"},   {"uk", "Ukrainian", "UA"},
};

constexpr char32_t globe = 0x1F310;
constexpr char32_t regionalIndicatorA = 0x1F1E6;

QString globeSymbol() {
    return QString::fromUcs4(&globe, 1);
}

// The pair of regional indicator symbols that spells the region's flag.
QString flagOfRegion(const char* region) {
    // Needs two capital letters A to Z. For "DE", D is 3 and E is 4 past A, giving 0x1F1E9 and
    // 0x1F1EA, which fonts draw together as one flag.
    const char32_t letters[] = {regionalIndicatorA + static_cast<char32_t>(region[0] - 'A'),
                                regionalIndicatorA + static_cast<char32_t>(region[1] - 'A')};
    return QString::fromUcs4(letters, 2);
}

} // namespace

const QList<Language>& languages() {
    static const QList<Language> list = [] {
        QList<Language> built;
        for (const auto& entry : entries) {
            built.append({QString::fromLatin1(entry.code), QString::fromLatin1(entry.name)});
        }
        return built;
    }();
    return list;
}

QString flag(const QString& code) {
    static const QHash<QString, QString> flags = [] {
        QHash<QString, QString> built;
        for (const auto& entry : entries) {
            // The empty region is caught first, since flagOfRegion() reads two letters.
            built.insert(QString::fromLatin1(entry.code),
                         entry.region[0] == '\0' ? globeSymbol() : flagOfRegion(entry.region));
        }
        return built;
    }();
    // "DE" finds the entry "de", but "de-AT" matches no entry and gives the globe.
    return flags.value(code.toLower(), globeSymbol());
}

} // namespace velmora::WhisperLanguageCatalog
