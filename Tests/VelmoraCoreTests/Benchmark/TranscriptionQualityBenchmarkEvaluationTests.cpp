/*
 * Checks transcript scoring end to end, from two strings in memory up to a suite of fixtures on
 * disk. The first tests call evaluate directly; the rest write small files into a folder, pass
 * their paths to evaluateFiles, evaluateFixture or fixtureSuiteCoverageReport, and inspect the
 * returned reports. A file run reads phrase lists, then replacements, then the reference and the
 * candidates, and a failure at one of these steps ends it with an exception instead of a partial
 * result. The texts are kept to a few words so that the expected rates can be worked out by hand.
 */
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmark.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Benchmark/BenchmarkTestFolder.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using nlohmann::json;
using test::BenchmarkTestFolder;
using Candidates = std::vector<TranscriptionQualityBenchmarkFileCandidate>;
namespace Benchmark = TranscriptionQualityBenchmark;

// Both texts reduce to the same six words, hello world it s dr smith, so case, punctuation, the
// apostrophe and the run of spaces cost nothing in either rate. With no domain terms there is
// nothing to divide by, and recall stays empty instead of becoming 0 or 1.
TEST(TranscriptionQualityBenchmarkEvaluateTest, CandidateEqualAfterNormalisationScoresZero) {
    const auto report =
        Benchmark::evaluate(QStringLiteral("Hello, world. It's Dr. Smith!"),
                            QStringLiteral("hello   WORLD it s dr smith"), 10,
                            {QStringLiteral("dr smith")}, {QStringLiteral("goodbye")}, {}, 3);
    EXPECT_EQ(report.wordErrorRate, 0.0);
    EXPECT_EQ(report.characterErrorRate, 0.0);
    EXPECT_TRUE(report.alignmentReport.droppedSpans.empty());
    EXPECT_TRUE(report.alignmentReport.hallucinationSpans.empty());
    EXPECT_TRUE(report.missingRequiredPhrases.isEmpty());
    EXPECT_TRUE(report.presentForbiddenPhrases.isEmpty());
    EXPECT_EQ(report.domainTermRecall, std::nullopt);
    EXPECT_EQ(report.qualityReport.state, TranscriptQualityState::good);
    EXPECT_TRUE(report.passesLongFormIntegrityGate());
}

// Matching ignores case, yet the lists hand back the caller's spelling. An entry without a single
// word can never be found: "?!" is therefore reported as missing, while "--" is not reported as
// present. Domain terms count with their repeats: foo, foo and bar give two hits out of three, so
// recall is 2/3 and not 1/2.
TEST(TranscriptionQualityBenchmarkEvaluateTest, PhraseListsKeepTheCallersTexts) {
    const auto report = Benchmark::evaluate(
        QStringLiteral("foo bar"), QStringLiteral("we deployed foo, then thanks for watching"), 0,
        {QStringLiteral("Deployed foo"), QStringLiteral("?!"), QStringLiteral("rollback")},
        {QStringLiteral("Thanks for watching"), QStringLiteral("--")},
        {QStringLiteral("foo"), QStringLiteral("foo"), QStringLiteral("bar")}, 2);
    EXPECT_EQ(report.missingRequiredPhrases,
              (QStringList{QStringLiteral("?!"), QStringLiteral("rollback")}));
    EXPECT_EQ(report.presentForbiddenPhrases, QStringList{QStringLiteral("Thanks for watching")});
    EXPECT_EQ(report.missingDomainTerms, QStringList{QStringLiteral("bar")});
    // The assertion has to stop the test when recall is empty, because the next line dereferences
    // it.
    ASSERT_TRUE(report.domainTermRecall.has_value());
    EXPECT_DOUBLE_EQ(*report.domainTermRecall, 2.0 / 3.0);
}

// White space alone yields no words, so both reference words count as deletions and the word rate
// is 2 / 2. The state differs from that of a looping text: an empty result is a processing
// failure, not a likely broken transcript.
TEST(TranscriptionQualityBenchmarkEvaluateTest, EmptyCandidateFailsProcessingAndTheGate) {
    const auto report =
        Benchmark::evaluate(QStringLiteral("a b"), QStringLiteral("  \n"), 0, {}, {}, {}, 2);
    EXPECT_EQ(report.qualityReport.state, TranscriptQualityState::processingFailed);
    EXPECT_EQ(report.wordErrorRate, 1.0);
    EXPECT_EQ(report.characterErrorRate, 1.0);
    EXPECT_FALSE(report.passesLongFormIntegrityGate());
}

