/*
 * Turns text into phonemes and phonemes into audio, with the model store doing the loading. Text
 * goes through phonemes(), which picks the front end by variant; ready phoneme strings skip that
 * step, and both paths meet in runChain(), which gathers token ids and voice style for the
 * synthesizer. wavData() then packs the samples for the calls that return bytes. The mutex guards
 * the default voice, the custom English lexicon and the cached English phonemizer, and it is
 * released before loading or synthesis starts.
 */
#include "KokoroAneManager.h"

#include "Kestrune/Shared/Audio/AudioWAV.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/KokoroAne/Assets/KokoroAneResourceDownloader.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Kestrune/TTS/KokoroAne/Pipeline/KokoroAneSynthesizer.h"

#include <exception>
#include <utility>

namespace kestrune {

namespace {

// Shared ownership lets the caller keep using the same store next to the manager, or give it to
// several managers.
std::shared_ptr<KokoroAneModelStore>
storeOrNew(std::shared_ptr<KokoroAneModelStore> given,
           const std::optional<std::filesystem::path>& directory,
           const KokoroAneComputeUnits& computeUnits, KokoroAneVariant variant) {
    if (given) {
        return given;
    }
    return std::make_shared<KokoroAneModelStore>(directory, computeUnits, variant);
}

// True when no scalar is a letter, digit or whitespace: "," passes, while "a" and " " do not.
bool isPunctuationCharacter(const std::string& character) {
    return UnicodeText::everyScalar(character, [](char32_t scalar) {
        return !UnicodeText::isAlphanumeric(scalar) && !UnicodeText::isWhitespaceOrNewline(scalar);
    });
}

} // namespace

KokoroAneManager::KokoroAneManager(KokoroAneVariant variant,
                                   std::optional<std::string> defaultVoice,
                                   std::optional<std::filesystem::path> directory,
                                   KokoroAneComputeUnits computeUnits,
                                   std::shared_ptr<KokoroAneModelStore> modelStore,
                                   G2PModel* g2pModel)
    : logger_(std::string(LoggerCategories::kokoroAneManager))
    , store_(storeOrNew(std::move(modelStore), directory, computeUnits, variant))
    , variant_(variant)
    , g2pModel_(g2pModel)
    , defaultVoice_(defaultVoice ? std::move(*defaultVoice)
                                 : std::string(kestrune::defaultVoice(variant))) {}

// The shared model is looked up at the time of use, not in the constructor, so building a manager
// does not touch it.
G2PModel& KokoroAneManager::g2pModel() const {
    return g2pModel_ != nullptr ? *g2pModel_ : G2PModel::shared();
}

void KokoroAneManager::initialize(const std::set<std::string>& preloadVoices) {
    store_->loadIfNeeded();
    if (variant_ == KokoroAneVariant::english) {
        // The assets are fetched before the neural model is asked to load. The other variants skip
        // this block because phonemes() uses neither the neural model nor this lexicon for them.
        KokoroAneResourceDownloader::ensureG2PAssets(std::nullopt, nullptr);
        g2pModel().ensureModelsAvailable();
        KokoroAneResourceDownloader::ensureEnglishLexicon(std::nullopt);
    }
    for (const std::string& voice : preloadVoices) {
        // The returned pack is dropped; the call is made so that the store loads the voice now and
        // not during the first synthesis.
        store_->voicePack(voice);
    }
}

bool KokoroAneManager::isAvailable() const {
    return store_->isLoaded();
}

void KokoroAneManager::setDefaultVoice(std::string voice) {
    const std::lock_guard lock(mutex_);
    defaultVoice_ = std::move(voice);
}

void KokoroAneManager::setMandarinCustomLexicon(MandarinCustomLexicon lexicon) {
    store_->setMandarinCustomLexicon(std::move(lexicon));
}

void KokoroAneManager::setEnglishCustomLexicon(std::map<std::string, std::string> lexicon) {
    // Map and cached phonemizer change under one lock. Without the reset,
    // ensureEnglishPhonemizer() would go on returning the phonemizer built from the former map.
    const std::lock_guard lock(mutex_);
    englishCustomLexicon_ = std::move(lexicon);
    englishPhonemizer_.reset();
}

// The default voice and the custom English lexicon survive, so the next English call rebuilds its
// phonemizer with the same overrides.
void KokoroAneManager::cleanup() {
    store_->cleanup();
    const std::lock_guard lock(mutex_);
    englishPhonemizer_.reset();
}

std::string KokoroAneManager::phonemes(const std::string& text) {
    switch (variant_) {
    case KokoroAneVariant::english: {
        // This is a copy, so the text is processed without the lock, and a cleanup() or lexicon
        // change on another thread can reset the cached one meanwhile.
        const KokoroAneEnglishPhonemizer phonemizer = ensureEnglishPhonemizer();
        G2PModel& model = g2pModel();
        const KokoroAneEnglishPhonemizer::Fallback fallback = [&model](const std::string& word) {
            return model.phonemize(word);
        };
        return phonemizer.phonemize(text, fallback);
    }
    case KokoroAneVariant::mandarin:
        // The store is loaded before the text is looked at, so even a text that is returned
        // unchanged can fail here on a load error.
        store_->loadIfNeeded();
        if (MandarinG2P::looksLikeHanzi(text)) {
            return store_->mandarinG2PPipeline().phonemize(text);
        }
        return text;
    case KokoroAneVariant::japanese:
        break;
    }
    throw KokoroAneError::inputProcessingFailed(
        "Japanese variant has no text G2P frontend; call synthesizeFromPhonemes(_:voice:speed:) "
        "with pre-computed IPA.");
}

// Returns the cached phonemizer or builds one from vocabulary, lexicon and overrides. When the
// vocabulary or lexicon cannot be had, it returns a reduced phonemizer that still honours the
// overrides. A reduced one is not cached, so the next call tries the full build again.
KokoroAneEnglishPhonemizer KokoroAneManager::ensureEnglishPhonemizer() {
    std::map<std::string, std::string> customLexicon;
    {
        // The lock covers just the cache check and the copy of the overrides, so other threads are
        // not held up while assets load.
        const std::lock_guard lock(mutex_);
        if (englishPhonemizer_) {
            return *englishPhonemizer_;
        }
        customLexicon = englishCustomLexicon_;
    }
    const auto unavailable = [this](const std::exception& error) {
        logger_.warning(std::string("English lexicon unavailable (") + error.what() +
                        "); using BART G2P only");
    };

    std::optional<KokoroAneVocab> vocab;
    try {
        store_->loadIfNeeded();
        vocab = store_->vocabulary();
    } catch (const std::exception& error) {
        unavailable(error);
        // No vocabulary means no list of permitted punctuation either, so the last set is empty
        // too; the later fallbacks can pass the real one.
        return {{}, {}, customLexicon, {}};
    }

    std::set<std::string> allowedPunctuation;
    std::set<std::string> allowedTokens;
    // Each vocabulary key counts as an allowed token, and those made of punctuation are also
    // collected separately: "," lands in both sets, "a" just in the first.
    for (const auto& [character, id] : vocab->map()) {
        allowedTokens.insert(character);
        if (isPunctuationCharacter(character)) {
            allowedPunctuation.insert(character);
        }
    }

    const std::optional<std::filesystem::path> lexiconFolder =
        KokoroAneResourceDownloader::ensureEnglishLexicon(std::nullopt);
    if (!lexiconFolder) {
        return {{}, {}, customLexicon, allowedPunctuation};
    }
    try {
        englishLexiconCache_.ensureLoaded(*lexiconFolder, allowedTokens);
    } catch (const std::exception& error) {
        unavailable(error);
        return {{}, {}, customLexicon, allowedPunctuation};
    }
    auto [words, caseSensitiveWords] = englishLexiconCache_.lexicons();
    KokoroAneEnglishPhonemizer phonemizer(std::move(words), std::move(caseSensitiveWords),
                                          std::move(customLexicon), std::move(allowedPunctuation));
    // Two threads may both get here after building; the later one replaces the cached phonemizer,
    // and each returns its own.
    const std::lock_guard lock(mutex_);
    englishPhonemizer_ = phonemizer;
    return phonemizer;
}

KokoroAneSynthesisResult KokoroAneManager::runChain(const std::string& phonemes,
                                                    const std::optional<std::string>& voice,
                                                    float speed, const std::stop_token& stopToken) {
    store_->loadIfNeeded();
    const KokoroAneVocab vocab = store_->vocabulary();
    std::string voiceName;
    {
        const std::lock_guard lock(mutex_);
        // The name is copied under the lock because setDefaultVoice() may replace the string at
        // the same time. A voice passed by the caller wins over the default.
        voiceName = voice.value_or(defaultVoice_);
    }
    const KokoroAneVoicePack pack = store_->voicePack(voiceName);
    const std::vector<std::int32_t> ids = vocab.encode(phonemes);
    // The style row depends on the number of user-perceived characters, not of token ids or bytes:
    // a letter with a combining mark counts once. Using ids.size() here could pick another row.
    const auto characterCount =
        static_cast<std::int64_t>(UnicodeText::graphemeClusters(phonemes).size());
    const KokoroAneVoicePack::Style style = pack.slice(characterCount);
    return KokoroAneSynthesizer::synthesize(ids, style.styleS, style.styleTimbre, speed, *store_,
                                            stopToken);
}

std::vector<std::uint8_t> KokoroAneManager::wavData(const KokoroAneSynthesisResult& result) const {
    // Converter exceptions are rethrown as the engine's own type, so callers can handle them like
    // its other errors; the message is kept.
    try {
        return AudioWAV::data(result.samples, static_cast<double>(result.sampleRate),
                              variant_ != KokoroAneVariant::japanese);
    } catch (const std::exception& error) {
        throw KokoroAneError::audioConversionFailed(error.what());
    }
}

std::vector<std::uint8_t> KokoroAneManager::synthesize(const std::string& text,
                                                       const std::optional<std::string>& voice,
                                                       float speed,
                                                       const std::stop_token& stopToken) {
    return wavData(synthesizeDetailed(text, voice, speed, stopToken));
}

KokoroAneSynthesisResult
KokoroAneManager::synthesizeDetailed(const std::string& text,
                                     const std::optional<std::string>& voice, float speed,
                                     const std::stop_token& stopToken) {
    // The stop token is not handed to this step; it takes effect in the synthesizer, after the
    // text has become phonemes.
    const std::string phonemeText = phonemes(text);
    return runChain(phonemeText, voice, speed, stopToken);
}

std::vector<std::uint8_t>
KokoroAneManager::synthesizeFromPhonemes(const std::string& phonemes,
                                         const std::optional<std::string>& voice, float speed,
                                         const std::stop_token& stopToken) {
    // Skipping phonemes() is what makes this path work for Japanese, which has no text front end.
    return wavData(runChain(phonemes, voice, speed, stopToken));
}

KokoroAneSynthesisResult
KokoroAneManager::synthesizeFromPhonemesDetailed(const std::string& phonemes,
                                                 const std::optional<std::string>& voice,
                                                 float speed, const std::stop_token& stopToken) {
    return runChain(phonemes, voice, speed, stopToken);
}

} // namespace kestrune
