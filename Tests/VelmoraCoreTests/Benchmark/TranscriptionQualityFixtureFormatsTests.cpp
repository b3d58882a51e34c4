/*
 * Pins down the JSON formats of fixture manifests, their sources, suite manifests and run
 * profiles: which fields are required, which may be absent, and what is written back. Test
 * documents are built with nlohmann-json, turned into text and read by the code under test through
 * Qt; written records go the opposite way, so two independent libraries must agree on the format.
 * Most tests start from a complete valid document and change one detail, which makes that detail
 * the cause of the outcome. Path resolution and the real-time factor are checked on the decoded
 * records.
 */
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkJson.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureManifest.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureSuiteManifest.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityRunProfile.h"
#include "VelmoraCore/Support/JsonReadError.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace velmora {
namespace {

namespace Json = TranscriptionQualityBenchmarkJson;
using nlohmann::json;

// Bridges the two JSON libraries by way of text, so the code under test meets real serialized
// input. The value has to be a JSON object, since parseObject throws for other kinds.
QJsonObject object(const json& value) {
    return Json::parseObject(QByteArray::fromStdString(value.dump()));
}

// What a record writes, as nlohmann-json reads it.
json written(const QJsonObject& record) {
    return json::parse(Json::encoded(record).toStdString());
}

// Holds a valid value for each required field, plus two deliberate oddities: a source address that
// is not a URL, which has to be kept as plain text, and an unknown key, which has to be tolerated.
// Each call returns a fresh document, so a test can spoil its copy freely.
json fullManifest() {
    return {
        {"id", "f1"},
        {"audioPath", "../audio/a.wav"},
        {"referencePath", "ref.txt"},
        {"durationSeconds", 12},
        {"tags", {"long"}},
        {"language", "en"},
        {"domainTerms", {"Kubernetes"}},
        {"requiredAnchors", {{{"text", "hello"}, {"severity", "critical"}}}},
        {"forbiddenAnchors", {"thanks for watching"}},
        {"knownHazards", {"music"}},
        {"source",
         {{"datasetID", "ds"},
          {"sourceURL", "not a url"},
          {"license", "CC-BY"},
          {"benchmarkRoles", {"noisy"}}}},
        {"ignored", 1},
    };
}

// Decodes the full document, then compares the written form with the input as a whole, so a field
// lost in either direction shows up even if it has no expectation of its own.
TEST(TranscriptionQualityFixtureManifestTest, DecodesEveryFieldAndWritesItBack) {
    const TranscriptionQualityFixtureManifest manifest =
        TranscriptionQualityFixtureManifest::fromJson(object(fullManifest()));
    EXPECT_EQ(manifest.id, QStringLiteral("f1"));
    EXPECT_EQ(manifest.durationSeconds, 12.0);
    EXPECT_EQ(manifest.language, QStringLiteral("en"));
    ASSERT_EQ(manifest.requiredAnchors.size(), 1);
    EXPECT_EQ(manifest.requiredAnchors[0].severity, TranscriptionQualityAnchorSeverity::critical);
    ASSERT_TRUE(manifest.source.has_value());
    EXPECT_EQ(manifest.source->benchmarkRoles, QStringList{QStringLiteral("noisy")});

    json expected = fullManifest();
    // Unknown keys are dropped on reading and do not return on writing.
    expected.erase("ignored");
    // The input has no notes, but the source writes its lists even when they are empty, so the
    // output gains an empty array.
    expected["source"]["notes"] = json::array();
    EXPECT_EQ(written(manifest.toJson()), expected);
    EXPECT_EQ(TranscriptionQualityFixtureManifest::fromJson(manifest.toJson()), manifest);
}

TEST(TranscriptionQualityFixtureManifestTest, AbsentOptionalsAreLeftOutWhenWritten) {
    json document = fullManifest();
    document.erase("language");
    // One optional is removed and the other set to null: both forms must read as absent, and
    // neither may come back as a null on writing.
    document["source"] = nullptr;
    const auto manifest = TranscriptionQualityFixtureManifest::fromJson(object(document));
    EXPECT_FALSE(manifest.language.has_value());
    EXPECT_FALSE(manifest.source.has_value());
    const json out = written(manifest.toJson());
    EXPECT_FALSE(out.contains("language"));
    EXPECT_FALSE(out.contains("source"));
}

// Each case applies one change to a fresh full manifest and expects a JsonReadError. Together they
// show that required lists may be neither missing nor null, that numbers and texts are not
// converted into each other, and that required anchors are objects while forbidden ones are plain
// strings.
TEST(TranscriptionQualityFixtureManifestTest, RefusesMalformedDocuments) {
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
    };
    const std::vector<Case> cases{
        {"missing knownHazards",
         [](json& d) {
             d.erase("knownHazards");
         }},
        {"null tags",
         [](json& d) {
             d["tags"] = nullptr;
         }},
        {"null id",
         [](json& d) {
             d["id"] = nullptr;
         }},
        {"numeric id",
         [](json& d) {
             d["id"] = 5;
         }},
        {"duration as text",
         [](json& d) {
             d["durationSeconds"] = "12";
         }},
        {"anchor object among forbidden anchors",
         [](json& d) {
             d["forbiddenAnchors"] = {{{"text", "x"}, {"severity", "info"}}};
         }},
        {"plain string among required anchors",
         [](json& d) {
             d["requiredAnchors"] = {"x"};
         }},
        {"severity in other letter case",
         [](json& d) {
             // Severity names match by exact case: "critical" decodes, "Critical" does not.
             d["requiredAnchors"][0]["severity"] = "Critical";
         }},
        {"anchor without severity",
         [](json& d) {
             d["requiredAnchors"][0].erase("severity");
         }},
        {"null among tags",
         [](json& d) {
             d["tags"] = {"a", nullptr};
         }},
        {"source without license",
         [](json& d) {
             // A source may be left out entirely, but one that is present must be complete.
             d["source"].erase("license");
         }},
        {"language of the wrong type",
         [](json& d) {
             // Being optional excuses absence or null, not a wrong type; a number here must raise
             // an error instead of reading as no language.
             d["language"] = 3;
         }},
    };
    for (const Case& testCase : cases) {
        json document = fullManifest();
        testCase.spoil(document);
        EXPECT_THROW(TranscriptionQualityFixtureManifest::fromJson(object(document)), JsonReadError)
            << testCase.name;
    }
}