// The sentence has 8 words, so four copies give 32 words and 30 runs of three. Only 8 of those
// runs are distinct, which leaves 22 repeats and a density of about 0.73, far above the 0.12 that
// the gate still accepts.
TEST(TranscriptionQualityBenchmarkEvaluateTest, LoopingCandidateIsLikelyBroken) {
    const QString sentence = QStringLiteral("The meeting will start again in a moment. ");
    const auto report = Benchmark::evaluate(sentence, sentence.repeated(4), 0, {}, {}, {}, 3);
    EXPECT_EQ(report.qualityReport.state, TranscriptQualityState::likelyBroken);
    EXPECT_GT(report.repeatedNGramDensity, 0.12);
    EXPECT_FALSE(report.passesLongFormIntegrityGate());
}

class TranscriptionQualityBenchmarkFilesTest : public testing::Test {
protected:
    // GoogleTest constructs a new fixture object for each test, so this member is built afresh and
    // no test depends on files that another one wrote through it.
    BenchmarkTestFolder folder;

    // Writes the transcript, and a run profile beside it when one is given; otherwise
    // runProfileURL stays empty. The name serves as both label and file stem, so calling this
    // twice with one name in a test would write to the same path.
    TranscriptionQualityBenchmarkFileCandidate
    candidate(const std::string& name, const std::string& text,
              std::optional<json> profile = std::nullopt) {
        TranscriptionQualityBenchmarkFileCandidate result{
            QString::fromStdString(name), folder.write(name + ".txt", text), {}};
        if (profile) {
            result.runProfileURL = folder.writeJson(name + ".profile.json", *profile);
        }
        return result;
    }

    // Gives a candidate a label that differs from its file stem. This is how two candidates can
    // share a label while still pointing at different transcripts. The argument is a copy, so the
    // caller's candidate keeps its label.
    static TranscriptionQualityBenchmarkFileCandidate
    relabelled(TranscriptionQualityBenchmarkFileCandidate candidate, const char* label) {
        candidate.label = QString::fromUtf8(label);
        return candidate;
    }

    // A complete profile that the reader accepts; tests remove a key from it to provoke a read
    // error. The two durations are chosen for a simple real-time factor: 30 / 60 = 0.5.
    static json profile() {
        return {{"id", "run-1"},
                {"engine", "whisper"},
                {"preprocessing", json::array()},
                {"decodeParameters", json::object()},
                {"postRepair", json::array()},
                {"wallSeconds", 30},
                {"audioSeconds", 60}};
    }
};

// Reports come back in the order of the candidates, and a repeated label neither merges nor
// replaces entries: the first and third are both called "first" and both remain. The second
// candidate has no profile, so its report has none either.
TEST_F(TranscriptionQualityBenchmarkFilesTest, EvaluatesEachCandidateInOrder) {
    const auto reference = folder.write("reference.txt", "alpha beta gamma");
    const Candidates candidates{candidate("first", "alpha beta gamma", profile()),
                                candidate("second", "alpha gamma"),
                                relabelled(candidate("third", "alpha"), "first")};
    // evaluateFiles takes the phrase lists and replacements either in memory, as here, or as paths
    // to files. The explicit QStringList and QMap types make it plain which form is meant, where a
    // bare {} could fit both.
    const auto reports =
        Benchmark::evaluateFiles(reference, candidates, 5, QStringList{}, QStringList{},
                                 QStringList{}, QMap<QString, QString>{}, 2);
    // Must be an assertion, since the lines below index up to element 2.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].label, QStringLiteral("first"));
    EXPECT_EQ(reports[0].transcriptURL, candidates[0].transcriptURL);
    ASSERT_TRUE(reports[0].runProfile.has_value());
    EXPECT_EQ(reports[0].runProfile->realTimeFactor(), 0.5);
    EXPECT_EQ(reports[0].report.wordErrorRate, 0.0);
    EXPECT_FALSE(reports[1].runProfile.has_value());
    // A span holds the text, the index of its first word and its word count: beta is word 1 of the
    // reference, counted from zero, and stands alone.
    EXPECT_EQ(reports[1].report.alignmentReport.droppedSpans,
              (std::vector<TranscriptionAlignmentSpan>{{QStringLiteral("beta"), 1, 1}}));
    EXPECT_EQ(reports[2].label, QStringLiteral("first"));
}

// An empty candidate list gives an empty result, but it does not skip the reading: a reference
// path that does not exist still throws.
TEST_F(TranscriptionQualityBenchmarkFilesTest, NoCandidatesStillReadsTheReference) {
    EXPECT_TRUE(Benchmark::evaluateFiles(folder.write("r.txt", "x"), {}, 0, QStringList{},
                                         QStringList{}, QStringList{}, {}, 2)
                    .empty());
    EXPECT_THROW(Benchmark::evaluateFiles(folder.path("missing.txt"), {}, 0, QStringList{},
                                          QStringList{}, QStringList{}, {}, 2),
                 PlatformError);
}

