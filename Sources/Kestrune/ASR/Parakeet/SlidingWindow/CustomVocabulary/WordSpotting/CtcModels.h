#pragma once

#include "CtcModelVariant.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/Shared/Text/ParakeetVocabulary.h"

#include <filesystem>
#include <optional>

namespace kestrune {

// One loaded CTC model pair: the MelSpectrogram front end, the AudioEncoder
// with its CTC head, the configuration they were loaded with and the token
// texts by id from vocab.json. Copies share the models.
//
// The static operations find, fetch and load the pair. A model folder is
// <models folder>/<the variant's cache folder name>; the hub loader works in
// the folder's parent, so callers pass a folder named that way.
struct CtcModels {
    ml::MLModel melSpectrogram;
    ml::MLModel encoder;
    ml::MLModelConfiguration configuration;
    ParakeetVocabulary vocabulary;
    CtcModelVariant variant;

    // A fresh configuration: CPU and Neural Engine, low-precision
    // accumulation allowed.
    static ml::MLModelConfiguration defaultConfiguration();

    // $XDG_DATA_HOME/Kestrune/Models/<cache folder name>. Creates nothing.
    static std::filesystem::path defaultCacheDirectory(CtcModelVariant variant);

    // Whether both model folders and vocab.json are in `folder`; only their
    // existence is checked.
    static bool modelsExist(const std::filesystem::path& folder);

    // Makes sure the variant's files are in `folder` (default: the default
    // cache folder) and that both models load; returns the folder. An
    // incomplete folder is completed from the hub first (files already there
    // are kept). `force` deletes the folder the files land in,
    // <parent>/<cache folder name>, before fetching anew. Throws the hub's
    // download, offline and model-loading errors and the file-system error
    // of a failed deletion.
    static std::filesystem::path download(const std::optional<std::filesystem::path>& folder,
                                          CtcModelVariant variant, bool force = false);

    // download() without force, then load().
    static CtcModels downloadAndLoad(const std::optional<std::filesystem::path>& folder,
                                     CtcModelVariant variant);

    // Loads both models through the hub loader, which downloads missing
    // files and deletes and refetches the folder once after a failed load
    // (never in offline mode), then reads vocab.json. Throws
    // AsrModelsError::modelNotFound when vocab.json is missing.
    static CtcModels load(const std::filesystem::path& folder, CtcModelVariant variant);

    // Loads both models straight from `folder`, with no download and no
    // repair; a model whose load fails is compiled and loaded from the
    // compiled copy, which is removed afterwards. Throws
    // AsrModelsError::modelNotFound for a missing model folder or vocab.json.
    static CtcModels loadDirect(const std::filesystem::path& folder, CtcModelVariant variant);

private:
    static ParakeetVocabulary loadVocabulary(const std::filesystem::path& folder);
};

} // namespace kestrune
