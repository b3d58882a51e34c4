/*
 * Pins the built-in list of Whisper models and the rules that choose one for a given machine. The
 * table test fixes each row and the order, and the later tests rely on those sizes and accuracies
 * to explain which model wins. The choosing functions are called with explicit machines and lists,
 * so results do not depend on the computer, apart from the overloads without arguments, which are
 * compared with the same call on the current machine.
 */
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace whisperModelCatalogTests {

using namespace WhisperModelCatalog;

// Only the memory size varies between cases; the other two fields stay fixed so that they cannot
// explain a different choice.
SystemCapabilityProfile machineWith(qint64 memoryGB) {
    return {.isAppleSilicon = true, .memoryGB = memoryGB, .logicalCPUCount = 8};
}

// Keeps the order of the ids, which decides some results below. Each id must be catalogued, since
// the lookup is dereferenced unchecked.
QList<WhisperModel> rows(std::initializer_list<const char*> ids) {
    QList<WhisperModel> list;
    for (const char* id : ids) {
        list.append(*model(id));
    }
    return list;
}

TEST(WhisperModelCatalogTests, CatalogueHoldsTheTenModelsInOrder) {
    const struct {
        const char* id;
        const char* displayName;
        qint64 sizeBytes;
        bool englishOnly;
        double speed;
        double accuracy;
    } expected[] = {
        {"ggml-tiny", "Tiny", 75'000'000, false, 0.95, 0.55},
        {"ggml-tiny.en", "Tiny (English)", 75'000'000, true, 0.95, 0.60},
        {"ggml-base", "Base", 142'000'000, false, 0.85, 0.70},
        {"ggml-base.en", "Base (English)", 142'000'000, true, 0.85, 0.75},
        {"ggml-small", "Small", 466'000'000, false, 0.70, 0.82},
        {"ggml-small.en", "Small (English)", 466'000'000, true, 0.70, 0.85},
        {"ggml-medium", "Medium", 1'500'000'000, false, 0.45, 0.90},
        {"ggml-large-v3-turbo", "Large V3 Turbo", 1'500'000'000, false, 0.75, 0.95},
        {"ggml-large-v3-turbo-q5_0", "Large V3 Turbo (Q5)", 547'000'000, false, 0.75, 0.93},
        {"ggml-large-v3", "Large V3", 2'900'000'000, false, 0.30, 0.98},
    };
    // Has to stop the test on a mismatch: the loop runs over the catalogue and indexes the table
    // with the same i, so a longer catalogue would read past its end.
    ASSERT_EQ(allModels().size(), std::size(expected));
    for (qsizetype i = 0; i < allModels().size(); ++i) {
        const WhisperModel& row = allModels().at(i);
        const auto& want = expected[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(row.id, want.id);
        EXPECT_EQ(row.name, QString(want.id) + ".bin");
        EXPECT_EQ(row.displayName, want.displayName);
        EXPECT_EQ(row.sizeBytes, want.sizeBytes);
        EXPECT_EQ(row.isEnglishOnly, want.englishOnly);
        // Ratings are compared exactly, without a tolerance, because they decide the ranking and a
        // small change can turn a winner into a tie.
        EXPECT_EQ(row.speedRating, want.speed);
        EXPECT_EQ(row.accuracyRating, want.accuracy);
        EXPECT_EQ(row.downloadURL, QUrl(huggingFaceBase() + "/" + row.name));
    }
    // The rows above build their expected address from the same base, so they would all pass with
    // a wrong one. This check looks at the base by itself.
    EXPECT_TRUE(huggingFaceBase().endsWith("/resolve/main"));
}

// A file name, another letter case and an empty string all find nothing, and the lookup answers
// with an empty optional.
TEST(WhisperModelCatalogTests, LookupMatchesIdentifierExactly) {
    EXPECT_EQ(model("ggml-large-v3")->displayName, "Large V3");
    EXPECT_EQ(model("ggml-small.bin"), std::nullopt);
    EXPECT_EQ(model("GGML-SMALL"), std::nullopt);
    EXPECT_EQ(model(""), std::nullopt);
}

// The small model wins wherever it stands in the list. Without it the first entry is taken as it
// comes, so medium beats base by position and not by size.
TEST(WhisperModelCatalogTests, StarterModelIsSmallElseTheFirstOfTheList) {
    EXPECT_EQ(firstRunStarterModel().id, "ggml-small");
    EXPECT_EQ(firstRunStarterModel(rows({"ggml-base", "ggml-small"})).id, "ggml-small");
    EXPECT_EQ(firstRunStarterModel(rows({"ggml-medium", "ggml-base"})).id, "ggml-medium");
}

// Each step is pinned from both sides, at 7 and 8, 15 and 16, 31 and 32 GB. Below 8 GB the answer
// is the 142 MB base model, although the 466 MB small one is more accurate, and no English-only
// model is offered although several are listed.
TEST(WhisperModelCatalogTests, UpgradeOverCatalogueFollowsMemoryBudget) {
    const struct {
        qint64 memoryGB;
        const char* id;
    } cases[] = {
        {1, "ggml-base"},
        {7, "ggml-base"},
        {8, "ggml-large-v3-turbo-q5_0"},
        {15, "ggml-large-v3-turbo-q5_0"},
        {16, "ggml-large-v3-turbo"},
        {31, "ggml-large-v3-turbo"},
        {32, "ggml-large-v3"},
        {128, "ggml-large-v3"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.memoryGB);
        EXPECT_EQ(preferredUpgradeModel(machineWith(testCase.memoryGB), allModels()).id,
                  testCase.id);
    }
}

TEST(WhisperModelCatalogTests, UpgradeFallsBackWhenFiltersLeaveNothing) {
    // Only English models: ranked over all of them.
    EXPECT_EQ(preferredUpgradeModel(machineWith(8),
                                    rows({"ggml-tiny.en", "ggml-base.en", "ggml-small.en"}))
                  .id,
              "ggml-small.en");
    // Every multilingual model is over budget: the cap is dropped.
    EXPECT_EQ(preferredUpgradeModel(machineWith(4), rows({"ggml-medium", "ggml-large-v3"})).id,
              "ggml-large-v3");
}

TEST(WhisperModelCatalogTests, UpgradeTieGoesToSmallerFileThenEarlierEntry) {
    WhisperModel big = *model("ggml-medium");
    WhisperModel small = *model("ggml-small");
    // Makes the accuracies equal, so file size decides: 466 MB against 1.5 GB. Both orders are
    // tried to show that position plays no part while the sizes differ, and 64 GB keeps the memory
    // budget out of it.
    small.accuracyRating = big.accuracyRating;
    EXPECT_EQ(preferredUpgradeModel(machineWith(64), {big, small}).id, "ggml-small");
    EXPECT_EQ(preferredUpgradeModel(machineWith(64), {small, big}).id, "ggml-small");

    // Same accuracy and same size under another id, so only the position in the list is left to
    // decide.
    WhisperModel twin = small;
    twin.id = QStringLiteral("twin");
    EXPECT_EQ(preferredUpgradeModel(machineWith(64), {twin, small}).id, "twin");
    EXPECT_EQ(preferredUpgradeModel(machineWith(64), {small, twin}).id, "ggml-small");
}

TEST(WhisperModelCatalogTests, MachineUpgradeUsesThisMachinesMemory) {
    // The winner depends on the computer running the tests, so the two calls are compared with
    // each other and not with a fixed id.
    EXPECT_EQ(preferredUpgradeModel(),
              preferredUpgradeModel(SystemCapabilityProfile::current(), allModels()));
}

// Unlike the upgrade choice, this one does not grow with memory: from 8 GB up it stays with the
// small model, and below that it is the base model.
TEST(WhisperModelCatalogTests, RecommendedFirstModelIsTheStarterWhereItFitsTheMemory) {
    const struct {
        qint64 memoryGB;
        const char* id;
    } cases[] = {
        {4, "ggml-base"},   {7, "ggml-base"},   {8, "ggml-small"},
        {16, "ggml-small"}, {64, "ggml-small"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.memoryGB);
        EXPECT_EQ(recommendedFirstModel(machineWith(testCase.memoryGB)).id, testCase.id);
    }
    EXPECT_EQ(recommendedFirstModel(), recommendedFirstModel(SystemCapabilityProfile::current()));
    // Sizes are shown in decimal units: 466'000'000 bytes are 466 MB, and 1'500'000'000 bytes are
    // 1.5 GB.
    EXPECT_EQ(nameWithSize(*model("ggml-small")), QStringLiteral("Small (466 MB)"));
    EXPECT_EQ(nameWithSize(*model("ggml-medium")), QStringLiteral("Medium (1.5 GB)"));
}

TEST(WhisperModelCatalogTests, FileNameThatDoesNotParseIsPercentEncoded) {
    EXPECT_EQ(downloadURL("ggml-tiny.bin").toString(), huggingFaceBase() + "/ggml-tiny.bin");
    // The percent sign is not followed by two hex digits, so it cannot be an escape and becomes
    // %25, while the space becomes %20. Full encoding is requested because the default form of
    // toString shows the space decoded.
    EXPECT_EQ(downloadURL("my model%.bin").toString(QUrl::FullyEncoded),
              huggingFaceBase() + "/my%20model%25.bin");
}

} // namespace whisperModelCatalogTests
} // namespace
} // namespace velmora