// Without replacements, cat against dog is one substitution in three words, hence 1/3. With cat
// mapped to dog the texts agree and the rate drops to 0.
TEST_F(TranscriptionQualityBenchmarkFilesTest, ReplacementsRunTheTextProcessorOnlyWhenGiven) {
    const auto reference = folder.write("reference.txt", "see the dog");
    // Extra white space is tidied by the text processor; the spacing is
    // invisible to the word rule, so the replacement is what tells.
    const Candidates candidates{candidate("c", "  see   the cat  ")};
    const auto untouched = Benchmark::evaluateFiles(reference, candidates, 0, QStringList{},
                                                    QStringList{}, QStringList{}, {}, 2);
    EXPECT_DOUBLE_EQ(untouched[0].report.wordErrorRate, 1.0 / 3.0);
    const auto replaced = Benchmark::evaluateFiles(
        reference, candidates, 0, QStringList{}, QStringList{}, QStringList{},
        {{QStringLiteral("cat"), QStringLiteral("dog")}}, 2);
    EXPECT_EQ(replaced[0].report.wordErrorRate, 0.0);
}

// The key does not occur in the text, so the map changes no word itself; being non-empty is enough
// to switch the text processor on. It reduces the four copies to one before scoring, which is why
// the state turns good and the rate is 0. Unprocessed, the 24 surplus words would count as
// insertions against a reference of 8.
TEST_F(TranscriptionQualityBenchmarkFilesTest,
       NonEmptyReplacementMapCollapsesLoopsBeforeTheAnalyzer) {
    const std::string sentence = "The meeting will start again in a moment. ";
    const auto reference = folder.write("reference.txt", sentence);
    const Candidates candidates{candidate("c", sentence + sentence + sentence + sentence)};
    const auto raw = Benchmark::evaluateFiles(reference, candidates, 0, QStringList{},
                                              QStringList{}, QStringList{}, {}, 3);
    EXPECT_EQ(raw[0].report.qualityReport.state, TranscriptQualityState::likelyBroken);
    const auto cleaned = Benchmark::evaluateFiles(
        reference, candidates, 0, QStringList{}, QStringList{}, QStringList{},
        {{QStringLiteral("never-present"), QStringLiteral("x")}}, 3);
    EXPECT_EQ(cleaned[0].report.qualityReport.state, TranscriptQualityState::good);
    EXPECT_EQ(cleaned[0].report.wordErrorRate, 0.0);
}

// Heading lines that start with # and blank lines are skipped, and the space around an entry is
// dropped. The U+2028 after gamma must go as well: missing phrases are returned as written in the
// list, so a leftover separator would show up in the expected "gamma". In the domain list alpha
// counts twice, giving a recall of 2/3.
TEST_F(TranscriptionQualityBenchmarkFilesTest, PhraseListFilesFollowTheLineRules) {
    const auto reference = folder.write("reference.txt", "alpha beta");
    const auto required =
        folder.write("required.txt", "# names\n\n  alpha beta  \r\ngamma\u2028\n");
    const auto requiredLf = folder.write("required-lf.txt", "# names\n\n  alpha beta  \ngamma\n");
    const auto domain = folder.write("domain.txt", "alpha\r\nalpha\r\ndelta");
    const Candidates candidates{candidate("c", "alpha beta")};
    const auto reports = Benchmark::evaluateFiles(reference, candidates, 0, required, std::nullopt,
                                                  domain, std::nullopt, 2);
    EXPECT_EQ(reports[0].report.missingRequiredPhrases, QStringList{QStringLiteral("gamma")});
    EXPECT_EQ(reports[0].report.missingDomainTerms, QStringList{QStringLiteral("delta")});
    EXPECT_DOUBLE_EQ(*reports[0].report.domainTermRecall, 2.0 / 3.0);
    // Comparing whole reports shows that CRLF and LF files lead to the same result, beyond the
    // fields checked above.
    EXPECT_EQ(Benchmark::evaluateFiles(reference, candidates, 0, requiredLf, std::nullopt, domain,
                                       std::nullopt, 2),
              reports);

    // A list that is not given acts as an empty one: nothing is missing, and recall has no value.
    const auto none = Benchmark::evaluateFiles(reference, candidates, 0, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, 2);
    EXPECT_TRUE(none[0].report.missingRequiredPhrases.isEmpty());
    EXPECT_EQ(none[0].report.domainTermRecall, std::nullopt);
}

