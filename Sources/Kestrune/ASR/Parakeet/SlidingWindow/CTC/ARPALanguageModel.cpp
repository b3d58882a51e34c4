#include "ARPALanguageModel.h"

#include "ARPAError.h"
#include "ARPALineReader.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace kestrune {

namespace {

const AppLogger& logger() {
    static const AppLogger instance{std::string(LoggerCategories::arpaLanguageModel)};
    return instance;
}

// The C locale, so numbers read the same whatever the process's locale.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// A whole field as a decimal floating-point number, as strtof reads it;
// nothing for an empty field, leading white space or trailing characters.
// from_chars reads the plain decimal forms (correctly rounded, like strtof)
// without a copy; strtof reads the rest (a sign of +, hexadecimal).
std::optional<float> parseNumber(std::string_view field) {
    if (field.empty() || std::isspace(static_cast<unsigned char>(field.front())) != 0) {
        return std::nullopt;
    }
    float value = 0.0f;
    const char* const end = field.data() + field.size();
    if (const auto [stop, error] = std::from_chars(field.data(), end, value);
        error == std::errc() && stop == end) {
        return value;
    }
    const std::string text(field);
    char* stop = nullptr;
    value = strtof_l(text.c_str(), &stop, cLocale());
    if (stop != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// An n-gram line's fields, split at runs of tabs and spaces. Writers put
// the words of an n-gram in one tab-separated field or in fields of their
// own, so both layouts read the same. Fills `fields`, keeping its capacity.
void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", position);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        fields.push_back(line.substr(start, end - start));
        position = end;
    }
}

float backoffField(const std::vector<std::string_view>& fields, std::size_t index) {
    if (index >= fields.size()) {
        return 0.0f;
    }
    const std::optional<float> value = parseNumber(fields[index]);
    return value ? *value * ARPALanguageModel::log10ToNat : 0.0f;
}

} // namespace

ARPALanguageModel ARPALanguageModel::load(const std::filesystem::path& file) {
    std::optional<ARPALineReader> reader = ARPALineReader::open(file);
    if (!reader) {
        throw ARPAError::cannotOpen(file.string());
    }
    ARPALanguageModel model;
    std::string section;
    // The inner table of the last bigram line's first word. Elements of an
    // unordered map stay in place when it grows, so the pointer stays good.
    WordTable<Entry>* currentFirst = nullptr;
    std::string_view currentFirstWord;
    std::vector<std::string_view> fields;
    while (const std::optional<std::string_view> line = reader->nextLine()) {
        const std::string_view text = *line;
        if (text.empty() || text.starts_with("\\data\\")) {
            continue;
        }
        if (text == "\\end\\") {
            break;
        }
        if (text.starts_with('\\')) {
            section = text;
            continue;
        }
        if (text.starts_with("ngram ")) {
            continue;
        }
        splitFields(text, fields);
        const std::optional<float> probability =
            fields.empty() ? std::nullopt : parseNumber(fields[0]);
        if (!probability) {
            logger().warning("Skipping malformed ARPA line: " + std::string(text));
            continue;
        }
        const float logProb = *probability * log10ToNat;
        if (section == "\\1-grams:") {
            if (fields.size() >= 2) {
                model.unigrams.insert_or_assign(std::string(fields[1]),
                                                Entry{logProb, backoffField(fields, 2)});
            }
        } else if (section == "\\2-grams:") {
            if (fields.size() >= 3) {
                // Files list the bigrams of one first word together, so the
                // table of the line before is usually the one wanted.
                if (currentFirst == nullptr || currentFirstWord != fields[1]) {
                    auto first = model.bigrams.find(fields[1]);
                    if (first == model.bigrams.end()) {
                        first =
                            model.bigrams.emplace(std::string(fields[1]), WordTable<Entry>{}).first;
                    }
                    currentFirstWord = first->first;
                    currentFirst = &first->second;
                }
                currentFirst->insert_or_assign(std::string(fields[2]),
                                               Entry{logProb, backoffField(fields, 3)});
            }
        }
    }
    return model;
}

float ARPALanguageModel::score(std::string_view word,
                               const std::optional<std::string_view>& prev) const {
    float backoff = 0.0f;
    if (prev) {
        if (const auto first = bigrams.find(*prev); first != bigrams.end()) {
            if (const auto pair = first->second.find(word); pair != first->second.end()) {
                return pair->second.logProb;
            }
        }
        if (const auto context = unigrams.find(*prev); context != unigrams.end()) {
            backoff = context->second.backoff;
        }
    }
    const auto unigram = unigrams.find(word);
    return backoff + (unigram != unigrams.end() ? unigram->second.logProb : unkLogProb);
}

} // namespace kestrune
