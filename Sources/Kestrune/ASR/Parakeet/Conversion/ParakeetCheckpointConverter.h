#pragma once

#include "Kestrune/ML/MLModel.h"
#include "ParakeetCheckpoint.h"

#include <filesystem>

namespace kestrune {

// Turns a downloaded publisher's checkpoint into the model folder the
// package loads: for a transducer "Preprocessor.mlmodelc", "Encoder.mlmodelc",
// "Decoder.mlmodelc", "JointDecisionv3.mlmodelc" and "parakeet_vocab.json";
// for a CTC model "MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc" and
// "vocab.json" (the pieces below the blank); for both the checkpoint's
// "tokenizer.json" with its merge rules written as "left right" strings, the
// form the package's tokenizer reads. Runs in the LibTorch back end; needs
// no Python.
class ParakeetCheckpointConverter {
public:
    ParakeetCheckpointConverter() = delete;

    // Reads the checkpoint's files from `checkpointFolder` and writes the
    // model folders into `modelFolder`, which exists and is empty (the
    // caller's staging folder, renamed into place once this returns).
    // Throws AsrModelsError::modelCompilationFailed saying what failed; what
    // was written is left for the caller to remove with its staging folder.
    static void convert(const ParakeetCheckpoint& checkpoint,
                        const std::filesystem::path& checkpointFolder,
                        const std::filesystem::path& modelFolder);
    static void convert(const ParakeetCheckpoint& checkpoint,
                        const std::filesystem::path& checkpointFolder,
                        const std::filesystem::path& modelFolder,
                        const ml::MLModel::BackendSource& backend);
};

} // namespace kestrune
