/*
 * Maps a repository to the checkpoint its models are converted from, through a fixed switch that
 * touches neither disk nor network.
 */
#include "ParakeetCheckpoint.h"

namespace kestrune {

std::optional<ParakeetCheckpoint> ParakeetCheckpoint::forRepo(Repo repo) {
    switch (repo) {
    case Repo::parakeetV3:
        return ParakeetCheckpoint{
            .hubRepository = "nvidia/parakeet-tdt-0.6b-v3",
            .files = {"config.json", "processor_config.json", "tokenizer.json",
                      "model.safetensors"},
            .family = ml::CheckpointFamily::parakeetTdt,
        };
    case Repo::parakeetCtc06b:
        return ParakeetCheckpoint{
            .hubRepository = "nvidia/parakeet-ctc-0.6b",
            .files = {"config.json", "preprocessor_config.json", "tokenizer.json",
                      "model.safetensors"},
            .family = ml::CheckpointFamily::parakeetCtc,
        };
    // Any repository without a case above gives an empty optional, so callers must test the result
    // before using it.
    default:
        return std::nullopt;
    }
}

} // namespace kestrune
