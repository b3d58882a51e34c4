/*
 * Fetches, loads and caches what speech synthesis needs for one language variant, with a single
 * mutex guarding the cached state. loadIfNeeded builds models and vocabulary in locals, publishes
 * them together with the repo directory, then warms the default voice. That directory is the gate
 * for the rest: voicePack and the building of the Mandarin front end throw until it is set.
 * Lookups follow one pattern: check the cache under the lock, release it for file work, then lock
 * again to store. Getters return by value, so callers hold no reference into maps that cleanup
 * empties.
 */
#include "KokoroAneModelStore.h"

#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "Kestrune/TTS/KokoroAne/Assets/KokoroAneResourceDownloader.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinAssetFile.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinBertTokenizer.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinJiebaHmm.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinJiebaHmmTables.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinPinyinDict.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinPolyphoneCatalog.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"

#include <chrono>
#include <exception>
#include <utility>

namespace kestrune {

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a load cannot distort the logged
// duration.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string describe(const std::exception& error) {
    return error.what();
}

} // namespace

// Only settings are stored here; downloads and model loads wait for loadIfNeeded. An empty
// modelLoader tests false and is replaced by MLModel::load, so modelLoader_ is callable without a
// further check.
KokoroAneModelStore::KokoroAneModelStore(std::optional<std::filesystem::path> directory,
                                         KokoroAneComputeUnits computeUnits,
                                         KokoroAneVariant variant, ModelLoader modelLoader)
    : logger_(std::string(LoggerCategories::kokoroAneModelStore))
    , mandarinCustomLexicon_(MandarinCustomLexicon::empty())
    , directory_(std::move(directory))
    , computeUnits_(computeUnits)
    , variant_(variant)
    , modelLoader_(modelLoader ? std::move(modelLoader)
                               : ModelLoader([](const std::filesystem::path& bundle,
                                                const ml::MLModelConfiguration& configuration) {
                                     return ml::MLModel::load(bundle, configuration);
                                 })) {}

ml::MLComputeUnits KokoroAneModelStore::unitsFor(const KokoroAneComputeUnits& units,
                                                 KokoroAneStage stage) {
    switch (stage) {
    case KokoroAneStage::albert:
        return units.albert;
    case KokoroAneStage::postAlbert:
        return units.postAlbert;
    case KokoroAneStage::alignment:
        return units.alignment;
    case KokoroAneStage::prosody:
        return units.prosody;
    case KokoroAneStage::noise:
        return units.noise;
    case KokoroAneStage::vocoder:
        return units.vocoder;
    case KokoroAneStage::tail:
        return units.tail;
    }
    // Reached only for a value outside the enumerators above; it gives the function a result on
    // that path too.
    return units.albert;
}

void KokoroAneModelStore::loadIfNeeded() {
    {
        // The lock lives in its own block so that it is released before the slow downloads, and
        // because voicePack at the end takes the same non-recursive mutex. Only the stage map is
        // tested, so a load that failed on the default voice counts as done; a later voicePack
        // call can still fetch that voice.
        const std::lock_guard lock(mutex_);
        if (!models_.empty()) {
            return;
        }
    }
    const std::filesystem::path repoDirectory =
        KokoroAneResourceDownloader::ensureModels(variant_, directory_, nullptr);
    logger_.info("Loading 7 KokoroAne TorchScript models from " + repoDirectory.string() + "...");
    const Clock::time_point start = Clock::now();

    // Collects the stages in a local map. If the third bundle is missing, the exception discards
    // the two already loaded and models_ stays empty, so the next call starts over.
    std::map<KokoroAneStage, ml::MLModel> loaded;
    for (const KokoroAneStage stage : allKokoroAneStages) {
        const std::string file(bundleName(stage));
        const std::filesystem::path url = repoDirectory / file;
        // Checked before the loader runs, so a missing bundle is reported by its file name instead
        // of as whatever error the loader would raise.
        if (!std::filesystem::exists(url)) {
            throw KokoroAneError::modelNotLoaded(file);
        }
        const ml::MLModelConfiguration configuration{unitsFor(computeUnits_, stage), true};
        const Clock::time_point loadStart = Clock::now();
        ml::MLModel model = modelLoader_(url, configuration);
        const double loadMs = millisecondsSince(loadStart);
        loaded.emplace(stage, std::move(model));
        logger_.info("  loaded " + file + " in " + FloatText::fixed(loadMs, 0) + " ms");
    }
    logger_.info("All 7 KokoroAne models loaded in " +
                 FloatText::fixed(millisecondsSince(start) / 1000.0, 2) + "s");

    // Read before anything is published: a vocabulary that fails to load leaves the store without
    // models too.
    KokoroAneVocab vocab = KokoroAneVocab::load(repoDirectory / "vocab.json");
    logger_.info("Loaded vocab (" + std::to_string(vocab.map().size()) + " entries)");

    {
        // Models, vocabulary and directory change under one lock, so isLoaded never sees the
        // stages of this load without their vocabulary.
        const std::lock_guard lock(mutex_);
        models_ = std::move(loaded);
        vocab_ = std::move(vocab);
        repoDirectory_ = repoDirectory;
    }
    // Must follow the block above, since voicePack locks mutex_ itself and needs repoDirectory_.
    // The returned pack is dropped; the call is made to fill the cache.
    voicePack(std::string(defaultVoice(variant_)));
}

