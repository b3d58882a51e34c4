/*
 * Runs the engine from text, IPA or token ids to audio samples. initialize() fetches and loads
 * what is needed and publishes it as one read-only Components object; each synthesis takes a
 * shared pointer to it under the mutex and then works without the lock. Text passes through the
 * phonemizer and the text cleaner, IPA through the cleaner only, and ids through neither. The
 * paths that take an audio file meet in synthesizeWithReference, which makes the mel spectrogram
 * for the synthesizer. Before initialize() and after cleanup() they throw notInitialized.
 */
#include "StyleTTS2Manager.h"

#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/TTS/G2P/G2PModel.h"
#include "Kestrune/TTS/Shared/LexiconAssetCache.h"
#include "Kestrune/TTS/StyleTTS2/Assets/StyleTTS2ModelStore.h"
#include "Kestrune/TTS/StyleTTS2/Assets/StyleTTS2ResourceDownloader.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2Synthesizer.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2Phonemizer.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2TextCleaner.h"
#include "StyleTTS2Error.h"

#include <exception>
#include <set>

namespace kestrune {

namespace {

// Reduces any name that starts with "unknown" to that one word; the result is used only in the log
// line.
std::string computeUnitsName(ml::MLComputeUnits units) {
    const std::string spelled = ml::name(units);
    return spelled.starts_with("unknown") ? "unknown" : spelled;
}

// A failed conversion and a file that decodes to no samples are separate checks, but both end as
// unsupportedReferenceAudio, so callers handle one case. The empty-file message gives the file
// name without its folder.
std::vector<float> loadReferenceSamples(const std::filesystem::path& file) {
    std::vector<float> audio;
    try {
        audio = AudioConverter(static_cast<double>(StyleTTS2Constants::sampleRate), false)
                    .resampleAudioFile(file);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::unsupportedReferenceAudio(error.what());
    }
    if (audio.empty()) {
        throw StyleTTS2Error::unsupportedReferenceAudio(
            "reference audio at " + file.filename().string() + " holds no audio samples");
    }
    return audio;
}

} // namespace

// What initialize() builds; shared with the syntheses that run on it.
struct StyleTTS2Manager::Components {
    StyleTTS2Phonemizer phonemizer;
    StyleTTS2MelExtractor melExtractor;
    // Shares ownership of the model store, so the store object lives on after cleanup() for as
    // long as a synthesis holds these Components.
    StyleTTS2Synthesizer synthesizer;
};

StyleTTS2Manager::StyleTTS2Manager(std::optional<std::filesystem::path> directory,
                                   ml::MLComputeUnits computeUnits)
    : StyleTTS2Manager(std::move(directory), computeUnits, G2PModel::shared()) {}

StyleTTS2Manager::StyleTTS2Manager(std::optional<std::filesystem::path> directory,
                                   ml::MLComputeUnits computeUnits, G2PModel& g2p)
    : logger_("StyleTTS2Manager")
    , directory_(std::move(directory))
    , computeUnits_(computeUnits)
    , g2p_(g2p) {}

StyleTTS2Manager::~StyleTTS2Manager() = default;

std::unique_ptr<StyleTTS2Manager>
StyleTTS2Manager::downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory,
                                    ml::MLComputeUnits computeUnits) {
    auto manager = std::make_unique<StyleTTS2Manager>(std::move(cacheDirectory), computeUnits);
    // If this throws, the new manager is destroyed and the exception goes to the caller, so a
    // returned manager is initialized.
    manager->initialize();
    return manager;
}

bool StyleTTS2Manager::isAvailable() const {
    // initialize() holds the same mutex for its whole run, so a call made during loading waits for
    // it to end.
    const std::lock_guard lock(mutex_);
    return components_ != nullptr;
}

