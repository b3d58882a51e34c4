#pragma once

#include "VelmoraCore/Benchmark/TranscriptionQualityPublicFixtureImportPlan.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityPublicFixtureImportResult.h"

#include <QString>

#include <filesystem>

// Turns a plan of public-dataset recordings into a fixture suite on disk:
// "fixtures/<stem>.json" and "references/<stem>.official.txt" per recording,
// then "suite.json", all inside the output folder.
namespace velmora {
class FileOperations;
}

namespace velmora::TranscriptionQualityPublicFixtureImporter {

// Reads and decodes the plan file (JsonReadError or PlatformError on failure),
// then imports it.
TranscriptionQualityPublicFixtureImportResult
importFixtures(const std::filesystem::path& planURL, const std::filesystem::path& outputDirectory,
               const FileOperations& files);

// Checks each recording (stem, audio path, reference, duration) before
// writing its two files; the first failure stops the import with
// TranscriptionQualityPublicFixtureImportError, PlatformError or
// std::invalid_argument. The suite file is written only after every recording
// succeeded. The folders are created through files.
TranscriptionQualityPublicFixtureImportResult
importFixtures(const TranscriptionQualityPublicFixtureImportPlan& plan,
               const std::filesystem::path& outputDirectory, const FileOperations& files);

// The file stem for a fixture id: letters, marks, numbers, "-", "_" and "."
// kept, every other scalar a hyphen, runs of hyphens collapsed, hyphens and
// full stops trimmed from both ends; "fixture" when nothing is left.
QString sanitizedFileStem(const QString& id);

} // namespace velmora::TranscriptionQualityPublicFixtureImporter
