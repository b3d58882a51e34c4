/*
 * Binds a pack description known at compile time to the loader, which works on packs held as data.
 * Each static operation that depends on the pack turns `Config` into a ParakeetLanguagePack
 * through pack() and forwards its arguments unchanged, so file handling, logging and errors stay
 * in ParakeetLanguagePackLoader. Loaded results come back as a plain ParakeetLanguageModelSet and
 * are moved into the typed class, which adds no data of its own. Two packs therefore differ in
 * type, not in layout.
 */
#pragma once

#include "ParakeetLanguageModelConfig.h"
#include "ParakeetLanguageModelSet.h"
#include "ParakeetLanguagePack.h"
#include "ParakeetLanguagePackLoader.h"

#include <filesystem>
#include <optional>

namespace kestrune {

// A loaded Parakeet TDT language pack described by `Config`, with the pack's
// load, download and presence operations. See ParakeetLanguagePackLoader for
// what each does.
template <ParakeetLanguageModelConfig Config>
class ParakeetLanguageModels : public ParakeetLanguageModelSet {
public:
    using ParakeetLanguageModelSet::ParakeetLanguageModelSet;

    static ParakeetLanguageModels
    load(const std::filesystem::path& from, bool useInt8Encoder = true,
         const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
         const DownloadProgressHandler& progressHandler = {}) {
        // The temporary from pack() lives until the end of this full expression, so references the
        // loader takes to it stay valid throughout the load.
        return ParakeetLanguageModels(ParakeetLanguagePackLoader::load(
            pack(), from, useInt8Encoder, configuration, progressHandler));
    }

    static std::filesystem::path
    download(const std::optional<std::filesystem::path>& to = std::nullopt,
             bool useInt8Encoder = true, bool downloadBothEncoders = false, bool force = false,
             const DownloadProgressHandler& progressHandler = {}) {
        return ParakeetLanguagePackLoader::download(pack(), to, useInt8Encoder,
                                                    downloadBothEncoders, force, progressHandler);
    }

    static ParakeetLanguageModels
    downloadAndLoad(const std::optional<std::filesystem::path>& to = std::nullopt,
                    bool useInt8Encoder = true,
                    const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
                    const DownloadProgressHandler& progressHandler = {}) {
        return ParakeetLanguageModels(ParakeetLanguagePackLoader::downloadAndLoad(
            pack(), to, useInt8Encoder, configuration, progressHandler));
    }

    // Names are looked up directly under `folder`, so pass the folder that holds the model files,
    // not its parent.
    static bool modelsExist(const std::filesystem::path& folder) {
        return ParakeetLanguagePackLoader::modelsExist(pack(), folder);
    }

    static std::filesystem::path defaultCacheDirectory() {
        return ParakeetLanguagePackLoader::defaultCacheDirectory(pack());
    }

    static ml::MLModelConfiguration defaultConfiguration() {
        return ParakeetLanguagePackLoader::defaultConfiguration();
    }

private:
    // Private, so a set loaded for another pack can't be given this type from outside by
    // conversion.
    explicit ParakeetLanguageModels(ParakeetLanguageModelSet loaded)
        : ParakeetLanguageModelSet(std::move(loaded)) {}

    static ParakeetLanguagePack pack() { return ParakeetLanguagePack::of<Config>(); }
};

} // namespace kestrune
