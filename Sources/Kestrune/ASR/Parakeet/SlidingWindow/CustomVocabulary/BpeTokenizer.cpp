/*
 * Loads a BPE model from tokenizer.json and encodes text with it. Loading checks the document's
 * shape, reads the vocabulary, the merge rules and the added tokens into tables, and hands them to
 * the constructor, which ranks the rules by position. Encoding normalises the text, splits it into
 * symbols, merges neighbours by rank until no rule fits, and looks up an id for each remaining
 * symbol. The encoding methods are const and only read the tables.
 */
#include "BpeTokenizer.h"

#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/JsonText.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrune {
namespace {

constexpr const char* unknownToken = "<unk>";

// A JSON number that is a whole number within 64 bits.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // An unsigned value above the signed maximum would change its value in the conversion to
        // std::int64_t, so it is refused first.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bounds are -2^63, which fits, and 2^63, which does not, hence >= below and < above;
        // converting a double outside them is undefined. 3.0 gives 3, while 3.5, NaN and the
        // infinities give nothing.
        if (std::trunc(number) == number && number >= -9.2233720368547758e18 &&
            number < 9.2233720368547758e18) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

std::unordered_map<std::string, std::int64_t> readVocab(const nlohmann::json& model) {
    const auto vocab = model.find("vocab");
    if (vocab == model.end() || !vocab->is_object()) {
        throw BpeTokenizerError::missingField("model.vocab");
    }
    std::unordered_map<std::string, std::int64_t> table;
    for (const auto& [token, id] : vocab->items()) {
        // One bad id rejects the whole vocabulary, unlike in readAddedTokens, which skips bad
        // entries.
        const std::optional<std::int64_t> value = wholeNumber(id);
        if (!value) {
            throw BpeTokenizerError::missingField("model.vocab");
        }
        table.insert_or_assign(token, *value);
    }
    return table;
}

// A rule is the text before the first space (leading spaces skipped) and
// everything after that space; a rule with one side empty is no rule.
std::optional<std::pair<std::string, std::string>> mergeRule(std::string_view text) {
    // "a b" gives (a, b) and "a b c" gives (a, "b c"); "ab" and "a " give no rule.
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t space = text.find(' ', start);
    if (space == std::string_view::npos || space + 1 == text.size()) {
        return std::nullopt;
    }
    return std::pair{std::string(text.substr(start, space - start)),
                     std::string(text.substr(space + 1))};
}

std::vector<std::pair<std::string, std::string>> readMerges(const nlohmann::json& model) {
    const auto merges = model.find("merges");
    if (merges == model.end() || !merges->is_array()) {
        throw BpeTokenizerError::missingField("model.merges");
    }
    std::vector<std::pair<std::string, std::string>> rules;
    // Every entry must be a string, so a rule written as an array of two strings is an error too.
    // A string that holds no rule is merely left out below.
    for (const nlohmann::json& entry : *merges) {
        if (!entry.is_string()) {
            throw BpeTokenizerError::missingField("model.merges");
        }
    }
    for (const nlohmann::json& entry : *merges) {
        if (auto rule = mergeRule(entry.get_ref<const std::string&>())) {
            // A rule's rank is its position in this list, so the order of the document must be
            // kept. Strings left out take up no rank.
            rules.push_back(std::move(*rule));
        }
    }
    return rules;
}

std::unordered_map<std::string, std::int64_t> readAddedTokens(const nlohmann::json& root) {
    std::unordered_map<std::string, std::int64_t> table;
    const auto added = root.find("added_tokens");
    if (added == root.end() || !added->is_array()) {
        return table;
    }
    for (const nlohmann::json& entry : *added) {
        if (!entry.is_object()) {
            continue;
        }
        const auto content = entry.find("content");
        const auto id = entry.find("id");
        // The id has to be written as an integer here: 5.0 is skipped, although model.vocab
        // accepts it. That leaves wholeNumber to drop only values beyond 64 signed bits.
        if (content == entry.end() || !content->is_string() || id == entry.end() ||
            !id->is_number_integer()) {
            continue;
        }
        if (const std::optional<std::int64_t> value = wholeNumber(*id)) {
            // When two entries have the same content, the later one wins.
            table.insert_or_assign(content->get<std::string>(), *value);
        }
    }
    return table;
}

} // namespace

std::shared_ptr<const BpeTokenizer> BpeTokenizer::load(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "tokenizer.json";
    if (!std::filesystem::exists(file)) {
        throw BpeTokenizerError::fileNotFound(file);
    }
    const std::string text = ParakeetVocabularyReader::readFile(file);
    const nlohmann::json root = JsonText::parse(text);
    if (!root.is_object()) {
        throw BpeTokenizerError::invalidJSON("Root is not a dictionary");
    }
    const auto model = root.find("model");
    if (model == root.end() || !model->is_object()) {
        throw BpeTokenizerError::missingField("model");
    }
    const auto type = model->find("type");
    if (type == model->end() || !type->is_string()) {
        throw BpeTokenizerError::missingField("model.type");
    }
    if (type->get_ref<const std::string&>() != "BPE") {
        throw BpeTokenizerError::unsupportedTokenizerType(type->get<std::string>());
    }
    // The tables are read only after the type check, so a model of another type is reported as
    // unsupported even if its vocab or merges are malformed.
    auto vocab = readVocab(*model);
    auto merges = readMerges(*model);
    auto addedTokens = readAddedTokens(root);
    return std::make_shared<const BpeTokenizer>(std::move(vocab), std::move(merges),
                                                std::move(addedTokens));
}

