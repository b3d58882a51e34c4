/*
 * Carries text through a fixed chain: phonemize() normalises it, segment() cuts it into typed
 * segments, applyPolyphoneModel() swaps some of them, and assemble() writes the output. Two kinds
 * of index tie the steps together: positions in the character array, which the polyphone model
 * works with, and positions in the segment list. Between segment() and the model step, segments
 * may therefore be replaced but not inserted or removed. In assemble(), syllables gather until a
 * segment of another kind arrives, and that boundary decides how far erhua and tone sandhi reach.
 */
#include "MandarinG2P.h"

#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "MandarinBopomofoMap.h"
#include "MandarinErhua.h"
#include "MandarinNumberNormalizer.h"
#include "MandarinPolyphoneCatalog.h"
#include "MandarinToneSandhi.h"

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <span>
#include <utility>

namespace kestrune {
namespace {

// Full-width and CJK punctuation as the voice's vocabulary writes it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> punctuationMap{{
    {"\uFF0C", ","},
    {"\u3001", ","},
    {"\u3002", "."},
    {"\uFF01", "!"},
    {"\uFF1F", "?"},
    {"\uFF1B", ";"},
    {"\uFF1A", ":"},
    {"\uFF08", "("},
    {"\uFF09", ")"},
    {"\uFF0F", "/"},
    {"\u300C", "\u201C"},
    {"\u300E", "\u201C"},
    {"\u300D", "\u201D"},
    {"\u300F", "\u201D"},
}};

// Marks or selectors that follow the first scalar in a cluster are ignored by callers of this. An
// empty string gives 0, which segment() treats as ASCII, so it adds nothing to the literal.
char32_t firstScalar(std::string_view character) {
    const std::u32string scalars = UnicodeText::scalars(character);
    return scalars.empty() ? U'\0' : scalars.front();
}

bool isHanziScalar(char32_t scalar) {
    return (scalar >= 0x4E00 && scalar <= 0x9FFF) || (scalar >= 0x3400 && scalar <= 0x4DBF) ||
           (scalar >= 0xF900 && scalar <= 0xFAFF) || (scalar >= 0x20000 && scalar <= 0x2FA1F) ||
           (scalar >= 0x30000 && scalar <= 0x3134F) || scalar == 0x3007;
}

std::string joined(std::span<const std::string> characters) {
    std::string text;
    for (const std::string& character : characters) {
        text += character;
    }
    return text;
}

} // namespace

// The scan of segment(): a pending literal, a pending run of characters
// that no lexicon or phrase entry starts at, and the segments and targets
// found so far.
class MandarinG2P::SegmentBuilder {
public:
    explicit SegmentBuilder(const MandarinG2P& g2p) : g2p_(g2p) {}

    // Does not close a pending run, so the caller must call flushRun() first. Otherwise this text
    // would come out ahead of the run's characters that precede it.
    void appendToLiteral(const std::string& character) { literal_ += character; }

    // Only the first position is kept. The others follow by counting, because segment() closes the
    // run before it handles any character that does not belong to it.
    void appendToRun(const std::string& character, std::int64_t position) {
        if (run_.empty()) {
            runStart_ = position;
        }
        run_.push_back(character);
    }

    void append(Segment segment) {
        flushRun();
        flushLiteral();
        result_.segments.push_back(std::move(segment));
    }

    void appendLexiconHit(const std::vector<MandarinCustomLexicon::Token>& tokens) {
        flushRun();
        flushLiteral();
        emitLexiconHit(tokens, result_.segments);
    }

    // Moves the result out, so the builder is spent afterwards.
    SegmentResult finish() {
        flushRun();
        flushLiteral();
        return std::move(result_);
    }

    void flushLiteral() {
        if (!literal_.empty()) {
            result_.segments.emplace_back(Literal{std::move(literal_)});
            literal_.clear();
        }
    }