// The exception type tells which input was read first. Where two inputs are bad, they are chosen
// to fail with different types, so changing the reading order would make these checks fail.
TEST_F(TranscriptionQualityBenchmarkFilesTest, FirstFailureInReadingOrderEndsTheRun) {
    const auto reference = folder.write("reference.txt", "alpha");
    const auto missingReference = folder.path("no-reference.txt");
    // Valid JSON, but the value is a number where a replacement text is needed, so this fails as a
    // JsonReadError and not as a file error.
    const auto badReplacements = folder.write("replacements.json", R"({"a": 1})");
    const auto goodReplacements = folder.write("good-replacements.json", R"({"a": "b"})");
    // The byte 0xC3 opens a two-byte UTF-8 sequence and nothing follows it, so the file exists but
    // cannot be decoded.
    const auto invalidText = folder.write("invalid.txt", "caf\xc3");
    const auto missingList = folder.path("no-list.txt");

    // The replacement file fails before the reference is read.
    EXPECT_THROW(Benchmark::evaluateFiles(missingReference, {}, 0, std::nullopt, std::nullopt,
                                          std::nullopt, badReplacements, 2),
                 JsonReadError);
    // The lists come before the replacement file.
    EXPECT_THROW(Benchmark::evaluateFiles(reference, {}, 0, std::nullopt, missingList, std::nullopt,
                                          badReplacements, 2),
                 PlatformError);
    EXPECT_THROW(Benchmark::evaluateFiles(reference, {}, 0, invalidText, std::nullopt, std::nullopt,
                                          std::nullopt, 2),
                 PlatformError);

    // The first candidate is fine and the second lacks a required key. The exception shows that
    // one bad profile discards the whole run, including reports for earlier candidates.
    json brokenProfile = profile();
    brokenProfile.erase("engine");
    const Candidates laterFails{candidate("good", "alpha", profile()),
                                candidate("bad", "alpha", brokenProfile)};
    EXPECT_THROW(Benchmark::evaluateFiles(reference, laterFails, 0, std::nullopt, std::nullopt,
                                          std::nullopt, goodReplacements, 2),
                 JsonReadError);
    // The second entry reuses a transcript that exists, which leaves the absent profile as the
    // sole cause of the failure.
    Candidates missingProfile{candidate("good", "alpha")};
    missingProfile.push_back({QStringLiteral("gone"), missingProfile[0].transcriptURL,
                              folder.path("gone.profile.json")});
    EXPECT_THROW(Benchmark::evaluateFiles(reference, missingProfile, 0, std::nullopt, std::nullopt,
                                          std::nullopt, std::nullopt, 2),
                 PlatformError);
    const Candidates invalidCandidate{{QStringLiteral("bad"), invalidText, {}}};
    EXPECT_THROW(Benchmark::evaluateFiles(reference, invalidCandidate, 0, std::nullopt,
                                          std::nullopt, std::nullopt, std::nullopt, 2),
                 PlatformError);
}

// Builds a manifest meant to be written into the fixtures folder, since its audio and reference
// paths climb one level up from there. A null roles value leaves out the whole "source" object,
// not just its roles.
json fixtureManifest(const std::string& id, const json& roles) {
    // nlohmann::json turns a brace list into an object only if every element is a pair that starts
    // with a string. So {"Kestrel"} becomes an array of one text, while the anchors become an
    // array of two objects.
    json manifest{{"id", id},
                  {"audioPath", "../audio/" + id + ".wav"},
                  {"referencePath", "../references/" + id + ".txt"},
                  {"durationSeconds", 3},
                  {"tags", json::array()},
                  {"domainTerms", {"Kestrel"}},
                  {"requiredAnchors",
                   {{{"text", "hello there"}, {"severity", "info"}},
                    {{"text", "general"}, {"severity", "critical"}}}},
                  {"forbiddenAnchors", {"thanks for watching"}},
                  {"knownHazards", json::array()}};
    if (!roles.is_null()) {
        manifest["source"] = {
            {"datasetID", "ds"}, {"sourceURL", "u"}, {"license", "l"}, {"benchmarkRoles", roles}};
    }
    return manifest;
}

