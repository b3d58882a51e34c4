/*
 * Loads a line-numbered token list and encodes characters as padded id, mask and type sequences of
 * equal length. The load path goes from file text through parseVocab to the constructor, which
 * normalises the keys and then resolves the four special ids that encode relies on. Keys and
 * looked-up characters are both in NFC, which is what makes the plain map look-up work.
 */
#include "MandarinBertTokenizer.h"

#include "Kestrune/Shared/Text/UnicodeText.h"
#include "MandarinAssetFile.h"

#include <algorithm>

namespace kestrune {
namespace {

std::int32_t specialTokenId(const MandarinBertTokenizer::Vocab& vocab, const char* token) {
    const auto found = vocab.find(token);
    if (found == vocab.end()) {
        throw MandarinBertTokenizer::LoadError::missingSpecialToken(token);
    }
    return found->second;
}

} // namespace

MandarinBertTokenizer::LoadError
MandarinBertTokenizer::LoadError::missingSpecialToken(const std::string& token) {
    return {Case::missingSpecialToken,
            "BERT vocab is missing required special token '" + token + "'"};
}

MandarinBertTokenizer::LoadError
MandarinBertTokenizer::LoadError::emptyVocab(const std::filesystem::path& file) {
    return {Case::emptyVocab, "BERT vocab at " + file.string() + " is empty"};
}

MandarinBertTokenizer::LoadError::LoadError(Case errorCase, const std::string& description)
    : std::runtime_error(description), case_(errorCase) {}

MandarinBertTokenizer::LoadError::~LoadError() = default;

MandarinBertTokenizer::MandarinBertTokenizer(const Vocab& vocab) {
    for (const auto& [token, id] : vocab) {
        vocab_.insert_or_assign(UnicodeText::normalizedNFC(token), id);
    }
    // The look-ups use the normalised vocab_, so they must come after the loop that fills it.
    clsId_ = specialTokenId(vocab_, clsToken);
    sepId_ = specialTokenId(vocab_, sepToken);
    padId_ = specialTokenId(vocab_, padToken);
    unkId_ = specialTokenId(vocab_, unkToken);
}

MandarinBertTokenizer MandarinBertTokenizer::load(const std::filesystem::path& vocabFile) {
    const std::string text = MandarinAssetFile::readUtf8Text(vocabFile);
    // Without this check an empty file would be reported as a missing [CLS] token.
    if (text.empty()) {
        throw LoadError::emptyVocab(vocabFile);
    }
    return MandarinBertTokenizer(parseVocab(text));
}

MandarinBertTokenizer::Vocab MandarinBertTokenizer::parseVocab(const std::string& text) {
    Vocab vocab;
    std::int32_t id = 0;
    std::size_t begin = 0;
    // The bound includes text.size() so that the part after a final line feed is still visited, as
    // an empty last line. For "a\nb" the lines start at 0 and 2, and the next start, 4, ends the
    // loop.
    while (begin <= text.size()) {
        const std::size_t feed = std::min(text.find('\n', begin), text.size());
        std::string_view line = std::string_view(text).substr(begin, feed - begin);
        const bool last = feed == text.size();
        begin = feed + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!(last && line.empty())) {
            vocab.insert_or_assign(UnicodeText::normalizedNFC(line), id);
        }
        // The id advances for each line, repeated or empty ones too, so ids stay equal to line
        // numbers: "a\nb\na" gives b 1 and a 2.
        ++id;
    }
    return vocab;
}

MandarinBertTokenizer::Encoded MandarinBertTokenizer::encode(const std::vector<std::string>& chars,
                                                             int maxLength) const {
    // The lower bound of 2 leaves room for [CLS] and [SEP] and keeps the unsigned length - 2 from
    // wrapping.
    const auto length = static_cast<std::size_t>(std::max(maxLength, 2));
    const std::size_t kept = std::min(chars.size(), length - 2);
    Encoded encoded;
    encoded.inputIds.reserve(length);
    encoded.tokenPositionForChar.reserve(kept);
    encoded.inputIds.push_back(clsId_);
    for (std::size_t i = 0; i < kept; ++i) {
        // The position is taken before the token is pushed, so it is that token's own index; the
        // first character gets 1, after [CLS].
        encoded.tokenPositionForChar.push_back(static_cast<std::int64_t>(encoded.inputIds.size()));
        const auto token = vocab_.find(UnicodeText::normalizedNFC(chars[i]));
        encoded.inputIds.push_back(token == vocab_.end() ? unkId_ : token->second);
    }
    encoded.inputIds.push_back(sepId_);
    // The mask must be sized before the ids are padded, or padding would be marked as real tokens.
    // Three characters with maxLength 6 give the mask 1 1 1 1 1 0.
    encoded.attentionMask.assign(encoded.inputIds.size(), 1);
    encoded.inputIds.resize(length, padId_);
    encoded.attentionMask.resize(length, 0);
    encoded.tokenTypeIds.assign(length, 0);
    return encoded;
}

} // namespace kestrune