TEST(TranscriptionQualityFixtureManifestTest, DocumentsThatAreNoJsonObjectFail) {
    // In order: a truncated object, an array, a bare string, and an object whose text holds bytes
    // that are not valid UTF-8. The two in the middle are well-formed JSON and are refused for not
    // being objects.
    for (const QByteArray& data : {QByteArray("{\"id\": "), QByteArray("[1]"),
                                   QByteArray("\"text\""), QByteArray("{\"id\": \"\xff\xfe\"}")}) {
        EXPECT_THROW(Json::parseObject(data), JsonReadError) << data.toStdString();
    }
}

TEST(TranscriptionQualityFixtureManifestTest, NonFiniteDurationRefusesToBeWritten) {
    auto manifest = TranscriptionQualityFixtureManifest::fromJson(object(fullManifest()));
    for (const double duration :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        manifest.durationSeconds = duration;
        // JSON has no number for NaN or infinity, so writing must throw instead of putting
        // something else in their place. The values are set on the decoded record because no JSON
        // document could carry them in.
        EXPECT_THROW(Json::encoded(manifest.toJson()), std::invalid_argument);
    }
}

TEST(TranscriptionQualityFixtureSourceTest, ListsDefaultToEmptyAndAreAlwaysWritten) {
    const json minimal{{"datasetID", "ds"}, {"sourceURL", "u"}, {"license", "l"}};
    json nullLists = minimal;
    nullLists["benchmarkRoles"] = nullptr;
    nullLists["notes"] = nullptr;
    // For these two lists a missing key and a null mean the same, unlike the manifest's tags,
    // where null is an error. Absent optional texts such as "split" are left out on writing, while
    // empty lists are written as arrays.
    for (const json& document : {minimal, nullLists}) {
        const auto source = TranscriptionQualityFixtureSource::fromJson(object(document), {});
        EXPECT_TRUE(source.benchmarkRoles.isEmpty());
        EXPECT_TRUE(source.notes.isEmpty());
        const json out = written(source.toJson());
        EXPECT_EQ(out["benchmarkRoles"], json::array());
        EXPECT_EQ(out["notes"], json::array());
        EXPECT_FALSE(out.contains("split"));
        EXPECT_FALSE(out.contains("itemID"));
        EXPECT_FALSE(out.contains("speechStyle"));
    }
}

TEST(TranscriptionQualityFixtureManifestTest, ResolvesPathsAgainstTheManifestFolder) {
    TranscriptionQualityFixtureManifest manifest;
    manifest.referencePath = QStringLiteral("./refs/../refs/r.txt");
    const struct {
        QString audioPath;
        std::filesystem::path expected;
    } cases[] = {
        {QStringLiteral("../audio/a.wav"), "/data/audio/a.wav"},
        {QStringLiteral("/srv/a.wav"), "/srv/a.wav"},
        {QStringLiteral("~/a.wav"), "/data/fixtures/~/a.wav"},
        {QStringLiteral("clips/x/./y.wav"), "/data/fixtures/clips/x/y.wav"},
    };
    for (const auto& testCase : cases) {
        manifest.audioPath = testCase.audioPath;
        const auto paths = manifest.resolvedPaths("/data/fixtures/f1.json");
        // Compares texts because path equality would overlook a doubled separator.
        EXPECT_EQ(paths.audioURL.string(), testCase.expected.string());
        EXPECT_EQ(paths.referenceURL.string(), "/data/fixtures/refs/r.txt");
    }
}

