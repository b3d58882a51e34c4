/*
 * Exercises the import of a public fixture plan into a folder of manifests, reference texts and a
 * suite file. Plans are built in memory and handed over either as a decoded object or as a file,
 * and each test works in its own temporary folder. Besides names, trimming and roles, the tests
 * fix the order of the work: the plan is decoded and checked for emptiness first, then fixtures
 * are written one after another, and the suite comes last. That order decides what remains on disk
 * after a failure. The results are also read back through the benchmark itself, so importer and
 * reader must agree.
 */
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmark.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkTextRenderer.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureManifest.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityPublicFixtureImportError.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityPublicFixtureImporter.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCoreTests/Benchmark/BenchmarkTestFolder.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using nlohmann::json;
using test::BenchmarkTestFolder;
using ImportError = TranscriptionQualityPublicFixtureImportError;
namespace Importer = TranscriptionQualityPublicFixtureImporter;

// Shared by all imports here; being const, it carries no changes from one test to the next.
const FileOperations files;

// A valid plan entry with deliberate blanks around the audio path and the reference text, so that
// a successful import also shows the trimming. The id goes into the path unchanged, spaces and "#"
// included. Without a second argument the source names no roles.
json record(const std::string& id, const json& roles = json::array()) {
    return {{"id", id},
            {"audioPath", "  clips/" + id + ".wav "},
            {"referenceText", "\n  Hello there, general.  \n\n"},
            {"durationSeconds", 4.5},
            {"tags", {"public"}},
            {"domainTerms", {"general"}},
            {"requiredAnchors", {{{"text", "hello there"}, {"severity", "warning"}}}},
            {"forbiddenAnchors", json::array()},
            {"knownHazards", json::array()},
            {"source",
             {{"datasetID", "ds"},
              {"sourceURL", "https://example.org/ds"},
              {"license", "CC0"},
              {"benchmarkRoles", roles}}}};
}

// Decodes a plan in memory for tests that need no plan file. Text that Qt cannot parse would give
// an empty object here, so the mistake would show up as missing fields rather than as a syntax
// error.
TranscriptionQualityPublicFixtureImportPlan plan(const json& document) {
    return TranscriptionQualityPublicFixtureImportPlan::fromJson(
        QJsonDocument::fromJson(QByteArray::fromStdString(document.dump())).object());
}

// Every object's keys, at every level, stand in ascending order in the text
// as written, and no value is null.
void expectSortedKeysAndNoNull(const nlohmann::ordered_json& value) {
    // A fatal assertion returns from this call alone; the callers further up go on with the
    // remaining members.
    ASSERT_FALSE(value.is_null());
    if (value.is_object()) {
        std::string previous;
        for (const auto& [key, member] : value.items()) {
            EXPECT_LT(previous, key);
            previous = key;
            expectSortedKeysAndNoNull(member);
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            expectSortedKeysAndNoNull(element);
        }
    }
}

void expectSortedKeysAndNoNull(const std::string& text) {
    expectSortedKeysAndNoNull(nlohmann::ordered_json::parse(text));
}

// Letters and digits of any script, "_", "." and "-" are kept; a run of other characters becomes
// one dash, and neighbouring dashes merge, so "a - - b" gives "a-b". Dots and dashes are then
// stripped from both ends, while underscores stay. If nothing is left, as with "../" or an empty
// id, the stem is "fixture".
TEST(TranscriptionQualityPublicFixtureImporterTest, SanitizedFileStems) {
    const struct {
        QString id;
        QString stem;
    } cases[] = {
        {QStringLiteral("My Clip #1"), QStringLiteral("My-Clip-1")},
        {QStringLiteral("a/b"), QStringLiteral("a-b")},
        {QStringLiteral("a:b"), QStringLiteral("a-b")},
        {QStringLiteral("../"), QStringLiteral("fixture")},
        {QString(), QStringLiteral("fixture")},
        {QStringLiteral("_x.y_"), QStringLiteral("_x.y_")},
        {QStringLiteral(".-a--b-."), QStringLiteral("a-b")},
        {QStringLiteral("a - - b"), QStringLiteral("a-b")},
        {QStringLiteral("Übung 東京 ²"), QStringLiteral("Übung-東京-²")},
        {QStringLiteral("x👍y"), QStringLiteral("x-y")},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Importer::sanitizedFileStem(testCase.id), testCase.stem)
            << testCase.id.toStdString();
    }
}