    // Splits the run into words and reads each as a phrase or character by
    // character.
    void flushRun() {
        // Leaves a pending literal open when there is no run. segment() calls this before each
        // ASCII character, and "abc" stays one literal because of it.
        if (run_.empty()) {
            return;
        }
        // A literal that is still pending was gathered before the run began, so it has to be
        // written first to keep text order.
        flushLiteral();
        std::int64_t offset = 0;
        // `offset` is the number of run characters in the words already handled. For a run
        // starting at 5 with words of 2 and 3 characters, the second character of the second word
        // is at 5 + 2 + 1 = 8. This holds as long as the words, put together, give back the run's
        // characters.
        for (const std::vector<std::string>& word : words()) {
            const auto length = static_cast<std::int64_t>(word.size());
            if (length > 1) {
                const auto phrase = g2p_.dict_->phrases().find(joined(word));
                if (phrase != g2p_.dict_->phrases().end()) {
                    result_.segments.emplace_back(Pinyin{phrase->second, length});
                    offset += length;
                    continue;
                }
            }
            for (std::int64_t k = 0; k < length; ++k) {
                appendCharacter(word[static_cast<std::size_t>(k)], runStart_ + offset + k);
            }
            offset += length;
        }
        run_.clear();
    }

private:
    // The run's words, each as its characters.
    std::vector<std::vector<std::string>> words() const {
        std::vector<std::vector<std::string>> result;
        // The segmenter works on joined text, so its words are split into characters again.
        // Without it each character is a word of its own, and flushRun() then skips the phrase
        // lookup.
        if (g2p_.jiebaHmm_) {
            for (const std::string& word : g2p_.jiebaHmm_->segment(joined(run_))) {
                result.push_back(UnicodeText::graphemeClusters(word));
            }
        } else {
            for (const std::string& character : run_) {
                result.push_back({character});
            }
        }
        return result;
    }

    void appendCharacter(const std::string& character, std::int64_t position) {
        const auto& singles = g2p_.dict_->singles();
        const auto readings = singles.find(static_cast<std::uint32_t>(firstScalar(character)));
        // A character without a reading becomes a literal, which also ends the run of syllables
        // around it in assemble().
        if (readings == singles.end() || readings->second.empty()) {
            result_.segments.emplace_back(Literal{character});
            return;
        }
        // Recorded before the segment is appended, so the current size is the index the segment
        // will get: with 4 segments present, the target points at 4.
        if (readings->second.size() >= 2) {
            result_.targets.push_back(
                {static_cast<std::int64_t>(result_.segments.size()), position});
        }
        // The first reading is the default, and it stands unless the polyphone model decides
        // otherwise.
        result_.segments.emplace_back(Pinyin{{readings->second.front()}, 1});
    }

    const MandarinG2P& g2p_;
    SegmentResult result_;
    std::string literal_;
    std::vector<std::string> run_;
    std::int64_t runStart_ = 0;
};

MandarinG2P::MandarinG2P(MandarinPinyinDict dict, std::optional<MandarinJiebaHmm> jiebaHmm,
                         std::shared_ptr<const MandarinG2pwModel> g2pw)
    : dict_(std::make_shared<const MandarinPinyinDict>(std::move(dict)))
    , jiebaHmm_(jiebaHmm ? std::make_shared<const MandarinJiebaHmm>(std::move(*jiebaHmm)) : nullptr)
    , g2pw_(std::move(g2pw))
    , logger_(std::string(LoggerCategories::mandarinG2P)) {}

// A delegating constructor can initialise no members itself, so the lexicon is assigned in the
// body.
MandarinG2P::MandarinG2P(MandarinPinyinDict dict, MandarinCustomLexicon customLexicon)
    : MandarinG2P(std::move(dict), std::nullopt, nullptr) {
    customLexicon_ = std::move(customLexicon);
}

std::string MandarinG2P::phonemize(std::string_view text) const {
    // Numbers are written out first, while punctuation and spacing are still as the user typed
    // them.
    const std::string normalized = normalizeText(MandarinNumberNormalizer::normalize(text));
    if (normalized.empty()) {
        throw KokoroAneError::inputProcessingFailed("(empty input)");
    }
    // Both segment() and the polyphone model must get this same array, as each target's charPos is
    // an index into it.
    const std::vector<std::string> chars = UnicodeText::graphemeClusters(normalized);
    SegmentResult result = segment(chars);
    applyPolyphoneModel(chars, result);
    std::string output = assemble(result.segments);
    // Possible with non-empty input, when flush() could encode none of the syllables. The error
    // quotes the text as it was passed in, not its normalised form.
    if (output.empty()) {
        throw KokoroAneError::inputProcessingFailed(
            "Mandarin G2P produced no phonemes for input '" + std::string(text) + "'");
    }
    return output;
}