ml::MLModel KokoroAneModelStore::model(KokoroAneStage stage) const {
    const std::lock_guard lock(mutex_);
    const auto found = models_.find(stage);
    if (found == models_.end()) {
        throw KokoroAneError::modelNotLoaded(std::string(bundleName(stage)));
    }
    return found->second;
}

KokoroAneVocab KokoroAneModelStore::vocabulary() const {
    const std::lock_guard lock(mutex_);
    if (!vocab_) {
        throw KokoroAneError::modelNotLoaded("vocab.json");
    }
    return *vocab_;
}

std::optional<std::filesystem::path> KokoroAneModelStore::currentRepoDirectory() const {
    const std::lock_guard lock(mutex_);
    return repoDirectory_;
}

// A cached name returns even before the directory is looked at. On a miss the path is copied under
// the lock, so the download and parse can use it after the lock is released.
KokoroAneVoicePack KokoroAneModelStore::voicePack(const std::string& name) {
    std::optional<std::filesystem::path> repoDirectory;
    {
        const std::lock_guard lock(mutex_);
        const auto cached = voicePacks_.find(name);
        if (cached != voicePacks_.end()) {
            return cached->second;
        }
        repoDirectory = repoDirectory_;
    }
    if (!repoDirectory) {
        throw KokoroAneError::modelNotLoaded("voice pack (repo not initialized)");
    }
    const std::filesystem::path file =
        KokoroAneResourceDownloader::ensureVoicePack(name, *repoDirectory, variant_);
    KokoroAneVoicePack pack = KokoroAneVoicePack::load(file);
    {
        const std::lock_guard lock(mutex_);
        // Assigns instead of inserting only when absent, so if two threads missed the same name,
        // the later result replaces the earlier one and both callers still get a usable pack.
        voicePacks_.insert_or_assign(name, pack);
    }
    logger_.info("Loaded voice pack '" + name + "'");
    return pack;
}

// Voice packs are not part of the answer: this is true once stages and vocabulary are published,
// even if the default voice then failed to load.
bool KokoroAneModelStore::isLoaded() const {
    const std::lock_guard lock(mutex_);
    return models_.size() == allKokoroAneStages.size() && vocab_.has_value();
}