TEST(TranscriptionQualityPublicFixtureImporterTest, WritesManifestsReferencesAndSuite) {
    BenchmarkTestFolder folder;
    // Neither folder level is created by the test, so the importer has to make the whole path.
    const auto output = folder.path("out/nested");
    json absolute = record("Clip #2", {"noisy", "accented"});
    absolute["audioPath"] = "/data/a.wav";
    absolute["language"] = "en";
    const auto planFile =
        folder.writeJson("plan.json", {{"suiteID", "public-1"},
                                       {"requiredBenchmarkRoles", json::array()},
                                       {"fixtures", {record("My Clip #1", {"noisy"}), absolute}}});

    const auto result = Importer::importFixtures(planFile, output, files);
    EXPECT_EQ(result.suiteURL, output / "suite.json");
    ASSERT_EQ(result.fixtureManifestURLs.size(), 2u);
    EXPECT_EQ(result.fixtureManifestURLs[0], output / "fixtures" / "My-Clip-1.json");
    // File names come from the stem, not from the id: "Clip #2" becomes "Clip-2".
    EXPECT_EQ(result.referenceTranscriptURLs[1], output / "references" / "Clip-2.official.txt");
    // Blanks and line breaks around the reference are removed and exactly one newline is put at
    // the end; the suite file, checked below, ends without one.
    EXPECT_EQ(BenchmarkTestFolder::read(result.referenceTranscriptURLs[0]),
              "Hello there, general.\n");

    const std::string manifestText = BenchmarkTestFolder::read(result.fixtureManifestURLs[0]);
    expectSortedKeysAndNoNull(manifestText);
    const json manifest = json::parse(manifestText);
    EXPECT_EQ(manifest["id"], "My Clip #1");
    // Manifests lie one level below the output folder, so a relative audio path is trimmed and
    // given a leading "../". The file name keeps its original spelling, since it refers to an
    // existing clip and not to a generated file. An absolute path is copied unchanged, as the
    // second manifest shows.
    EXPECT_EQ(manifest["audioPath"], "../clips/My Clip #1.wav");
    EXPECT_EQ(manifest["referencePath"], "../references/My-Clip-1.official.txt");
    EXPECT_EQ(manifest["durationSeconds"], 4.5);
    EXPECT_FALSE(manifest.contains("language"));
    EXPECT_EQ(manifest["source"]["notes"], json::array());
    EXPECT_EQ(manifest["source"]["sourceURL"], "https://example.org/ds");
    const json second = json::parse(BenchmarkTestFolder::read(result.fixtureManifestURLs[1]));
    EXPECT_EQ(second["audioPath"], "/data/a.wav");
    EXPECT_EQ(second["language"], "en");

    const std::string suiteText = BenchmarkTestFolder::read(result.suiteURL);
    EXPECT_NE(suiteText.back(), '\n');
    expectSortedKeysAndNoNull(suiteText);
    const json suite = json::parse(suiteText);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(suite,
              (json{{"fixtureManifests", {"fixtures/My-Clip-1.json", "fixtures/Clip-2.json"}},
                    {"id", "public-1"},
                    {"requiredBenchmarkRoles", {"accented", "noisy"}}}));
    EXPECT_EQ(result.suiteManifest.requiredBenchmarkRoles,
              (QStringList{QStringLiteral("accented"), QStringLiteral("noisy")}));

    // What was written is a suite the benchmark reads back.
    const auto coverage =
        TranscriptionQualityBenchmark::fixtureSuiteCoverageReport(result.suiteURL);
    EXPECT_TRUE(coverage.isComplete());
    // The ids are the original ones, not the stems, and they come back sorted: the plan lists "My
    // Clip #1" first.
    EXPECT_EQ(coverage.fixtureIDsByRole.value(QStringLiteral("noisy")),
              (QStringList{QStringLiteral("Clip #2"), QStringLiteral("My Clip #1")}));
    const auto paths =
        TranscriptionQualityFixtureManifest::fromJson(
            QJsonDocument::fromJson(QByteArray::fromStdString(manifest.dump())).object())
            .resolvedPaths(result.fixtureManifestURLs[0]);
    // Resolving the written path cancels the added "../", so relative audio ends up under the
    // output folder.
    EXPECT_EQ(paths.audioURL, output / "clips" / "My Clip #1.wav");
    EXPECT_EQ(paths.referenceURL, result.referenceTranscriptURLs[0]);
}

