/*
 * Checks the JSON export of embeddings: the exact text, reading it back, and what is left on disk
 * after success or failure. A helper builds embeddings with fixed fields, the exporter writes them
 * with their cluster numbers, and the tests then compare the file, the folder content and the log.
 * The rule behind the failure tests is that an export either replaces the file completely or
 * leaves the earlier state as it was.
 */
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/Diarizer/Offline/Pipeline/ExportPayload.h"
#include "Support/AudioFixtures.h"
#include "Support/RecordingLogSink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace kestrune::test {
namespace {

std::string readText(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

// Only the chunk index and the first value vary, which is enough to tell the exported entries
// apart. `frameWeights` is filled so that a test can prove it is not exported.
TimedEmbedding embedding(std::int64_t chunk, float first) {
    TimedEmbedding value;
    value.chunkIndex = chunk;
    value.speakerIndex = 2;
    value.startFrame = 4;
    value.endFrame = 9;
    value.frameWeights = {1.0f, 0.5f};
    value.startTime = 1.25;
    value.endTime = 2.5;
    value.embedding256.assign(256, 0.0f);
    value.embedding256[0] = first;
    value.rho128.assign(128, 0.0);
    value.rho128[1] = 0.1;
    return value;
}

// The directory iterator promises no order, so comparing the result with a list works here because
// at most one name is expected.
std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(ExportPayloadTests, FileReadsBackInEmbeddingOrderWithClusters) {
    const auto installation = RecordingLogSink::install();
    const AppLogger logger("OfflineDiarizer");
    const std::filesystem::path folder = makeTemporaryFolder("offline-export");
    const std::filesystem::path path = folder / "embeddings.json";
    // The first values are hard to print briefly and exactly: 0.1f is not exactly 0.1, and 1e-8f
    // needs an exponent. They must still read back as the same floats.
    const std::vector<TimedEmbedding> embeddings = {embedding(0, 0.1f), embedding(1, -3.0f),
                                                    embedding(2, 1e-8f)};

    // Two clusters for three embeddings, on purpose: the third has no entry and is written with
    // cluster -1.
    ExportPayload::exportEmbeddings(embeddings, {1, 0}, path, logger);
    const std::string text = readText(path);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
    // text starts with this prefix. It fixes the order of the keys and the short form 0.1, where
    // 0.1f widened to double would print as 0.10000000149011612.
    EXPECT_EQ(text.rfind("[{\"chunkIndex\":0,\"speakerIndex\":2,\"startFrame\":4,\"endFrame\":9,"
                         "\"startTime\":1.25,\"endTime\":2.5,\"embedding256\":[0.1,0.0,",
                         0),
              0u)
        << text.substr(0, 200);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("frameWeights"), std::string::npos);

    const nlohmann::json document = nlohmann::json::parse(text);
    ASSERT_EQ(document.size(), 3u);
    std::vector<std::int64_t> clusters;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const ExportPayload payload = ExportPayload::fromJson(document[i]);
        EXPECT_EQ(payload.chunkIndex, embeddings[i].chunkIndex);
        // Compared exactly, without a tolerance, so the written digits must be enough to restore
        // each value.
        EXPECT_EQ(payload.embedding256, embeddings[i].embedding256);
        EXPECT_EQ(payload.rho128, embeddings[i].rho128);
        // The nine keys are the six in the prefix above, the two vectors and the cluster.
        EXPECT_EQ(document[i].size(), 9u);
        clusters.push_back(payload.cluster);
    }
    EXPECT_EQ(clusters, (std::vector<std::int64_t>{1, 0, -1}));
    EXPECT_EQ(installation.sink().messages("OfflineDiarizer"),
              (std::vector<std::string>{"Exported 3 embeddings to " + path.string()}));

    // A second export replaces the first; nothing else is left in the folder.
    ExportPayload::exportEmbeddings({embeddings[0]}, {0}, path, logger);
    EXPECT_EQ(nlohmann::json::parse(readText(path)).size(), 1u);
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"embeddings.json"}));

    // Works on a copy of an entry parsed earlier, so the second export has no effect on it. A
    // missing key has to raise an error and not fall back to a default cluster.
    nlohmann::json missingKey = document[0];
    missingKey.erase("cluster");
    EXPECT_THROW(ExportPayload::fromJson(missingKey), nlohmann::json::exception);
}

TEST(ExportPayloadTests, FailuresLeaveNoFileAndKeepTheEarlierOne) {
    const auto installation = RecordingLogSink::install();
    const AppLogger logger("OfflineDiarizer");
    const std::filesystem::path folder = makeTemporaryFolder("offline-export-failures");
    const std::filesystem::path path = folder / "embeddings.json";

    std::vector<TimedEmbedding> broken = {embedding(0, 1.0f)};
    // JSON has no form for NaN or infinity. Both vectors are tried in turn, and the first is
    // repaired before the second is broken, so each failure has one cause.
    broken[0].embedding256[7] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(ExportPayload::exportEmbeddings(broken, {0}, path, logger),
                 OfflineDiarizationError);
    broken[0].embedding256[7] = 0;
    broken[0].rho128[3] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(ExportPayload::exportEmbeddings(broken, {0}, path, logger),
                 OfflineDiarizationError);
    // Neither attempt left a file behind, not even a partial one.
    EXPECT_TRUE(folderNames(folder).empty());

    // The parent folder does not exist, and the export reports this instead of creating it.
    EXPECT_THROW(ExportPayload::exportEmbeddings({embedding(0, 1.0f)}, {0},
                                                 folder / "missing" / "embeddings.json", logger),
                 std::filesystem::filesystem_error);
    // The success message must not appear for an export that failed.
    EXPECT_TRUE(installation.sink().messages("OfflineDiarizer").empty());

    ExportPayload::exportEmbeddings({embedding(0, 1.0f)}, {0}, path, logger);
    const std::string earlier = readText(path);
    // Without write permission on the folder no entry can be created or replaced in it, although
    // the existing file could still be opened. The expected error thus shows that the export does
    // not write over the old file in place.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    // Root is not bound by folder permissions, so the export would succeed and the check is left
    // out.
    if (::geteuid() != 0) {
        EXPECT_THROW(ExportPayload::exportEmbeddings({embedding(0, 2.0f), embedding(1, 3.0f)},
                                                     {0, 1}, path, logger),
                     std::filesystem::filesystem_error);
    }
    // Write permission is given back so that the folder can be changed or removed later.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(readText(path), earlier);
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"embeddings.json"}));
}

} // namespace
} // namespace kestrune::test