void StyleTTS2Manager::initialize() {
    // Held through the downloads and the loading, so a second caller waits, then finds components_
    // set and returns. components_ is assigned last; if any step throws it stays null, and the
    // call can be made again.
    const std::lock_guard lock(mutex_);
    if (components_) {
        return;
    }
    logger_.info("StyleTTS2 phonemizer mirrors Kokoro: Misaki lexicon-cache lookup first, BART "
                 "G2P TorchScript for OOV. Pass IPA directly via synthesize(ipa:...) when you "
                 "have a higher-quality phonemizer.");
    auto store = std::make_shared<StyleTTS2ModelStore>(directory_, computeUnits_);
    store->loadIfNeeded();
    // From here on cleanup() can unload the store, even when a later step throws and components_
    // stays null.
    store_ = store;

    // The grapheme-to-phoneme model reads its assets below the default root
    // whatever directory the engine was given, so they are fetched there.
    StyleTTS2ResourceDownloader::ensureG2PAssets(std::nullopt, {});
    // This step and the G2P steps around it stand outside the try below, so an exception from them
    // ends initialize(). Only a failure to load the lexicon itself is survived.
    const std::filesystem::path lexiconFolder = StyleTTS2ResourceDownloader::ensureLexiconCache();
    g2p_.ensureModelsAvailable();

    // These are the NFC keys that give symbols their ids. A character outside this set has no id,
    // and encode would drop it.
    std::set<std::string> allowedTokens;
    for (const auto& [symbol, id] : StyleTTS2TextCleaner::dictionary()) {
        allowedTokens.insert(symbol);
    }
    LexiconAssetCache::Lexicon wordToPhonemes;
    LexiconAssetCache::Lexicon caseSensitiveWordToPhonemes;
    try {
        LexiconAssetCache lexicon;
        lexicon.ensureLoaded(lexiconFolder, allowedTokens);
        std::tie(wordToPhonemes, caseSensitiveWordToPhonemes) = lexicon.lexicons();
        logger_.info("Loaded Misaki lexicon cache: " + std::to_string(wordToPhonemes.size()) +
                     " lower entries, " + std::to_string(caseSensitiveWordToPhonemes.size()) +
                     " case-sensitive entries");
    } catch (const std::exception& error) {
        logger_.warning(std::string("Lexicon cache load failed (") + error.what() +
                        "); falling back to G2P-only path");
        // The exception may come after one or both maps were filled, so both are emptied. Lexicon
        // lookups then all miss, and every word that is not punctuation goes to the model.
        wordToPhonemes.clear();
        caseSensitiveWordToPhonemes.clear();
    }

    // Lets the lambda capture the model and not the manager. The model must outlive every holder
    // of the Components that carry this lambda.
    G2PModel& g2p = g2p_;
    // From this assignment on isAvailable() is true. The object is const, so syntheses can share
    // it without a lock.
    components_ = std::make_shared<const Components>(Components{
        StyleTTS2Phonemizer(std::move(wordToPhonemes), std::move(caseSensitiveWordToPhonemes),
                            [&g2p](const std::string& word) { return g2p.phonemize(word); }),
        StyleTTS2MelExtractor::engineDefault(), StyleTTS2Synthesizer(store)});
    logger_.info("StyleTTS2 ready (compute units: " + computeUnitsName(computeUnits_) + ")");
}

std::shared_ptr<const StyleTTS2Manager::Components> StyleTTS2Manager::components() const {
    // The lock covers only the copying of the pointer, so syntheses can overlap. The copy keeps
    // the objects alive if cleanup() runs in the meantime.
    const std::lock_guard lock(mutex_);
    if (!components_) {
        throw StyleTTS2Error::notInitialized();
    }
    return components_;
}

std::vector<float> StyleTTS2Manager::synthesize(const std::string& text,
                                                const std::filesystem::path& referenceAudio,
                                                float alpha, float beta,
                                                std::uint64_t noiseSeed) const {
    const std::shared_ptr<const Components> ready = components();
    // Comes before the reference audio is opened, so text that cannot be resolved fails without
    // any file being read.
    const std::string phonemes = ready->phonemizer.phonemize(text);
    const std::vector<std::int32_t> ids = StyleTTS2TextCleaner::encode(phonemes, true);
    return synthesizeWithReference(*ready, ids, referenceAudio, alpha, beta, noiseSeed);
}

