#pragma once

#include "Kestrune/Shared/Logging/AppLogger.h"
#include "MandarinCustomLexicon.h"
#include "MandarinG2pwModel.h"
#include "MandarinJiebaHmm.h"
#include "MandarinPinyinDict.h"
#include "MandarinPinyinNormalizer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrune {

// Turns Mandarin text into the phoneme string of the Kokoro Mandarin voice:
// bopomofo symbols and compound-final tokens, each syllable closed by its
// tone digit, punctuation and untranslatable text passed through. Numbers
// are written out, the user's custom lexicon is consulted first, then the
// phrase dictionary (longest first); the remaining runs of characters are
// split into words by the Jieba HMM (or read character by character without
// it), polyphonic characters are decided by the g2pW model when there is
// one, and every run of syllables between two pass-through pieces gets
// erhua and tone sandhi before it is encoded.
//
// A value: copies share the immutable tables and the polyphone model; only
// the custom lexicon is replaced by the owner.
class MandarinG2P {
public:
    using Syllable = MandarinPinyinNormalizer::Syllable;

    // A phrase-dictionary word or a character with a known reading: one
    // tone-marked pinyin reading per character.
    struct Pinyin {
        std::vector<std::string> readings;
        std::int64_t charCount = 0;

        friend bool operator==(const Pinyin&, const Pinyin&) = default;
    };
    // Consecutive pinyin tokens of a custom-lexicon entry.
    struct Syllables {
        std::vector<Syllable> syllables;

        friend bool operator==(const Syllables&, const Syllables&) = default;
    };
    // One of MandarinBopomofoMap::allowedPunctuation().
    struct Punctuation {
        std::string character;

        friend bool operator==(const Punctuation&, const Punctuation&) = default;
    };
    // Passed through as it is: runs of other ASCII characters, characters
    // without a reading, consecutive bopomofo tokens of a lexicon entry.
    struct Literal {
        std::string text;

        friend bool operator==(const Literal&, const Literal&) = default;
    };
    // The tone-digit bopomofo reading the g2pW model chose.
    struct BopomofoOverride {
        std::string text;

        friend bool operator==(const BopomofoOverride&, const BopomofoOverride&) = default;
    };
    using Segment = std::variant<Pinyin, Syllables, Punctuation, Literal, BopomofoOverride>;

    // A one-character Pinyin segment whose character has several readings.
    struct PolyphoneTarget {
        // Index of the segment in the segment list.
        std::int64_t segmentIdx = 0;
        // Index of the character in the character array of the whole text.
        std::int64_t charPos = 0;

        friend bool operator==(const PolyphoneTarget&, const PolyphoneTarget&) = default;
    };

    struct SegmentResult {
        std::vector<Segment> segments;
        std::vector<PolyphoneTarget> targets;

        friend bool operator==(const SegmentResult&, const SegmentResult&) = default;
    };

    // Without a segmenter, runs are read character by character; without a
    // polyphone model, the dictionary's first reading is used. The custom
    // lexicon starts empty.
    MandarinG2P(MandarinPinyinDict dict, std::optional<MandarinJiebaHmm> jiebaHmm,
                std::shared_ptr<const MandarinG2pwModel> g2pw);
    // No segmenter and no polyphone model.
    MandarinG2P(MandarinPinyinDict dict, MandarinCustomLexicon customLexicon);

    const MandarinCustomLexicon& customLexicon() const { return customLexicon_; }
    void setCustomLexicon(MandarinCustomLexicon customLexicon) {
        customLexicon_ = std::move(customLexicon);
    }

    // The whole pipeline. Throws KokoroAneError(inputProcessingFailed) with
    // "(empty input)" when nothing but white space is left after
    // normalisation, and with "Mandarin G2P produced no phonemes for input
    // '<text>'" when nothing came out. A failure of the polyphone model is
    // logged and the dictionary's readings are used; a syllable that cannot
    // be encoded is logged and left out.
    std::string phonemize(std::string_view text) const;

    // Whether any scalar is a CJK ideograph (the unified blocks, Extension A,
    // the compatibility block, Extensions B to H) or 〇.
    static bool looksLikeHanzi(std::string_view text);

    // Full-width punctuation mapped to the voice's ASCII and curly-quote
    // forms, each run of white space as one space, trimmed at both ends.
    static std::string normalizeText(std::string_view text);

    // The segments of the text's characters (user-perceived characters, each
    // as UTF-8 text) in text order, and the polyphonic characters found.
    SegmentResult segment(const std::vector<std::string>& chars) const;

    const MandarinPinyinDict& dict() const { return *dict_; }
    const MandarinJiebaHmm* jiebaHmm() const { return jiebaHmm_.get(); }
    const std::shared_ptr<const MandarinG2pwModel>& g2pw() const { return g2pw_; }

private:
    class SegmentBuilder;

    // Appends a lexicon entry's tokens: consecutive syllables as one
    // Syllables segment, consecutive bopomofo tokens joined into one Literal.
    static void emitLexiconHit(const std::vector<MandarinCustomLexicon::Token>& tokens,
                               std::vector<Segment>& segments);

    // Replaces the segments of the targets the model decided; on failure
    // logs it and leaves them.
    void applyPolyphoneModel(const std::vector<std::string>& chars, SegmentResult& result) const;
    // The output of the segments.
    std::string assemble(const std::vector<Segment>& segments) const;
    // Erhua, then sandhi over the pending syllables, each then encoded onto
    // the output; empties them.
    void flush(std::vector<Syllable>& pending, std::string& output) const;

    std::shared_ptr<const MandarinPinyinDict> dict_;
    std::shared_ptr<const MandarinJiebaHmm> jiebaHmm_;
    std::shared_ptr<const MandarinG2pwModel> g2pw_;
    MandarinCustomLexicon customLexicon_;
    AppLogger logger_;
};

} // namespace kestrune
