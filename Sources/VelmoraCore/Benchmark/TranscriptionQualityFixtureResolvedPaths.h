#pragma once

#include <filesystem>

namespace velmora {

// The two files of a fixture, resolved against its manifest's folder.
struct TranscriptionQualityFixtureResolvedPaths {
    std::filesystem::path audioURL;
    std::filesystem::path referenceURL;

    bool operator==(const TranscriptionQualityFixtureResolvedPaths&) const = default;
};

} // namespace velmora