std::vector<float> StyleTTS2Manager::synthesizeIpa(const std::string& ipa,
                                                   const std::filesystem::path& referenceAudio,
                                                   float alpha, float beta,
                                                   std::uint64_t noiseSeed) const {
    const std::shared_ptr<const Components> ready = components();
    // No shorthand expansion happens on this path: a capital A is the letter symbol with id 17,
    // not a diphthong, so "A" alone gives the ids 0 and 17. Characters outside the table are
    // dropped without an error.
    const std::vector<std::int32_t> ids = StyleTTS2TextCleaner::encode(ipa, true);
    return synthesizeWithReference(*ready, ids, referenceAudio, alpha, beta, noiseSeed);
}

std::vector<float> StyleTTS2Manager::synthesize(std::span<const std::int32_t> tokenIds,
                                                const std::filesystem::path& referenceAudio,
                                                float alpha, float beta,
                                                std::uint64_t noiseSeed) const {
    const std::shared_ptr<const Components> ready = components();
    // The ids are used as given and no pad is added. To match the text and IPA paths they must
    // start with the pad id 0.
    return synthesizeWithReference(*ready, tokenIds, referenceAudio, alpha, beta, noiseSeed);
}

std::vector<float> StyleTTS2Manager::synthesize(std::span<const std::int32_t> tokenIds,
                                                std::span<const float> referenceMel,
                                                std::int64_t referenceMelFrames, float alpha,
                                                float beta, std::uint64_t noiseSeed) const {
    const std::shared_ptr<const Components> ready = components();
    // The mel is passed on unchecked, and the synthesizer rejects a size that does not fit. With
    // 80 bands, 200 frames need 16000 values, stored band after band.
    return ready->synthesizer.synthesize(tokenIds, referenceMel, referenceMelFrames, alpha, beta,
                                         noiseSeed);
}

std::vector<float>
StyleTTS2Manager::synthesizeWithReference(const Components& components,
                                          std::span<const std::int32_t> tokenIds,
                                          const std::filesystem::path& referenceAudio, float alpha,
                                          float beta, std::uint64_t noiseSeed) const {
    // The file is decoded and its mel computed on every call. For many texts with one voice, take
    // the mel once from referenceMel() and use the overload that accepts it. The token limit is
    // checked later, in the synthesizer, so too many ids are reported only after this work.
    const std::vector<float> audio = loadReferenceSamples(referenceAudio);
    const StyleTTS2MelExtractor::Spectrogram mel = components.melExtractor.compute(audio);
    // Audio can hold samples and still give no frame; stopping here names the file in the error,
    // which the synthesizer could not do.
    if (mel.frames <= 0) {
        throw StyleTTS2Error::unsupportedReferenceAudio(
            "reference audio at " + referenceAudio.filename().string() + " yielded 0 mel frames");
    }
    return components.synthesizer.synthesize(tokenIds, mel.mel, mel.frames, alpha, beta, noiseSeed);
}

StyleTTS2MelExtractor::Spectrogram
StyleTTS2Manager::referenceMel(const std::filesystem::path& audioFile) const {
    const std::shared_ptr<const Components> ready = components();
    // A spectrogram with zero frames is returned as it is; only synthesizeWithReference turns that
    // into an error.
    return ready->melExtractor.compute(loadReferenceSamples(audioFile));
}

void StyleTTS2Manager::cleanup() {
    // Waits for a running initialize(), but not for running syntheses, which do not hold the
    // mutex. Those keep their Components, yet a stage that asks the unloaded store for its model
    // can fail with notInitialized.
    const std::lock_guard lock(mutex_);
    if (store_) {
        store_->unload();
    }
    // With both pointers empty, a later initialize() starts over with a new store. Calling
    // cleanup() twice, or before initialize(), does nothing more.
    store_.reset();
    components_.reset();
}

} // namespace kestrune
