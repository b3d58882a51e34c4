#pragma once

#include "VelmoraCore/Benchmark/TranscriptionAlignmentReport.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"

#include <QStringList>

#include <optional>

namespace velmora {

// The comparison of one candidate transcript with its reference.
struct TranscriptionQualityBenchmarkReport {
    double wordErrorRate = 0;
    // None when the comparison was too large to make exactly.
    std::optional<double> characterErrorRate;
    QStringList missingRequiredPhrases;
    QStringList presentForbiddenPhrases;
    QStringList missingDomainTerms;
    // None when no domain terms were given.
    std::optional<double> domainTermRecall;
    double repeatedNGramDensity = 0;
    TranscriptionAlignmentReport alignmentReport;
    TranscriptionQualityReport qualityReport;

    bool operator==(const TranscriptionQualityBenchmarkReport&) const = default;

    // The highest repeated n-gram density a long transcript may show.
    static constexpr double maximumLongFormRepeatedNGramDensity = 0.12;

    // The analyzer's state is good or reviewRecommended, no required phrase or
    // domain term is missing, no forbidden phrase is present and the density
    // is at most 0.12 (a NaN density fails). Error rates do not count.
    bool passesLongFormIntegrityGate() const;
};

} // namespace velmora
