/*
 * Turns a word into phoneme strings by running an encoder once and a decoder repeatedly.
 * phonemize() takes the lock, loads what is missing, maps the word to ids, encodes them, lets
 * decode() extend a token list one id at a time, and maps the ids back to phonemes. The
 * vocabulary, special ids and models are shared state guarded by mutex_. The private methods take
 * no lock themselves and rely on the public ones holding it.
 */
#include "G2PModel.h"

#include "G2PInference.h"
#include "G2PVocabulary.h"
#include "Kestrune/ModelNamesTTS.h"
#include "Kestrune/Shared/Download/TtsCacheDirectory.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

namespace kestrune {

namespace {

// Element (0, r, c) is -10000 above the diagonal (r < c), else 0.
ml::MLMultiArray causalMask(std::int64_t length) {
    // Keeps each position from attending to later ones. For length 3 the cells (0, 1), (0, 2) and
    // (1, 2) are written, at flat indexes 1, 2 and 5.
    ml::MLMultiArray mask({1, length, length}, ml::MLMultiArrayDataType::float32);
    for (std::int64_t row = 0; row < length; ++row) {
        for (std::int64_t column = row + 1; column < length; ++column) {
            mask.setValue(row * length + column, -10000.0);
        }
    }
    return mask;
}

} // namespace

G2PModel& G2PModel::shared() {
    // The static is built on first use, but the cache directory is only asked for when a load is
    // attempted.
    static G2PModel instance([] { return TtsCacheDirectory::ensure(); });
    return instance;
}

G2PModel::G2PModel(std::function<std::filesystem::path()> cacheRoot)
    : logger_(std::string(LoggerCategories::ttsSubsystem), "G2PModel")
    , cacheRoot_(std::move(cacheRoot)) {}

void G2PModel::ensureModelsAvailable() {
    const std::lock_guard lock(mutex_);
    loadIfNeeded();
}

// The caller must hold mutex_. After a failure part-way, the next call starts again from the
// vocabulary file, because the early return needs the vocabulary and both models.
void G2PModel::loadIfNeeded() {
    if (graphemeToId_ && encoder_ && decoder_) {
        return;
    }
    const std::filesystem::path folder = G2PInference::modelFolder(cacheRoot_());
    const std::string vocabularyName(ModelNames::G2P::vocabularyFile);
    const std::filesystem::path vocabularyFile = folder / vocabularyName;
    if (!std::filesystem::exists(vocabularyFile)) {
        throw G2PModelError::vocabLoadFailed(vocabularyName + " not found at " +
                                             vocabularyFile.string());
    }
    G2PVocabulary vocabulary =
        G2PVocabulary::parse(ParakeetVocabularyReader::readFile(vocabularyFile));
    graphemeToId_ = std::move(vocabulary.graphemeToId);
    idToPhoneme_ = std::move(vocabulary.idToPhoneme);
    // An id the vocabulary does not give keeps its present value, at first 1, 2 and 3 for the
    // three special tokens.
    bosTokenId_ = vocabulary.bosTokenId.value_or(bosTokenId_);
    eosTokenId_ = vocabulary.eosTokenId.value_or(eosTokenId_);
    unkTokenId_ = vocabulary.unkTokenId.value_or(unkTokenId_);
    logger_.info("Loaded G2P vocab (" + std::to_string(graphemeToId_->size()) + " graphemes, " +
                 std::to_string(idToPhoneme_->size()) + " phonemes)");

    // Both bundles are looked for before either is loaded.
    if (const std::optional<std::string> missing = G2PInference::missingBundle(
            folder, {ModelNames::G2P::encoderFile, ModelNames::G2P::decoderFile})) {
        throw G2PModelError::modelLoadFailed(*missing);
    }
    // If the decoder fails to load, the encoder stays set but is loaded again on the next attempt.
    encoder_ = G2PInference::loadOnCPU(folder / ModelNames::G2P::encoderFile);
    decoder_ = G2PInference::loadOnCPU(folder / ModelNames::G2P::decoderFile);
    logger_.info("Loaded G2P TorchScript models");
}

std::optional<std::vector<std::string>> G2PModel::phonemize(const std::string& word) {
    // Held for the whole call, so a second word waits until this one has been loaded for, encoded
    // and decoded.
    const std::lock_guard lock(mutex_);
    // False comes back only for a load failure while "CI" is set; elsewhere the exception leaves
    // this method.
    if (!G2PInference::loadUnlessSkippedInCI([this] { loadIfNeeded(); }, logger_,
                                             "G2P unavailable in CI, returning nil for word: " +
                                                 word)) {
        return std::nullopt;
    }
    if (!graphemeToId_ || !idToPhoneme_ || !encoder_ || !decoder_) {
        return std::nullopt;
    }
    const ml::MLDictionaryFeatureProvider input(
        {{"input_ids", ml::MLFeatureValue(G2PInference::int32Row(encoderIds(word)))}});
    const ml::MLMultiArray hidden = G2PInference::predictedArray(
        *encoder_, input, "encoder_hidden_states", G2PModelError::encoderPredictionFailed);
    return phonemes(decode(hidden));
}

std::vector<std::int32_t> G2PModel::encoderIds(const std::string& word) const {
    // The ids are framed by the begin and end tokens, so a three-letter word gives five ids and an
    // empty word gives two.
    std::vector<std::int32_t> ids{bosTokenId_};
    for (const std::string& grapheme : UnicodeText::graphemeClusters(word)) {
        // Normalizing matches the map's keys: an "e" followed by a combining acute accent finds
        // the entry for the single character "é". A grapheme without an entry becomes the unknown
        // token instead of failing the word.
        const auto found = graphemeToId_->find(UnicodeText::normalizedNFC(grapheme));
        ids.push_back(found == graphemeToId_->end() ? unkTokenId_ : found->second);
    }
    ids.push_back(eosTokenId_);
    return ids;
}

// Greedy decoding: each step feeds the whole token list so far to the decoder and appends the best
// next id. The result starts with the begin token and never includes the end token. Reaching
// maxDecodeSteps is not an error; the tokens gathered up to then are returned, at most 65 with the
// begin token.
std::vector<std::int32_t> G2PModel::decode(const ml::MLMultiArray& encoderHiddenStates) const {
    std::vector<std::int32_t> tokens{bosTokenId_};
    for (int appended = 0; appended < maxDecodeSteps;) {
        const auto length = static_cast<std::int64_t>(tokens.size());
        std::vector<std::int32_t> positions(tokens.size());
        for (std::size_t index = 0; index < positions.size(); ++index) {
            // Position ids start at 2, so three tokens get 2, 3 and 4.
            positions[index] = static_cast<std::int32_t>(index) + 2;
        }
        const ml::MLDictionaryFeatureProvider input({
            {"decoder_input_ids", ml::MLFeatureValue(G2PInference::int32Row(tokens))},
            {"encoder_hidden_states", ml::MLFeatureValue(encoderHiddenStates)},
            {"position_ids", ml::MLFeatureValue(G2PInference::int32Row(positions))},
            {"causal_mask", ml::MLFeatureValue(causalMask(length))},
        });
        const ml::MLMultiArray logits = G2PInference::predictedArray(
            *decoder_, input, "logits", G2PModelError::decoderPredictionFailed);
        // Only the last row scores the token that comes next; the earlier rows belong to tokens
        // already chosen.
        const std::optional<std::int64_t> token = G2PInference::greedyToken(logits, length - 1);
        if (!token) {
            throw G2PModelError::decoderPredictionFailed();
        }
        // Tested before appending, so the end token stays out of the list.
        if (*token == eosTokenId_) {
            break;
        }
        tokens.push_back(static_cast<std::int32_t>(*token));
        ++appended;
    }
    return tokens;
}

std::optional<std::vector<std::string>>
G2PModel::phonemes(const std::vector<std::int32_t>& tokens) const {
    std::vector<std::string> result;
    for (const std::int32_t token : tokens) {
        // Drops id 0 and the special tokens, which stand for no sound. With the default ids, the
        // tokens 1, 7, 3, 9 leave 7 and 9 to look up.
        if (token == 0 || token == bosTokenId_ || token == eosTokenId_ || token == unkTokenId_) {
            continue;
        }
        // An id without a phoneme entry is skipped silently, so the result can be shorter than the
        // token list.
        if (const auto found = idToPhoneme_->find(token); found != idToPhoneme_->end()) {
            result.push_back(found->second);
        }
    }
    // Callers get nothing instead of an empty list, so a returned list has at least one phoneme.
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

} // namespace kestrune
