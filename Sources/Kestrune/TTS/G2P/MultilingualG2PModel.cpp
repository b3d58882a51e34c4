/*
 * Runs the encoder once for a word and the decoder once for each output token. A word becomes
 * prompt bytes, then ids, then hidden states; the greedy loop in decode turns these into tokens,
 * which are mapped back to bytes and split into characters. Both public operations take the mutex
 * and then load the models on demand.
 */
#include "MultilingualG2PModel.h"

#include "G2PInference.h"
#include "Kestrune/ModelNamesTTS.h"
#include "Kestrune/Shared/Download/TtsCacheDirectory.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

namespace kestrune {

namespace {

// Bytes of the output tokens (ids 3 ..< 259) as UTF-8 text; every other
// token is dropped. Nothing when the bytes are not UTF-8 or there are none.
std::optional<std::string> outputText(const std::vector<std::int64_t>& tokens) {
    std::string bytes;
    for (const std::int64_t token : tokens) {
        // Undoes the input offset: token 100 gives byte 97, "a", while the padding token 0 gives
        // -3 and is dropped.
        const std::int64_t byte = token - MultilingualG2PModel::byteOffset;
        if (byte >= 0 && byte <= 255) {
            bytes.push_back(static_cast<char>(static_cast<unsigned char>(byte)));
        }
    }
    // If making the bytes well-formed changes them, they were not valid UTF-8, for instance when
    // the step limit cut a multi-byte character in half.
    if (bytes.empty() || UnicodeText::wellFormedUtf8(bytes) != bytes) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

MultilingualG2PModel& MultilingualG2PModel::shared() {
    // The static is initialized once even when threads race here. The cache root is not looked up
    // now but when a load runs the lambda.
    static MultilingualG2PModel instance([] { return TtsCacheDirectory::ensure(); });
    return instance;
}

MultilingualG2PModel::MultilingualG2PModel(std::function<std::filesystem::path()> cacheRoot)
    : logger_(std::string(LoggerCategories::ttsSubsystem),
              std::string(LoggerCategories::multilingualG2PModel))
    , cacheRoot_(std::move(cacheRoot)) {}

void MultilingualG2PModel::ensureModelsAvailable() {
    const std::lock_guard lock(mutex_);
    loadIfNeeded();
}

// The caller must hold the mutex. It is not recursive, so phonemize calls this method and not
// ensureModelsAvailable, which would lock it a second time.
void MultilingualG2PModel::loadIfNeeded() {
    // Both are tested because the decoder's load can throw after the encoder was stored; the next
    // attempt then loads both again.
    if (encoder_ && decoder_) {
        return;
    }
    const std::filesystem::path folder = G2PInference::modelFolder(cacheRoot_());
    if (const std::optional<std::string> missing =
            G2PInference::missingBundle(folder, {ModelNames::MultilingualG2P::encoderFile,
                                                 ModelNames::MultilingualG2P::decoderFile})) {
        throw MultilingualG2PError::modelLoadFailed(*missing);
    }
    encoder_ = G2PInference::loadOnCPU(folder / ModelNames::MultilingualG2P::encoderFile);
    decoder_ = G2PInference::loadOnCPU(folder / ModelNames::MultilingualG2P::decoderFile);
    logger_.info("Loaded multilingual G2P TorchScript models from " + folder.string());
}

std::optional<std::vector<std::string>>
MultilingualG2PModel::phonemize(const std::string& word, MultilingualG2PLanguage language) {
    const std::lock_guard lock(mutex_);
    if (!G2PInference::loadUnlessSkippedInCI(
            [this] { loadIfNeeded(); }, logger_,
            "Multilingual G2P unavailable in CI, returning nil for word: " + word)) {
        return std::nullopt;
    }
    if (!encoder_ || !decoder_) {
        return std::nullopt;
    }
    const std::string text = prefix(language) + word;
    std::vector<std::int32_t> ids;
    ids.reserve(text.size());
    for (const char byte : text) {
        // The cast to unsigned char keeps bytes above 127 positive: 0xC3 becomes 195 + 3 = 198,
        // where a signed char would give -58.
        ids.push_back(static_cast<std::int32_t>(static_cast<unsigned char>(byte)) + byteOffset);
    }
    // The input has no padding, so the mask is all ones and as long as the ids. The decoder gets
    // the same mask, as it describes the encoder's positions.
    const ml::MLMultiArray attentionMask =
        G2PInference::int32Row(std::vector<std::int32_t>(ids.size(), 1));
    const ml::MLDictionaryFeatureProvider input({
        {"input_ids", ml::MLFeatureValue(G2PInference::int32Row(ids))},
        {"attention_mask", ml::MLFeatureValue(attentionMask)},
    });
    const ml::MLMultiArray hidden = G2PInference::predictedArray(
        *encoder_, input, "last_hidden_state", MultilingualG2PError::encoderPredictionFailed);
    const std::optional<std::string> output = outputText(decode(hidden, attentionMask));
    if (!output) {
        return std::nullopt;
    }
    std::vector<std::string> characters;
    for (std::string& character : UnicodeText::graphemeClusters(*output)) {
        // Trimming serves only as the test; a character that passes is kept untrimmed.
        if (!UnicodeText::trimmed(character, UnicodeText::isBlank).empty()) {
            characters.push_back(std::move(character));
        }
    }
    return characters;
}

std::vector<std::int64_t>
MultilingualG2PModel::decode(const ml::MLMultiArray& encoderHiddenStates,
                             const ml::MLMultiArray& attentionMask) const {
    // No decoder state is kept between steps, so each step sends the whole sequence so far, and
    // the input grows by one id per token.
    std::vector<std::int64_t> tokens;
    while (tokens.size() < static_cast<std::size_t>(maxDecodeSteps)) {
        // The padding token starts the sequence. After one token, 100, the ids are {0, 100} and
        // the next token is read from the scores at position 1, the last.
        std::vector<std::int32_t> decoderIds{padTokenId};
        for (const std::int64_t token : tokens) {
            decoderIds.push_back(static_cast<std::int32_t>(token));
        }
        const ml::MLDictionaryFeatureProvider input({
            {"decoder_input_ids", ml::MLFeatureValue(G2PInference::int32Row(decoderIds))},
            {"encoder_hidden_states", ml::MLFeatureValue(encoderHiddenStates)},
            {"encoder_attention_mask", ml::MLFeatureValue(attentionMask)},
        });
        const ml::MLMultiArray scores = G2PInference::predictedArray(
            *decoder_, input, "logits", MultilingualG2PError::decoderPredictionFailed);
        const std::optional<std::int64_t> token =
            G2PInference::greedyToken(scores, static_cast<std::int64_t>(decoderIds.size()) - 1);
        if (!token) {
            throw MultilingualG2PError::decoderPredictionFailed();
        }
        // The end token stops the loop without being stored. Without one, decoding ends after 128
        // tokens and what was produced is still returned.
        if (scores.shape()[2] > 0 && *token == eosTokenId) {
            break;
        }
        tokens.push_back(*token);
    }
    return tokens;
}

} // namespace kestrune