void MandarinG2P::applyPolyphoneModel(const std::vector<std::string>& chars,
                                      SegmentResult& result) const {
    if (!g2pw_ || result.targets.empty()) {
        return;
    }
    std::vector<std::int64_t> positions;
    positions.reserve(result.targets.size());
    for (const PolyphoneTarget& target : result.targets) {
        positions.push_back(target.charPos);
    }
    std::map<std::int64_t, std::string> decisions;
    // Decisions arrive all at once or not at all: if the model fails at the third of five targets,
    // all five keep the dictionary's first reading.
    try {
        decisions = g2pw_->disambiguate(chars, positions);
    } catch (const std::exception& error) {
        logger_.warning(std::string("g2pW disambiguation failed (") + error.what() +
                        ") \u2014 falling back to dict pick");
        return;
    }
    for (const PolyphoneTarget& target : result.targets) {
        // Replacing in place keeps the remaining targets' segment indices valid. The override is
        // finished text, so it gets no tone sandhi and separates the syllables on its two sides. A
        // target without a decision stays a Pinyin segment.
        if (const auto label = decisions.find(target.charPos); label != decisions.end()) {
            result.segments[static_cast<std::size_t>(target.segmentIdx)] =
                BopomofoOverride{MandarinPolyphoneCatalog::toneDigitForm(label->second)};
        }
    }
}

std::string MandarinG2P::assemble(const std::vector<Segment>& segments) const {
    std::string output;
    std::vector<Syllable> pending;
    for (const Segment& segment : segments) {
        if (const auto* pinyin = std::get_if<Pinyin>(&segment)) {
            for (const std::string& reading : pinyin->readings) {
                pending.push_back(MandarinPinyinNormalizer::normalize(reading));
            }
        } else if (const auto* syllables = std::get_if<Syllables>(&segment)) {
            pending.insert(pending.end(), syllables->syllables.begin(), syllables->syllables.end());
        } else {
            // The gathered syllables precede this segment in the text, so they are written first.
            // Two readings, a comma and a third reading thus give two separate runs, and no tone
            // change crosses the comma.
            flush(pending, output);
            if (const auto* punctuation = std::get_if<Punctuation>(&segment)) {
                output += punctuation->character;
            } else if (const auto* literal = std::get_if<Literal>(&segment)) {
                output += literal->text;
            } else {
                // The last alternative left after the tests above. A further type in Segment would
                // need its own branch, or std::get would throw here.
                output += std::get<BopomofoOverride>(segment).text;
            }
        }
    }
    flush(pending, output);
    return output;
}

void MandarinG2P::flush(std::vector<Syllable>& pending, std::string& output) const {
    if (pending.empty()) {
        return;
    }
    // Merging comes first because it removes syllables: the tone rules then see the neighbours
    // that remain.
    MandarinErhua::merge(pending);
    MandarinToneSandhi::apply(pending);
    for (const Syllable& syllable : pending) {
        if (const std::optional<std::string> tokens =
                MandarinBopomofoMap::encode(syllable.base, syllable.tone, syllable.erhua)) {
            output += *tokens;
        } else {
            logger_.warning("Mandarin G2P dropped untranslatable syllable '" + syllable.base +
                            std::to_string(syllable.tone) + "'");
        }
    }
    // assemble() reuses this vector for the next run; without clearing, these syllables would be
    // written again.
    pending.clear();
}

bool MandarinG2P::looksLikeHanzi(std::string_view text) {
    // "Not every scalar is something else" is the same as "at least one scalar is an ideograph".
    return !UnicodeText::everyScalar(text, [](char32_t scalar) { return !isHanziScalar(scalar); });
}