// A role list that is not empty is taken over literally, order and repetition included, and
// nothing is derived or sorted. The summary prints the same list, or "none" when neither the plan
// nor the sources name a role.
TEST(TranscriptionQualityPublicFixtureImporterTest, GivenRolesAreCopiedAndSummaryPrinted) {
    BenchmarkTestFolder folder;
    const auto result =
        Importer::importFixtures(plan({{"suiteID", "s"},
                                       {"requiredBenchmarkRoles", {"b", "a", "b"}},
                                       {"fixtures", {record("one"), record("two")}}}),
                                 folder.root(), files);
    EXPECT_EQ(result.suiteManifest.requiredBenchmarkRoles,
              (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(TranscriptionQualityBenchmarkTextRenderer::render(result),
              QStringLiteral("Public ASR Fixture Import\nsuite: ") +
                  QString::fromStdString((folder.root() / "suite.json").string()) +
                  QStringLiteral("\nfixtures: 2\nreferences: 2\nrequired roles: b, a, b"));

    const auto noRoles =
        Importer::importFixtures(plan({{"suiteID", "s"},
                                       {"requiredBenchmarkRoles", json::array()},
                                       {"fixtures", {record("one"), record("two")}}}),
                                 folder.path("other"), files);
    const QStringList lines =
        TranscriptionQualityBenchmarkTextRenderer::render(noRoles).split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[2], QStringLiteral("fixtures: 2"));
    EXPECT_EQ(lines[4], QStringLiteral("required roles: none"));
}

// A valid fixture with the stem "a-b" comes first in each plan, followed by the spoiled one, so
// the failure strikes halfway through. The last two cases break two rules at once and thereby fix
// the order: stem first, then audio path, then reference text.
TEST(TranscriptionQualityPublicFixtureImporterTest, RefusesBadRecordsInCheckOrder) {
    const struct {
        const char* name;
        std::function<void(json&)> spoil;
        ImportError expected;
    } cases[] = {
        {"blank audio path", [](json& r) { r["audioPath"] = "   "; },
         ImportError::emptyAudioPath(QStringLiteral("late"))},
        {"blank reference", [](json& r) { r["referenceText"] = " \n\t "; },
         ImportError::emptyReferenceText(QStringLiteral("late"))},
        {"negative duration", [](json& r) { r["durationSeconds"] = -0.5; },
         ImportError::invalidDuration(QStringLiteral("late"))},
        {"blank audio before blank reference",
         [](json& r) {
             r["audioPath"] = "";
             r["referenceText"] = "";
         },
         ImportError::emptyAudioPath(QStringLiteral("late"))},
        {"stem taken before anything else",
         [](json& r) {
             // "a/b" and "a:b" are different ids but both become "a-b", so the second manifest
             // would overwrite the first. The error names the shared stem, whereas the other
             // errors name the fixture id.
             r["id"] = "a:b";
             r["audioPath"] = "";
         },
         ImportError::duplicateFixtureFileStem(QStringLiteral("a-b"))},
    };
    for (const auto& testCase : cases) {
        // A fresh folder for each case, because the counts below would otherwise include files
        // from the case before.
        BenchmarkTestFolder folder;
        json late = record("late");
        testCase.spoil(late);
        try {
            Importer::importFixtures(plan({{"suiteID", "s"},
                                           {"requiredBenchmarkRoles", json::array()},
                                           {"fixtures", {record("a/b"), late}}}),
                                     folder.root(), files);
            // Reached if the import returns normally; without it a case that raises no error could
            // pass unnoticed. An exception of another type is not caught and fails the test by
            // itself.
            ADD_FAILURE() << testCase.name << ": no error";
        } catch (const ImportError& error) {
            EXPECT_EQ(error, testCase.expected) << testCase.name;
            EXPECT_EQ(QString::fromUtf8(error.what()), testCase.expected.message());
        }
        // The first fixture's files stay; the failing one wrote nothing and
        // no suite was written.
        EXPECT_TRUE(std::filesystem::exists(folder.path("fixtures/a-b.json"))) << testCase.name;
        // The empty braces become a default directory iterator, which marks the end, so the
        // distance is the number of entries in the folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path("fixtures")), {}),
                  1)
            << testCase.name;
        EXPECT_FALSE(std::filesystem::exists(folder.path("suite.json"))) << testCase.name;
    }
    EXPECT_EQ(
        ImportError::duplicateFixtureFileStem(QStringLiteral("a-b")).message(),
        QStringLiteral("public fixture import plan maps more than one fixture to file stem 'a-b'"));
}

