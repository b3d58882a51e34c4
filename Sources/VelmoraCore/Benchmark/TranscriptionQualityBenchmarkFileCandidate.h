#pragma once

#include <QString>

#include <filesystem>
#include <optional>

namespace velmora {

// One candidate transcript file handed to the file evaluation.
struct TranscriptionQualityBenchmarkFileCandidate {
    // The name under which the candidate is reported; need not be unique.
    QString label;
    // A plain UTF-8 text file.
    std::filesystem::path transcriptURL;
    // A run profile JSON file describing how the transcript was produced.
    std::optional<std::filesystem::path> runProfileURL;

    bool operator==(const TranscriptionQualityBenchmarkFileCandidate&) const = default;
};

} // namespace velmora
