#pragma once

#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureSuiteManifest.h"

#include <filesystem>
#include <vector>

namespace velmora {

// What an import wrote: the suite manifest and, in plan order, the fixture
// manifests and reference transcripts.
struct TranscriptionQualityPublicFixtureImportResult {
    std::filesystem::path suiteURL;
    TranscriptionQualityFixtureSuiteManifest suiteManifest;
    std::vector<std::filesystem::path> fixtureManifestURLs;
    std::vector<std::filesystem::path> referenceTranscriptURLs;

    bool operator==(const TranscriptionQualityPublicFixtureImportResult&) const = default;
};

} // namespace velmora