// The manifest supplies the reference, anchors and terms, and the extra list is added to its
// anchors instead of replacing them: "hello there" and "general" are found, "missing words" is
// not. Kestrel is the single domain term and is absent, so recall is 0 / 1.
TEST_F(TranscriptionQualityBenchmarkFilesTest, FixtureSuppliesReferenceAnchorsAndTerms) {
    folder.write("references/f1.txt", "hello there general kestrel");
    const auto manifest = folder.writeJson("fixtures/f1.json", fixtureManifest("f1", nullptr));
    const auto extraRequired = folder.write("required.txt", "missing words\n");
    const Candidates candidates{candidate("c", "Hello there, General. Thanks for watching!")};
    const auto reports = Benchmark::evaluateFixture(
        manifest, candidates, extraRequired, std::nullopt, std::nullopt, std::nullopt, 99.0, 2);
    ASSERT_EQ(reports.size(), 1u);
    const auto& report = reports[0].report;
    EXPECT_EQ(report.missingRequiredPhrases, QStringList{QStringLiteral("missing words")});
    EXPECT_EQ(report.presentForbiddenPhrases, QStringList{QStringLiteral("thanks for watching")});
    EXPECT_EQ(report.missingDomainTerms, QStringList{QStringLiteral("Kestrel")});
    EXPECT_EQ(report.domainTermRecall, 0.0);
    // Leaving out the 99.0 passed above gives equal reports, so that value does not show in them.
    EXPECT_EQ(Benchmark::evaluateFixture(manifest, candidates, extraRequired, std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt, 2),
              reports);

    // The key is present but null, and the reader rejects this instead of treating it as an empty
    // list.
    json broken = fixtureManifest("f2", nullptr);
    broken["tags"] = nullptr;
    EXPECT_THROW(Benchmark::evaluateFixture(folder.writeJson("fixtures/f2.json", broken),
                                            candidates, std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt, 2),
                 JsonReadError);
}

// The suite names f2 before f1 and f2 repeats its role, yet the IDs for accent come out as f1, f2,
// each once. Required roles keep their order and repeats, so the uncovered noise is listed as
// missing twice. A covered role need not be required, as extra shows. Relative manifest paths
// start from the folder of the suite file.
TEST_F(TranscriptionQualityBenchmarkFilesTest, SuiteCoverage) {
    folder.writeJson("fixtures/f1.json", fixtureManifest("f1", {"accent", "extra"}));
    folder.writeJson("fixtures/f2.json", fixtureManifest("f2", {"accent", "accent"}));
    folder.writeJson("fixtures/f3.json", fixtureManifest("f3", nullptr));
    const auto suite = folder.writeJson(
        "suites/suite.json", {{"id", "suite-1"},
                              {"requiredBenchmarkRoles", {"noise", "accent", "noise"}},
                              {"fixtureManifests",
                               {"../fixtures/f2.json", folder.path("fixtures/f1.json").string(),
                                "../fixtures/f3.json"}}});
    const auto report = Benchmark::fixtureSuiteCoverageReport(suite);
    EXPECT_EQ(report.suiteID, QStringLiteral("suite-1"));
    EXPECT_EQ(report.requiredRoles, (QStringList{QStringLiteral("noise"), QStringLiteral("accent"),
                                                 QStringLiteral("noise")}));
    EXPECT_EQ(report.coveredRoles,
              (QStringList{QStringLiteral("accent"), QStringLiteral("extra")}));
    EXPECT_EQ(report.missingRoles, (QStringList{QStringLiteral("noise"), QStringLiteral("noise")}));
    EXPECT_EQ(report.fixtureIDsByRole.value(QStringLiteral("accent")),
              (QStringList{QStringLiteral("f1"), QStringLiteral("f2")}));
    EXPECT_EQ(report.fixtureIDsByRole.value(QStringLiteral("extra")),
              QStringList{QStringLiteral("f1")});
    // Two entries, accent and extra: noise gets no empty entry although it is required, and f3,
    // which has no source, adds nothing.
    EXPECT_EQ(report.fixtureIDsByRole.size(), 2);
    EXPECT_FALSE(report.isComplete());

    const auto empty = Benchmark::fixtureSuiteCoverageReport(folder.writeJson(
        "suites/empty.json",
        {{"id", "e"}, {"requiredBenchmarkRoles", {"a"}}, {"fixtureManifests", json::array()}}));
    EXPECT_TRUE(empty.coveredRoles.isEmpty());
    EXPECT_EQ(empty.missingRoles, QStringList{QStringLiteral("a")});

    // One readable manifest does not save the suite: the second path names no file, and the call
    // throws instead of reporting partial coverage.
    const auto broken =
        folder.writeJson("suites/broken.json",
                         {{"id", "b"},
                          {"requiredBenchmarkRoles", json::array()},
                          {"fixtureManifests", {"../fixtures/f1.json", "../fixtures/none.json"}}});
    EXPECT_THROW(Benchmark::fixtureSuiteCoverageReport(broken), PlatformError);
}

} // namespace
} // namespace velmora