BpeTokenizer::BpeTokenizer(std::unordered_map<std::string, std::int64_t> vocab,
                           std::vector<std::pair<std::string, std::string>> merges,
                           std::unordered_map<std::string, std::int64_t> addedTokens)
    : vocab_(std::move(vocab)), merges_(std::move(merges)), addedTokens_(std::move(addedTokens)) {
    for (std::size_t rank = 0; rank < merges_.size(); ++rank) {
        // try_emplace leaves an existing key alone, so a pair listed at positions 0 and 2 keeps
        // rank 0.
        ranks_.try_emplace(merges_[rank], rank);
    }
}

std::vector<std::string> BpeTokenizer::symbolsOf(std::string_view text,
                                                 bool prependWordBoundary) const {
    const std::string normalized = UnicodeText::normalizedNFKC(UnicodeText::lowercased(text));
    std::string marked =
        prependWordBoundary ? std::string(ASRConstants::sentencePieceWordBoundary) : std::string();
    // Runs after NFKC, so characters that it turns into a plain space, such as the no-break space,
    // become word boundaries too. Going byte by byte cannot split a character, since the byte of a
    // space never occurs inside a UTF-8 multi-byte sequence.
    for (const char character : normalized) {
        if (character == ' ') {
            marked += ASRConstants::sentencePieceWordBoundary;
        } else {
            marked += character;
        }
    }
    return mergedSymbols(UnicodeText::graphemeClusters(marked));
}

std::vector<std::int64_t> BpeTokenizer::encode(std::string_view text, bool /*addSpecialTokens*/,
                                               bool prependWordBoundary) const {
    const std::vector<std::string> symbols = symbolsOf(text, prependWordBoundary);
    std::vector<std::int64_t> ids;
    ids.reserve(symbols.size());
    for (const std::string& symbol : symbols) {
        ids.push_back(idOf(symbol));
    }
    return ids;
}

std::vector<std::int64_t> BpeTokenizer::encodeKnownSymbols(std::string_view text,
                                                           bool prependWordBoundary) const {
    std::vector<std::int64_t> ids;
    for (const std::string& symbol : symbolsOf(text, prependWordBoundary)) {
        // Checked first because idOf gives unknown symbols a fallback id, which could not be told
        // apart from a real one afterwards.
        if (isKnown(symbol)) {
            ids.push_back(idOf(symbol));
        }
    }
    return ids;
}

bool BpeTokenizer::isKnown(const std::string& symbol) const {
    return addedTokens_.contains(symbol) || vocab_.contains(symbol);
}

// Each round finds the adjacent pair of lowest rank and joins all its non-overlapping occurrences
// from left to right. With (l, o) at rank 0 and (lo, w) at rank 1, "l o w" becomes "lo w" and then
// "low". Every round that merges shortens the list, so the loop ends; an empty list or a single
// symbol comes back unchanged.
std::vector<std::string> BpeTokenizer::mergedSymbols(std::vector<std::string> symbols) const {
    while (symbols.size() >= 2) {
        std::optional<std::size_t> bestRank;
        const std::pair<std::string, std::string>* best = nullptr;
        for (std::size_t index = 0; index + 1 < symbols.size(); ++index) {
            const auto found = ranks_.find({symbols[index], symbols[index + 1]});
            if (found != ranks_.end() && (!bestRank || found->second < *bestRank)) {
                bestRank = found->second;
                // Points at the key inside ranks_, not at the temporary used for the lookup or at
                // symbols, so it stays valid while symbols are moved below.
                best = &found->first;
            }
        }
        if (best == nullptr) {
            break;
        }
        std::vector<std::string> merged;
        merged.reserve(symbols.size());
        for (std::size_t index = 0; index < symbols.size(); ++index) {
            if (index + 1 < symbols.size() && symbols[index] == best->first &&
                symbols[index + 1] == best->second) {
                merged.push_back(symbols[index] + symbols[index + 1]);
                // Skips the right half, which is already used up: with the rule (a, a), "a a a"
                // becomes "aa a".
                ++index;
            } else {
                // Moving is possible because later steps look only at higher indexes.
                merged.push_back(std::move(symbols[index]));
            }
        }
        symbols = std::move(merged);
    }
    return symbols;
}

std::int64_t BpeTokenizer::idOf(const std::string& symbol) const {
    // An added token takes precedence over a vocabulary entry with the same text. The unknown
    // token is looked up in the same order: if a symbol is in neither table and "<unk>" has id 2
    // among the added tokens and 0 in the vocabulary, the result is 2.
    if (const auto added = addedTokens_.find(symbol); added != addedTokens_.end()) {
        return added->second;
    }
    if (const auto known = vocab_.find(symbol); known != vocab_.end()) {
        return known->second;
    }
    if (const auto added = addedTokens_.find(unknownToken); added != addedTokens_.end()) {
        return added->second;
    }
    if (const auto known = vocab_.find(unknownToken); known != vocab_.end()) {
        return known->second;
    }
    return 0;
}

} // namespace kestrune