TEST(TranscriptionQualityPublicFixtureImporterTest,
     ZeroDurationIsAcceptedAndAnOlderSuiteSurvivesFailure) {
    BenchmarkTestFolder folder;
    json zero = record("zero");
    // Zero is the lowest accepted duration: the test above has -0.5 refused.
    zero["durationSeconds"] = 0;
    EXPECT_NO_THROW(Importer::importFixtures(
        plan({{"suiteID", "s"}, {"requiredBenchmarkRoles", json::array()}, {"fixtures", {zero}}}),
        folder.root(), files));
    // Keeps the text of the suite from the first import. The failing second import uses the same
    // folder and another suite id, so even a partly replaced file would differ. It survives
    // because the suite is written after all fixtures have succeeded.
    const std::string olderSuite = BenchmarkTestFolder::read(folder.path("suite.json"));
    json bad = record("bad");
    bad["referenceText"] = "";
    EXPECT_THROW(Importer::importFixtures(plan({{"suiteID", "new"},
                                                {"requiredBenchmarkRoles", json::array()},
                                                {"fixtures", {bad}}}),
                                          folder.root(), files),
                 ImportError);
    EXPECT_EQ(BenchmarkTestFolder::read(folder.path("suite.json")), olderSuite);
}

TEST(TranscriptionQualityPublicFixtureImporterTest, EmptyOrMalformedPlans) {
    BenchmarkTestFolder folder;
    try {
        Importer::importFixtures(
            folder.writeJson("plan.json", {{"suiteID", "s"},
                                           {"requiredBenchmarkRoles", json::array()},
                                           {"fixtures", json::array()}}),
            folder.path("out"), files);
        ADD_FAILURE() << "an empty plan imported";
    } catch (const ImportError& error) {
        EXPECT_EQ(error, ImportError::emptyPlan());
    }
    // An empty plan is refused before the output folder is created, so a failed import of this
    // kind leaves no trace.
    EXPECT_FALSE(std::filesystem::exists(folder.path("out")));

    // A plan entry must have a source, although a fixture manifest may go without one.
    json withoutSource = record("x");
    withoutSource.erase("source");
    for (const json& document : {json{{"suiteID", "s"}, {"requiredBenchmarkRoles", json::array()}},
                                 json{{"suiteID", "s"},
                                      {"requiredBenchmarkRoles", json::array()},
                                      {"fixtures", {withoutSource}}},
                                 json{{"suiteID", nullptr},
                                      {"requiredBenchmarkRoles", json::array()},
                                      {"fixtures", {record("x")}}}}) {
        // These plans fail while being decoded, hence the reader's error type and not the
        // importer's own. Decoding covers the whole plan before anything is written, so the output
        // folder must still be missing after all three.
        EXPECT_THROW(Importer::importFixtures(folder.writeJson("bad.json", document),
                                              folder.path("out"), files),
                     JsonReadError);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path("out")));
}

} // namespace
} // namespace velmora
