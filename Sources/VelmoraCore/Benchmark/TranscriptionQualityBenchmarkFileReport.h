#pragma once

#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkReport.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityRunProfile.h"

#include <QString>

#include <filesystem>
#include <optional>

namespace velmora {

// The result for one candidate transcript file.
struct TranscriptionQualityBenchmarkFileReport {
    QString label;
    std::filesystem::path transcriptURL;
    // None when the candidate named no run profile.
    std::optional<TranscriptionQualityRunProfile> runProfile;
    TranscriptionQualityBenchmarkReport report;

    bool operator==(const TranscriptionQualityBenchmarkFileReport&) const = default;
};

} // namespace velmora
