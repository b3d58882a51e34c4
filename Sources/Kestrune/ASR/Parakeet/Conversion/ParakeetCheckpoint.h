#pragma once

#include "Kestrune/ML/TorchBackend.h"
#include "Kestrune/Repo.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kestrune {

// A model folder the program makes on the user's machine from the original
// publisher's checkpoint, because the hub serves no export of it that runs
// here: which hub repository holds the checkpoint, the files of it the
// conversion reads, and the family of models it becomes.
struct ParakeetCheckpoint {
    // The publisher's repository on the hub, "owner/name".
    std::string_view hubRepository;
    // The files the conversion reads, relative to the repository's root.
    std::vector<std::string_view> files;
    ml::CheckpointFamily family = ml::CheckpointFamily::parakeetTdt;

    // The checkpoint the repository's models are made from, or nothing for a
    // repository whose files are downloaded as they are.
    static std::optional<ParakeetCheckpoint> forRepo(Repo repo);
};

} // namespace kestrune
