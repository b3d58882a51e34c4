/*
 * Ties each chunk length to its raw millisecond number, its repository and the folder name built
 * from that number.
 */
#include "NemotronChunkSize.h"

#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {

std::int64_t toRawValue(NemotronChunkSize chunkSize) {
    return static_cast<std::int64_t>(chunkSize);
}

std::optional<NemotronChunkSize> nemotronChunkSizeFromRawValue(std::int64_t rawValue) {
    return enumFromRawValue(allNemotronChunkSizes, rawValue);
}

Repo repo(NemotronChunkSize chunkSize) {
    switch (chunkSize) {
    case NemotronChunkSize::ms2240:
        return Repo::nemotronStreaming2240;
    case NemotronChunkSize::ms1120:
        return Repo::nemotronStreaming1120;
    case NemotronChunkSize::ms560:
        return Repo::nemotronStreaming560;
    }
    // Reached only for a value cast from a number that names no enumerator; without a default
    // case, compilers can warn when a new enumerator is left out.
    return Repo::nemotronStreaming1120;
}

std::string subdirectory(NemotronChunkSize chunkSize) {
    return "nemotron_coreml_" + std::to_string(toRawValue(chunkSize)) + "ms";
}

} // namespace kestrune
