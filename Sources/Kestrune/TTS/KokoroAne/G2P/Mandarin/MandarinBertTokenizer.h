#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {

// Turns a run of Chinese characters into the fixed-length inputs of the
// BERT-based polyphone model: one token per character (no word pieces, no
// lower-casing), framed by [CLS] and [SEP] and padded with [PAD]. An
// immutable value.
//
// Vocabulary file ("vocab.txt", UTF-8): line n (from 0) is the token whose id
// is n, the whole line without trimming; CR LF reads as LF; a last empty line
// (a final line feed) is ignored, any other empty line is the empty token; a
// text on several lines takes its last line's number. Texts are compared
// under canonical equivalence.
class MandarinBertTokenizer {
public:
    // The sequence length the polyphone model is built for.
    static constexpr int defaultMaxLength = 512;

    static constexpr const char* clsToken = "[CLS]";
    static constexpr const char* sepToken = "[SEP]";
    static constexpr const char* padToken = "[PAD]";
    static constexpr const char* unkToken = "[UNK]";

    class LoadError : public std::runtime_error {
    public:
        enum class Case { missingSpecialToken, emptyVocab };

        // "BERT vocab is missing required special token '<token>'"
        static LoadError missingSpecialToken(const std::string& token);
        // "BERT vocab at <path> is empty"
        static LoadError emptyVocab(const std::filesystem::path& file);
        ~LoadError() override;

        Case errorCase() const { return case_; }

    private:
        LoadError(Case errorCase, const std::string& description);

        Case case_;
    };

    struct Encoded {
        // maxLength token ids: [CLS], one per kept character, [SEP], [PAD]s.
        std::vector<std::int32_t> inputIds;
        // 1 for every token up to [SEP], 0 for padding.
        std::vector<std::int32_t> attentionMask;
        // maxLength zeros.
        std::vector<std::int32_t> tokenTypeIds;
        // For each kept character, the index of its token in inputIds.
        std::vector<std::int64_t> tokenPositionForChar;

        friend bool operator==(const Encoded&, const Encoded&) = default;
    };

    using Vocab = std::map<std::string, std::int32_t, std::less<>>;

    // Looks up [CLS], [SEP], [PAD] and [UNK] in this order and throws
    // missingSpecialToken for the first one absent. Of canonically equivalent
    // keys, the last in the map's order wins.
    explicit MandarinBertTokenizer(const Vocab& vocab);

    // Reads the vocabulary file. File errors are thrown as they come
    // (std::filesystem::filesystem_error, PlatformError for text that is not
    // UTF-8); an empty file throws emptyVocab; then as the constructor.
    static MandarinBertTokenizer load(const std::filesystem::path& vocabFile);

    // The vocabulary parsed from a file's text.
    static Vocab parseVocab(const std::string& text);

    // Encodes the first maxLength - 2 characters (each a user-perceived
    // character as UTF-8 text); a character that is not a token becomes
    // [UNK]. A maxLength below 2 is taken as 2.
    Encoded encode(const std::vector<std::string>& chars, int maxLength) const;

    // Keys in Normalization Form C.
    const Vocab& vocab() const { return vocab_; }
    std::int32_t clsId() const { return clsId_; }
    std::int32_t sepId() const { return sepId_; }
    std::int32_t padId() const { return padId_; }
    std::int32_t unkId() const { return unkId_; }

private:
    Vocab vocab_;
    std::int32_t clsId_ = 0;
    std::int32_t sepId_ = 0;
    std::int32_t padId_ = 0;
    std::int32_t unkId_ = 0;
};

} // namespace kestrune