// Suite entries are joined to the suite's folder as they stand: ".." stays in the result, order is
// kept, and the entry listed twice yields two equal paths. This differs from the audio and
// reference paths of a manifest, which are folded.
TEST(TranscriptionQualityFixtureSuiteManifestTest, EntriesResolveUnstandardised) {
    const auto suite = TranscriptionQualityFixtureSuiteManifest::fromJson(
        object({{"id", "s"},
                {"requiredBenchmarkRoles", json::array()},
                {"fixtureManifests",
                 {"../fixtures/f1.json", "fixtures/f1.json", "/abs/f.json", "fixtures/f1.json"}}}));
    const auto urls = suite.resolvedFixtureManifestURLs("/data/suites/suite.json");
    ASSERT_EQ(urls.size(), 4u);
    EXPECT_EQ(urls[0].string(), "/data/suites/../fixtures/f1.json");
    EXPECT_EQ(urls[1].string(), "/data/suites/fixtures/f1.json");
    EXPECT_EQ(urls[2].string(), "/abs/f.json");
    EXPECT_EQ(urls[3], urls[1]);
    EXPECT_THROW(TranscriptionQualityFixtureSuiteManifest::fromJson(
                     object({{"id", "s"}, {"requiredBenchmarkRoles", json::array()}})),
                 JsonReadError);
}

json runProfile() {
    return {{"id", "run"},
            {"engine", "whisper"},
            {"preprocessing", json::array()},
            {"decodeParameters", {{"beam", "5"}, {"temperature", "0"}}},
            {"postRepair", json::array()},
            {"wallSeconds", 30},
            {"audioSeconds", 60}};
}

TEST(TranscriptionQualityRunProfileTest, RealTimeFactor) {
    // Passes a value through the JSON reader and returns the resulting factor. A discarded JSON
    // value stands for "leave the key out", which keeps null free to mean a real null in the
    // document.
    const auto withAudio = [](const json& audio) {
        json document = runProfile();
        if (audio.is_discarded()) {
            document.erase("audioSeconds");
        } else {
            document["audioSeconds"] = audio;
        }
        return TranscriptionQualityRunProfile::fromJson(object(document)).realTimeFactor();
    };
    // 30 wall seconds over 60 audio seconds give exactly 0.5. Zero, negative, missing or NaN audio
    // lengths, and a missing wall time, give no factor instead of a meaningless number.
    EXPECT_EQ(withAudio(60), 0.5);
    EXPECT_EQ(withAudio(0), std::nullopt);
    EXPECT_EQ(withAudio(-3), std::nullopt);
    EXPECT_EQ(withAudio(json(json::value_t::discarded)), std::nullopt);

    auto profile = TranscriptionQualityRunProfile::fromJson(object(runProfile()));
    profile.audioSeconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(profile.realTimeFactor(), std::nullopt);
    profile.audioSeconds = 60;
    profile.wallSeconds.reset();
    EXPECT_EQ(profile.realTimeFactor(), std::nullopt);
}

// The parameter map is required, may be empty, and takes texts as values: "5" is accepted, the
// number 5 is not.
TEST(TranscriptionQualityRunProfileTest, DecodeParametersAreAMapOfTexts) {
    json missing = runProfile();
    missing.erase("decodeParameters");
    EXPECT_THROW(TranscriptionQualityRunProfile::fromJson(object(missing)), JsonReadError);
    json number = runProfile();
    number["decodeParameters"]["beam"] = 5;
    EXPECT_THROW(TranscriptionQualityRunProfile::fromJson(object(number)), JsonReadError);
    json empty = runProfile();
    empty["decodeParameters"] = json::object();
    EXPECT_TRUE(TranscriptionQualityRunProfile::fromJson(object(empty)).decodeParameters.isEmpty());

    // Written as raw text because nlohmann's default object type sorts its keys, so a different
    // key order could not be expressed through the helper. The two profiles must compare equal
    // regardless of that order.
    const QByteArray reordered = R"({"id":"run","engine":"whisper","preprocessing":[],
        "decodeParameters":{"temperature":"0","beam":"5"},"postRepair":[],
        "wallSeconds":30,"audioSeconds":60})";
    EXPECT_EQ(TranscriptionQualityRunProfile::fromJson(Json::parseObject(reordered)),
              TranscriptionQualityRunProfile::fromJson(object(runProfile())));
}

TEST(TranscriptionQualityRunProfileTest, WritesAbsentOptionalsAsNothingAndRefusesNonFinite) {
    json document = runProfile();
    document.erase("wallSeconds");
    auto profile = TranscriptionQualityRunProfile::fromJson(object(document));
    const json out = written(profile.toJson());
    for (const char* key : {"modelID", "language", "chunkDurationSeconds", "overlapDurationSeconds",
                            "vadMode", "wallSeconds"}) {
        EXPECT_FALSE(out.contains(key)) << key;
    }
    // An optional that does have a value is still written, so the missing keys above are due to
    // absence alone.
    EXPECT_EQ(out["audioSeconds"], 60);
    profile.chunkDurationSeconds = std::numeric_limits<double>::infinity();
    EXPECT_THROW(Json::encoded(profile.toJson()), std::invalid_argument);
}

} // namespace
} // namespace velmora
