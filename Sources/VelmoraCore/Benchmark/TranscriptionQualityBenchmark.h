#pragma once

#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkFileCandidate.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkFileReport.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkReport.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureSuiteCoverageReport.h"
#include "VelmoraCore/Support/EditDistance.h"
#include "VelmoraCore/Support/TranscriptWords.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <filesystem>
#include <optional>
#include <vector>

// The transcription quality benchmark: scores candidate transcripts against
// reference transcripts and checks fixture suites for role coverage. Every
// operation is stateless and safe from any thread; the file operations read
// with blocking calls and write nothing.
namespace velmora::TranscriptionQualityBenchmark {

// The program's one word rule (Support/TranscriptWords.h).
using TranscriptWords::normalizedWords;

// The unit-cost edit distance between two lists (Support/EditDistance.h).
using velmora::editDistance;

// Compares one candidate text with one reference text. Never fails; the
// duration changes no figure.
TranscriptionQualityBenchmarkReport
evaluate(const QString& referenceTranscript, const QString& candidateTranscript, double duration,
         const QStringList& requiredPhrases, const QStringList& forbiddenPhrases,
         const QStringList& domainTerms, qsizetype repeatedNGramSize);

// Reads the reference file, then each candidate (its transcript, passed
// through the text processor with the replacements when there are any, and its
// run profile) and compares it with the reference, in candidate order. The
// first read or decoding failure is thrown; nothing partial is returned.
std::vector<TranscriptionQualityBenchmarkFileReport>
evaluateFiles(const std::filesystem::path& referenceURL,
              const std::vector<TranscriptionQualityBenchmarkFileCandidate>& candidates,
              double duration, const QStringList& requiredPhrases,
              const QStringList& forbiddenPhrases, const QStringList& domainTerms,
              const QMap<QString, QString>& candidateReplacements, qsizetype repeatedNGramSize);

// The same with the phrase lists read from phrase-list files and the
// replacements from a JSON object file; an absent file gives an empty list or
// map. Files are read in the order required, forbidden, domain terms,
// replacements, reference, candidates.
std::vector<TranscriptionQualityBenchmarkFileReport>
evaluateFiles(const std::filesystem::path& referenceURL,
              const std::vector<TranscriptionQualityBenchmarkFileCandidate>& candidates,
              double duration, const std::optional<std::filesystem::path>& requiredPhrasesURL,
              const std::optional<std::filesystem::path>& forbiddenPhrasesURL,
              const std::optional<std::filesystem::path>& domainTermsURL,
              const std::optional<std::filesystem::path>& candidateReplacementsURL,
              qsizetype repeatedNGramSize);

// Evaluates the candidates against a fixture: its reference file, its required
// anchors (whatever their severity), forbidden anchors and domain terms, each
// followed by the phrases of the matching file. The fixture's audio is never
// opened and no duration changes a figure.
std::vector<TranscriptionQualityBenchmarkFileReport>
evaluateFixture(const std::filesystem::path& manifestURL,
                const std::vector<TranscriptionQualityBenchmarkFileCandidate>& candidates,
                const std::optional<std::filesystem::path>& requiredPhrasesURL,
                const std::optional<std::filesystem::path>& forbiddenPhrasesURL,
                const std::optional<std::filesystem::path>& domainTermsURL,
                const std::optional<std::filesystem::path>& candidateReplacementsURL,
                std::optional<double> durationOverride, qsizetype repeatedNGramSize);

// Reads a suite manifest and each of its fixture manifests and reports which
// benchmark roles they cover.
TranscriptionQualityFixtureSuiteCoverageReport
fixtureSuiteCoverageReport(const std::filesystem::path& suiteURL);

} // namespace velmora::TranscriptionQualityBenchmark