// Both dictionaries are mandatory, and their errors propagate. The segmentation tables and the
// g2pW model are optional, and the pipeline is built without them when they are absent or fail to
// load. The cache is tested before the variant, which is sound because variant_ is const and only
// a Mandarin store gets far enough to fill it.
MandarinG2P KokoroAneModelStore::mandarinG2PPipeline() {
    std::optional<std::filesystem::path> repoDirectory;
    {
        const std::lock_guard lock(mutex_);
        if (mandarinG2P_) {
            return *mandarinG2P_;
        }
        repoDirectory = repoDirectory_;
    }
    if (variant_ != KokoroAneVariant::mandarin) {
        throw KokoroAneError::inputProcessingFailed(
            "Mandarin G2P requested on a non-mandarin store");
    }
    if (!repoDirectory) {
        throw KokoroAneError::modelNotLoaded("Mandarin G2P (repo not initialized)");
    }

    const std::filesystem::path dictionaryFolder =
        KokoroAneResourceDownloader::ensureMandarinG2P(*repoDirectory, nullptr);
    MandarinPinyinDict::Singles singles = MandarinPinyinDict::parseSingles(
        MandarinAssetFile::readBytes(dictionaryFolder / "pinyin_single.bin"));
    MandarinPinyinDict::Phrases phrases = MandarinPinyinDict::parsePhrases(
        MandarinAssetFile::readBytes(dictionaryFolder / "pinyin_phrases.bin"));
    // Counted now because the maps are moved into the dictionary next, while the counts are logged
    // at the end.
    const std::size_t phraseCount = phrases.size();
    const std::size_t singleCount = singles.size();
    MandarinPinyinDict dictionary(std::move(phrases), std::move(singles));

    std::optional<MandarinJiebaHmm> jieba;
    // No folder means no tables: jieba stays empty and no warning is logged. The call sits outside
    // the try, so an exception from fetching propagates, whereas one from parsing only disables
    // the tables.
    if (const std::optional<std::filesystem::path> jiebaFolder =
            KokoroAneResourceDownloader::ensureMandarinJiebaHmm(*repoDirectory)) {
        try {
            MandarinJiebaHmmTables tables = MandarinJiebaHmmTables::load(*jiebaFolder);
            // Taken before tables is moved from on the next line.
            const std::size_t emitCount = tables.emit().size();
            jieba.emplace(std::move(tables));
            logger_.info("Loaded jieba HMM tables (emit chars=" + std::to_string(emitCount) + ")");
        } catch (const std::exception& error) {
            logger_.warning("Jieba HMM tables failed to parse (" + describe(error) +
                            "); HMM segmentation disabled.");
        }
    }
    const bool hasJieba = jieba.has_value();

    std::shared_ptr<const MandarinG2pwModel> g2pw = loadG2pwIfAvailable(*repoDirectory);
    // Must be read before the move below, which leaves g2pw null and would make the log say "off".
    const bool hasG2pw = g2pw != nullptr;

    MandarinG2P pipeline(std::move(dictionary), std::move(jieba), std::move(g2pw));
    {
        // Applying the lexicon and caching the pipeline share one lock with
        // setMandarinCustomLexicon. A lexicon set while the dictionaries were loading is therefore
        // picked up here, and one set afterwards finds mandarinG2P_ and updates it directly.
        const std::lock_guard lock(mutex_);
        pipeline.setCustomLexicon(mandarinCustomLexicon_);
        mandarinG2P_ = pipeline;
    }
    logger_.info("Loaded Mandarin G2P (phrases=" + std::to_string(phraseCount) + ", singles=" +
                 std::to_string(singleCount) + ", jieba=" + (hasJieba ? "true" : "false") +
                 ", g2pw=" + (hasG2pw ? "on" : "off") + ")");
    return pipeline;
}

std::shared_ptr<const MandarinG2pwModel>
KokoroAneModelStore::loadG2pwIfAvailable(const std::filesystem::path& repoDirectory) const {
    // Outside the try below, so an exception thrown while fetching reaches the caller; only a
    // missing folder or a failed load becomes null.
    const std::optional<std::filesystem::path> folder =
        KokoroAneResourceDownloader::ensureMandarinG2pw(repoDirectory);
    if (!folder) {
        return nullptr;
    }
    try {
        MandarinBertTokenizer tokenizer = MandarinBertTokenizer::load(*folder / "vocab.txt");
        MandarinPolyphoneCatalog catalog(
            MandarinAssetFile::readUtf8Text(*folder / "POLYPHONIC_CHARS.txt"));
        // The compute units are fixed here and the model is loaded directly, so neither
        // computeUnits_ nor an injected modelLoader_ affects this model.
        const ml::MLModelConfiguration configuration{ml::MLComputeUnits::cpuAndNeuralEngine, false};
        ml::MLModel model = ml::MLModel::load(*folder / "g2pw.mlmodelc", configuration);
        return std::make_shared<const MandarinG2pwModel>(std::move(model), std::move(tokenizer),
                                                         std::move(catalog),
                                                         MandarinBertTokenizer::defaultMaxLength);
    } catch (const std::exception& error) {
        logger_.info("g2pW load failed (" + describe(error) +
                     ") \u2014 Mandarin G2P will run dict-only");
        return nullptr;
    }
}

void KokoroAneModelStore::setMandarinCustomLexicon(MandarinCustomLexicon lexicon) {
    const std::lock_guard lock(mutex_);
    // The cached front end is updated first, because the last statement moves the lexicon away.
    // With no front end built yet, the stored lexicon is applied when one is.
    if (mandarinG2P_) {
        mandarinG2P_->setCustomLexicon(lexicon);
    }
    mandarinCustomLexicon_ = std::move(lexicon);
}

// Emptying models_ makes the next loadIfNeeded do a full load, and clearing repoDirectory_ makes
// voicePack throw until then. The lexicon is left alone so that a rebuilt front end receives it
// again.
void KokoroAneModelStore::cleanup() {
    const std::lock_guard lock(mutex_);
    models_.clear();
    voicePacks_.clear();
    vocab_.reset();
    repoDirectory_.reset();
    mandarinG2P_.reset();
}

} // namespace kestrune