std::string MandarinG2P::normalizeText(std::string_view text) {
    std::string output;
    bool inWhitespace = false;
    for (const std::string& character : UnicodeText::graphemeClusters(text)) {
        if (UnicodeText::isWhiteSpace(firstScalar(character))) {
            // Only the first white space of a run writes a space, and none is written while the
            // output is empty. "  a \t b " becomes "a b " here, and the final trim removes the
            // last space.
            if (!inWhitespace && !output.empty()) {
                output += ' ';
            }
            inWhitespace = true;
            continue;
        }
        inWhitespace = false;
        // The whole cluster must equal a table entry, so a mark with a selector attached is kept
        // as it is.
        const auto mapped =
            std::ranges::find(punctuationMap, std::string_view(character),
                              &std::pair<std::string_view, std::string_view>::first);
        output += mapped == punctuationMap.end() ? std::string_view(character) : mapped->second;
    }
    return UnicodeText::trimmed(output, UnicodeText::isWhitespaceOrNewline);
}

MandarinG2P::SegmentResult MandarinG2P::segment(const std::vector<std::string>& chars) const {
    const auto count = static_cast<std::int64_t>(chars.size());
    const std::int64_t longestPhrase = std::max<std::int64_t>(dict_->maxPhraseCharCount(), 2);
    SegmentBuilder builder(*this);
    std::int64_t i = 0;
    while (i < count) {
        const std::string& character = chars[static_cast<std::size_t>(i)];
        const bool punctuation = MandarinBopomofoMap::allowedPunctuation().contains(character);
        // ASCII and punctuation are settled before the lexicon is asked. A lexicon word can hold
        // such characters after its first one, but the lookup does not start from them.
        if (punctuation || firstScalar(character) < 0x80) {
            builder.flushRun();
            if (punctuation) {
                builder.append(Punctuation{character});
            } else {
                builder.appendToLiteral(character);
            }
            ++i;
            continue;
        }
        // The scan runs from left to right and does not go back: a phrase taken at one position
        // hides a lexicon word that begins inside it. A match is at least one character long, so
        // the scan moves on.
        if (const std::optional<MandarinCustomLexicon::Match> match =
                customLexicon_.longestMatch(chars, i)) {
            builder.appendLexiconHit(match->tokens);
            i += match->length;
            continue;
        }
        bool phraseFound = false;
        // Longest first, down to two characters: with 3 characters left and a longest phrase of 4,
        // lengths 3 and 2 are tried. A single character goes to the run instead, where its
        // readings are looked up.
        for (std::int64_t length = std::min(count - i, longestPhrase); length >= 2; --length) {
            const auto phrase = dict_->phrases().find(joined(std::span(chars).subspan(
                static_cast<std::size_t>(i), static_cast<std::size_t>(length))));
            if (phrase != dict_->phrases().end()) {
                // A phrase fixes the readings of all its characters, so none of them becomes a
                // target for the polyphone model.
                builder.append(Pinyin{phrase->second, length});
                i += length;
                phraseFound = true;
                break;
            }
        }
        if (!phraseFound) {
            builder.appendToRun(character, i);
            ++i;
        }
    }
    return builder.finish();
}

// Tokens zi4, two bopomofo tokens and ma5 give three segments: Syllables, Literal, Syllables. In
// assemble() the Syllables join neighbouring pinyin for tone sandhi, whereas the Literal ends the
// run.
void MandarinG2P::emitLexiconHit(const std::vector<MandarinCustomLexicon::Token>& tokens,
                                 std::vector<Segment>& segments) {
    std::optional<Syllables> syllables;
    std::optional<Literal> bopomofo;
    // At most one group is open at a time, because each branch below closes the other kind before
    // opening its own. The reset is needed since an optional whose value was moved out still
    // counts as set.
    const auto closeGroups = [&] {
        if (syllables) {
            segments.emplace_back(std::move(*syllables));
            syllables.reset();
        }
        if (bopomofo) {
            segments.emplace_back(std::move(*bopomofo));
            bopomofo.reset();
        }
    };
    for (const MandarinCustomLexicon::Token& token : tokens) {
        if (const auto* syllable = std::get_if<Syllable>(&token)) {
            if (bopomofo) {
                closeGroups();
            }
            if (!syllables) {
                syllables.emplace();
            }
            syllables->syllables.push_back(*syllable);
        } else {
            if (syllables) {
                closeGroups();
            }
            if (!bopomofo) {
                bopomofo.emplace();
            }
            bopomofo->text += std::get<MandarinCustomLexicon::Bopomofo>(token).symbols;
        }
    }
    // The loop closes a group only when the kind changes, so the last one is still open here.
    closeGroups();
}

} // namespace kestrune
