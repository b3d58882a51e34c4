#pragma once

#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkFileReport.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureSuiteCoverageReport.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityPublicFixtureImportResult.h"

#include <QString>

#include <vector>

// Plain-text reports of the benchmark's results: lines joined by "\n", with
// none after the last. Decimals print with four digits after a full stop,
// whatever the process locale. Pure functions.
namespace velmora::TranscriptionQualityBenchmarkTextRenderer {

// A header, then 17 lines per file report (19 with a run profile), each block
// after an empty line; "no candidate transcripts" when there are none.
QString render(const std::vector<TranscriptionQualityBenchmarkFileReport>& fileReports);

// The suite's status and role lists, then one line per role with its fixtures.
QString render(const TranscriptionQualityFixtureSuiteCoverageReport& coverageReport);

// The five-line summary of an import.
QString render(const TranscriptionQualityPublicFixtureImportResult& publicFixtureImportResult);

// value as "%.4f" would print it in the C locale ("0.3333", "inf").
QString decimal(double value);

} // namespace velmora::TranscriptionQualityBenchmarkTextRenderer
